// The kvirton-cli executable end to end on a temporary working folder: a
// whole road from an empty folder to a saved and reloaded base, checked
// against the core; help, exit codes, failing jobs that must leave the
// tables as they were, and the progress line on a terminal.
#include "CliTestSupport.h"
#include "cli/Commands.h"
#include "core/base/BaseLock.h"
#include "core/base/BaseTables.h"
#include "core/base/GroupLookup.h"
#include "core/basefile/BaseText.h"
#include "core/basefile/BaseTransfer.h"
#include "core/generator/Generator.h"
#include "core/generator/RandomSource.h"
#include "core/generator/TicketStore.h"
#include "core/output/TicketFile.h"
#include "core/output/TicketLayout.h"
#include "platform/dbf/NewTableFile.h"
#include "platform/store/Table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using CliResult = kv::cli::support::CliRun;
using kv::cli::support::fileBytes;
using kv::cli::support::runCli;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every file under Sys with its bytes.
QMap<QString, QByteArray> sysFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder + "/Sys", QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(it.fileName(), fileBytes(path));
    }
    return files;
}

// A working folder prepared by the executable, with questions of three
// groups (Windows-1251 text, one of two lines) and their group names.
class CliEndToEnd : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString folder = dir.path();

    CliResult cli(QStringList args, int errFd = -1, rlim_t fileSizeLimit = RLIM_INFINITY)
    {
        args.prepend(folder);
        args.prepend("-C");
        return runCli(args, errFd, fileSizeLimit);
    }

    // The tables and memo files under Sys with their bytes.
    QMap<QString, QByteArray> tables() const
    {
        QMap<QString, QByteArray> files = sysFiles(folder);
        files.remove("kvirton.lock");
        return files;
    }

    void fill()
    {
        ASSERT_EQ(cli({"init"}).code, 0);
        // "Вопрос" in Windows-1251.
        const QByteArray q = "\xC2\xEE\xEF\xF0\xEE\xF1 ";
        QByteArray list;
        for (int g = 1; g <= 3; ++g) {
            for (int i = 1; i <= 6; ++i)
                list += q + QByteArray::number(g) + "." + QByteArray::number(i) + "\r\n";
            list += "\r\n";
        }
        writeFile(folder + "/questions.txt", list);
        const CliResult imported = cli({"import-questions", folder + "/questions.txt"});
        ASSERT_EQ(imported.code, 0) << imported.err;
        EXPECT_EQ(imported.out, "Загружено вопросов: 18\n");
        // "Алгебра", "Геометрия", "Логика" in UTF-8 with a byte-order mark.
        writeFile(folder + "/groups.txt", "\xEF\xBB\xBF"
                                          "Алгебра\nГеометрия\nЛогика\n");
        const CliResult groups = cli({"import-groups", folder + "/groups.txt"});
        ASSERT_EQ(groups.code, 0) << groups.err;
        EXPECT_EQ(groups.out, "Загружено названий групп: 3\n");
    }

    kv::basefile::BaseData base(const QString &f)
    {
        kv::basefile::BaseData data;
        QString error;
        EXPECT_TRUE(kv::basefile::collectBaseData(f, data, &error)) << error.toStdString();
        return data;
    }
};

