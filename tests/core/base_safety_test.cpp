// Every change of the base that replaces several files (loading a base,
// storing tickets, emptying and packing), stopped after each step of its
// commit as a machine stops: the next holder of the base's lock finds the
// base entirely as before or entirely as after.
#include "BaseFileTestSupport.h"

#include "core/base/BaseLock.h"
#include "core/base/BaseTables.h"
#include "core/basefile/BaseTransfer.h"
#include "core/generator/TicketStore.h"
#include "core/import/Imports.h"
#include "platform/dbf/NewTableFile.h"
#include "platform/dbf/ReplaceJournal.h"
#include "platform/store/Table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>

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

} // namespace
