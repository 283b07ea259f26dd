/*
 * These tests run the command-line program through cli() in temporary folders and read its exit
 * code, standard output and standard error. Usage mistakes exit 2, failed jobs exit 1, and a
 * failed job is shown to leave the stored tables as they were. A typical test runs init, then
 * import-questions or import-groups, then generate, and reads the result back with dump, which
 * prints one tab-separated line per record. The Folder fixture gives group 1 five questions and
 * group 2 fifteen, so that draws run short in group 1. Each test builds its own folders, so no
 * state passes between tests.
 */
#include "CliTestSupport.h"
#include "cli/Cli.h"
#include "core/base/BaseTables.h"
#include "platform/store/Table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <set>
#include <sstream>

using namespace kv::cli::support;

TEST(CliInit, PreparesAnEmptyFolderAndLeavesExistingTablesAlone)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    auto r = cli({"-C", folder, "init"});
    ASSERT_EQ(r.code, 0) << r.err;
    // init creates these five table files and the Base folder.
    for (const char *f : {"Sys/Voprosy.DBF", "Sys/Voprosy.DBT", "Sys/Gruppy.dbf", "Sys/Bilety.DBF",
                          "Sys/Bilety.DBT"})
        EXPECT_TRUE(QFile::exists(dir.filePath(f))) << f;
    EXPECT_TRUE(QDir(dir.filePath("Base")).exists());

    {
        kv::store::Table t;
        t.setFileName(dir.filePath("Sys/Gruppy.dbf").toStdString());
        t.open();
        t.append();
        t.setIntegerField("NGRUPPY", 1);
        t.setTextField("NAMEGRUPPA", "x");
        t.post();
    }
    const QByteArray before = fileBytes(dir.filePath("Sys/Gruppy.dbf"));
    QFile::remove(dir.filePath("Sys/Bilety.DBF"));
    QFile::remove(dir.filePath("Sys/Bilety.DBT"));
    r = cli({"-C", folder, "init"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fileBytes(dir.filePath("Sys/Gruppy.dbf")), before);
    EXPECT_TRUE(QFile::exists(dir.filePath("Sys/Bilety.DBF")));
}

