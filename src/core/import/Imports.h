#pragma once
// Loading questions and group names from text lists into the tables. The
// records are appended through the views given; their insert and delete
// steps are set aside meanwhile: an import numbers its records itself.

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv::store {
class Table;
}

namespace kv::import {

struct QuestionImportOptions
{
    bool assignGroup = false; // "Присвоить группу №"
    std::string groupText;    // the group number field, as typed
};

struct ImportResult
{
    int imported = 0;
    std::string groupText; // the group number field afterwards
    // UTF-8 notes on what was changed: a control character (0x1A ends a memo
    // text early in other programs) becomes a space, naming the line.
    std::vector<std::string> warnings;
    // The groups the imported questions went into, ascending, each once.
    std::vector<std::int64_t> groups;
};

// One question per non-blank line; a blank line (after trimming codes 0..32)
// starts the next group. A base holds at most base::kMaxQuestions questions:
// an import beyond that is refused before the first record. Throws the store's error, or
// std::runtime_error when the group number field holds no whole number (checked before the first
// record is appended). All or nothing: on a failure (a full disk, a size
// limit, a number that does not fit) every record the import stored is
// removed again and the message ends with "Ничего не загружено".
ImportResult importQuestions(kv::store::Table &questions, const std::vector<std::string> &lines,
                             QuestionImportOptions options);

// One name per non-blank line: the records without a name (blank, as
// createUnnamedGroups makes them) get the first names, in the order of their
// numbers; the rest become new groups numbered on from the last group. All
// or nothing, as above.
ImportResult importGroupNames(kv::store::Table &groups, const std::vector<std::string> &lines);

// The same into the tables of the working folder `folder`, opened for this
// import alone (no window's steps run for its records).
ImportResult importQuestionsIntoBase(const QString &folder, const std::vector<std::string> &lines,
                                     QuestionImportOptions options);
ImportResult importGroupNamesIntoBase(const QString &folder, const std::vector<std::string> &lines);

// Appends a group record with an empty name for each of `numbers`, in the
// order given, all or nothing: the records per-group counts need for groups
// that questions use (kv::base::missingGroupNumbers). The next group-name
// import names them first.
void createUnnamedGroups(kv::store::Table &groups, const std::vector<std::int64_t> &numbers);
void createUnnamedGroupsInBase(const QString &folder, const std::vector<std::int64_t> &numbers);

// Runs `append`, which appends records to `tables`, all or nothing, with the
// views' insert and delete steps set aside: when it throws, every record it stored is removed again
// (after a stop of the process too, from every table given, by the next holder of the base's lock)
// and the error is thrown on, saying so. The tables must be of one folder.
void appendAllOrNothing(const std::vector<kv::store::Table *> &tables,
                        const std::function<void()> &append);

} // namespace kv::import
