/*
 * Tests how question lists and group-name lists become records in the questions and groups tables,
 * the helpers that compare the group numbers questions use with the group records that exist, and
 * how text-list files are decoded, split into lines and written. Each ImportTest case gets its own
 * temporary folder, creates the base tables there and opens both tables. addQuestion and addGroup
 * seed records, and rows reads records back as "a/b/c" strings. The tests without a fixture call
 * the group-number and text-list functions directly on values and on files of their own.
 */
#include "core/base/BaseTables.h"
#include "core/base/GroupRecords.h"
#include "core/import/Imports.h"
#include "core/import/TextList.h"
#include "platform/store/Table.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using kv::store::Table;

namespace {

// Every test gets a fresh QTemporaryDir, so both tables start empty unless a test seeds them.
class ImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table files must exist before the Table objects are pointed at them and opened
        // below.
        kv::base::createMissingBaseTables(dir.path());
        questions.setFileName(dir.filePath(kv::base::kQuestionsFile).toStdString());
        groups.setFileName(dir.filePath(kv::base::kGroupsFile).toStdString());
        questions.open();
        groups.open();
    }

    // Only the running number and the group are set, so a seeded question's text is empty, which
    // is why it reads "10/3/" in the step test.
    void addQuestion(std::int64_t npor, std::int64_t group)
    {
        questions.append();
        questions.setIntegerField("NPOR", npor);
        questions.setIntegerField("NGRUPPY", group);
        questions.post();
    }

    // Every seeded group is named "g", which is where the "n/n/g" rows in the group tests come
    // from.
    void addGroup(std::int64_t number)
    {
        groups.append();
        groups.setIntegerField("NGRUPPY", number);
        groups.setTextField("NAMEGRUPPA", "g");
        groups.post();
    }

    // "NPOR/NGRUPPY/VOPRMEMO" of every question from the first imported on.
    std::vector<std::string> rows(Table &t, int from, const char *a, const char *b, const char *c)
    {
        std::vector<std::string> out;
        t.first();
        // i and the record cursor move together, so records before from are skipped without being
        // read. A missing integer shows as -1.
        for (int i = 0; i < t.recordCount(); ++i, t.next())
            if (i >= from)
                out.push_back(std::to_string(t.integerField(a).value_or(-1)) + "/" +
                              std::to_string(t.integerField(b).value_or(-1)) + "/" +
                              t.textField(c));
        return out;
    }

    // Members are destroyed in reverse order, so the tables go before the folder that holds their
    // files is removed.
    QTemporaryDir dir;
    Table questions, groups;
};

// Worked example for the import after question 10 in group 3: Q1 and Q2 stay in group 3, one blank
// line moves Q3 to 4, two blank lines move Q4 to 6.
const std::vector<std::string> kExampleLines = {"Q1", "Q2", "", "Q3", "", "", "Q4"};

} // namespace

TEST_F(ImportTest, QuestionsContinueTheLastGroupAndBlankLinesAdvanceIt)
{
    // The seeded record sets where numbering goes on from: running number 10, group 3.
    addQuestion(10, 3);
    const auto r = kv::import::importQuestions(questions, kExampleLines, {});
    EXPECT_EQ(r.imported, 4);
    EXPECT_EQ(rows(questions, 1, "NPOR", "NGRUPPY", "VOPRMEMO"),
              (std::vector<std::string>{"11/3/Q1", "12/3/Q2", "13/4/Q3", "14/6/Q4"}));
    // The short question field holds the line as well as the memo does.
    questions.last();
    EXPECT_EQ(questions.textField("VOPROS"), "Q4");
}

// Steps a window attached to the view take no part: the records are the
// same, and the steps are back afterwards.
TEST_F(ImportTest, TheViewsStepsAreSetAsideWhileImporting)
{
    int calls = 0;
    // Each hook counts its calls. The insert hook also overwrites the running number, so its
    // effect would show in the rows.
    questions.beforeInsert = [&](Table &) { ++calls; };
    questions.afterInsert = [&](Table &t) {
        ++calls;
        t.setIntegerField("NPOR", 999);
    };
    questions.afterDelete = [&](Table &) { ++calls; };
    addQuestion(10, 3);
    // Appending the seed runs the two insert hooks. The 999 set by the after-insert hook is
    // overwritten by addQuestion's own setIntegerField, so the row still reads 10.
    EXPECT_EQ(calls, 2);
    const auto r = kv::import::importQuestions(questions, kExampleLines, {});
    EXPECT_EQ(r.imported, 4);
    // Neither count nor rows change during the import: no hook ran, and no record got 999.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rows(questions, 0, "NPOR", "NGRUPPY", "VOPRMEMO"),
              (std::vector<std::string>{"10/3/", "11/3/Q1", "12/3/Q2", "13/4/Q3", "14/6/Q4"}));
    questions.first();
    questions.remove();
    // Removing a record after the import runs the delete hook, so the hooks were put back.
    EXPECT_EQ(calls, 3);
}

