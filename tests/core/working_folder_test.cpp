// The folder the program works in: the current one when it holds Sys,
// otherwise its own folder under the user's data home, prepared on first use.
#include "core/app/WorkingFolder.h"
#include "core/base/BaseTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

using kv::app::chooseWorkingFolder;

namespace {

TEST(WorkingFolderTest, ChoosesTheCurrentFolderOnlyWhenItHoldsSys)
{
    // Builds a tree of current folders: Sys in three letter cases, one folder with no Sys, one
    // where Sys is a plain file, and one that is never made. QTemporaryDir deletes the tree at the
    // end of the test.
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath("withSys/Sys"));
    ASSERT_TRUE(QDir(root).mkpath("withLower/sys"));
    ASSERT_TRUE(QDir(root).mkpath("withUpper/SYS"));
    ASSERT_TRUE(QDir(root).mkpath("without/Base"));
    // A file named Sys must not count: only a folder named Sys makes the current folder the
    // working one.
    ASSERT_TRUE(QDir(root).mkpath("sysIsFile"));
    QFile file(root + "/sysIsFile/Sys");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // The home folder is never created, because chooseWorkingFolder only builds the fallback path
    // from it. An absolute XDG_DATA_HOME has the application folder added to it, with a trailing
    // slash collapsed. For example, root/data/ becomes root/data/kvirton, not root/data//kvirton.
    const QString home = root + "/home";
    struct Case
    {
        QString current;
        QString xdgDataHome;
        QString expected;
    };
    const Case cases[] = {
        {root + "/withSys", "", root + "/withSys"},
        {root + "/withLower", root + "/data", root + "/withLower"},
        {root + "/withUpper", "", root + "/withUpper"},
        {root + "/without", "", home + "/.local/share/kvirton"},
        {root + "/without", root + "/data", root + "/data/kvirton"},
        {root + "/without", root + "/data/", root + "/data/kvirton"},
        // A relative XDG_DATA_HOME is not valid and is ignored.
        {root + "/without", "data", home + "/.local/share/kvirton"},
        {root + "/sysIsFile", "", home + "/.local/share/kvirton"},
        {root + "/missing", "", home + "/.local/share/kvirton"},
    };
    // The loop has no SCOPED_TRACE, so the streamed current folder and XDG value name the failing
    // case.
    for (const Case &c : cases)
        EXPECT_EQ(chooseWorkingFolder(c.current, c.xdgDataHome, home), c.expected)
            << c.current.toStdString() << " / " << c.xdgDataHome.toStdString();
}

// Restores the current folder and XDG_DATA_HOME after a test.
class EnteringTest : public ::testing::Test
{
protected:
    // enterWorkingFolder changes the current folder of the whole process, and the tests overwrite
    // XDG_DATA_HOME. Both are shared by every later test, so they are saved here and put back in
    // TearDown.
    void SetUp() override
    {
        savedCurrent = QDir::currentPath();
        // Whether the variable is set is kept apart from its value: restoring an empty value would
        // leave a variable set that was unset before.
        hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        savedXdg = qgetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        // The test body's temporary folder is already deleted by now and may still be the current
        // folder, so the saved one must be entered again.
        QDir::setCurrent(savedCurrent);
        if (hadXdg)
            qputenv("XDG_DATA_HOME", savedXdg);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    QString savedCurrent;
    bool hadXdg = false;
    QByteArray savedXdg;
};

// From a folder without Sys, enterWorkingFolder creates XDG_DATA_HOME/kvirton, enters it, and
// returns its path. It creates the three tables and the Base folder, so baseUseOfFolder reports
// the folder as changeable.
TEST_F(EnteringTest, PreparesTheUserFolderOnceAndKeepsItsTables)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    ASSERT_TRUE(QDir::setCurrent(dir.path() + "/elsewhere"));
    // QFile::encodeName gives the local 8-bit form of the path that the environment needs.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));

    const QString folder = dir.path() + "/data/kvirton";
    EXPECT_EQ(kv::app::enterWorkingFolder(), folder);
    EXPECT_EQ(QDir::currentPath(), folder);
    for (const char *table :
         {kv::base::kQuestionsFile, kv::base::kGroupsFile, kv::base::kTicketsFile})
        EXPECT_TRUE(QFile::exists(folder + "/" + table)) << table;
    EXPECT_TRUE(QDir(folder + "/Base").exists());
    EXPECT_EQ(kv::app::baseUseOfFolder(folder), kv::app::BaseUse::Change);
    // Nothing was made in the folder the program was started in.
    EXPECT_TRUE(QDir(dir.path() + "/elsewhere").isEmpty());

    // A second start from elsewhere leaves the tables as they are.
    QFile groups(folder + "/" + kv::base::kGroupsFile);
    // One byte is appended so the table differs from a newly made one: if the second call made the
    // tables again, the size would change.
    ASSERT_TRUE(groups.open(QIODevice::Append));
    groups.write("x");
    groups.close();
    // The size is read after close, so the appended byte is counted.
    const qint64 size = QFileInfo(groups).size();
    // Going back to elsewhere makes the second call choose by XDG_DATA_HOME again instead of
    // staying in a folder that now holds Sys.
    ASSERT_TRUE(QDir::setCurrent(dir.path() + "/elsewhere"));
    EXPECT_EQ(kv::app::enterWorkingFolder(), folder);
    EXPECT_EQ(QFileInfo(folder + "/" + kv::base::kGroupsFile).size(), size);
}

