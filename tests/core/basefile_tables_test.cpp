/*
 * Tests moving a whole base between the three tables and the .txb text format. loadBaseFile fills
 * the tables from a file, saveBaseFile writes them back out, replaceBaseTables writes a BaseData
 * in one go, and collectBaseData reads one back. The BaseTransferTest fixture gives each test a
 * temporary folder in which the empty tables already exist. Its helpers write raw bytes, collect
 * the stored base, or open one table as a view. Several tests check that a failing call leaves
 * every table as it was, and that a later good call then succeeds.
 */
#include "BaseFileTestSupport.h"

#include "core/base/BaseTables.h"
#include "core/basefile/BaseFile.h"
#include "core/basefile/BaseText.h"
#include "core/basefile/BaseTransfer.h"
#include "platform/dbf/NewTableFile.h"
#include "platform/store/Table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::basefile;
using namespace kv::basefile::support;
using kv::store::Table;

namespace {

class BaseTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        kv::base::createMissingBaseTables(dir.path());
    }

    QString folder() const { return dir.path(); }
    QString file(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    void put(const QString &path, const std::string &bytes)
    {
        // The bytes go in as they stand, so a test controls the exact separators, control bytes
        // and line ends the loader sees.
        ASSERT_TRUE(replaceFile(path, bytes, nullptr));
    }

    BaseData stored()
    {
        BaseData base;
        QString error;
        EXPECT_TRUE(collectBaseData(folder(), base, &error)) << error.toStdString();
        return base;
    }

    // The table stays open until the pointer is reset, which matters because an open table makes
    // replaceBaseTables fail.
    std::unique_ptr<Table> view(const char *table)
    {
        auto t = std::make_unique<Table>();
        t->setFileName(kv::base::tablePath(folder(), table));
        t->open();
        return t;
    }

    QTemporaryDir dir;
};

// Question i goes to group 1 + i % 2, so questions 1, 2, 3 land in groups 2, 1, 2. Callers vary
// only the question count to get bases that differ.
BaseData someBase(int questions)
{
    BaseData base;
    base.groups = {{1, cp("Первая")}, {2, cp("Вторая")}};
    for (int i = 1; i <= questions; ++i)
        base.questions.push_back({i, 1 + i % 2, cp("Вопрос ") + std::to_string(i)});
    base.tickets = {{1, 1, 2, 1, cp("Вопрос 2")}, {2, 1, 3, 2, cp("Вопрос 3")}};
    return base;
}

} // namespace

TEST_F(BaseTransferTest, LoadsTheWorkedExampleAndSavesItBackByteForByte)
{
    const std::string example = readDataFile("basefile_example.txb");
    put(file("пример.txb"), example);
    QString error;
    ASSERT_TRUE(loadBaseFile(folder(), file("пример.txb"), &error)) << error.toStdString();
    EXPECT_EQ(dump(stored()), kExampleDump);

    auto questions = view(kv::base::kQuestionsFile);
    // Row 1 is the second question, where VOPROS shows as a space the line break that the memo
    // keeps.
    questions->moveTo(1);
    EXPECT_EQ(questions->textField("VOPROS"), cp("Решите: x + 1 = 2"));
    EXPECT_EQ(questions->textField("VOPRMEMO"), cp("Решите:\r\nx + 1 = 2"));
    EXPECT_EQ(questions->integerField("SLOGNOST"), 0);
    EXPECT_EQ(questions->integerField("VAGNOST"), 0);
    auto tickets = view(kv::base::kTicketsFile);
    tickets->moveTo(0);
    EXPECT_EQ(tickets->textField("VOPROS"), cp("Решите: x + 1 = 2"));
    // The question holds zeros in these fields where the ticket holds nulls, and the save below
    // must still reproduce the original bytes.
    EXPECT_TRUE(tickets->isNull("SLOGNOST"));
    EXPECT_TRUE(tickets->isNull("VAGNOST"));
    questions.reset();
    tickets.reset();

    ASSERT_TRUE(saveBaseFile(folder(), file("копия.txb"), &error)) << error.toStdString();
    std::string copy;
    ASSERT_TRUE(readWholeFile(file("копия.txb"), copy, nullptr));
    EXPECT_EQ(copy, example);
}