TEST(CliDump, WritesRecordsAsEscapedUtf8)
{
    QTemporaryDir dir;
    // Here the tables come from the core's createMissingBaseTables rather than the init command.
    kv::base::createMissingBaseTables(dir.path());
    {
        kv::store::Table t;
        t.setFileName(dir.filePath("Sys/Voprosy.DBF").toStdString());
        t.open();
        t.append();
        t.setIntegerField("NPOR", 1);
        t.setIntegerField("NGRUPPY", 2);
        t.setTextField("VOPROS", "\xC4\xE2\xE0 \\ \xF2\xE0\xE1\t"); // "Два \ таб<TAB>"
        t.setTextField("VOPRMEMO",
                       "\xD1\xF2\xF0\xEE\xEA\xE0 1\r\n\xD1\xF2\xF0\xEE\xEA\xE0 2"); // Строка 1/2
        t.post();
        t.append(); // numbers and texts null
        t.post();
    }
    const auto r = cli({"-C", dir.path().toStdString(), "dump", "questions"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Fields are separated by tabs; a backslash is doubled, and tab, CR and LF are written as \t,
    // \r and \n. The second record, with null fields, prints four empty fields: three tabs and the
    // line end.
    EXPECT_EQ(r.out, "1\t2\tДва \\\\ таб\\t\tСтрока 1\\r\\nСтрока 2\n\t\t\t\n");
    // An empty groups table prints nothing at all, and dumping an empty tickets table still
    // succeeds.
    EXPECT_EQ(cli({"-C", dir.path().toStdString(), "dump", "groups"}).out, "");
    EXPECT_EQ(cli({"-C", dir.path().toStdString(), "dump", "tickets"}).code, 0);
}

// Control characters of a damaged table never reach the terminal raw: dump
// and similar show them as \xNN; texts without them come out as before.
TEST(CliDump, ControlCharactersAreShownAsHexEscapes)
{
    QTemporaryDir dir;
    kv::base::createMissingBaseTables(dir.path());
    {
        kv::store::Table t;
        t.setFileName(dir.filePath("Sys/Voprosy.DBF").toStdString());
        t.open();
        for (int i = 1; i <= 2; ++i) {
            t.append();
            t.setIntegerField("NPOR", i);
            t.setIntegerField("NGRUPPY", 1);
            t.setTextField("VOPROS", "\x1B[2J\xC0\x7F\x98\x01\t\\");
            t.setTextField("VOPRMEMO", "\x1B]0;x\x07 \xC0\r\n");
            t.post();
        }
    }
    const std::string folder = dir.path().toStdString();
    auto r = cli({"-C", folder, "dump", "questions"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1\t1\t\\x1B[2JА\\x7F\\x98\\x01\\t\\\\\t\\x1B]0;x\\x07 А\\r\\n\n"
                     "2\t1\t\\x1B[2JА\\x7F\\x98\\x01\\t\\\\\t\\x1B]0;x\\x07 А\\r\\n\n");
    // At 100% the two identical records form a pair, so their texts reach the output and are
    // escaped there too.
    r = cli({"-C", folder, "similar", "--percent", "100"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\\x1B]0;x\\x07 А"), std::string::npos) << r.out;
}

// The lines go out in blocks: texts longer than a block, and lines that
// straddle blocks, come out whole and in order.
TEST(CliDump, LongTextsAndManyRecordsComeOutWhole)
{
    QTemporaryDir dir;
    kv::base::createMissingBaseTables(dir.path());
    // That is 3 × 2^20 = 3,145,728 bytes, each turned into two UTF-8 bytes.
    const std::string longText(3 << 20, '\xFF'); // "я" again and again: 6 MB of UTF-8
    std::string expected;
    {
        kv::store::Table t;
        t.setFileName(dir.filePath("Sys/Voprosy.DBF").toStdString());
        t.open();
        for (int i = 1; i <= 3000; ++i) {
            // Record 1500 holds the long text. The others hold 300 copies of one letter picked by
            // i % 26, so i = 1 gives 'b'.
            const std::string text = i == 1500 ? longText : std::string(300, char('a' + i % 26));
            t.append();
            t.setIntegerField("NPOR", i);
            t.setTextField("VOPRMEMO", text);
            t.post();
            std::string utf8;
            for (char c : text)
                utf8 += c == '\xFF' ? "я" : std::string(1, c);
            // NGRUPPY and VOPROS are left unset, so three tabs follow the number before the memo.
            expected += std::to_string(i) + "\t\t\t" + utf8 + "\n";
        }
    }
    const auto r = cli({"-C", dir.path().toStdString(), "dump", "questions"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Comparing with == keeps a failure message to the two sizes instead of printing megabytes of
    // text.
    EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes instead of " << expected.size();
}

TEST(CliFrame, UsageErrorsAndFailures)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // No arguments and an unknown command are usage errors, and so is dump without a table or with
    // an unknown table name.
    EXPECT_EQ(cli({}).code, 2);
    EXPECT_EQ(cli({"frobnicate"}).code, 2);
    EXPECT_EQ(cli({"-C", folder, "dump"}).code, 2);
    EXPECT_EQ(cli({"-C", folder, "dump", "students"}).code, 2);
    EXPECT_EQ(cli({"-C", folder, "init", "--bogus"}).code, 2);
    const auto help = cli({"dump", "--help"});
    EXPECT_EQ(help.code, 0);
    // The help for dump mentions the NBILETA field name.
    EXPECT_NE(help.out.find("NBILETA"), std::string::npos);
    EXPECT_EQ(cli({"--help"}).code, 0);
    // No tables in the folder: the job fails with the store's message.
    const auto missing = cli({"-C", folder, "dump", "questions"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("Voprosy.DBF"), std::string::npos);
    // init in a folder that does not exist exits 1.
    EXPECT_EQ(cli({"-C", folder + "/nowhere", "init"}).code, 1);
}

TEST(CliFrame, OnlyCommandsThatLayTextOutStartAGuiApplication)
{
    struct Case
    {
        std::vector<std::string> args;
        bool gui;
    };
    // In {"-C", "layout", "dump", "groups"}, "layout" is the folder value of -C, so laysOutText
    // must skip -C's argument before finding the command.
    const std::vector<Case> cases = {
        {{"layout", "--text"}, true},
        {{"-C", "dir", "layout", "--text"}, true},
        {{"-C", "layout", "dump", "groups"}, false}, // a folder named "layout"
        {{"dump", "groups"}, false},
        {{"sheet", "--pdf", "x.pdf"}, true},
        {{"import-questions", "list.docx"}, true}, // documents are read as text layouts
        {{"export", "--gift", "x.gift"}, false},
        {{"similar", "--percent", "70"}, false},
        {{"generate"}, false},
        {{"--help"}, false},
        {{}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kv::cli::laysOutText(c.args), c.gui) << c.args.size();
}

namespace {

// A working folder with 5 questions of group 1 and 15 of group 2.
struct Folder
{
    QTemporaryDir dir;
    std::string path = dir.path().toStdString();
    Folder()
    {
        cli({"-C", path, "init"});
        QFile list(dir.filePath("list.txt"));
        list.open(QIODevice::WriteOnly);
        // A1 to A5, a blank line, then B1 to B15: group 1 holds NPOR 1–5 and group 2 holds 6–20,
        // as the dump of B1 as record 6 shows.
        for (int i = 1; i <= 5; ++i)
            list.write(QByteArray("A") + QByteArray::number(i) + "\r\n");
        list.write("\r\n");
        for (int i = 1; i <= 15; ++i)
            list.write(QByteArray("B") + QByteArray::number(i) + "\r\n");
        list.close();
        cli({"-C", path, "import-questions", dir.filePath("list.txt").toStdString()});
    }
    // Each call overwrites Sys/sys.ini, and the file is closed when f goes out of scope.
    void settings(const QByteArray &text)
    {
        QFile f(dir.filePath("Sys/sys.ini"));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
};

} // namespace

TEST(CliImport, QuestionsAndGroupNames)
{
    Folder f;
    auto r = cli({"-C", f.path, "dump", "questions"});
    // The dump columns are NPOR, group, VOPROS and VOPRMEMO; an imported line fills both text
    // fields.
    EXPECT_EQ(r.out.substr(0, 15), "1\t1\tA1\tA1\n2\t1\tA");
    EXPECT_NE(r.out.find("6\t2\tB1\tB1\n"), std::string::npos);

    QFile names(f.dir.filePath("names.txt"));
    names.open(QIODevice::WriteOnly);
    // After the byte-order mark, the empty line and the line of spaces are skipped, leaving two
    // names for groups 1 and 2.
    names.write("\xEF\xBB\xBF\xD0\x90\xD0\xBB\xD0\xB3\xD0\xB5\xD0\xB1\xD1\x80\xD0\xB0\n\n   \nB\n");
    names.close();
    r = cli({"-C", f.path, "import-groups", names.fileName().toStdString()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(cli({"-C", f.path, "dump", "groups"}).out, "1\tАлгебра\n2\tB\n");

    // A list with characters the base cannot hold is refused whole.
    names.open(QIODevice::WriteOnly);
    // The refused list leaves the groups dump exactly as before, and the error quotes the
    // character.
    names.write("\xEF\xBB\xBFx \xE2\x89\xA4 y\n");
    names.close();
    r = cli({"-C", f.path, "import-groups", names.fileName().toStdString()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("≤"), std::string::npos);
    EXPECT_EQ(cli({"-C", f.path, "dump", "groups"}).out, "1\tАлгебра\n2\tB\n");
}

// Lists without a byte-order mark in UTF-8, as editors on Linux write them.
// Questions that land in groups without a record are named; --create-groups
// makes unnamed records for them, which the next group-name import fills.
TEST(CliImport, Utf8ListsAndGroupsWithoutARecord)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_EQ(cli({"-C", folder, "init"}).code, 0);
    // The lambda writes UTF-8 without a byte-order mark and returns the file's path.
    const auto write = [&](const char *name, const QString &text) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        return dir.filePath(name).toStdString();
    };
    const std::string questions =
        write("q.txt", QStringLiteral("Законы Ньютона\nЗакон Ома\n\nВопрос 3\n\nВопрос 4\n"));
    auto r = cli({"-C", folder, "import-questions", questions});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "Вопросы загружены в группы 1–3, для которых нет записи в таблице групп: "
                     "количества вопросов из групп учитывают только группы, записанные в "
                     "таблице групп. Записи без названия для них создаёт --create-groups.\n");
    const std::string first = "1\t1\tЗаконы Ньютона\tЗаконы Ньютона\n";
    EXPECT_EQ(cli({"-C", folder, "dump", "questions"}).out.substr(0, first.size()), first);
    // Without --create-groups no group records are made, so the groups dump is empty.
    EXPECT_EQ(cli({"-C", folder, "dump", "groups"}).out, "");

    // The counts see none of the three groups: check names them, and the
    // sum error says what it counted.
    r = cli(
        {"-C", folder, "check", "--group-counts", "2 2 3", "--questions", "4", "--tickets", "1"});
    EXPECT_NE(r.out.find("Группы 1–3 есть у вопросов, но их нет в таблице групп: в сумму "
                         "количеств вопросов из групп они не входят.\n"),
              std::string::npos)
        << r.out;
    // With one question a ticket and no group counts given, the check passes despite the missing
    // records.
    EXPECT_EQ(cli({"-C", folder, "check", "--questions", "1", "--tickets", "1"}).out,
              "Правила выполнимы\n");

    r = cli({"-C", folder, "import-questions", "--create-groups",
             write("more.txt", QStringLiteral("\n\nВопрос 5\n"))});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Records are made for every group number from 1 to 5, and the earlier import's groups 1–3 are
    // among them.
    EXPECT_EQ(r.out, "Загружено вопросов: 1\nСозданы записи групп без названия: 1–5\n");
    EXPECT_EQ(cli({"-C", folder, "dump", "groups"}).out, "1\t\n2\t\n3\t\n4\t\n5\t\n");
    r = cli(
        {"-C", folder, "check", "--group-counts", "2 2 3", "--questions", "4", "--tickets", "1"});
    EXPECT_EQ(r.out.find("нет в таблице групп"), std::string::npos) << r.out;

    // The blank line is skipped, so six names fill the empty records 1–5 and add record 6.
    r = cli({"-C", folder, "import-groups",
             write("g.txt", QStringLiteral("Г1\nГ2\n\nГ3\nГ4\nГ5\nГ6\n"))});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(cli({"-C", folder, "dump", "groups"}).out,
              "1\tГ1\n2\tГ2\n3\tГ3\n4\tГ4\n5\tГ5\n6\tГ6\n");
}

TEST(CliGenerate, MessagesOnStderrAndTheSameTicketsAsTheWindowsRun)
{
    Folder f;
    // Ten tickets of two need 20 places while group 1 has only five questions, so generate repeats
    // questions from ticket 6 and still exits 0.
    auto r = cli({"-C", f.path, "generate", "--tickets", "10", "--questions", "2", "--order",
                  "none", "--seed", "7"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The message, then the summary: group 1's five questions were repeated.
    EXPECT_EQ(r.err, "Не могу выполнить, поэтому включаю повтор вопросов с билета №6\n"
                     "Билетов 10 по 2 вопроса (мест 20); разных вопросов 15; вопрос использован "
                     "от 0 до 5 раз; ослаблений правил 1; начальное число 7\n");
    const std::string first = cli({"-C", f.path, "dump", "tickets"}).out;
    // The tickets dump prints one line per place: 10 × 2 = 20.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 20);
    // The same seed draws the same set again.
    cli({"-C", f.path, "generate", "--tickets", "10", "--questions", "2", "--order", "none",
         "--seed", "7"});
    EXPECT_EQ(cli({"-C", f.path, "dump", "tickets"}).out, first);

    // A failed run leaves the stored set and exits 1.
    r = cli({"-C", f.path, "generate", "--group-counts", "1", "--questions", "3", "--seed", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Ошибка! Кол. вопросов в билете > суммы заданного кол. из групп. Не учтена "
                     "ни одна группа: в таблице групп нет записей.\n");
    // The general error reads as one sentence after its colon.
    r = cli({"-C", f.path, "generate", "--group-counts", "1,1", "--questions", "2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Ошибка генерации билетов: Количество вопросов из групп «1,1» должно быть "
                     "целыми числами через пробел. Прежние билеты сохранены без изменений.\n");
    EXPECT_EQ(cli({"-C", f.path, "dump", "tickets"}).out, first);
    // An unknown --order value is a usage error.
    EXPECT_EQ(cli({"-C", f.path, "generate", "--order", "sideways"}).code, 2);
}

TEST(CliGenerate, ParametersComeFromTheSettingsFile)
{
    Folder f;
    // generate below gets no counts on the command line, so tickets, questions and group counts
    // all come from this settings file.
    f.settings("[MAIN]\r\nEditKB=3\r\nEditKVB=2\r\nCheckBox6=1\r\nEditKV=1 1\r\n");
    // Counts enter the checked sum only for groups that have a record.
    QFile names(f.dir.filePath("names.txt"));
    names.open(QIODevice::WriteOnly);
    names.write("one\r\ntwo\r\n");
    names.close();
    cli({"-C", f.path, "import-groups", names.fileName().toStdString()});
    const auto r = cli({"-C", f.path, "generate", "--seed", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string tickets = cli({"-C", f.path, "dump", "tickets"}).out;
    // 3 tickets of 2, one question of each group, ordered by group.
    EXPECT_EQ(std::count(tickets.begin(), tickets.end(), '\n'), 6);
    std::istringstream lines(tickets);
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string b, q, npor, group;
        // The first four dump columns are the ticket, the place, NPOR and the group.
        fields >> b >> q >> npor >> group;
        EXPECT_EQ(group, row % 2 == 0 ? "1" : "2") << line;
        ++row;
    }
}

TEST(CliSimilar, ListsPairsAtThePercentage)
{
    Folder f;
    // No two of A1–A5 and B1–B15 are identical, so 100% finds no pairs, while 0% lists every pair
    // in the "N § text" form.
    auto r = cli({"-C", f.path, "similar", "--percent", "100"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = cli({"-C", f.path, "similar", "--percent", "0"});
    EXPECT_EQ(r.out.substr(0, 15), "1 § A1\n2 § A2");
    // A percentage that is not a number is a usage error.
    EXPECT_EQ(cli({"-C", f.path, "similar", "--percent", "x"}).code, 2);
}

TEST(CliBaseFile, SaveAndLoadRoundTripAndBadFilesChangeNothing)
{
    Folder f;
    cli({"-C", f.path, "generate", "--tickets", "2", "--questions", "2", "--seed", "1"});
    const std::string file = f.dir.filePath("Base/b.txb").toStdString();
    ASSERT_EQ(cli({"-C", f.path, "save-base", file}).code, 0);
    EXPECT_EQ(cli({"-C", f.path, "save-base", file}).code, 1); // exists: only with --force
    EXPECT_EQ(cli({"-C", f.path, "save-base", file, "--force"}).code, 0);

    Folder other;
    // load-base replaces the other folder's own questions, so all three dumps then match f's.
    ASSERT_EQ(cli({"-C", other.path, "load-base", file}).code, 0);
    for (const char *table : {"questions", "groups", "tickets"})
        EXPECT_EQ(cli({"-C", other.path, "dump", table}).out,
                  cli({"-C", f.path, "dump", table}).out)
            << table;

    QFile bad(f.dir.filePath("bad.txb"));
    bad.open(QIODevice::WriteOnly);
    bad.write("\xC3\xF0\xF3\xEF\xEF\xE0\r\n\r\nx\xA4question\r\n\r\n");
    bad.close();
    const std::string before = cli({"-C", f.path, "dump", "questions"}).out;
    // The bad file fails with its line number, 3, and the questions stay as they were.
    const auto r = cli({"-C", f.path, "load-base", bad.fileName().toStdString()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("строка 3"), std::string::npos) << r.err;
    EXPECT_EQ(cli({"-C", f.path, "dump", "questions"}).out, before);
}

TEST(CliFairDraw, CheckReportsAndExactDrawKeepsEveryRuleOrStoresNothing)
{
    Folder f; // group 1: A1..A5, group 2: B1..B15
    // check exits 1 and reports on standard output; generate --exact below gives the same
    // sentences on standard error, joined into one line.
    auto r = cli({"-C", f.path, "check", "--tickets", "10", "--questions", "2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Не хватает 5 вопросов: исчерпана группа 1.\n"
                     "Без повторов можно не более 5 билетов по 2 вопроса или 10 билетов не "
                     "более чем по 1 вопросу.\n");
    r = cli({"-C", f.path, "check", "--tickets", "5", "--questions", "2"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Правила выполнимы\n");

    ASSERT_EQ(cli({"-C", f.path, "generate", "--tickets", "2", "--questions", "1"}).code, 0);
    const std::string before = cli({"-C", f.path, "dump", "tickets"}).out;
    // --exact refuses the draw instead of relaxing a rule, so the stored tickets are unchanged.
    r = cli({"-C", f.path, "generate", "--tickets", "10", "--questions", "2", "--exact"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Не хватает 5 вопросов: исчерпана группа 1. Без повторов можно не более 5 "
                     "билетов по 2 вопроса или 10 билетов не более чем по 1 вопросу.\n");
    EXPECT_EQ(cli({"-C", f.path, "dump", "tickets"}).out, before);

    r = cli({"-C", f.path, "generate", "--tickets", "5", "--questions", "2", "--exact", "--order",
             "group", "--seed", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "Билетов 5 по 2 вопроса (мест 10); разных вопросов 10; вопрос использован "
                     "от 0 до 1 раза; ослаблений правил 0; начальное число 3\n");
    const std::string drawn = cli({"-C", f.path, "dump", "tickets"}).out;
    std::istringstream lines(drawn);
    std::string line;
    std::set<std::string> used;
    for (int row = 0; std::getline(lines, line); ++row) {
        // Everything after the second tab is the question: NPOR, then the group number, then the
        // texts.
        const std::string question = line.substr(line.find('\t', line.find('\t') + 1) + 1);
        // Ordered by group: each ticket holds one question of group 1, then one of group 2.
        EXPECT_EQ(question.substr(question.find('\t') + 1, 1), row % 2 == 0 ? "1" : "2") << line;
        // insert returns false on a question already seen, so any repeat fails here.
        EXPECT_TRUE(used.insert(question).second) << "repeated: " << line;
    }
    EXPECT_EQ(used.size(), 10u);
    // Running again with the same seed stores the very same draw.
    cli({"-C", f.path, "generate", "--tickets", "5", "--questions", "2", "--exact", "--order",
         "group", "--seed", "3"});
    EXPECT_EQ(cli({"-C", f.path, "dump", "tickets"}).out, drawn);

    // A retake: none of the stored questions comes back.
    r = cli({"-C", f.path, "generate", "--tickets", "10", "--questions", "1",
             "--allow-group-repeats", "--exclude-stored", "--even", "--seed", "4"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string retake = cli({"-C", f.path, "dump", "tickets"}).out;
    std::istringstream retakeLines(retake);
    int rows = 0;
    while (std::getline(retakeLines, line)) {
        ++rows;
        const std::string question = line.substr(line.find('\t', line.find('\t') + 1) + 1);
        EXPECT_EQ(used.count(question), 0u) << line;
    }
    EXPECT_EQ(rows, 10);
    // --apart 120 is rejected as a usage error.
    EXPECT_EQ(cli({"-C", f.path, "generate", "--apart", "120"}).code, 2);
}
