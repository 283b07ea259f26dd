#pragma once
// Groups that questions use but that have no record in the groups table.
// Per-group counts reach only groups with a record, so the window and the
// command line name such groups wherever the teacher would otherwise be left
// guessing (after an import, on the generation tab, in a check).

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace kv::base {

// The numbers (1 and above) among `used` that no number of `records` equals,
// ascending, each once. Neither list needs to be sorted.
std::vector<std::int64_t> groupsWithoutRecord(std::vector<std::int64_t> used,
                                              std::vector<std::int64_t> records);

// The group numbers of the questions and of the group records of the base in
// the working folder `folder` (blank numbers left out). Throw
// store::StoreError naming the file.
std::vector<std::int64_t> questionGroupNumbers(const QString &folder);
std::vector<std::int64_t> groupRecordNumbers(const QString &folder);

// The groups the questions of the base use without a record.
std::vector<std::int64_t> groupsWithoutRecord(const QString &folder);

// The numbers from 1 to the highest of `used` (at most 32767, the highest
// group a ticket holds) that no record carries: the records that give every
// used group one, with no gap below it.
std::vector<std::int64_t> missingGroupNumbers(const std::vector<std::int64_t> &used,
                                              const std::vector<std::int64_t> &records);

// What an import that stored questions in the groups `imported` leaves
// without a record in the base of `folder`: those of its groups that have
// none, and the records (numbers) that would give every group the questions
// use one. Both empty when nothing is missing.
struct MissingGroupRecords
{
    std::vector<std::int64_t> unrecorded;
    std::vector<std::int64_t> toCreate;
};
MissingGroupRecords missingGroupRecords(const QString &folder,
                                        const std::vector<std::int64_t> &imported);

// "1–3, 5, 8" (UTF-8), ascending numbers: runs of three or more numbers as a
// range; after twenty runs "…" and how many numbers there are in all.
std::string groupNumbersText(const std::vector<std::int64_t> &groups);

// The line the generation tab and the check show (UTF-8); empty when `groups`
// is empty.
std::string groupsWithoutRecordNote(const std::vector<std::int64_t> &groups);

// What an import says when it stored questions in the groups `groups`,
// which have no record (UTF-8): the front end adds how to make the records.
std::string importedWithoutRecordText(const std::vector<std::int64_t> &groups);

} // namespace kv::base