TEST_F(BaseTransferTest, OneLineFormsAndEmptyGroupNamesAsTheTablesKeepThem)
{
    const std::string longText(300, 'x');
    const std::string exact(254, 'y');
    // The line of spaces becomes one group with an empty name. It is followed by a 300-character
    // question and a 254-character one.
    put(file("b.txb"), cp("   \r\n\r\n1¤") + longText + cp("\r\n1¤") + exact + "\r\n");
    QString error;
    ASSERT_TRUE(loadBaseFile(folder(), file("b.txb"), &error)) << error.toStdString();
    auto questions = view(kv::base::kQuestionsFile);
    // VOPROS holds 254 characters, so the 300-character text is cut to 251 and ends in "...". The
    // exact 254 is kept whole, and the memo keeps the full text.
    EXPECT_EQ(questions->textAt(0, questions->fieldIndex("VOPROS")), std::string(251, 'x') + "...");
    EXPECT_EQ(questions->textAt(0, questions->fieldIndex("VOPRMEMO")), longText);
    EXPECT_EQ(questions->textAt(1, questions->fieldIndex("VOPROS")), exact);
    EXPECT_EQ(stored().groups, (std::vector<BaseGroup>{{1, ""}}));
}

// Loading writes the tables straight from the file's lines and saving writes
// the text while the tables are walked: both must give the bytes that the
// way through a whole BaseData gives, escapes and cut lines included.
TEST_F(BaseTransferTest, StreamedLoadAndSaveGiveTheBytesOfTheWayThroughBaseData)
{
    // Edge cases throughout: a line of spaces, 0x10 escapes, a 300-character name, texts with
    // single and double ¶, an empty text, negative numbers, ¶ just after 253 characters, a
    // 511-character text and a ticket with an empty text.
    const std::string text =
        cp("Первая\r\n   \r\nИмя ") + "\x10r\x10n\x10\x10" + std::string(300, 'N') +
        cp("\r\n\r\n1¤Строка¶вторая¶¶третья\r\n2¤\r\n-3¤") + "\x10\xB6 \x10r \x10n \x10x" +
        cp("\r\n1¤") + std::string(253, 'a') + cp("¶b\r\n2¤") + std::string(511, 'c') +
        cp("\r\n1¤¶\r\n\r\n1¤2¤3¤4¤Билет¶текст\r\n-1¤0¤0¤0¤\r\n");
    put(file("a.txb"), text);
    QString error;
    ASSERT_TRUE(loadBaseFile(folder(), file("a.txb"), &error)) << error.toStdString();

    // The reference tables go to a second folder by the in-memory way: BaseTextReader reads the
    // whole text, then replaceBaseTables writes it.
    QTemporaryDir other;
    kv::base::createMissingBaseTables(other.path());
    BaseTextReader reader;
    ASSERT_TRUE(reader.read(text)) << reader.errorString().toStdString();
    ASSERT_TRUE(replaceBaseTables(other.path(), reader.data(), &error)) << error.toStdString();
    // The .DBT memo files are compared too, so memo blocks must match byte for byte as well.
    for (const char *name : {"Sys/Voprosy.DBF", "Sys/Voprosy.DBT", "Sys/Gruppy.dbf",
                             "Sys/Bilety.DBF", "Sys/Bilety.DBT"}) {
        std::string streamed, plain;
        ASSERT_TRUE(readWholeFile(file(name), streamed, nullptr)) << name;
        ASSERT_TRUE(readWholeFile(other.filePath(QString::fromUtf8(name)), plain, nullptr));
        EXPECT_EQ(streamed, plain) << name;
    }

    ASSERT_TRUE(saveBaseFile(folder(), file("saved.txb"), &error)) << error.toStdString();
    std::string saved;
    ASSERT_TRUE(readWholeFile(file("saved.txb"), saved, nullptr));
    EXPECT_EQ(saved, writeBaseText(stored()));
}