TEST_F(ImportTest, AssignedGroupAdvancesTheGroupField)
{
    addQuestion(10, 3);
    // An assigned group of 7 replaces the last record's group 3. The blank lines advance from
    // there: 7, 7, 8, 10.
    const auto r = kv::import::importQuestions(questions, kExampleLines, {true, "7"});
    EXPECT_EQ(rows(questions, 1, "NPOR", "NGRUPPY", "VOPRMEMO"),
              (std::vector<std::string>{"11/7/Q1", "12/7/Q2", "13/8/Q3", "14/10/Q4"}));
    // groupText comes back as the group of the last imported question.
    EXPECT_EQ(r.groupText, "10");
}

TEST_F(ImportTest, EmptyBaseAndEmptyGroupField)
{
    // On an empty table numbering starts at 1. A group field of blanks counts as no group, and a
    // line of spaces and a tab counts as blank.
    auto r = kv::import::importQuestions(questions, {"A", " \t ", "B"}, {true, " "});
    EXPECT_EQ(rows(questions, 0, "NPOR", "NGRUPPY", "VOPRMEMO"),
              (std::vector<std::string>{"1/1/A", "2/2/B"}));
    EXPECT_EQ(r.groupText, "2");
    r = kv::import::importQuestions(questions, {}, {});
    EXPECT_EQ(r.imported, 0);
    // A group field that is not a whole number makes the import throw.
    EXPECT_THROW(kv::import::importQuestions(questions, {"", "x"}, {true, "1a"}),
                 std::runtime_error);
}

TEST_F(ImportTest, LinesAreStoredUntrimmedAndCut)
{
    const std::string longLine(300, 'x');
    const std::string exact(254, 'y');
    // The first line keeps its leading spaces and its high byte. The second is longer than the
    // field. The third is exactly 254 bytes.
    kv::import::importQuestions(questions, {"  lead \xB6 mark", longLine, exact}, {});
    questions.first();
    EXPECT_EQ(questions.textField("VOPRMEMO"), "  lead \xB6 mark");
    questions.next();
    // 300 bytes are cut to 251 plus "..." to make 254. The exact 254-byte line is kept whole.
    EXPECT_EQ(questions.textField("VOPROS"), std::string(251, 'x') + "...");
    EXPECT_EQ(questions.textField("VOPRMEMO"), std::string(251, 'x') + "...");
    questions.next();
    EXPECT_EQ(questions.textField("VOPRMEMO"), exact);
}

TEST_F(ImportTest, GroupNamesNumberOnFromTheLastGroup)
{
    for (int g = 1; g <= 5; ++g)
        addGroup(g);
    // Unlike question imports, blank lines here give no group and use no number: the two names get
    // 6 and 7.
    const auto r =
        kv::import::importGroupNames(groups, {"\xC0\xEB\xE3\xE5\xE1\xF0\xE0", "",
                                              "\xC3\xE5\xEE\xEC\xE5\xF2\xF0\xE8\xFF", "   "});
    EXPECT_EQ(r.imported, 2);
    groups.last();
    EXPECT_EQ(groups.integerField("NGRUPPY"), 7);
    EXPECT_EQ(groups.textField("NAMEGRUPPA"), "\xC3\xE5\xEE\xEC\xE5\xF2\xF0\xE8\xFF"); // Геометрия
    groups.prior();
    EXPECT_EQ(groups.integerField("NGRUPPY"), 6);
}

TEST_F(ImportTest, GroupNumbersFollowTheLastGroupEvenWhenLower)
{
    addGroup(12);
    addGroup(9);
    // Numbering follows the last record (9), not the highest (12), so the numbers go 10, 11, 12
    // and 12 then appears twice.
    kv::import::importGroupNames(groups, {"a", "b", "c"});
    std::vector<std::int64_t> numbers;
    groups.first();
    for (int i = 0; i < groups.recordCount(); ++i, groups.next())
        numbers.push_back(*groups.integerField("NGRUPPY"));
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{12, 9, 10, 11, 12}));
}

