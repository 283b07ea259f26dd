// The rules the window and the command line share over the tables: numbering
// new records, renumbering the questions, packing and emptying the three
// tables, and reading chosen fields.
#include "core/base/BaseMaintenance.h"
#include "core/base/BaseRecords.h"
#include "core/base/BaseTables.h"
#include "core/base/Numbering.h"
#include "platform/store/Table.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using kv::store::Table;

namespace {

// Each test gets a fresh temporary base folder with its three tables open as views; dump reads the
// files on disk rather than the views, so it shows only what was posted.
class BaseMaintenanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creates the base's tables in the empty temporary folder before the views below open
        // them.
        kv::base::createMissingBaseTables(dir.path());
        open(questions, kv::base::kQuestionsFile);
        open(groups, kv::base::kGroupsFile);
        open(tickets, kv::base::kTicketsFile);
    }

    void open(Table &table, const char *file)
    {
        table.setFileName(kv::base::tablePath(dir.path(), file));
        table.open();
    }

    // Appends a question as the window does: numbers first, then the text.
    void addQuestion(const std::string &text)
    {
        // The next numbers are taken before append; storeNewQuestion then writes them into the new
        // record, so b and c get NPOR 2 and 3 and inherit group 4 from a.
        const kv::base::NextQuestionNumbers next = kv::base::nextQuestionNumbers(questions);
        questions.append();
        kv::base::storeNewQuestion(questions, next);
        questions.setTextField("VOPRMEMO", text);
        questions.post();
    }

    // Joins each record's chosen values with "|"; an empty value still leaves its separator, as in
    // "7|".
    std::vector<std::string> dump(const char *file, const std::vector<std::string> &fields)
    {
        std::vector<std::string> rows;
        kv::base::readFieldValues(kv::base::tablePath(dir.path(), file), file, fields,
                                  [&](const std::vector<std::string> &values) {
                                      std::string row;
                                      for (const std::string &v : values)
                                          row += (row.empty() ? "" : "|") + v;
                                      rows.push_back(row);
                                  });
        return rows;
    }

    QTemporaryDir dir;
    Table questions, groups, tickets;
};

TEST_F(BaseMaintenanceTest, NewRecordsAreNumberedOnAndRenumberingCloses)
{
    addQuestion("a");
    questions.edit();
    questions.setIntegerField("NGRUPPY", 4);
    questions.post();
    addQuestion("b");
    addQuestion("c");
    groups.append();
    // On the empty groups table nextGroupNumber gives 1, and 1 + 6 = 7 is the number stored.
    kv::base::storeNewGroup(groups, kv::base::nextGroupNumber(groups) + 6);
    // storeNewGroup leaves the record being edited, so the post below is what stores it.
    EXPECT_TRUE(groups.isEditing());
    groups.post();
    // A new question continues from the last one, in its group.
    EXPECT_EQ(dump(kv::base::kQuestionsFile, {"NPOR", "NGRUPPY", "VOPRMEMO"}),
              (std::vector<std::string>{"1|4|a", "2|4|b", "3|4|c"}));
    EXPECT_EQ(dump(kv::base::kGroupsFile, {"NGRUPPY", "NAMEGRUPPA"}),
              (std::vector<std::string>{"7|"}));

    questions.first();
    questions.remove();
    // Removing the first question leaves NPOR 2 and 3; renumbering closes the gap to 1 and 2 and
    // posts, leaving no edit open.
    kv::base::renumberQuestions(questions);
    EXPECT_FALSE(questions.isEditing());
    EXPECT_EQ(dump(kv::base::kQuestionsFile, {"NPOR", "VOPRMEMO"}),
              (std::vector<std::string>{"1|b", "2|c"}));

    // One missing field fails the whole read, even though NGRUPPY exists; the message names the
    // table by its path within the base.
    EXPECT_THROW(dump(kv::base::kGroupsFile, {"NGRUPPY", "NPOR"}), kv::store::StoreError);
    try {
        dump(kv::base::kGroupsFile, {"NPOR"});
    } catch (const kv::store::StoreError &e) {
        EXPECT_STREQ(e.what(), "В таблице Sys/Gruppy.dbf нет поля NPOR");
    }
}

TEST_F(BaseMaintenanceTest, EmptyingKeepsTheTicketsAndAHeldTableStopsTheWork)
{
    addQuestion("a");
    groups.append();
    groups.setIntegerField("NGRUPPY", 1);
    groups.post();
    tickets.append();
    tickets.setIntegerField("NBILETA", 1);
    tickets.post();
    // The views go to rewriteBaseTables closed, and the checks below show it leaves them closed
    // and shared after a failure too.
    for (Table *t : {&questions, &groups, &tickets})
        t->close();

    // Another program holds the tickets alone: nothing is rewritten, and the
    // views are left closed and shared.
    Table other;
    // Exclusive is set before opening, so this view holds the tickets alone.
    other.setExclusive(true);
    open(other, kv::base::kTicketsFile);
    EXPECT_ANY_THROW(kv::base::rewriteBaseTables(questions, groups, tickets, true));
    for (Table *t : {&questions, &groups, &tickets}) {
        EXPECT_FALSE(t->isOpen());
        EXPECT_FALSE(t->exclusive());
    }
    other.close();
    // The questions still count one record: the failed rewrite changed nothing.
    EXPECT_EQ(kv::base::countRecords(kv::base::tablePath(dir.path(), kv::base::kQuestionsFile)), 1);

    kv::base::rewriteBaseTables(questions, groups, tickets, true);
    EXPECT_FALSE(questions.isOpen());
    EXPECT_EQ(kv::base::countRecords(kv::base::tablePath(dir.path(), kv::base::kQuestionsFile)), 0);
    EXPECT_EQ(kv::base::countRecords(kv::base::tablePath(dir.path(), kv::base::kGroupsFile)), 0);
    // The ticket record survives the emptying, with its NPOR empty.
    EXPECT_EQ(dump(kv::base::kTicketsFile, {"NBILETA", "NPOR"}), std::vector<std::string>{"1|"});
}

} // namespace
