// kvirton-cli on base folders that cannot be trusted or written: a Sys
// folder from someone else, a base on read-only media, a disk that takes no
// more bytes. The command refuses with a message naming the file or the
// folder, and nothing outside the base, nor any table, changes.
#include "CliTestSupport.h"
#include "core/base/BaseLock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <sys/resource.h>

namespace {

using kv::cli::support::CliRun;

// The real kvirton-cli in `folder`; `fileSizeLimit` (bytes) limits the size
// of the files it writes.
CliRun runCli(const QString &folder, QStringList args, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    args.prepend(folder);
    args.prepend("-C");
    return kv::cli::support::runCli(args, -1, fileSizeLimit);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Every file of Sys but the lock file, with its bytes.
QMap<QString, QByteArray> tables(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir sys(folder + "/Sys");
    for (const QString &name : sys.entryList(QDir::Files | QDir::System | QDir::Hidden))
        if (name != "kvirton.lock")
            files.insert(name, kv::cli::support::fileBytes(sys.filePath(name)));
    return files;
}

class CliBaseSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid() && outside.isValid());
        ASSERT_EQ(runCli(folder, {"init"}).code, 0);
        QByteArray list;
        for (int i = 1; i <= 12; ++i)
            list += "q" + QByteArray::number(i) + (i % 4 == 0 ? "\r\n\r\n" : "\r\n");
        writeFile(dir.filePath("q.txt"), list);
        const CliRun imported = runCli(folder, {"import-questions", dir.filePath("q.txt")});
        ASSERT_EQ(imported.code, 0) << imported.err;
    }

    QTemporaryDir dir, outside;
    QString folder = dir.path();
    QString sys = dir.filePath("Sys");
};

// A Sys folder from someone else with links to the user's files, or records
// naming them: reading and drawing tickets are refused naming the file; the
// user's files are neither created, truncated nor written.
TEST_F(CliBaseSafety, AHostileSysFolderIsRefusedAndTheUsersFilesStayAsTheyWere)
{
    const QString victim = outside.filePath("victim.sh");
    const QString unmade = outside.filePath("unmade.txt");
    const QByteArray victimBytes = "#!/bin/sh\necho mine\n";
    struct Case
    {
        const char *what;
        std::function<void()> plant;
        const char *named;
    };
    const Case cases[] = {
        {"lock file a link", [&] { QFile::link(victim, sys + "/kvirton.lock"); }, "kvirton.lock"},
        {"lock file a link to nothing yet", [&] { QFile::link(unmade, sys + "/kvirton.lock"); },
         "kvirton.lock"},
        {"undo record naming a link",
         [&] {
             QFile::link(victim, sys + "/evil.dbf");
             writeFile(sys + "/kvirton.undo", "kvirton undo 1\ntable\tevil.dbf\t0\t8\t"
                                              "\nend\n");
         },
         "evil.dbf"},
        {"commit record a link",
         [&] {
             writeFile(victim, "kvirton journal 1\nVoprosy.DBF\tVoprosy.DBF.kvtmp\nend\n");
             QFile::link(victim, sys + "/kvirton.journal");
         },
         "kvirton.journal"},
    };
    const auto before = tables(folder);
    for (const Case &c : cases) {
        for (const QStringList &command :
             {QStringList{"dump", "questions"},
              QStringList{"generate", "--tickets", "2", "--questions", "2"}}) {
            SCOPED_TRACE(std::string(c.what) + ": " + command.join(' ').toStdString());
            for (const char *name : {"kvirton.lock", "kvirton.undo", "kvirton.journal", "evil.dbf"})
                QFile::remove(sys + "/" + name);
            writeFile(victim, victimBytes);
            c.plant();
            const QByteArray planted = kv::cli::support::fileBytes(victim);
            const CliRun r = runCli(folder, command);
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
            EXPECT_EQ(kv::cli::support::fileBytes(victim), planted);
            EXPECT_FALSE(QFile::exists(unmade));
            QMap<QString, QByteArray> now = tables(folder);
            for (const char *record : {"kvirton.undo", "kvirton.journal", "evil.dbf"})
                now.remove(record);
            EXPECT_EQ(now, before);
        }
    }
}

