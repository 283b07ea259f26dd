// Holding tables alone, finding them by name, emptying and packing.
#include "StoreTestSupport.h"
#include "common/ExternalTools.h"

#include "common/ExternalTools.h"

#include "common/ExternalTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <fstream>
#include <sys/resource.h>

using namespace kv::store;
using namespace kv::store::testing;

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the message of a StoreError thrown by f, or "no error" when f returns normally; any
// other exception passes through.
std::string errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const StoreError &e) {
        return e.what();
    }
    return "no error";
}

class MaintenanceTest : public StoreTest
{
};

TEST_F(MaintenanceTest, ExclusiveViewHoldsTheFileAlone)
{
    const std::string p = makeTable("q.dbf", numbered(2));
    Table shared1, shared2, alone;
    for (Table *t : {&shared1, &shared2, &alone})
        t->setFileName(p);
    alone.setExclusive(true);

    shared1.open();
    shared2.open(); // shared views live together
    // An exclusive open is refused while any shared view is open, and the failed view stays
    // closed.
    EXPECT_EQ(errorOf([&] { alone.open(); }), "Таблица занята другой программой: " + p);
    EXPECT_FALSE(alone.isOpen());
    shared1.close();
    shared2.close();

    // With the shared views closed the exclusive open succeeds, and it then keeps out both a
    // second exclusive view and a shared one.
    alone.open();
    Table second;
    second.setFileName(p);
    second.setExclusive(true);
    EXPECT_NE(errorOf([&] { second.open(); }).find("занята"), std::string::npos);
    EXPECT_NE(errorOf([&] { shared1.open(); }).find("занята"), std::string::npos);
    alone.close();
    // Closing the exclusive view frees the file for shared use again.
    shared1.open();
}

TEST_F(MaintenanceTest, AnotherProgramHoldingTheFileIsRespected)
{
    KV_REQUIRE_PYTHON();
    const std::string p = makeTable("q.dbf", numbered(2));
    // Another program takes the file exclusively and keeps it until its input ends.
    QProcess holder;
    // The helper takes an exclusive flock lock, reports it on stdout, then blocks reading its
    // stdin.
    holder.start(kv::test::python(), {"-c",
                                      "import fcntl, sys\n"
                                      "f = open(sys.argv[1], 'rb')\n"
                                      "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                      "print('locked', flush=True)\n"
                                      "sys.stdin.read()\n",
                                      QString::fromStdString(p)});
    // Waiting for the "locked" line makes sure the lock is held before the store tries to open.
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    Table t;
    t.setFileName(p);
    EXPECT_EQ(errorOf([&] { t.open(); }), "Таблица занята другой программой: " + p);
    // Closing the helper's stdin ends its read, so it exits and its lock is released with the
    // process.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    t.open();

    // And our exclusive view keeps the other program out.
    t.close();
    t.setExclusive(true);
    t.open();
    // A non-blocking shared flock raises OSError while the store holds the file exclusively, so
    // the probe prints busy.
    QProcess probe;
    probe.start(kv::test::python(), {"-c",
                                     "import fcntl, sys\n"
                                     "f = open(sys.argv[1], 'rb')\n"
                                     "try:\n"
                                     "    fcntl.flock(f, fcntl.LOCK_SH | fcntl.LOCK_NB)\n"
                                     "    print('free')\n"
                                     "except OSError:\n"
                                     "    print('busy')\n",
                                     QString::fromStdString(p)});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), "busy");
}

TEST_F(MaintenanceTest, FindsTableAndMemoInAnyLetterCase)
{
    // makeTable writes the table and its memo in lower case. The memo is then renamed to mixed
    // case, and the table is opened with yet another case in both the directory and file names.
    ASSERT_TRUE(QDir(dir.path()).mkpath("sys"));
    makeTable("sys/voprosy.dbf", numbered(2));
    ASSERT_TRUE(QFile::rename(QString::fromStdString(path("sys/voprosy.dbt")),
                              QString::fromStdString(path("sys/VOPROSY.DbT"))));
    Table t;
    t.setFileName(path("Sys/Voprosy.DBF"));
    t.open();
    // Row 1 holds the second numbered record, and its memo shows that the renamed memo file was
    // found.
    t.next();
    EXPECT_EQ(t.textField("VOPRMEMO"), "memo 2");

    Table missing;
    missing.setFileName(path("Sys/Gruppy.dbf"));
    // The message carries the path exactly as it was given.
    EXPECT_EQ(errorOf([&] { missing.open(); }),
              "Не найден файл таблицы: " + path("Sys/Gruppy.dbf"));
}