TEST_F(CliEndToEnd, FromAnEmptyFolderToASavedAndReloadedBase)
{
    fill();
    EXPECT_EQ(cli({"dump", "groups"}).out, "1\tАлгебра\n2\tГеометрия\n3\tЛогика\n");
    const CliResult questions = cli({"dump", "questions"});
    EXPECT_EQ(questions.out.rfind("1\t1\tВопрос 1.1\tВопрос 1.1\n2\t1\t", 0), 0u) << questions.out;
    EXPECT_NE(questions.out.find("18\t3\tВопрос 3.6\tВопрос 3.6\n"), std::string::npos);

    // The stored tickets are what the generator draws for this seed.
    const CliResult generated = cli(
        {"generate", "--tickets", "5", "--questions", "3", "--order", "group", "--seed", "4242"});
    ASSERT_EQ(generated.code, 0) << generated.err;
    EXPECT_EQ(generated.out, "Билетов: 5, вопросов в билете: 3\n");
    // No message and no progress without a terminal: only the summary.
    EXPECT_EQ(generated.err, "Билетов 5 по 3 вопроса (мест 15); разных вопросов 15; вопрос "
                             "использован от 0 до 1 раза; ослаблений правил 0; начальное число "
                             "4242\n");

    kv::generator::GenerationParams params;
    params.ticketCountText = "5";
    params.questionsPerTicketText = "3";
    params.orderQuestions = true;
    params.order = kv::generator::TicketOrder::ByGroup;
    kv::generator::seedRandom(4242);
    const kv::generator::GenerationResult expected = kv::generator::generateTickets(
        kv::base::readQuestions((folder + "/Sys/Voprosy.DBF").toStdString()), 3, params);
    ASSERT_TRUE(expected.ok);
    ASSERT_EQ(expected.places.size(), 15u);
    kv::store::Table tickets;
    tickets.setFileName((folder + "/Sys/Bilety.DBF").toStdString());
    tickets.setReadOnly(true);
    tickets.open();
    ASSERT_EQ(tickets.recordCount(), 15);
    std::size_t i = 0;
    for (tickets.first(); !tickets.eof(); tickets.next(), ++i) {
        const kv::generator::TicketPlace &p = expected.places[i];
        EXPECT_EQ(tickets.integerField("NBILETA"), int(i / 3 + 1)) << i;
        EXPECT_EQ(tickets.integerField("NVOPROSA"), int(i % 3 + 1)) << i;
        EXPECT_EQ(tickets.integerField("NPOR"), p.runningNumber) << i;
        EXPECT_EQ(tickets.integerField("NGRUPPY"), p.group) << i;
        EXPECT_EQ(tickets.textField("VOPRMEMO"), p.text) << i;
    }
    tickets.close();

    // The layout is the document the core lays out from those tickets.
    const QString rtf = folder + "/tickets.rtf";
    const CliResult laidOut =
        cli({"layout", "--group-numbers", "--question-numbers", "--indent", "2", "--rtf", rtf});
    ASSERT_EQ(laidOut.code, 0) << laidOut.err;
    {
        kv::store::Table view, groups;
        view.setFileName((folder + "/Sys/Bilety.DBF").toStdString());
        groups.setFileName((folder + "/Sys/Gruppy.dbf").toStdString());
        view.open();
        QTextDocument document;
        document.setDefaultFont(kv::output::outputFont());
        kv::output::LayoutOptions options;
        options.groupNumbers = options.runningNumbers = true;
        options.indent = 2;
        const auto result = kv::output::layOutTickets(
            view, document, options, folder + "/Sys",
            [&](std::int64_t g) { return kv::base::lookupGroupName(groups, g); });
        ASSERT_TRUE(result.complete);
        EXPECT_EQ(fileBytes(rtf), kv::output::ticketsRtf(document, ""));
        EXPECT_EQ(cli({"layout", "--group-numbers", "--question-numbers", "--text"}).out,
                  document.toPlainText().toStdString());
    }

    // The saved file reads back to the base it was saved from; loaded into
    // another folder it gives the same tables, and saved from there the same
    // bytes.
    const QString saved = folder + "/Base/kurs.txb";
    ASSERT_EQ(cli({"save-base", saved}).code, 0);
    kv::basefile::BaseTextReader reader;
    ASSERT_TRUE(reader.read(fileBytes(saved).toStdString())) << reader.errorString().toStdString();
    const kv::basefile::BaseData original = base(folder);
    EXPECT_EQ(reader.data(), original);
    EXPECT_EQ(original.tickets.size(), 15u);

    QTemporaryDir other;
    ASSERT_EQ(runCli({"-C", other.path(), "init"}).code, 0);
    const CliResult loaded = runCli({"-C", other.path(), "load-base", saved});
    ASSERT_EQ(loaded.code, 0) << loaded.err;
    EXPECT_EQ(base(other.path()), original);
    for (const char *table : {"questions", "groups", "tickets"})
        EXPECT_EQ(runCli({"-C", other.path(), "dump", table}).out, cli({"dump", table}).out)
            << table;
    ASSERT_EQ(runCli({"-C", other.path(), "save-base", other.path() + "/again.txb"}).code, 0);
    EXPECT_EQ(fileBytes(other.path() + "/again.txb"), fileBytes(saved));
}

