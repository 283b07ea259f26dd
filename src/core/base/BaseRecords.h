#pragma once
// Reading the program's tables by file, for the window and the command line
// alike: the questions as the generator and the similarity analysis take
// them, the number of records, and the values of chosen fields.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::base {

// A question as read from the questions table; a missing number or text is
// std::nullopt.
struct StoredQuestion
{
    std::optional<std::int64_t> runningNumber;
    std::optional<std::int64_t> group;
    std::optional<std::string> line;
    std::optional<std::string> text;
};

// The questions table `path` in natural order (NPOR, NGRUPPY, VOPROS,
// VOPRMEMO); a blank number or text is nullopt. Every field is checked
// before any record is read. Throws store::StoreError naming the file.
std::vector<StoredQuestion> readQuestions(const std::string &path);

// Number of records of the table `path`. Throws store::StoreError.
int countRecords(const std::string &path);

// The values of `fields` in every record of the table `path`, in natural
// order, one call of `record` each: a text field (field::isText) as stored,
// a number in decimal, a blank number as an empty string. Every field is
// checked first; a missing one throws store::StoreError "В таблице
// <shownName> нет поля <field>".
void readFieldValues(const std::string &path, const std::string &shownName,
                     const std::vector<std::string> &fields,
                     const std::function<void(const std::vector<std::string> &values)> &record);

} // namespace kv::base