TEST_F(MaintenanceTest, PackKeepsLiveRecordsInOrderWithTheirMemos)
{
    const std::string p = makeTable("q.dbf", numbered(6));
    Table t;
    t.setFileName(p);
    t.open();
    // Packing needs an exclusive view; on a shared one it fails with a message about exclusive
    // use.
    EXPECT_NE(errorOf([&] { t.pack(); }).find("монопольно"), std::string::npos);
    // Row 4 is removed before row 1 so the earlier removal cannot shift it. NPOR 5 and 2 go,
    // leaving 1, 3, 4 and 6.
    t.moveTo(4);
    t.remove();
    t.moveTo(1);
    t.remove();
    t.first();
    t.edit();
    t.setTextField("VOPRMEMO", std::string(2000, 'r')); // leaves a dead memo block behind
    t.post();
    t.close();
    // Measured after close, while the memo file still holds the memos of deleted records and the
    // replaced memo.
    const auto memoSizeBefore = readFile(path("q.dbt")).size();

    t.setExclusive(true);
    t.open();
    t.last();
    // Packing from the last row leaves the view on row 0.
    t.pack();
    EXPECT_EQ(t.currentRow(), 0);
    EXPECT_EQ(numbers(t), (std::vector<std::int64_t>{1, 3, 4, 6}));
    EXPECT_EQ(t.textAt(0, 3), std::string(2000, 'r'));
    EXPECT_EQ(t.textAt(3, 3), "memo 6");
    // Pack keeps only the memos of the kept records, so the memo file shrinks.
    EXPECT_LT(readFile(path("q.dbt")).size(), memoSizeBefore);
    // 4 live records and nothing else in the file.
    EXPECT_EQ(readFile(path("q.dbf")).size(), 32u + 4 * 32 + 1 + 4 * (1 + 11 + 11 + 254 + 10) + 1);

    // The view still holds the new file alone, and keeps working on it.
    Table other;
    other.setFileName(p);
    // The packed file is still held exclusively, so another view is refused.
    EXPECT_NE(errorOf([&] { other.open(); }).find("занята"), std::string::npos);
    // Appending after the pack writes into the new file. Reopened shared, the view shows the new
    // record after the four kept ones.
    t.append();
    t.setIntegerField("NPOR", 7);
    t.setTextField("VOPRMEMO", "after pack");
    t.post();
    t.close();
    t.setExclusive(false);
    t.open();
    EXPECT_EQ(numbers(t), (std::vector<std::int64_t>{1, 3, 4, 6, 7}));
    t.last();
    EXPECT_EQ(t.textField("VOPRMEMO"), "after pack");
}

TEST_F(MaintenanceTest, EmptyRemovesEveryRecordAndTheFileStaysUsable)
{
    const std::string p = makeTable("q.dbf", numbered(5));
    Table t;
    t.setFileName(p);
    t.setExclusive(true);
    t.setFilter("NGRUPPY=2");
    t.setFiltered(true);
    t.open();
    // The view is exclusive and filtered and has an edit pending. emptyTable drops the edit,
    // returns to Browse and removes records both inside and outside the filter.
    t.edit();
    t.setIntegerField("NPOR", 100); // a pending edit is dropped
    t.emptyTable();
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(t.recordCount(), 0);
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 0);
    // An append after emptying is stored, and after reopening it is the only record.
    t.append();
    t.setIntegerField("NPOR", 1);
    t.post();
    t.close();
    t.open();
    EXPECT_EQ(numbers(t), (std::vector<std::int64_t>{1}));
}

// A pack that cannot write its new file (the file size limit stands in for
// a full disk) leaves the old table whole and the view working on it.
TEST_F(MaintenanceTest, FailedPackLeavesTheTableAsItWas)
{
    // Each record carries a 254-character text field, so 299 of them need far more than the 32 KiB
    // limit set below.
    const std::string p = makeTable("q.dbf", numbered(300));
    Table t;
    t.setFileName(p);
    t.setExclusive(true);
    t.open();
    // The view opens on row 0, so this deletes NPOR 1.
    t.remove();
    const std::string table = readFile(p);
    const std::string memo = readFile(path("q.dbt"));

    struct rlimit saved
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 32 * 1024;
    // The limit caps how far any file may grow, so writing the packed file runs into it.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string error = errorOf([&] { t.pack(); });
    // Limit and signal are restored before any check, so a failing assertion cannot leave them in
    // force.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_NE(error.find("Ошибка записи в файл"), std::string::npos) << error;
    // Both files are byte for byte as they were before the pack.
    EXPECT_EQ(readFile(p), table);
    EXPECT_EQ(readFile(path("q.dbt")), memo);
    // Only the table and memo remain, so no partial new file is left in the directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(t.recordCount(), 299);
    // With the limit lifted the same view packs normally. The deleted NPOR 1 goes, and NPOR 2
    // becomes current at row 0.
    t.pack();
    EXPECT_EQ(t.recordCount(), 299);
    EXPECT_EQ(t.integerField("NPOR"), 2);
    EXPECT_EQ(t.textAt(298, 3), "memo 300");
}

TEST_F(MaintenanceTest, DamagedTableFailsToOpenWithItsName)
{
    const std::string p = makeTable("q.dbf", numbered(1));
    // 40 bytes keep the 32-byte dBase file header but cut off the field descriptors that follow
    // it.
    QFile::resize(QString::fromStdString(p), 40);
    Table t;
    t.setFileName(p);
    const std::string error = errorOf([&] { t.open(); });
    EXPECT_NE(error.find("Повреждён заголовок таблицы " + p), std::string::npos) << error;
    // A failed open leaves the view closed.
    EXPECT_FALSE(t.isOpen());
}

} // namespace
