#include "Imports.h"

#include "core/base/BaseTables.h"
#include "core/base/Numbering.h"
#include "core/base/Schema.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"
#include "platform/text/TextHelpers.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kv::import {
namespace {

bool isBlankLine(const std::string &line)
{
    return kv::text::trim(line).empty();
}

std::int64_t groupNumberOf(const std::string &text)
{
    const auto n = kv::text::parseInteger(text);
    if (!n)
        throw std::runtime_error("«" + kv::text::fromCp1251(text).toStdString() +
                                 "» не является целым числом");
    return *n;
}

// Drops the record being appended after a failed step, so that no half-made
// record stays in the table: a pending new record is cancelled; one an
// earlier post already stored is removed. Errors of this cleanup give way to
// the failure that caused it.
void discardNewRecord(kv::store::Table &table)
{
    try {
        if (table.state() == kv::store::TableState::Insert) {
            table.cancel();
            return;
        }
        if (table.isEditing())
            table.cancel();
        table.remove();
    } catch (...) {
    }
}

// While alive: the insert and delete steps a window attached to the views
// are set aside. An import numbers its records itself and removes only what
// it appended, so it runs the same whoever opened the views.
class ViewStepsAside
{
public:
    explicit ViewStepsAside(const std::vector<kv::store::Table *> &tables) : m_tables(tables)
    {
        for (kv::store::Table *t : m_tables)
            m_steps.push_back({std::exchange(t->beforeInsert, nullptr),
                               std::exchange(t->afterInsert, nullptr),
                               std::exchange(t->afterDelete, nullptr)});
    }
    ~ViewStepsAside()
    {
        for (std::size_t i = 0; i < m_tables.size(); ++i) {
            m_tables[i]->beforeInsert = std::move(m_steps[i].beforeInsert);
            m_tables[i]->afterInsert = std::move(m_steps[i].afterInsert);
            m_tables[i]->afterDelete = std::move(m_steps[i].afterDelete);
        }
    }
    ViewStepsAside(const ViewStepsAside &) = delete;
    ViewStepsAside &operator=(const ViewStepsAside &) = delete;

private:
    struct Steps
    {
        std::function<void(kv::store::Table &)> beforeInsert, afterInsert, afterDelete;
    };
    std::vector<kv::store::Table *> m_tables;
    std::vector<Steps> m_steps;
};

// Appends a record and fills it; a failure leaves no part of it behind.
template <class Fill> void appendRecord(kv::store::Table &table, Fill &&fill)
{
    table.append();
    try {
        fill();
    } catch (...) {
        discardNewRecord(table);
        throw;
    }
}

// A line with every control character but TAB replaced by a space; the
// change is noted in `warnings` with the line's number.
std::string cleanLine(const std::string &line, std::size_t index,
                      std::vector<std::string> &warnings)
{
    std::string out = line;
    for (char &c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t') {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", byte);
            warnings.push_back("Строка " + std::to_string(index + 1) + ": управляющий символ " +
                               code + " заменён пробелом");
            c = ' ';
        }
    }
    return out;
}

// A group record without a name: its row in the view and its number.
struct UnnamedGroup
{
    int row;
    std::int64_t number;
};

// The records whose name is blank and whose number is 1 or above, in the
// order of their numbers (records of one number in natural order).
std::vector<UnnamedGroup> unnamedGroups(kv::store::Table &groups)
{
    std::vector<UnnamedGroup> unnamed;
    const int groupField = groups.fieldIndex(kv::base::field::kGroup);
    const int nameField = groups.fieldIndex(kv::base::field::kGroupName);
    if (groupField < 0 || nameField < 0)
        return unnamed;
    for (int row = 0; row < groups.recordCount(); ++row) {
        const std::optional<std::int64_t> number = groups.integerAt(row, groupField);
        if (isBlankLine(groups.textAt(row, nameField)) && number && *number >= 1)
            unnamed.push_back({row, *number});
    }
    std::stable_sort(
        unnamed.begin(), unnamed.end(),
        [](const UnnamedGroup &a, const UnnamedGroup &b) { return a.number < b.number; });
    return unnamed;
}

void setGroupName(kv::store::Table &groups, int row, const std::string &name)
{
    groups.moveTo(row);
    groups.edit();
    try {
        groups.setTextField(kv::base::field::kGroupName, name);
        groups.post();
    } catch (...) {
        try {
            if (groups.isEditing())
                groups.cancel();
        } catch (...) {
        }
        throw;
    }
}

// A batch of appends to `tables`, and of changes in place of the rows
// `changing[i]` of `tables[i]`, all or nothing: a failure, or a stop of the
// process, writes those rows back as they were and removes what was
// appended.
void changeAllOrNothing(const std::vector<kv::store::Table *> &tables,
                        const std::vector<std::vector<int>> &changing,
                        const std::function<void()> &append)
{
    const ViewStepsAside aside(tables);
    if (tables.empty())
        return append();
    // One undo record for every table, so that a stop anywhere is undone as a
    // whole: groups are never left without their questions, nor named in part.
    const std::vector<kv::dbf::AppendMark> marks = kv::store::Table::appendMarks(tables, changing);
    try {
        append();
        tables.front()->endAppends();
    } catch (const std::exception &e) {
        try {
            for (std::size_t i = tables.size(); i-- > 0;)
                tables[i]->rollBack(marks[i]);
            tables.front()->endAppends();
        } catch (const std::exception &undo) {
            // The undo record stays: the next holder of the base cuts back.
            throw std::runtime_error(std::string(e.what()) +
                                     ". Загруженные записи не удалось убрать: " + undo.what());
        }
        throw std::runtime_error(std::string(e.what()) +
                                 (tables.size() == 1
                                      ? ". Ничего не загружено: таблица осталась прежней."
                                      : ". Ничего не загружено: база осталась прежней."));
    }
}

