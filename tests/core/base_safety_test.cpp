// Every change of the base that replaces several files (loading a base,
// storing tickets, emptying and packing), stopped after each step of its
// commit as a machine stops: the next holder of the base's lock finds the
// base entirely as before or entirely as after.
#include "BaseFileTestSupport.h"

#include "core/base/BaseLock.h"
#include "core/base/BaseTables.h"
#include "core/basefile/BaseTransfer.h"
#include "core/exchange/QuestionSet.h"
#include "core/generator/TicketStore.h"
#include "core/import/Imports.h"
#include "platform/dbf/NewTableFile.h"
#include "platform/dbf/ReplaceJournal.h"
#include "platform/store/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <climits>
#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv::basefile;
using namespace kv::basefile::support;

namespace {

class BaseSafetyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        kv::base::createMissingBaseTables(folder());
    }

    QString folder() const { return dir.path(); }
    QString sys() const { return dir.filePath("Sys"); }
    std::string table(const char *name) const { return kv::base::tablePath(folder(), name); }

    BaseData stored()
    {
        BaseData base;
        QString error;
        EXPECT_TRUE(collectBaseData(folder(), base, &error)) << error.toStdString();
        return base;
    }

    void load(const BaseData &base)
    {
        QString error;
        ASSERT_TRUE(replaceBaseTables(folder(), base, &error)) << error.toStdString();
    }

    // Runs `change` in a child process that stops dead after commit step
    // `step`; false when the change has no such step.
    static bool stopsAfter(int step, const std::function<void()> &change)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            kv::dbf::setReplaceStepHook([step](int at) {
                if (at == step)
                    ::_exit(0);
            });
            try {
                change();
            } catch (...) {
            }
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    QTemporaryDir dir;
};

BaseData baseOf(const char *name, int questions)
{
    BaseData base;
    base.groups = {{1, cp(name)}, {2, cp(name) + "2"}};
    for (int i = 1; i <= questions; ++i)
        base.questions.push_back({i, 1 + i % 2, cp(name) + " " + std::to_string(i)});
    base.tickets = {{1, 1, 2, 1, cp(name) + " 2"}};
    return base;
}

std::vector<kv::generator::TicketPlace> ticketsOf(const std::string &text)
{
    std::vector<kv::generator::TicketPlace> places;
    for (std::int16_t t = 1; t <= 3; ++t)
        places.push_back({t, 1, t, 1, text, text + "\r\n" + text});
    return places;
}

TEST_F(BaseSafetyTest, EveryChangeStoppedAtAnyStepLeavesTheOldOrTheNewBase)
{
    const BaseData old = baseOf("Старая", 30);
    struct Change
    {
        const char *what;
        std::function<void()> run;
    };
    const Change changes[] = {
        {"load-base", [&] { load(baseOf("Новая", 7)); }},
        {"generate",
         [&] { kv::generator::storeTickets(table(kv::base::kTicketsFile), ticketsOf("Билет")); }},
        {"empty and pack",
         [&] {
             std::array<kv::store::Table, 3> views;
             const char *names[] = {kv::base::kQuestionsFile, kv::base::kGroupsFile,
                                    kv::base::kTicketsFile};
             for (std::size_t i = 0; i < views.size(); ++i) {
                 views[i].setFileName(table(names[i]));
                 views[i].setExclusive(true);
                 views[i].open();
             }
             kv::store::Table::rewriteTogether({&views[0], &views[1], &views[2]},
                                               {true, true, false});
         }},
    };
    for (const Change &change : changes) {
        load(old);
        change.run();
        const BaseData changed = stored();
        ASSERT_NE(dump(changed), dump(old)) << change.what;
        for (int step = 0;; ++step) {
            SCOPED_TRACE(std::string(change.what) + ", stopped after step " + std::to_string(step));
            load(old);
            if (!stopsAfter(step, change.run))
                break;
            // The next start: a reader finishes what the record names.
            const auto lock = kv::base::BaseLock::acquire(folder(), kv::base::BaseAccess::Read);
            EXPECT_EQ(dump(stored()), dump(step == 0 ? old : changed));
            EXPECT_FALSE(
                kv::dbf::replacementPending(kv::base::tablePath(folder(), kv::base::kSysFolder)));
        }
    }
}