TEST_F(BaseTransferTest, BadFileLeavesTheTablesAndAGoodOneReplacesThemWhole)
{
    QString error;
    ASSERT_TRUE(replaceBaseTables(folder(), someBase(50), &error)) << error.toStdString();
    const BaseData before = stored();
    ASSERT_EQ(before.questions.size(), 50u);

    put(file("плохой.txb"), cp("А\r\n\r\n1¤a\r\n2¤b\r\n\r\n1¤1¤1¤x¤a\r\n"));
    EXPECT_FALSE(loadBaseFile(folder(), file("плохой.txb"), &error));
    EXPECT_NE(error.indexOf(QStringLiteral("строка 6: номер группы не является целым числом")), -1)
        << error.toStdString();
    EXPECT_EQ(stored(), before);

    put(file("пример.txb"), readDataFile("basefile_example.txb"));
    ASSERT_TRUE(loadBaseFile(folder(), file("пример.txb"), &error)) << error.toStdString();
    EXPECT_EQ(dump(stored()), kExampleDump);
}

// Loading takes the file apart once, while the new tables are written: a
// file that cannot be read leaves the tables and no new file behind, and its
// error comes first, as if it had been checked whole before the tables were
// touched, even where the tables failed on the way.
TEST_F(BaseTransferTest, ABadFilesErrorComesFirstAndLeavesNothingBehind)
{
    // Questions enough for the new tables to be written to disk before the
    // reading reaches the end of the file.
    std::string questions;
    for (int i = 1; i <= 3000; ++i)
        questions += cp("1¤Вопрос номер ") + std::to_string(i) + "\r\n";
    const std::string head = cp("Группа\r\n\r\n") + questions + "\r\n";
    const std::string ticket100 = cp("100¤1¤1¤1¤Вопрос номер 1\r\n");
    enum Setup { Free, GroupsHeld, NarrowTickets };
    struct Case
    {
        const char *what;
        Setup setup;
        std::string bytes;
        const char *error; // the message holds it
    };
    const Case cases[] = {
        {"a bad line late", Free, head + cp("1¤1¤1¤x¤a\r\n"),
         "строка 3004: номер группы не является целым числом"},
        {"a foreign byte late and a bad line early", Free,
         cp("Группа\r\n\r\nбез разделителя\r\n") + questions + "\x01\r\n",
         "строка 3004: управляющий символ 0x01"},
        {"a bad file with a table held elsewhere", GroupsHeld, head + "x\r\n",
         "строка 3004: в строке билета меньше четырёх разделителей"},
        {"a good file with a table held elsewhere", GroupsHeld, head, "занята"},
        // The ticket number does not fit the narrow field: the tables fail
        // before the reading comes to the bad line.
        {"a bad line after a ticket the table cannot hold", NarrowTickets,
         head + ticket100 + "1\r\n", "строка 3005: в строке билета меньше четырёх разделителей"},
        {"a good file with a ticket the table cannot hold", NarrowTickets, head + ticket100,
         "не помещается в поле NBILETA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir other;
        const QString where = other.path();
        kv::base::createMissingBaseTables(where);
        if (c.setup == NarrowTickets) {
            std::vector<kv::dbf::FieldDef> fields = kv::base::ticketFields();
            // With a two-character first field, ticket 100 needs three digits and cannot be
            // stored.
            fields[0].length = 2;
            kv::dbf::NewTableFile narrow(kv::base::tablePath(where, kv::base::kTicketsFile),
                                         "Bilety.DBF", fields);
            narrow.commit();
        }
        QString error;
        // Each case starts from a known five-question base, so any change a failed load leaves
        // shows up.
        ASSERT_TRUE(replaceBaseTables(where, someBase(5), &error)) << error.toStdString();
        QStringList before;
        // Pairs each Sys file's name with its contents in hex, so a leftover file or a changed
        // table makes the lists differ.
        const auto sysFiles = [&] {
            QStringList files;
            for (const QString &name : QDir(where + "/Sys").entryList(QDir::Files)) {
                QFile f(where + "/Sys/" + name);
                files << name + ":" + (f.open(QIODevice::ReadOnly) ? f.readAll().toHex() : "");
            }
            return files;
        };
        before = sysFiles();

        const QString path = file("b.txb");
        put(path, c.bytes);
        std::unique_ptr<Table> held;
        // The groups table open here is what makes the tables count as held elsewhere.
        if (c.setup == GroupsHeld) {
            held = std::make_unique<Table>();
            held->setFileName(kv::base::tablePath(where, kv::base::kGroupsFile));
            held->open();
        }
        EXPECT_FALSE(loadBaseFile(where, path, &error));
        EXPECT_NE(error.indexOf(QString::fromUtf8(c.error)), -1) << error.toStdString();
        held.reset();
        EXPECT_EQ(sysFiles(), before); // no new file left, the old ones as they were
    }
}

TEST_F(BaseTransferTest, ReplacementIsAllOrNothing)
{
    QString error;
    ASSERT_TRUE(replaceBaseTables(folder(), someBase(5), &error));
    const BaseData before = stored();

    // The questions and groups would fit; the ticket number does not fit
    // its field, and the tickets table is written last.
    BaseData tooWide = someBase(8);
    // Ticket 1000000 fails only at the tickets table, so the eight questions taken before it must
    // not stay.
    tooWide.tickets.push_back({1000000, 1, 1, 1, "x"});
    EXPECT_FALSE(replaceBaseTables(folder(), tooWide, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(stored(), before);

    // Another view holding a table keeps every table as it is.
    {
        auto groups = view(kv::base::kGroupsFile);
        EXPECT_FALSE(replaceBaseTables(folder(), someBase(8), &error));
        EXPECT_NE(error.indexOf(QStringLiteral("занята")), -1) << error.toStdString();
    }
    EXPECT_EQ(stored(), before);
    // No .kvtmp file may remain in Sys after either failure.
    QStringList leftovers = QDir(folder() + "/Sys").entryList({"*.kvtmp"}, QDir::Files);
    EXPECT_TRUE(leftovers.isEmpty());
}

TEST_F(BaseTransferTest, CollectingWalksAllTicketsAndLeavesTheTicketViewAsItWas)
{
    BaseData base = someBase(4);
    base.tickets = {{1, 1, 1, 1, "a"}, {2, 1, 2, 2, "b"}, {2, 2, 3, 1, "c"}, {3, 1, 4, 2, "d"}};
    QString error;
    ASSERT_TRUE(replaceBaseTables(folder(), base, &error));

    auto questions = view(kv::base::kQuestionsFile);
    auto groups = view(kv::base::kGroupsFile);
    auto tickets = view(kv::base::kTicketsFile);
    // The filter leaves the two tickets numbered 2, and row 1 among them has memo "c". Collecting
    // must still return all four tickets and restore the filter and both rows.
    tickets->setFilter("NBILETA=2");
    tickets->setFiltered(true);
    tickets->moveTo(1);
    questions->moveTo(3);

    BaseData collected;
    ASSERT_TRUE(collectBaseData(*questions, *groups, *tickets, collected, &error));
    EXPECT_EQ(collected, base);
    EXPECT_TRUE(tickets->filtered());
    EXPECT_EQ(tickets->recordCount(), 2);
    EXPECT_EQ(tickets->currentRow(), 1);
    EXPECT_EQ(tickets->textField("VOPRMEMO"), "c");
    EXPECT_EQ(questions->currentRow(), 3);
}