// A whole import into one table, all or nothing.
template <class Import> ImportResult allOrNothing(kv::store::Table &table, Import &&import)
{
    ImportResult result;
    appendAllOrNothing({&table}, [&] { result = import(); });
    return result;
}

ImportResult importQuestionLines(kv::store::Table &questions, const std::vector<std::string> &lines,
                                 QuestionImportOptions options)
{
    using kv::text::cutToFieldWidth;
    auto next = kv::base::nextQuestionNumbers(questions);
    ImportResult result;
    if (options.assignGroup && kv::text::trim(options.groupText).empty())
        options.groupText = "1";
    // A group field that holds no number (it may be pasted) stops the import
    // before the first record rather than after a half-made one.
    if (options.assignGroup)
        groupNumberOf(options.groupText);
    const auto lineCount = std::count_if(lines.begin(), lines.end(),
                                         [](const std::string &l) { return !isBlankLine(l); });
    kv::base::requireRoomForQuestions(questions.recordCount(), lineCount);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string line = cleanLine(lines[index], index, result.warnings);
        if (isBlankLine(line)) {
            ++next.group;
            if (options.assignGroup)
                options.groupText = std::to_string(groupNumberOf(options.groupText) + 1);
            continue;
        }
        const std::string text = cutToFieldWidth(line);
        const std::int64_t group =
            options.assignGroup ? groupNumberOf(options.groupText) : next.group;
        appendRecord(questions, [&] {
            questions.setIntegerField(kv::base::field::kRunningNumber, next.npor);
            questions.setIntegerField(kv::base::field::kGroup, group);
            questions.setTextField(kv::base::field::kQuestionLine, text);
            questions.post();
            questions.edit();
            questions.setTextField(kv::base::field::kQuestionText, text);
            questions.post();
        });
        if (result.groups.empty() || result.groups.back() != group)
            result.groups.push_back(group);
        ++next.npor;
        ++result.imported;
    }
    std::sort(result.groups.begin(), result.groups.end());
    result.groups.erase(std::unique(result.groups.begin(), result.groups.end()),
                        result.groups.end());
    result.groupText = options.groupText;
    return result;
}

} // namespace

ImportResult importQuestions(kv::store::Table &questions, const std::vector<std::string> &lines,
                             QuestionImportOptions options)
{
    return allOrNothing(questions, [&] { return importQuestionLines(questions, lines, options); });
}

ImportResult importGroupNames(kv::store::Table &groups, const std::vector<std::string> &lines)
{
    ImportResult result;
    std::vector<std::string> names;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string line = cleanLine(lines[index], index, result.warnings);
        if (!isBlankLine(line))
            names.push_back(kv::text::cutToFieldWidth(line));
    }
    // The unnamed records the names go to are kept as they are, so that a
    // failure or a stop gives them back their blank names.
    std::vector<UnnamedGroup> unnamed = unnamedGroups(groups);
    unnamed.resize(std::min(unnamed.size(), names.size()));
    std::vector<int> filled;
    for (const UnnamedGroup &group : unnamed)
        filled.push_back(group.row);
    changeAllOrNothing({&groups}, {filled}, [&] {
        std::int64_t next = kv::base::nextGroupNumber(groups);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i < unnamed.size()) {
                setGroupName(groups, unnamed[i].row, names[i]);
            } else {
                appendRecord(groups, [&] {
                    groups.setIntegerField(kv::base::field::kGroup, next);
                    groups.setTextField(kv::base::field::kGroupName, names[i]);
                    groups.post();
                });
                ++next;
            }
            ++result.imported;
        }
    });
    return result;
}

void createUnnamedGroups(kv::store::Table &groups, const std::vector<std::int64_t> &numbers)
{
    appendAllOrNothing({&groups}, [&] {
        for (const std::int64_t number : numbers)
            appendRecord(groups, [&] {
                groups.setIntegerField(kv::base::field::kGroup, number);
                groups.setTextField(kv::base::field::kGroupName, "");
                groups.post();
            });
    });
}

void createUnnamedGroupsInBase(const QString &folder, const std::vector<std::int64_t> &numbers)
{
    kv::store::Table groups;
    groups.setFileName(kv::base::tablePath(folder, kv::base::kGroupsFile));
    groups.open();
    createUnnamedGroups(groups, numbers);
}

ImportResult importQuestionsIntoBase(const QString &folder, const std::vector<std::string> &lines,
                                     QuestionImportOptions options)
{
    kv::store::Table questions;
    questions.setFileName(kv::base::tablePath(folder, kv::base::kQuestionsFile));
    questions.open();
    return importQuestions(questions, lines, std::move(options));
}

ImportResult importGroupNamesIntoBase(const QString &folder, const std::vector<std::string> &lines)
{
    kv::store::Table groups;
    groups.setFileName(kv::base::tablePath(folder, kv::base::kGroupsFile));
    groups.open();
    return importGroupNames(groups, lines);
}

void appendAllOrNothing(const std::vector<kv::store::Table *> &tables,
                        const std::function<void()> &append)
{
    changeAllOrNothing(tables, {}, append);
}

} // namespace kv::import
