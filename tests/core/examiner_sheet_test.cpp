// The examiner's sheet: tickets with their questions, and how many tickets
// use each question of the base.
#include "core/basefile/BaseData.h"
#include "core/output/ExaminerSheet.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QTextDocument>

using namespace kv::output;

namespace {

std::string cp(const char *utf8)
{
    return kv::text::toCp1251(QString::fromUtf8(utf8));
}

// Questions 1..4 in groups 2, 1, 1, 2; tickets 1 (questions 3, 1) and
// 2 (questions 3, 4); question 2 in no ticket.
kv::basefile::BaseData sampleBase()
{
    kv::basefile::BaseData base;
    base.questions = {{1, 2, cp("Первый вопрос; длинный\r\nвторая строка")},
                      {2, 1, cp("Второй \"в кавычках\"")},
                      {3, 1, cp("Третий")},
                      {4, 2, cp("Четвёртый")}};
    base.tickets = {{1, 1, 3, 1, cp("Третий")},
                    {1, 2, 1, 2, cp("Первый вопрос; длинный\r\nвторая строка")},
                    {2, 1, 3, 1, cp("Третий")},
                    {2, 2, 4, 2, cp("Четвёртый")}};
    return base;
}

} // namespace

TEST(ExaminerSheet, TicketsAndUsageByGroupAndNumber)
{
    const ExaminerSheet sheet = makeExaminerSheet(sampleBase());
    ASSERT_EQ(sheet.tickets.size(), 2u);
    EXPECT_EQ(sheet.tickets[0].number, 1);
    ASSERT_EQ(sheet.tickets[0].questions.size(), 2u);
    EXPECT_EQ(sheet.tickets[0].questions[1].number, 1);
    EXPECT_EQ(sheet.tickets[0].questions[1].words, QStringLiteral("Первый вопрос; длинный…"));
    std::vector<std::tuple<std::int64_t, std::int64_t, int>> usage;
    for (const SheetUsage &u : sheet.questions)
        usage.emplace_back(u.question.group, u.question.number, u.tickets);
    EXPECT_EQ(usage, (std::vector<std::tuple<std::int64_t, std::int64_t, int>>{
                         {1, 2, 0}, {1, 3, 2}, {2, 1, 1}, {2, 4, 1}}));

    const QByteArray csv = examinerSheetCsv(sheet);
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(csv.mid(3)),
              QStringLiteral("Билет;Вопрос 1: № в базе;Вопрос 1: группа;Вопрос 1: текст;"
                             "Вопрос 2: № в базе;Вопрос 2: группа;Вопрос 2: текст\r\n"
                             "1;3;1;Третий;1;2;\"Первый вопрос; длинный…\"\r\n"
                             "2;3;1;Третий;4;2;Четвёртый\r\n"
                             "\r\n"
                             "№ в базе;Группа;Вопрос;Билетов\r\n"
                             "2;1;\"Второй \"\"в кавычках\"\"\";0\r\n"
                             "3;1;Третий;2\r\n"
                             "1;2;\"Первый вопрос; длинный…\";1\r\n"
                             "4;2;Четвёртый;1\r\n"));

    QTextDocument document;
    layOutExaminerSheet(sheet, document);
    const QString text = document.toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ведомость билетов"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Использование вопросов")));
}

TEST(ExaminerSheet, EmptyTicketSetStillListsTheQuestions)
{
    kv::basefile::BaseData base = sampleBase();
    base.tickets.clear();
    const ExaminerSheet sheet = makeExaminerSheet(base);
    EXPECT_TRUE(sheet.tickets.empty());
    ASSERT_EQ(sheet.questions.size(), 4u);
    for (const SheetUsage &u : sheet.questions)
        EXPECT_EQ(u.tickets, 0);
}
