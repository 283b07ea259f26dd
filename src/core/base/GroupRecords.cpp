/*
 * Finds groups that questions use but that the groups table does not record, and words them for
 * messages. Group numbers are read as text through readFieldValues and parsed back, and blank or
 * unparsable ones are dropped. The comparisons sort their lists and remove duplicates first.
 * groupNumbersText shortens an ascending list into runs, and the note builders wrap it in Russian
 * sentences, singular or plural.
 */
#include "GroupRecords.h"

#include "BaseRecords.h"
#include "BaseTables.h"
#include "Schema.h"

#include "platform/text/TextHelpers.h"

#include <algorithm>

namespace kv::base {
namespace {

constexpr std::int64_t kMaxRecordedGroup = 32767;

void sortUnique(std::vector<std::int64_t> &numbers)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
}

std::vector<std::int64_t> numbersOf(const QString &folder, const char *file)
{
    std::vector<std::int64_t> numbers;
    // The relative file name doubles as the shown name in a missing-field error.
    readFieldValues(tablePath(folder, file), file, {field::kGroup},
                    [&](const std::vector<std::string> &values) {
                        if (const auto n = kv::text::parseInteger(values[0]))
                            numbers.push_back(*n);
                    });
    return numbers;
}

} // namespace

std::vector<std::int64_t> groupsWithoutRecord(std::vector<std::int64_t> used,
                                              std::vector<std::int64_t> records)
{
    sortUnique(used);
    sortUnique(records);
    std::vector<std::int64_t> missing;
    // set_difference needs both ranges sorted and yields each missing number once. Starting at the
    // first number of 1 or more leaves out 0 and negatives: used {3, 0, 2, 3} with records {2}
    // gives {3}.
    std::set_difference(std::lower_bound(used.begin(), used.end(), 1), used.end(), records.begin(),
                        records.end(), std::back_inserter(missing));
    return missing;
}

std::vector<std::int64_t> questionGroupNumbers(const QString &folder)
{
    return numbersOf(folder, kQuestionsFile);
}

std::vector<std::int64_t> groupRecordNumbers(const QString &folder)
{
    return numbersOf(folder, kGroupsFile);
}

std::vector<std::int64_t> groupsWithoutRecord(const QString &folder)
{
    return groupsWithoutRecord(questionGroupNumbers(folder), groupRecordNumbers(folder));
}

std::vector<std::int64_t> missingGroupNumbers(const std::vector<std::int64_t> &used,
                                              const std::vector<std::int64_t> &records)
{
    const auto highest = std::max_element(used.begin(), used.end());
    // No used group, or none above 0, means there is no record to make.
    if (highest == used.end() || *highest < 1)
        return {};
    // A ticket holds group numbers up to 32767 only: no record is made
    // beyond (and a damaged number costs no more than that).
    const std::int64_t last = std::min<std::int64_t>(*highest, kMaxRecordedGroup);
    // Every number from 1 to `last` is listed, so gaps below the highest group count as missing
    // too: used {4} with records {1, 3} gives {2, 4}.
    std::vector<std::int64_t> all;
    all.reserve(static_cast<std::size_t>(last));
    for (std::int64_t n = 1; n <= last; ++n)
        all.push_back(n);
    return groupsWithoutRecord(std::move(all), records);
}

MissingGroupRecords missingGroupRecords(const QString &folder,
                                        const std::vector<std::int64_t> &imported)
{
    const std::vector<std::int64_t> records = groupRecordNumbers(folder);
    MissingGroupRecords missing;
    missing.unrecorded = groupsWithoutRecord(imported, records);
    // The records to create are worked out, which means reading the questions table as well, only
    // when the import left some group without a record.
    if (!missing.unrecorded.empty())
        missing.toCreate = missingGroupNumbers(questionGroupNumbers(folder), records);
    return missing;
}

std::string groupNumbersText(const std::vector<std::int64_t> &groups)
{
    // A damaged base may scatter its questions over thousands of groups:
    // the first runs are named and the rest counted.
    constexpr int kMaxRuns = 20;
    std::string text;
    int runs = 0;
    for (std::size_t i = 0; i < groups.size();) {
        // A 21st run is not printed; the text ends with "…" and the count of all the numbers, not
        // only of those left out.
        if (++runs > kMaxRuns) {
            text += ", … (всего " + std::to_string(groups.size()) + ")";
            break;
        }
        std::size_t j = i;
        // Extends j over consecutive numbers; a repeated number ends the run.
        while (j + 1 < groups.size() && groups[j + 1] == groups[j] + 1)
            ++j;
        if (!text.empty())
            text += ", ";
        text += std::to_string(groups[i]);
        // Three or more in a row become a range and two are listed one by one, so {1, 2, 3, 5, 6,
        // 8} gives "1–3, 5, 6, 8".
        if (j >= i + 2)
            text += "–" + std::to_string(groups[j]);
        else if (j == i + 1)
            text += ", " + std::to_string(groups[j]);
        i = j + 1;
    }
    return text;
}

std::string groupsWithoutRecordNote(const std::vector<std::int64_t> &groups)
{
    if (groups.empty())
        return {};
    if (groups.size() == 1)
        return "Группа " + groupNumbersText(groups) +
               " есть у вопросов, но её нет в таблице групп: в сумму количеств вопросов из "
               "групп она не входит.";
    return "Группы " + groupNumbersText(groups) +
           " есть у вопросов, но их нет в таблице групп: в сумму количеств вопросов из групп "
           "они не входят.";
}

std::string importedWithoutRecordText(const std::vector<std::int64_t> &groups)
{
    return std::string(groups.size() == 1 ? "Вопросы загружены в группу "
                                          : "Вопросы загружены в группы ") +
           groupNumbersText(groups) +
           ", для которых нет записи в таблице групп: количества вопросов из групп "
           "учитывают только группы, записанные в таблице групп.";
}

} // namespace kv::base