// The commands that lay out no text start quickly because kvirton-cli does
// not load Qt's GUI libraries (the dynamic loader lists what it would load);
// those that do run in kvirton-cli-text, which the tests above reach through
// kvirton-cli.
TEST(CliStartUp, TheCommandLineItselfLoadsNoGuiLibrary)
{
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral(KV_CLI_EXECUTABLE), {});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray loaded = p.readAllStandardOutput();
    EXPECT_TRUE(loaded.contains("libQt6Core")) << loaded.toStdString();
    EXPECT_FALSE(loaded.contains("libQt6Gui")) << loaded.toStdString();
}

TEST_F(CliEndToEnd, EveryCommandHasHelpAndUsageErrorsExitWithTwo)
{
    for (const kv::cli::Command &c : kv::cli::commands()) {
        const CliResult help = runCli({c.name, "--help"});
        EXPECT_EQ(help.code, 0) << c.name;
        EXPECT_EQ(
            help.out.rfind(std::string("Использование: kvirton-cli [-C ПАПКА] ") + c.synopsis, 0),
            0u)
            << c.name << ": " << help.out;
        EXPECT_EQ(help.err, "") << c.name;
    }
    const CliResult all = runCli({"--help"});
    EXPECT_EQ(all.code, 0);
    for (const kv::cli::Command &c : kv::cli::commands())
        EXPECT_NE(all.out.find(c.synopsis), std::string::npos) << c.name;

    ASSERT_EQ(cli({"init"}).code, 0);
    const CliResult unknownOption = cli({"generate", "--tickets", "2", "--colour", "red"});
    EXPECT_EQ(unknownOption.code, 2);
    EXPECT_NE(unknownOption.err.find("--colour"), std::string::npos) << unknownOption.err;
    EXPECT_EQ(runCli({"--verbose", "dump", "groups"}).code, 2);
    EXPECT_EQ(cli({"export"}).code, 2);
    EXPECT_EQ(cli({"dump"}).code, 2);
    EXPECT_EQ(cli({"generate", "--tickets", "many"}).code, 2);
    EXPECT_EQ(cli({"similar", "--percent", "101"}).code, 2);
    EXPECT_EQ(runCli({}).code, 2);
}