// Questions imported into groups without a record: the groups are named,
// records without a name are made for every missing number up to the
// highest group used, and the next group-name import fills them first, in
// the order of their numbers, before it appends.
TEST_F(ImportTest, GroupsWithoutARecordGetUnnamedRecordsThatNamesFillFirst)
{
    addGroup(1);
    // Starting from group 1: a is in 1; two blank lines give b group 3; one more gives c group 4.
    const auto r = kv::import::importQuestions(questions, {"a", "", "", "b", "", "c"}, {});
    EXPECT_EQ(r.groups, (std::vector<std::int64_t>{1, 3, 4}));
    const QString folder = dir.path();
    // The function reads the question table file in the folder, so the imported records are
    // already there on disk.
    EXPECT_EQ(kv::base::questionGroupNumbers(folder), (std::vector<std::int64_t>{1, 3, 4}));
    const auto unrecorded = kv::base::groupsWithoutRecord(folder);
    EXPECT_EQ(unrecorded, (std::vector<std::int64_t>{3, 4}));
    EXPECT_EQ(kv::base::groupsWithoutRecordNote(unrecorded),
              "Группы 3, 4 есть у вопросов, но их нет в таблице групп: в сумму количеств "
              "вопросов из групп они не входят.");
    const auto missing = kv::base::missingGroupNumbers(kv::base::questionGroupNumbers(folder),
                                                       kv::base::groupRecordNumbers(folder));
    // Every number from 1 up to the highest used that has no record: 2 is unused by questions but
    // still missing.
    EXPECT_EQ(missing, (std::vector<std::int64_t>{2, 3, 4}));

    kv::import::createUnnamedGroups(groups, missing);
    EXPECT_TRUE(kv::base::groupsWithoutRecord(folder).empty());
    // x, y and z fill the unnamed records 2, 3 and 4. The blank line is skipped, and w is appended
    // as 5, on from the last record.
    const auto named = kv::import::importGroupNames(groups, {"x", "", "y", "z", "w"});
    EXPECT_EQ(named.imported, 4);
    EXPECT_EQ(rows(groups, 0, "NGRUPPY", "NGRUPPY", "NAMEGRUPPA"),
              (std::vector<std::string>{"1/1/g", "2/2/x", "3/3/y", "4/4/z", "5/5/w"}));
}

TEST_F(ImportTest, UnnamedRecordsAreFilledInTheOrderOfTheirNumbers)
{
    addGroup(1);
    for (const std::int64_t n : {5, 3}) {
        groups.append();
        groups.setIntegerField("NGRUPPY", n);
        // Group 3 gets only spaces: a name of blanks counts as unnamed, just like the empty name
        // of 5.
        groups.setTextField("NAMEGRUPPA", n == 3 ? "  " : "");
        groups.post();
    }
    kv::import::importGroupNames(groups, {"p", "q", "r"});
    // 3 before 5, although 5 comes first; then on from the last record (3).
    EXPECT_EQ(rows(groups, 0, "NGRUPPY", "NGRUPPY", "NAMEGRUPPA"),
              (std::vector<std::string>{"1/1/g", "5/5/q", "3/3/p", "4/4/r"}));
}

TEST(GroupRecords, WithoutRecordMissingNumbersAndTheirText)
{
    using kv::base::groupNumbersText;
    using kv::base::groupsWithoutRecord;
    using V = std::vector<std::int64_t>;
    // Unsorted, repeated, group 0 and below left out.
    EXPECT_EQ(groupsWithoutRecord(V{4, 0, -2, 2, 4, 7, 1}, V{7, 2}), (V{1, 4}));
    EXPECT_EQ(groupsWithoutRecord(V{}, V{1}), V{});
    EXPECT_EQ(groupsWithoutRecord(V{1, 2, 3}, V{}), (V{1, 2, 3}));
    // Worked case: the highest used is 6, and 2 and 5 have records, so 1, 3, 4 and 6 are missing.
    EXPECT_EQ(kv::base::missingGroupNumbers(V{3, 1, 6}, V{2, 5}), (V{1, 3, 4, 6}));
    EXPECT_EQ(kv::base::missingGroupNumbers(V{0, -1}, V{}), V{});
    // Runs of three or more numbers become a dash range. The pair 7, 8 stays as two numbers.
    EXPECT_EQ(groupNumbersText(V{1, 2, 3, 5, 7, 8, 10, 11, 12, 13}), "1–3, 5, 7, 8, 10–13");
    EXPECT_EQ(groupNumbersText(V{4}), "4");
    V scattered;
    for (std::int64_t g = 2; g <= 2000; g += 2)
        scattered.push_back(g);
    // 1000 numbers show the first twenty, then an ellipsis and the total.
    EXPECT_EQ(groupNumbersText(scattered),
              "2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, … "
              "(всего 1000)");
    // No groups give an empty note. One group uses the singular wording.
    EXPECT_EQ(kv::base::groupsWithoutRecordNote(V{}), "");
    EXPECT_EQ(kv::base::groupsWithoutRecordNote(V{2}),
              "Группа 2 есть у вопросов, но её нет в таблице групп: в сумму количеств "
              "вопросов из групп она не входит.");
}