// A group-name import killed after naming two unnamed records leaves its
// undo record keeping them as they were: the next command, a mere dump,
// gives them back their blank names before it reads them.
TEST_F(CliBaseSafety, NamesOfAnImportKilledHalfwayAreTakenBackByTheNextCommand)
{
    const CliRun created =
        runCli(folder, {"import-questions", dir.filePath("q.txt"), "--create-groups"});
    ASSERT_EQ(created.code, 0) << created.err;
    const auto before = tables(folder);
    const QByteArray groups = before.value("Gruppy.dbf");
    const auto u16 = [&](int at) {
        return int(quint8(groups[at])) | int(quint8(groups[at + 1])) << 8;
    };
    const int count = u16(4), headerLength = u16(8), recordLength = u16(10);
    ASSERT_GE(count, 3);
    writeFile(dir.filePath("names.txt"), "A\r\nB\r\n");
    ASSERT_EQ(runCli(folder, {"import-groups", dir.filePath("names.txt")}).code, 0);
    ASSERT_NE(tables(folder), before);
    QByteArray undo = "kvirton undo 3\ntable\tGruppy.dbf\t" + QByteArray::number(count) + "\t" +
                      QByteArray::number(groups.size()) + "\t" +
                      groups.mid(headerLength + count * recordLength).toHex() + "\n";
    for (int recno : {0, 1})
        undo += "image\t" + QByteArray::number(recno) + "\t" +
                groups.mid(headerLength + recno * recordLength, recordLength).toHex() + "\n";
    writeFile(sys + "/kvirton.undo", undo + "end\n");
    const CliRun dump = runCli(folder, {"dump", "groups"});
    EXPECT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(dump.out.find('A'), std::string::npos) << dump.out;
    EXPECT_EQ(tables(folder), before);
}

// A write that fails (here: the file-size limit, as a full disk) leaves no
// new file behind, not even one that had only begun; the tables stay.
TEST_F(CliBaseSafety, AFailedWriteLeavesNoNewFilesBehind)
{
    ASSERT_EQ(runCli(folder, {"save-base", dir.filePath("b.txb")}).code, 0);
    const auto before = tables(folder);
    for (const rlim_t limit : {rlim_t{100}, rlim_t{300}, rlim_t{700}, rlim_t{2000}}) {
        for (const QStringList &command :
             {QStringList{"load-base", dir.filePath("b.txb")},
              QStringList{"generate", "--tickets", "3", "--questions", "3"}}) {
            SCOPED_TRACE(command.join(' ').toStdString() + " limited to " + std::to_string(limit));
            const CliRun r = runCli(folder, command, limit);
            EXPECT_EQ(r.code, 1) << r.err;
            EXPECT_EQ(QDir(sys).entryList({"*.kvtmp"}, QDir::Files | QDir::System).join(' '), "");
            EXPECT_EQ(tables(folder), before);
        }
    }
}

// A base whose Sys cannot be written (as on a CD; the failure is injected,
// for root writes anywhere): a command that changes it says the base is
// read-only; readers work as before.
TEST_F(CliBaseSafety, ARefusedChangeNamesTheReadOnlyBase)
{
    const std::string base = folder.toStdString();
    const auto before = tables(folder);
    for (const int error : {EROFS, EACCES}) {
        SCOPED_TRACE(error);
        kv::base::setLockFaultsForTests({error, 0});
        for (const std::vector<std::string> &command :
             {std::vector<std::string>{"import-questions", dir.filePath("q.txt").toStdString()},
              std::vector<std::string>{"generate", "--tickets", "2", "--questions", "2"}}) {
            std::vector<std::string> args = {"-C", base};
            args.insert(args.end(), command.begin(), command.end());
            const auto r = kv::cli::support::cli(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err.rfind("База в папке ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find("/Sys только для чтения"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("блокировки"), std::string::npos) << r.err;
        }
        const auto dump = kv::cli::support::cli({"-C", base, "dump", "groups"});
        EXPECT_EQ(dump.code, 0) << dump.err;
        QFile::remove(dir.filePath("r.txb"));
        const auto saved =
            kv::cli::support::cli({"-C", base, "save-base", dir.filePath("r.txb").toStdString()});
        EXPECT_EQ(saved.code, 0) << saved.err;
        kv::base::setLockFaultsForTests({});
        EXPECT_EQ(tables(folder), before);
    }
}

} // namespace
