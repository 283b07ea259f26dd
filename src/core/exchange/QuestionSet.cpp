/*
 * Moves question sets between the exchange formats and the base's tables. questionsOfBase builds a
 * set from a loaded base: one category per group number, texts converted from CP1251 and line
 * breaks turned into '\n'. addToBase goes the other way, appending one new group per category and
 * numbering the questions on from the table's next running number, with '\n' written back as
 * "\r\n". refuseFile builds the error message that the format readers throw.
 */
#include "QuestionSet.h"

#include "core/base/BaseTables.h"
#include "core/base/Numbering.h"
#include "core/base/QuestionText.h"
#include "core/base/Schema.h"
#include "core/basefile/BaseData.h"
#include "core/import/Imports.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"
#include "platform/text/TextHelpers.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace kv::exchange {

int QuestionSet::questionCount() const
{
    int n = 0;
    for (const ExchangeCategory &c : categories)
        n += int(c.questions.size());
    return n;
}

void refuseFile(const QString &format, const QString &fileName, qint64 line, const QString &why)
{
    // Format and file name fill %1 and %2 in a single arg call, so a '%' inside the file name is
    // not taken for a later placeholder.
    throw std::runtime_error(QStringLiteral("Ошибка в файле %1 %2, строка %3: %4")
                                 .arg(format, fileName)
                                 .arg(line)
                                 .arg(why)
                                 .toStdString());
}

QString questionName(long long number, const QString &text)
{
    // trimmed drops the trailing space when firstWords gives nothing: number 3 with an empty text
    // gives "3." rather than "3. ".
    return QStringLiteral("%1. %2").arg(number).arg(kv::base::firstWords(text)).trimmed();
}

QuestionSet questionsOfBase(const kv::basefile::BaseData &base)
{
    // A map keyed by group number yields the categories in ascending group order; only the first
    // group record with a given number sets its name.
    std::map<std::int64_t, ExchangeCategory> groups;
    for (const auto &g : base.groups) {
        auto [it, added] = groups.try_emplace(g.number);
        if (added)
            it->second.name = kv::text::fromCp1251(kv::text::trim(g.name));
    }
    std::vector<const kv::basefile::BaseQuestion *> questions;
    questions.reserve(base.questions.size());
    for (const auto &q : base.questions)
        questions.push_back(&q);
    // A stable sort keeps questions that share a number in their order in the base.
    std::stable_sort(questions.begin(), questions.end(),
                     [](const auto *a, const auto *b) { return a->number < b->number; });
    for (const auto *q : questions) {
        QString text = kv::text::fromCp1251(q->fullText);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
        // operator[] creates a category for a group that has no group record; its empty name is
        // filled in below.
        groups[q->group].questions.push_back({questionName(q->number, text), text});
    }
    QuestionSet set;
    set.categories.reserve(groups.size());
    for (auto &[number, category] : groups) {
        // An unnamed group 7, for example, becomes "Группа 7".
        if (category.name.isEmpty())
            category.name = QStringLiteral("Группа %1").arg(number);
        set.categories.push_back(std::move(category));
    }
    return set;
}

QString unconvertibleCharacters(const QuestionSet &set)
{
    QString all;
    const auto add = [&](const QString &text) {
        // Each character is listed once, in the order it is first met, across category names and
        // question texts; question names are not checked.
        for (const QChar c : kv::text::unconvertibleCharacters(text))
            if (!all.contains(c))
                all.append(c);
    };
    for (const ExchangeCategory &c : set.categories) {
        add(c.name);
        for (const ExchangeQuestion &q : c.questions)
            add(q.text);
    }
    return all;
}

namespace {

std::int64_t largestNumber(kv::store::Table &table, const char *field)
{
    const int index = table.fieldIndex(field);
    std::int64_t largest = 0;
    // A table without the field counts as 0, so the numbering then starts at 1.
    if (index < 0)
        return largest;
    const int count = table.recordCount();
    // Rows whose value is null count as 0.
    for (int row = 0; row < count; ++row)
        largest = std::max(largest, table.integerAt(row, index).value_or(0));
    return largest;
}

// Appends one record; one that fails half-way is not kept.
template <class Fill> void appendRecord(kv::store::Table &table, Fill &&fill)
{
    table.append();
    try {
        fill();
        table.post();
    } catch (...) {
        // A failing cancel is swallowed so that the rethrow passes on the exception from fill or
        // post.
        try {
            table.cancel();
        } catch (...) {
        }
        throw;
    }
}

} // namespace

namespace {

ExchangeImportResult appendSet(kv::store::Table &groups, kv::store::Table &questions,
                               const QuestionSet &set)
{
    ExchangeImportResult result;
    // Both tables are searched so that a group number used only by questions is not reused: with
    // group records up to 4 and questions in group 6, new groups start at 7.
    std::int64_t group = std::max(largestNumber(groups, kv::base::field::kGroup),
                                  largestNumber(questions, kv::base::field::kGroup)) +
                         1;
    std::int64_t npor = kv::base::nextQuestionNumbers(questions).npor;
    for (const ExchangeCategory &category : set.categories) {
        appendRecord(groups, [&] {
            groups.setIntegerField(kv::base::field::kGroup, group);
            groups.setTextField(kv::base::field::kGroupName,
                                kv::text::cutToFieldWidth(kv::text::toCp1251(category.name)));
        });
        ++result.groups;
        for (const ExchangeQuestion &q : category.questions) {
            QString text = q.text;
            // Stored texts use "\r\n", which questionsOfBase turns back into '\n'.
            text.replace(u'\n', QLatin1String("\r\n"));
            const std::string fullText = kv::text::toCp1251(text);
            appendRecord(questions, [&] {
                questions.setIntegerField(kv::base::field::kRunningNumber, npor);
                questions.setIntegerField(kv::base::field::kGroup, group);
                questions.setTextField(kv::base::field::kQuestionLine,
                                       kv::text::makeQuestionLine(fullText));
                questions.setTextField(kv::base::field::kQuestionText, fullText);
            });
            ++npor;
            ++result.questions;
        }
        // Every category takes its own number, even one without questions.
        ++group;
    }
    return result;
}

} // namespace

ExchangeImportResult addToBase(kv::store::Table &groups, kv::store::Table &questions,
                               const QuestionSet &set)
{
    // All or nothing: when a record cannot be stored, the groups and
    // questions stored before it are removed again.
    ExchangeImportResult result;
    // The room is checked before any record is appended, so an oversized set changes nothing.
    kv::base::requireRoomForQuestions(questions.recordCount(), set.questionCount());
    kv::import::appendAllOrNothing({&groups, &questions},
                                   [&] { result = appendSet(groups, questions, set); });
    return result;
}

ExchangeImportResult addToBaseInFolder(const QString &folder, const QuestionSet &set)
{
    kv::store::Table groups, questions;
    groups.setFileName(kv::base::tablePath(folder, kv::base::kGroupsFile));
    questions.setFileName(kv::base::tablePath(folder, kv::base::kQuestionsFile));
    groups.open();
    questions.open();
    return addToBase(groups, questions, set);
}

} // namespace kv::exchange