TEST_F(CliEndToEnd, FailingJobsLeaveTheTablesByteForByte)
{
    fill();
    ASSERT_EQ(cli({"generate", "--tickets", "3", "--questions", "2", "--seed", "1"}).code, 0);
    const QMap<QString, QByteArray> before = sysFiles(folder);
    ASSERT_EQ(before.size(), 6); // three tables, two memo files, the lock file

    // A base file whose last line is bad, long enough for the new tables to
    // be written to disk before the reading comes to it.
    QByteArray longBad = "G\r\n\r\n";
    for (int i = 1; i <= 3000; ++i)
        longBad += "1\xA4question " + QByteArray::number(i) + "\r\n";
    longBad += "\r\n1\xA4"
               "1\xA4"
               "1\xA4x\xA4q\r\n";
    rlim_t largest = 0;
    for (const QByteArray &bytes : before)
        largest = std::max<rlim_t>(largest, rlim_t(bytes.size()));

    struct Case
    {
        const char *what;
        QByteArray fileBytes; // a base file to load (with a backup and without);
                              // empty: the command below
        QStringList args;
        const char *error = nullptr; // the message holds it
        rlim_t fileSizeLimit = RLIM_INFINITY;
    };
    const Case cases[] = {
        {"bad line late", longBad, {}, "строка 3004: номер группы не является целым числом"},
        // The tables fail on the way (no room), before the reading comes to
        // the bad line: the file's error is the one told.
        {"bad line late, no room for the tables",
         longBad,
         {},
         "строка 3004: номер группы не является целым числом",
         largest + 64 * 1024},
        // A question line without its separator, after a valid group section.
        {"damaged base file", "\xC0\xEB\xE3\xE5\xE1\xF0\xE0\r\n\r\nquestion\r\n\r\n", {}},
        // Valid groups and questions, then a ticket line with a bad number.
        {"damaged ticket section",
         "G\r\n\r\n1\xA4q\r\n\r\n1\xA4x\xA4\x31\xA4\x31\xA4q\r\n\r\n",
         {}},
        {"base file missing", "", {"load-base", "/nonexistent/folder/b.txb"}},
        {"group counts below the ticket size",
         "",
         {"generate", "--group-counts", "1 1", "--questions", "3", "--seed", "2"}},
        {"more tickets than 16-bit numbers",
         "",
         {"generate", "--tickets", "40000", "--questions", "1", "--allow-repeats"}},
        {"no group counts", "", {"generate", "--group-counts", "x", "--questions", "2"}},
        {"missing template", "", {"layout", "--template", "none.rtf", "--rtf", folder + "/t.rtf"}},
    };
    for (const Case &c : cases) {
        std::vector<QStringList> runs{c.args};
        if (!c.fileBytes.isEmpty()) {
            writeFile(folder + "/bad.txb", c.fileBytes);
            runs = {{"load-base", folder + "/bad.txb"},
                    {"load-base", "--no-backup", folder + "/bad.txb"}};
        }
        for (const QStringList &args : runs) {
            SCOPED_TRACE(std::string(c.what) + ": " + args.join(' ').toStdString());
            const CliResult r = cli(args, -1, c.fileSizeLimit);
            EXPECT_NE(r.code, 0);
            EXPECT_FALSE(r.err.empty());
            if (c.error) {
                EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
            }
            EXPECT_EQ(sysFiles(folder), before);
            EXPECT_TRUE(QDir(folder + "/Base").entryList(QDir::Files).isEmpty());
        }
    }
}