// Opening the tables never touches the new files of a replacement in
// progress (they are another process's until it commits): it completes.
TEST_F(BaseSafetyTest, OpeningTheTablesLeavesAReplacementInProgressAlone)
{
    load(baseOf("Старая", 3));
    kv::dbf::NewTableFile groups(table(kv::base::kGroupsFile), "Gruppy.dbf",
                                 kv::base::groupFields());
    groups.appendRecord({std::int64_t{1}, cp("Новая")});
    const QString inProgress = QString::fromStdString(table(kv::base::kGroupsFile)) + ".kvtmp";
    ASSERT_TRUE(QFile::exists(inProgress));
    EXPECT_EQ(stored().groups.size(), 2u); // read through views of their own
    EXPECT_TRUE(QFile::exists(inProgress));
    groups.commit();
    ASSERT_EQ(stored().groups.size(), 1u);
    EXPECT_EQ(stored().groups[0].name, cp("Новая"));
}

// An import stopped dead halfway (the process killed after some records)
// is taken back whole by the next holder of the base's lock.
TEST_F(BaseSafetyTest, AnImportStoppedHalfwayIsTakenBack)
{
    load(baseOf("Старая", 5));
    const auto bytes = [&](const char *name) {
        QFile f(QString::fromStdString(table(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray questions = bytes(kv::base::kQuestionsFile);
    const QByteArray memo = bytes("Sys/Voprosy.DBT");
    const pid_t child = ::fork();
    if (child == 0) {
        kv::store::Table view;
        view.setFileName(table(kv::base::kQuestionsFile));
        view.open();
        int posted = 0;
        view.afterPost = [&](kv::store::Table &) {
            if (++posted == 7)
                ::_exit(0); // the machine stops here
        };
        kv::import::importQuestions(view, std::vector<std::string>(10, "вопрос"), {});
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_NE(bytes(kv::base::kQuestionsFile), questions); // three of ten stored
    const auto lock = kv::base::BaseLock::acquire(folder(), kv::base::BaseAccess::Change);
    EXPECT_EQ(bytes(kv::base::kQuestionsFile), questions);
    EXPECT_EQ(bytes("Sys/Voprosy.DBT"), memo);
    EXPECT_FALSE(kv::dbf::replacementPending(kv::base::tablePath(folder(), kv::base::kSysFolder)));
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// A group and its questions, as a Moodle XML or GIFT file brings them.
kv::exchange::QuestionSet setOf(int categories, int questions)
{
    kv::exchange::QuestionSet set;
    for (int c = 1; c <= categories; ++c) {
        kv::exchange::ExchangeCategory category{QStringLiteral("Раздел %1").arg(c), {}};
        for (int q = 1; q <= questions; ++q)
            category.questions.push_back({{}, QStringLiteral("Вопрос %1.%2").arg(c).arg(q)});
        set.categories.push_back(category);
    }
    return set;
}

// An import of groups with their questions stopped dead halfway (the groups
// stored, the questions partly) is taken back from both tables by the next
// holder of the base's lock; so is the undo record of a single table that
// earlier versions wrote.
TEST_F(BaseSafetyTest, AnImportIntoTwoTablesStoppedHalfwayIsTakenBackWhole)
{
    load(baseOf("Старая", 5));
    QStringList files = {"Sys/Voprosy.DBF", "Sys/Voprosy.DBT", "Sys/Gruppy.dbf"};
    const auto state = [&] {
        QList<QByteArray> all;
        for (const QString &file : files)
            all.push_back(bytesOf(dir.filePath(file)));
        return all;
    };
    // As the program makes the tables, and as folders made elsewhere have them.
    for (const bool upper : {false, true}) {
        SCOPED_TRACE(upper ? "VOPROSY.DBF" : "Voprosy.DBF");
        if (upper) {
            for (QString &file : files) {
                const QString to = "Sys/" + file.mid(4).toUpper();
                ASSERT_TRUE(QDir(folder()).rename(file, to));
                file = to;
            }
        }
        const QList<QByteArray> before = state();
        const pid_t child = ::fork();
        if (child == 0) {
            kv::store::Table groups, questions;
            groups.setFileName(table(kv::base::kGroupsFile));
            questions.setFileName(table(kv::base::kQuestionsFile));
            groups.open();
            questions.open();
            int posted = 0;
            questions.afterPost = [&](kv::store::Table &) {
                if (++posted == 5)
                    ::_exit(0); // the machine stops here
            };
            kv::exchange::addToBase(groups, questions, setOf(2, 4));
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_NE(bytesOf(dir.filePath(files[2])), before[2]); // groups stored
        ASSERT_NE(bytesOf(dir.filePath(files[0])), before[0]);
        const auto lock = kv::base::BaseLock::acquire(folder(), kv::base::BaseAccess::Change);
        EXPECT_EQ(state(), before);
        EXPECT_FALSE(kv::dbf::replacementPending(sys().toStdString()));
    }
    const QList<QByteArray> before = state();

    // The record of one table, as earlier versions wrote it, after three
    // questions were appended.
    const QByteArray table = before[0], memo = before[1];
    const auto u32 = [](const QByteArray &b, int at) {
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
               quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
    };
    const quint32 count = u32(table, 4);
    const quint32 dataEnd = (u32(table, 8) & 0xFFFF) + count * (u32(table, 10) & 0xFFFF);
    kv::import::importQuestionsIntoBase(folder(), {"a", "b", "c"}, {});
    ASSERT_NE(state(), before);
    writeBytes(dir.filePath("Sys/kvirton.undo"),
               "kvirton undo 1\ntable\tVOPROSY.DBF\t" + QByteArray::number(count) + "\t" +
                   QByteArray::number(table.size()) + "\t" + table.mid(int(dataEnd)).toHex() +
                   "\nmemo\tVOPROSY.DBT\t" + QByteArray::number(memo.size()) + "\t" +
                   memo.left(4).toHex() + "\nend\n");
    const auto lock = kv::base::BaseLock::acquire(folder(), kv::base::BaseAccess::Read);
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(QFile::exists(dir.filePath("Sys/kvirton.undo")));
}

// A group-name import fills unnamed records in place before it appends.
// Stopped dead after two names, or after every unnamed record is named and
// one group appended, or failing there within the process: the groups table
// is afterwards byte for byte as before.
TEST_F(BaseSafetyTest, AGroupNameImportStoppedHalfwayLeavesTheGroupsAsBefore)
{
    BaseData base = baseOf("Старая", 5);
    base.groups.resize(1);
    load(base);
    {
        kv::store::Table groups;
        groups.setFileName(table(kv::base::kGroupsFile));
        groups.open();
        kv::import::createUnnamedGroups(groups, {2, 3, 4});
    }
    const QString file = sys() + "/Gruppy.dbf";
    const QByteArray before = bytesOf(file);
    const auto import = [&](int stopAt, bool dies) {
        kv::store::Table groups;
        groups.setFileName(table(kv::base::kGroupsFile));
        groups.open();
        int posted = 0;
        groups.afterPost = [&](kv::store::Table &) {
            if (++posted < stopAt)
                return;
            if (dies)
                ::_exit(0); // the machine stops here
            throw std::runtime_error("Сбой записи");
        };
        kv::import::importGroupNames(groups, {"а", "б", "в", "г", "д"});
    };
    for (const int stopAt : {2, 4}) {
        SCOPED_TRACE("stopped after " + std::to_string(stopAt) + " records");
        const pid_t child = ::fork();
        if (child == 0) {
            import(stopAt, true);
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_NE(bytesOf(file), before);
        const auto lock = kv::base::BaseLock::acquire(folder(), kv::base::BaseAccess::Read);
        EXPECT_EQ(bytesOf(file), before);
        EXPECT_FALSE(kv::dbf::replacementPending(sys().toStdString()));
    }
    EXPECT_THROW(import(4, false), std::runtime_error);
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_FALSE(kv::dbf::replacementPending(sys().toStdString()));
}

// An undo record whose images of changed records do not fit the table they
// name (a record beyond its end, bytes of another length, a file that is no
// table) is refused naming the file, and nothing is written.
TEST_F(BaseSafetyTest, AnUndoRecordWithImagesThatDoNotFitIsRefused)
{
    load(baseOf("Старая", 3));
    const QString file = sys() + "/Gruppy.dbf";
    const QByteArray groups = bytesOf(file);
    const QByteArray script = "#!/bin/sh\necho mine\n";
    const auto u16 = [&](int at) {
        return int(quint8(groups[at])) | int(quint8(groups[at + 1])) << 8;
    };
    const int count = u16(4), headerLength = u16(8), recordLength = u16(10);
    ASSERT_EQ(count, 2);
    const int dataEnd = headerLength + count * recordLength;
    const auto record = [&](const char *name, int recno, int size) {
        return "kvirton undo 3\ntable\t" + QByteArray(name) + "\t" + QByteArray::number(count) +
               "\t" + QByteArray::number(groups.size()) + "\t" + groups.mid(dataEnd).toHex() +
               "\nimage\t" + QByteArray::number(recno) + "\t" + QByteArray(size, 'x').toHex() +
               "\nend\n";
    };
    struct Case
    {
        const char *what;
        QByteArray undo;
        const char *named;
    };
    const Case cases[] = {
        {"a record beyond the table", record("Gruppy.dbf", count, recordLength), "kvirton.undo"},
        {"a record far beyond the table", record("GRUPPY.DBF", 100000, recordLength),
         "kvirton.undo"},
        {"bytes one short", record("Gruppy.dbf", 1, recordLength - 1), "kvirton.undo"},
        {"bytes one over", record("Gruppy.dbf", 0, recordLength + 1), "kvirton.undo"},
        {"a file that is no table", record("run.sh", 0, 4), "run.sh"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(sys() + "/run.sh", script);
        writeBytes(sys() + "/kvirton.undo", c.undo);
        std::string refusal;
        try {
            kv::base::BaseLock::acquire(folder(), kv::base::BaseAccess::Read);
        } catch (const std::exception &e) {
            refusal = e.what();
        }
        EXPECT_NE(refusal.find(c.named), std::string::npos) << refusal;
        EXPECT_EQ(bytesOf(file), groups);
        EXPECT_EQ(bytesOf(sys() + "/run.sh"), script);
        QFile::remove(sys() + "/kvirton.undo");
    }
    // Fitting images are written back.
    QByteArray changed = groups;
    changed.replace(headerLength + recordLength, recordLength, QByteArray(recordLength, 'x'));
    writeBytes(file, changed);
    writeBytes(sys() + "/kvirton.undo",
               QByteArray(record("Gruppy.dbf", 1, 0))
                   .replace("\t\nend",
                            "\t" + groups.mid(headerLength + recordLength, recordLength).toHex() +
                                "\nend"));
    kv::base::BaseLock::acquire(folder(), kv::base::BaseAccess::Read);
    EXPECT_EQ(bytesOf(file), groups);
    EXPECT_FALSE(QFile::exists(sys() + "/kvirton.undo"));
}

// A base folder from someone else: whatever its Sys holds (links to the
// user's files, records naming files that are no tables of the base), the
// program refuses it with a message naming the file and never creates,
// truncates or writes a file outside the folder, nor a file of the folder
// that is no table.
TEST_F(BaseSafetyTest, AHostileSysFolderIsRefusedAndNothingOutsideIsTouched)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString victim = outside.filePath("victim.sh");
    const QString unmade = outside.filePath("unmade.txt");
    const QByteArray victimBytes = "#!/bin/sh\necho mine\n";
    const QString toVictim = QDir(sys()).relativeFilePath(victim);
    const QByteArray undoNaming = "kvirton undo 2\ntable\t%1\t0\t0\t\nend\n";
    const auto link = [](const QString &target, const QString &at) {
        ASSERT_TRUE(QFile::remove(at) || !QFile::exists(at));
        ASSERT_TRUE(QFile::link(target, at)) << at.toStdString();
    };
    struct Case
    {
        const char *what;
        std::function<void()> plant;
        const char *named;         // the file the refusal names
        bool refusedByLock = true; // else by opening the tables
    };
    const Case cases[] = {
        {"lock file a link to a file of the user's", [&] { link(victim, sys() + "/kvirton.lock"); },
         "kvirton.lock"},
        {"lock file a link to nothing yet", [&] { link(unmade, sys() + "/kvirton.lock"); },
         "kvirton.lock"},
        {"undo record a link",
         [&] {
             writeBytes(victim, QByteArray(undoNaming).replace("%1", "Gruppy.dbf"));
             link(victim, sys() + "/kvirton.undo");
         },
         "kvirton.undo"},
        {"commit record a link",
         [&] {
             writeBytes(victim, "kvirton journal 1\nGruppy.dbf\tGruppy.dbf.kvtmp\nend\n");
             link(victim, sys() + "/kvirton.journal");
         },
         "kvirton.journal"},
        {"undo record naming a link in Sys",
         [&] {
             link(victim, sys() + "/evil.dbf");
             writeBytes(sys() + "/kvirton.undo", QByteArray(undoNaming).replace("%1", "evil.dbf"));
         },
         "evil.dbf"},
        {"undo record naming a file outside",
         [&] {
             writeBytes(sys() + "/kvirton.undo",
                        QByteArray(undoNaming).replace("%1", toVictim.toUtf8()));
         },
         "victim.sh"},
        {"undo record naming a file of Sys that is no table",
         [&] {
             writeBytes(sys() + "/run.sh", victimBytes);
             writeBytes(sys() + "/kvirton.undo", QByteArray(undoNaming).replace("%1", "run.sh"));
         },
         "run.sh"},
        {"undo record naming a table that is a link",
         [&] {
             link(victim, sys() + "/Gruppy.dbf");
             writeBytes(sys() + "/kvirton.undo",
                        QByteArray(undoNaming).replace("%1", "Gruppy.dbf"));
         },
         "Gruppy.dbf"},
        {"commit record naming a file outside",
         [&] {
             writeBytes(sys() + "/Gruppy.dbf.kvtmp", "new");
             writeBytes(sys() + "/kvirton.journal",
                        "kvirton journal 1\n" + toVictim.toUtf8() + "\tGruppy.dbf.kvtmp\nend\n");
         },
         "victim.sh"},
        {"commit record renaming a link onto a table",
         [&] {
             link(victim, sys() + "/Gruppy.dbf.kvtmp");
             writeBytes(sys() + "/kvirton.journal",
                        "kvirton journal 1\nGruppy.dbf\tGruppy.dbf.kvtmp\nend\n");
         },
         "Gruppy.dbf.kvtmp"},
        {"undo record growing a table",
         [&] {
             writeBytes(sys() + "/kvirton.undo",
                        "kvirton undo 2\ntable\tGruppy.dbf\t0\t1000000000000\t\nend\n");
         },
         "kvirton.undo"},
        {"a table that is a link", [&] { link(victim, sys() + "/Gruppy.dbf"); }, "Gruppy.dbf",
         false},
    };
    for (const Case &c : cases) {
        for (const auto access : {kv::base::BaseAccess::Window, kv::base::BaseAccess::Read}) {
            SCOPED_TRACE(std::string(c.what) +
                         (access == kv::base::BaseAccess::Read ? ", read" : ", window"));
            QDir(sys()).removeRecursively();
            kv::base::createMissingBaseTables(folder());
            writeBytes(victim, victimBytes);
            QFile::remove(unmade);
            c.plant();
            const QByteArray planted = bytesOf(victim);
            const QByteArray script = bytesOf(sys() + "/run.sh");
            std::string refusal;
            try {
                // As the window starts: the lock, then the tables.
                const auto lock = kv::base::BaseLock::acquire(folder(), access);
                EXPECT_FALSE(c.refusedByLock);
                kv::store::Table groups;
                groups.setFileName(table(kv::base::kGroupsFile));
                groups.open();
                kv::import::importGroupNames(groups, {"x"});
            } catch (const kv::base::BaseBusy &e) {
                ADD_FAILURE() << e.what();
            } catch (const std::exception &e) {
                refusal = e.what();
            }
            EXPECT_NE(refusal.find(c.named), std::string::npos) << refusal;
            EXPECT_EQ(bytesOf(victim), planted);
            EXPECT_FALSE(QFile::exists(unmade));
            EXPECT_EQ(bytesOf(sys() + "/run.sh"), script);
            EXPECT_LT(QFileInfo(sys() + "/Gruppy.dbf").size(), 1 << 20);
        }
    }
}

// Who holds the base is said, with the program, its process and computer;
// a folder that cannot lock files (some network shares) is told as such,
// not as a base held by another command.
TEST_F(BaseSafetyTest, ARefusalSaysWhoHoldsTheBaseOrThatTheFolderCannotLock)
{
    using kv::base::BaseAccess;
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::string holder = "процесс " + std::to_string(::getpid()) + " на компьютере ";
    for (const auto held : {BaseAccess::Window, BaseAccess::Change}) {
        const auto lock = kv::base::BaseLock::acquire(folder(), held);
        try {
            kv::base::BaseLock::acquire(folder(), BaseAccess::Read);
            ADD_FAILURE() << "not refused";
        } catch (const kv::base::BaseBusy &e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind(held == BaseAccess::Window
                                     ? "База открыта в окне программы ("
                                     : "База сейчас изменяется другой командой (",
                                 0),
                      0u)
                << text;
            EXPECT_NE(text.find(holder), std::string::npos) << text;
            EXPECT_NE(text.find(sys().toStdString()), std::string::npos) << text;
        }
    }

    for (const int error : {ENOLCK, EOPNOTSUPP, ENOSYS}) {
        SCOPED_TRACE(error);
        kv::base::setLockFaultsForTests({0, error});
        for (const auto access : {BaseAccess::Read, BaseAccess::Change, BaseAccess::Window}) {
            try {
                kv::base::BaseLock::acquire(folder(), access);
                ADD_FAILURE() << "not refused";
            } catch (const kv::base::BaseBusy &e) {
                ADD_FAILURE() << e.what();
            } catch (const std::exception &e) {
                const std::string text = e.what();
                EXPECT_NE(text.find("не поддерживает блокировку файлов"), std::string::npos)
                    << text;
                EXPECT_NE(text.find("Скопируйте папку с базой на диск этого компьютера"),
                          std::string::npos)
                    << text;
            }
        }
        kv::base::setLockFaultsForTests({});
    }
}

// A base that cannot be written (read-only media; root writes anywhere, so
// the failure is injected): a change is refused naming the base as
// read-only, reading goes on without a lock file.
TEST_F(BaseSafetyTest, AReadOnlyBaseIsReadAndNamedWhenAChangeIsRefused)
{
    using kv::base::BaseAccess;
    kv::base::setLockFaultsForTests({EROFS, 0});
    for (const auto access : {BaseAccess::Change, BaseAccess::Window}) {
        try {
            kv::base::BaseLock::acquire(folder(), access);
            ADD_FAILURE() << "not refused";
        } catch (const std::exception &e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("База в папке " + sys().toStdString() + " только для чтения", 0),
                      0u)
                << text;
        }
    }
    EXPECT_NO_THROW(kv::base::BaseLock::acquire(folder(), BaseAccess::Read));
    EXPECT_FALSE(QFile::exists(sys() + "/kvirton.lock"));
    EXPECT_EQ(stored().groups.size(), 0u);
    kv::base::setLockFaultsForTests({});
    {
        const auto made = kv::base::BaseLock::acquire(folder(), BaseAccess::Change);
    }
    // The lock file is there now, and cannot be written.
    kv::base::setLockFaultsForTests({EACCES, 0});
    EXPECT_TRUE(kv::base::BaseLock::acquire(folder(), BaseAccess::Read).held());
    kv::base::setLockFaultsForTests({});
}

// Questions from a Moodle XML or GIFT file keep to the number of questions
// a base holds, as a text list does. The questions table claims 999,990
// records without holding their bytes (a sparse file).
TEST_F(BaseSafetyTest, EveryImportKeepsToTheQuestionsABaseHolds)
{
    const int stored = kv::base::kMaxQuestions - 9;
    {
        kv::store::Table questions;
        questions.setFileName(table(kv::base::kQuestionsFile));
        questions.open();
        questions.append();
        questions.setIntegerField(kv::base::field::kRunningNumber, 1);
        questions.post();
    }
    const QString path = QString::fromStdString(table(kv::base::kQuestionsFile));
    QByteArray head = bytesOf(path).left(12);
    const quint32 headerLength = quint8(head[8]) | quint8(head[9]) << 8;
    const quint32 recordLength = quint8(head[10]) | quint8(head[11]) << 8;
    for (int i = 0; i < 4; ++i)
        head[4 + i] = char((stored >> (8 * i)) & 0xFF);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(head);
        ASSERT_TRUE(f.resize(qint64(headerLength) + qint64(stored) * recordLength + 1));
    }
    const QByteArray before = bytesOf(dir.filePath("Sys/Gruppy.dbf"));
    const qint64 size = QFileInfo(path).size();
    for (const int adding : {10, 1000}) {
        try {
            kv::exchange::addToBaseInFolder(folder(), setOf(2, adding / 2));
            ADD_FAILURE() << "not refused";
        } catch (const std::exception &e) {
            EXPECT_NE(std::string(e.what()).find("не более 999999 вопросов"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(QFileInfo(path).size(), size);
        EXPECT_EQ(bytesOf(dir.filePath("Sys/Gruppy.dbf")), before);
    }
    EXPECT_EQ(kv::exchange::addToBaseInFolder(folder(), setOf(3, 3)).questions, 9);
}

} // namespace