TEST_F(EnteringTest, StaysInAFolderWithSysAndCreatesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("work/sys"));
    ASSERT_TRUE(QDir::setCurrent(dir.path() + "/work"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));
    EXPECT_EQ(kv::app::enterWorkingFolder(), dir.path() + "/work");
    EXPECT_EQ(QDir::currentPath(), dir.path() + "/work");
    EXPECT_TRUE(QDir(dir.path() + "/work/sys").isEmpty());
    // The data folder does not exist, so the fallback was not even prepared when the current
    // folder qualified.
    EXPECT_FALSE(QDir(dir.path() + "/data").exists());
}

// A plain file at the XDG_DATA_HOME path stops the kvirton folder from being made.
// enterWorkingFolder must then throw a runtime_error naming the folder it tried, and must not
// leave the folder it started in.
TEST_F(EnteringTest, AFolderThatCannotBeMadeIsReportedAndTheCurrentFolderKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    QFile blocker(dir.path() + "/data");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where a folder should be
    blocker.close();
    ASSERT_TRUE(QDir::setCurrent(dir.path() + "/elsewhere"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));
    try {
        kv::app::enterWorkingFolder();
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("/data/kvirton"), std::string::npos) << e.what();
    }
    EXPECT_EQ(QDir::currentPath(), dir.path() + "/elsewhere");
}

// Paths the tests' write check refuses: the superuser the tests may run as
// writes anywhere, so read-only media are played by this check.
std::vector<std::string> &readOnlyPaths()
{
    // A function-local static list. The test fills it before installing writableUnlessListed and
    // clears nothing afterwards.
    static std::vector<std::string> paths;
    return paths;
}

// The comparison is exact, so each listed path must be spelled as baseUseOfFolder builds it: the
// temporary root joined with '/', with the letter case of the table name.
bool writableUnlessListed(const std::string &path)
{
    for (const std::string &p : readOnlyPaths())
        if (path == p)
            return false;
    return true;
}

// Checks baseUseOfFolder's three answers and that a reason is written only for BaseUse::None.
TEST(BaseUseTest, AFolderIsChangedReadOrNotUsedAtAll)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(QDir(dir.path()).mkpath("noSys/Base"));
    for (const char *name : {"open", "sysReadOnly", "tableReadOnly", "tableMissing", "roMissing"})
        kv::base::createMissingBaseTables(dir.path() + "/" + name);
    ASSERT_TRUE(QFile::remove(dir.path() + "/tableMissing/Sys/Bilety.DBF"));
    ASSERT_TRUE(QFile::remove(dir.path() + "/roMissing/Sys/Bilety.DBF"));
    // sysReadOnly refuses writes to Sys and tableReadOnly refuses writes to one table, yet both
    // are readable. roMissing both lacks a table and cannot get one back, so it cannot be used.
    readOnlyPaths() = {root + "/sysReadOnly/Sys", root + "/tableReadOnly/Sys/Gruppy.dbf",
                       root + "/roMissing/Sys"};
    // The previous check is kept so that the system's check can answer again after the table of
    // cases.
    const kv::app::WritablePathTest previous = kv::app::setWritablePathTest(writableUnlessListed);

    using kv::app::BaseUse;
    struct Case
    {
        const char *folder;
        BaseUse use;
        std::vector<QString> named; // what the reason names
    };
    const Case cases[] = {
        {"open", BaseUse::Change, {}},
        // Reported when the window opens its tables, as before.
        {"tableMissing", BaseUse::Change, {}},
        {"sysReadOnly", BaseUse::Read, {}},
        {"tableReadOnly", BaseUse::Read, {}},
        {"noSys", BaseUse::None, {dir.path() + "/noSys", "нет папки Sys"}},
        {"roMissing",
         BaseUse::None,
         {dir.path() + "/roMissing", "Bilety.DBF", "только для чтения"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        // "stale" is preset to show that baseUseOfFolder clears the reason when it has none,
        // instead of leaving the caller's text.
        QString why = "stale";
        EXPECT_EQ(kv::app::baseUseOfFolder(dir.path() + "/" + c.folder, &why), c.use);
        EXPECT_EQ(why.isEmpty(), c.named.empty()) << why.toStdString();
        for (const QString &n : c.named)
            EXPECT_TRUE(why.contains(n)) << why.toStdString();
    }
    kv::app::setWritablePathTest(previous);

    // Without the test's check the system answers; only for a user whom
    // permissions stop.
    if (::geteuid() != 0) {
        // The superuser passes permission checks, so the system can refuse access only to other
        // users.
        const QString sys = dir.path() + "/sysReadOnly/Sys";
        const auto mode = QFile::ReadOwner | QFile::ExeOwner;
        // Owner read and execute only: Sys can be listed but not written, which gives Read.
        ASSERT_TRUE(QFile::setPermissions(sys, mode));
        EXPECT_EQ(kv::app::baseUseOfFolder(dir.path() + "/sysReadOnly"), BaseUse::Read);
        // With no permissions Sys cannot even be listed, which gives None and a reason about
        // access.
        ASSERT_TRUE(QFile::setPermissions(sys, QFile::Permissions()));
        QString why;
        EXPECT_EQ(kv::app::baseUseOfFolder(dir.path() + "/sysReadOnly", &why), BaseUse::None);
        EXPECT_TRUE(why.contains("нет доступа")) << why.toStdString();
        // Write access is given back so QTemporaryDir can delete the tree.
        QFile::setPermissions(sys, mode | QFile::WriteOwner);
    }
}

} // namespace