// Only a base file replaces the base: what is not one (by its bytes, its
// structure, its size or its kind) is refused, naming why, before anything
// changes; the tables stay byte for byte and no backup is made. A base file
// that loads leaves the former base in Base/ and says where.
TEST_F(CliEndToEnd, WhatIsNoBaseFileIsRefusedBeforeAnythingChanges)
{
    fill();
    const auto before = tables();
    const std::string questions = cli({"dump", "questions"}).out;
    const QString pipe = folder + "/pipe.txb";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString huge = folder + "/huge.txb";
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize((qint64(1) << 30) + 1)); // sparse: no room taken
    }
    QByteArray utf16; // a valid base, UTF-16 without its byte-order mark
    for (const char c : QByteArray("G\r\n\r\n1\xA4q\r\n"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    struct Case
    {
        const char *what;
        QByteArray bytes; // written to bad.txb; empty: `path`
        QString path;
        const char *why;
    };
    const Case cases[] = {
        {"a table", fileBytes(folder + "/Sys/Voprosy.DBF"), {}, "управляющий символ"},
        {"a template",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\r\n#NBILETA#\\par\r\n}\r\n",
         {},
         "нет пустой строки в конце раздела групп"},
        {"a picture", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR", {}, "это не текст файла базы"},
        {"a document", QByteArray("PK\x03\x04\x14\0\x06\0", 8), {}, "управляющий символ 0x03"},
        {"zero bytes", QByteArray(100 * 1024, '\0'), {}, "нулевой байт"},
        {"UTF-16 without its mark", utf16, {}, "нулевой байт"},
        {"a folder", {}, folder + "/Base", "это папка"},
        {"a pipe", {}, pipe, "это не обычный файл"},
        {"a file beyond any base", {}, huge, "больше 1024 МБ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString path = c.path;
        if (path.isEmpty()) {
            path = folder + "/bad.txb";
            writeFile(path, c.bytes);
        }
        const CliResult r = cli({"load-base", path});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_EQ(tables(), before);
        EXPECT_TRUE(QDir(folder + "/Base").entryList(QDir::Files).isEmpty());
    }
    const CliResult list = cli({"import-questions", pipe});
    EXPECT_EQ(list.code, 1);
    EXPECT_NE(list.err.find("это не обычный файл"), std::string::npos) << list.err;
    EXPECT_EQ(tables(), before);

    // A base file loads; the former base is kept in Base/, unless told not to.
    writeFile(folder + "/good.txb", "G\r\n\r\n1\xA4q\r\n\r\n");
    const CliResult loaded = cli({"load-base", folder + "/good.txb"});
    ASSERT_EQ(loaded.code, 0) << loaded.err;
    const QStringList backups = QDir(folder + "/Base").entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups[0].startsWith("backup-") && backups[0].endsWith(".txb"));
    EXPECT_NE(
        loaded.out.find(QDir::toNativeSeparators(folder + "/Base/" + backups[0]).toStdString()),
        std::string::npos)
        << loaded.out;
    const CliResult back = cli({"load-base", "--no-backup", folder + "/Base/" + backups[0]});
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(back.out, "");
    EXPECT_EQ(QDir(folder + "/Base").entryList(QDir::Files).size(), 1);
    EXPECT_EQ(cli({"dump", "questions"}).out, questions);
}

// No silent cuts and no garbage tickets: an end-of-text byte in an imported
// line becomes a space with a warning, in both texts; generate refuses a
// questions table without a field it needs, before changing the tickets;
// init does not replace the memo file of a missing table; an import beyond
// the questions a base can hold is refused whole.
TEST_F(CliEndToEnd, NoSilentCutsAndNoGarbageTickets)
{
    fill();
    writeFile(folder + "/cut.txt", "A\x1Az\r\n");
    const CliResult imported = cli({"import-questions", folder + "/cut.txt"});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(imported.err, "Строка 1: управляющий символ 0x1A заменён пробелом\n");
    EXPECT_NE(cli({"dump", "questions"}).out.find("\tA z\tA z\n"), std::string::npos);

    QByteArray many;
    for (int i = 0; i < kv::base::kMaxQuestions; ++i)
        many += "q\r\n";
    writeFile(folder + "/many.txt", many);
    const auto before = tables();
    const CliResult tooMany = cli({"import-questions", folder + "/many.txt"});
    EXPECT_EQ(tooMany.code, 1);
    EXPECT_NE(tooMany.err.find("не более 999999 вопросов"), std::string::npos) << tooMany.err;
    EXPECT_EQ(tables(), before);

    ASSERT_EQ(cli({"generate", "--tickets", "2", "--questions", "2", "--seed", "3"}).code, 0);
    const QByteArray tickets = fileBytes(folder + "/Sys/Bilety.DBF");
    {
        kv::dbf::NewTableFile noGroups(
            kv::base::tablePath(folder, kv::base::kQuestionsFile), "Voprosy.DBF",
            {kv::dbf::numericField("NPOR", 11), kv::dbf::characterField("VOPROS", 254),
             kv::dbf::memoField("VOPRMEMO")});
        noGroups.appendRecord({std::int64_t{1}, std::string("q"), std::string("q")});
        noGroups.commit();
    }
    const CliResult generated = cli({"generate", "--tickets", "1", "--questions", "1"});
    EXPECT_EQ(generated.code, 1);
    EXPECT_NE(generated.err.find("нет поля NGRUPPY"), std::string::npos) << generated.err;
    EXPECT_EQ(fileBytes(folder + "/Sys/Bilety.DBF"), tickets);

    QTemporaryDir orphan;
    ASSERT_TRUE(QDir(orphan.path()).mkpath("Sys"));
    writeFile(orphan.path() + "/Sys/Voprosy.DBT", "texts of years");
    const CliResult init = runCli({"-C", orphan.path(), "init"});
    EXPECT_EQ(init.code, 1);
    EXPECT_NE(init.err.find("Voprosy.DBT"), std::string::npos) << init.err;
    EXPECT_EQ(fileBytes(orphan.path() + "/Sys/Voprosy.DBT"), "texts of years");
    EXPECT_FALSE(QFile::exists(orphan.path() + "/Sys/Voprosy.DBF"));
}

TEST_F(CliEndToEnd, ProgressOnATerminalOnlyAndTheSameResults)
{
    fill();
    const CliResult plain = cli({"similar", "--percent", "50"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_NE(plain.out.find("1 § Вопрос 1.1\n"), std::string::npos);

    // stderr on a terminal: what the child writes there arrives at `master`.
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal available";
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    std::string screen;
    auto drain = [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            screen.append(buffer, std::size_t(n));
    };
    const CliResult onTerminal = cli({"similar", "--percent", "50"}, slave);
    drain();
    const CliResult generated =
        cli({"generate", "--tickets", "4", "--questions", "3", "--seed", "9"}, slave);
    drain();
    ::close(slave);
    ::close(master);

    EXPECT_EQ(onTerminal.code, 0);
    EXPECT_EQ(onTerminal.out, plain.out);
    EXPECT_EQ(generated.code, 0);
    EXPECT_EQ(generated.out, "Билетов: 4, вопросов в билете: 3\n");
    EXPECT_NE(screen.find("\rАнализ: 100 %"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\rГенерация билетов: 25 %"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\rГенерация билетов: 100 %"), std::string::npos) << screen;
    // The line is erased at the end: only the summary follows the last erase.
    EXPECT_EQ(screen.substr(screen.rfind("\r\033[K") + 4).rfind("Билетов 4 по 3 вопроса", 0), 0u)
        << screen;
}

// Another process holding the base: the command is refused at once, says who
// holds the base, and the tables stay byte for byte. Readers share the base.
TEST_F(CliEndToEnd, ABaseHeldElsewhereRefusesTheCommandAtOnce)
{
    using kv::base::BaseAccess;
    fill();
    writeFile(folder + "/more.txt", "\xC5\xF9\xB8\r\n");
    const auto before = tables();
    struct Case
    {
        BaseAccess held;
        QStringList command;
        const char *refusal; // nullptr: the command runs
    };
    const Case cases[] = {
        {BaseAccess::Window,
         {"import-questions", folder + "/more.txt"},
         "База открыта в окне программы"},
        {BaseAccess::Window, {"dump", "questions"}, "База открыта в окне программы"},
        {BaseAccess::Change,
         {"generate", "--tickets", "2", "--questions", "2"},
         "База сейчас изменяется другой командой"},
        {BaseAccess::Change,
         {"save-base", folder + "/b.txb"},
         "База сейчас изменяется другой командой"},
        {BaseAccess::Read,
         {"load-base", folder + "/missing.txb"},
         "База сейчас читается другой командой"},
        {BaseAccess::Read, {"dump", "groups"}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.join(' ').toStdString());
        const auto lock = kv::base::BaseLock::acquire(folder, c.held);
        ASSERT_TRUE(lock.held());
        QElapsedTimer clock;
        clock.start();
        const CliResult r = cli(c.command);
        EXPECT_LT(clock.elapsed(), 20000); // refused, not waiting
        if (c.refusal) {
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("база не изменена"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.code, 0) << r.err;
        }
        EXPECT_EQ(tables(), before);
    }
    EXPECT_FALSE(QFile::exists(folder + "/b.txb"));
    EXPECT_EQ(cli({"import-questions", folder + "/more.txt"}).code, 0); // free again
}

// A file-size limit met halfway through an import is an ordinary write error
// (no death by signal), and the import stores nothing: a retry makes no
// duplicates.
TEST_F(CliEndToEnd, AnImportMeetingAFileSizeLimitStoresNothing)
{
    fill();
    const auto before = tables();
    rlim_t largest = 0;
    for (const QByteArray &bytes : before)
        largest = std::max<rlim_t>(largest, rlim_t(bytes.size()));
    QByteArray list;
    for (int i = 1; i <= 300; ++i)
        list += QByteArray(200, 'q') + QByteArray::number(i) + "\r\n";
    writeFile(folder + "/long.txt", list);
    for (const char *command : {"import-questions", "import-groups"}) {
        SCOPED_TRACE(command);
        const CliResult r = cli({command, folder + "/long.txt"}, -1, largest + 16 * 1024);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("файл слишком большой"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Ничего не загружено"), std::string::npos) << r.err;
        EXPECT_EQ(tables(), before);
    }
}

} // namespace