// name labels both the generated test and its failure messages.
struct ListCase
{
    const char *name;
    QByteArray bytes;
};

class TextListFiles : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(TextListFiles, DecodeToTheSameLines)
{
    // Every variant must yield the same three lines as Windows-1251 bytes: the encoding is
    // detected, any line end splits, and a final line end adds no line.
    const auto lines = kv::import::linesOf(kv::import::decodeTextList(GetParam().bytes));
    EXPECT_EQ(lines, (std::vector<std::string>{"\xC0\xE1", "", "x"})) << GetParam().name;
}

// The UTF-16 bytes hold zero bytes, so their length of 12 is passed explicitly rather than read up
// to the first zero.
INSTANTIATE_TEST_SUITE_P(
    Variants, TextListFiles,
    ::testing::Values(
        ListCase{"cp1251_crlf", QByteArray("\xC0\xE1\r\n\r\nx\r\n")},
        ListCase{"cp1251_lf", QByteArray("\xC0\xE1\n\nx")},
        ListCase{"cp1251_cr", QByteArray("\xC0\xE1\r\rx\r")},
        ListCase{"utf8_bom", QByteArray("\xEF\xBB\xBF\xD0\x90\xD0\xB1\r\n\r\nx")},
        ListCase{"utf8_without_bom", QByteArray("\xD0\x90\xD0\xB1\n\nx\n")},
        ListCase{"utf16le_bom", QByteArray("\xFF\xFE\x10\x04\x31\x04\n\0\n\0x\0", 12)},
        ListCase{"utf16be_bom", QByteArray("\xFE\xFF\x04\x10\x04\x31\0\n\0\n\0x", 12)}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// Without a byte-order mark a list is UTF-8 when the whole file is valid
// UTF-8, Windows-1251 otherwise.
TEST(TextList, ListsWithoutAMarkAreUtf8OnlyWhenWhollyValid)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString text;
    };
    for (const Case &c : {
             Case{"cp1251 sentence",
                  QByteArray("\xC7\xE0\xEA\xEE\xED\xFB \xCD\xFC\xFE\xF2\xEE\xED\xE0"),
                  QStringLiteral("Законы Ньютона")},
             Case{"utf8 sentence", QStringLiteral("Законы Ньютона").toUtf8(),
                  QStringLiteral("Законы Ньютона")},
             Case{"ascii", QByteArray("Newton's laws\r\n"), QStringLiteral("Newton's laws")},
             // One byte that is no UTF-8 makes the whole file Windows-1251.
             Case{"utf8 with one stray byte", QStringLiteral("Аб ").toUtf8() + "\xC0",
                  QStringLiteral("РђР± А")},
         })
        EXPECT_EQ(kv::import::decodeTextList(c.bytes), c.text) << c.name;
}

// An editor's text as lines: any line end ends a line, and a final one makes
// no extra empty line.
TEST(TextList, LinesOfEndAtEveryKindOfLineBreak)
{
    const struct
    {
        const char *text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\r\n\rb\r\n", {"a", "", "", "b"}},
        {"\r\n\r\n", {"", ""}},
    };
    // Worked case "a\n\r\n\rb\r\n": LF, CRLF and CR each end one line, giving a, "", "", b.
    for (const auto &c : cases)
        EXPECT_EQ(kv::import::linesOf(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(TextList, UnconvertibleCharactersAreReportedAndFilesWrittenInCp1251)
{
    QString bad;
    // The out-parameter collects characters that have no Windows-1251 form, without the spaces
    // between them. The lines are still returned.
    const auto lines = kv::import::linesOf(QStringLiteral("α ≤ β\nok"), &bad);
    EXPECT_EQ(bad, QStringLiteral("α≤β"));
    EXPECT_EQ(lines.size(), 2u);
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    kv::import::writeTextListFile(path, QStringLiteral("Аб\n\nx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is written as Windows-1251 with CRLF after every line, the last one included.
    EXPECT_EQ(f.readAll(), QByteArray("\xC0\xE1\r\n\r\nx\r\n"));
    // Writing into a folder that does not exist throws, and so does reading a missing file.
    EXPECT_THROW(kv::import::writeTextListFile(dir.filePath("no/such/list.txt"), "x"),
                 std::runtime_error);
    EXPECT_THROW(kv::import::readTextListFile(dir.filePath("missing.txt")), std::runtime_error);
}
