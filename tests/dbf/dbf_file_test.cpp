// The dBase file layer: both memo layouts, the checks that reject damaged
// files, field codecs, and the write-then-swap of whole tables.
#include "DbfTestSupport.h"

#include "platform/dbf/DbfFile.h"
#include "platform/dbf/DbfLayout.h"
#include "platform/dbf/FileLookup.h"
#include "platform/dbf/NewTableFile.h"
#include "platform/dbf/ReplaceJournal.h"

#include "common/ExternalTools.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv::dbf;
using namespace kv::dbf::testing;

namespace {

// Each test gets its own temporary folder, and path() joins a file name onto it.
class DbfFileTest : public ::testing::Test
{
protected:
    std::string path(const std::string &name) const
    {
        return dir.path().toStdString() + "/" + name;
    }
    QTemporaryDir dir;
};

// Cuts the memo field's bytes out of the raw record by the descriptor's offset and length, then
// lets readMemo follow the block pointer. Offsets count from the start of the record, deletion
// flag included, and field is a zero-based index into fields().
std::string memoOf(DbfFile &f, std::uint32_t recno, int field)
{
    const std::string raw = f.readRecord(recno);
    const FieldDef &d = f.fields()[static_cast<std::size_t>(field)];
    return f.readMemo(std::string_view(raw).substr(static_cast<std::size_t>(d.offset),
                                                   static_cast<std::size_t>(d.length)));
}

// A dBase IV table (N5, M) whose memo file has blocks of `blockSize` bytes;
// record i points at the block of memo i.
void writeDBase4(const std::string &dbf, const std::string &dbt,
                 const std::vector<std::string> &memos, std::uint32_t blockSize)
{
    // The memo header takes at least 512 bytes even when blocks are smaller. With 64-byte blocks
    // it fills blocks 0 to 7, and the first memo starts at block 8. The 16-bit block size is
    // stored at offset 20.
    std::string memo(blockSize < 512 ? 512 : blockSize, '\0');
    put16(memo, 20, blockSize);
    std::vector<std::string> records;
    for (std::size_t i = 0; i < memos.size(); ++i) {
        // Each memo starts at the block where the previous padding ended. With 512-byte blocks:
        // "short" plus 8 header bytes is 13 bytes and takes block 1. longText is 1003 + 8 = 1011
        // bytes and takes blocks 2 to 3, so "third" starts at block 4.
        const std::uint32_t block = static_cast<std::uint32_t>(memo.size() / blockSize);
        // An 8-byte block header; bytes 4 to 7 get the text length plus these 8 bytes.
        std::string m("\xFF\xFF\x08\x00....", 8);
        put32(m, 4, static_cast<std::uint32_t>(memos[i].size() + 8));
        m += memos[i];
        // Rounds the memo up to whole blocks, so the next memo starts on a block boundary.
        m.resize((m.size() + blockSize - 1) / blockSize * blockSize, '\0');
        memo += m;
        // Each record is a space for the deletion flag, N right-aligned in 5 places, and the block
        // number right-aligned in 10.
        records.push_back(" " + right(std::to_string(i + 1), 5) + right(std::to_string(block), 10));
    }
    // The header's first four bytes get the number of blocks written, which is the next free
    // block.
    put32(memo, 0, static_cast<std::uint32_t>(memo.size() / blockSize));
    // Version byte 0x8B, which open must read as the dBase IV memo layout, as asserted below.
    writeFile(dbf, tableBytes(0x8B, {{"N", 'N', 5}, {"TEXT", 'M', 10}}, records));
    writeFile(dbt, memo);
}

TEST_F(DbfFileTest, ReadsDBase4MemosOfAnyBlockSizeAndAppendsInTheSameLayout)
{
    // 1003 bytes that span several blocks at both sizes. The three non-ASCII bytes must come back
    // unchanged.
    const std::string longText = std::string(700, 'a') + "\xC0\xE1\xE2" + std::string(300, 'z');
    for (std::uint32_t blockSize : {512u, 64u}) {
        SCOPED_TRACE(blockSize);
        writeDBase4(path("d4.dbf"), path("d4.dbt"), {"short", longText, "third"}, blockSize);
        // Opened with true here, where the test writes; the reopen below passes false and only
        // reads.
        auto f = DbfFile::open(path("d4.dbf"), "d4.dbf", true);
        ASSERT_EQ(f->header().memoLayout, MemoLayout::DBase4);
        EXPECT_EQ(memoOf(*f, 0, 1), "short");
        EXPECT_EQ(memoOf(*f, 1, 1), longText);
        EXPECT_EQ(memoOf(*f, 2, 1), "third");

        // A new memo goes after the last one, in the dBase IV layout.
        std::string raw = f->readRecord(0);
        // writeMemo appends the text and returns its block, and encodeMemoBlock writes that block
        // number into the record's memo field. The record holds the new pointer only after
        // writeRecord.
        encodeMemoBlock(f->writeMemo(longText + "!"), raw.data() + f->fields()[1].offset);
        f->writeRecord(0, raw);
        // Closing first makes the reopen see what reached the files.
        f.reset();
        auto again = DbfFile::open(path("d4.dbf"), "d4.dbf", false);
        EXPECT_EQ(memoOf(*again, 0, 1), longText + "!");
        EXPECT_EQ(memoOf(*again, 2, 1), "third");
    }
}

TEST_F(DbfFileTest, ReadsDBase3MemosSpanningBlocksAndEndedEitherWay)
{
    const std::string longText(1300, 'q');
    std::string memo(512, '\0');
    put32(memo, 0, 5);
    // 1300 text bytes plus two end marks run from offset 512 to 1814, ending inside block 3. The
    // memo is then padded to 2048 bytes, four blocks.
    memo += longText + "\x1A\x1A"; // blocks 1..3
    memo.resize(4 * 512, '\0');
    // Block 4 ends the file without padding, and the text stops at the first end mark.
    memo += "single end\x1Agarbage"; // block 4: one end mark, not padded
    writeFile(path("d3.dbt"), memo);
    // The three pointers are right-aligned 1, left-aligned 4 with trailing spaces, and blank,
    // which reads as an empty memo.
    writeFile(path("d3.dbf"),
              tableBytes(0x83, {{"TEXT", 'M', 10}},
                         {" " + right("1", 10), " " + left("4", 10), " " + right("", 10)}));
    auto f = DbfFile::open(path("d3.dbf"), "d3.dbf", true);
    EXPECT_EQ(memoOf(*f, 0, 0), longText);
    EXPECT_EQ(memoOf(*f, 1, 0), "single end");
    EXPECT_EQ(memoOf(*f, 2, 0), "");
    // An append after an unpadded last block starts on a fresh block.
    const auto block = f->writeMemo("appended");
    ASSERT_TRUE(block);
    // The new memo takes block 5, after the partial block 4, rather than continuing the file's
    // unpadded tail.
    EXPECT_EQ(*block, 5u);
    std::string raw = f->readRecord(2);
    // The memo field is the only field, so it starts right after the deletion flag at offset 1.
    encodeMemoBlock(block, raw.data() + 1);
    f->writeRecord(2, raw);
    EXPECT_EQ(memoOf(*f, 2, 0), "appended");
    // "single end" still reads, so the append left block 4 untouched.
    EXPECT_EQ(memoOf(*f, 1, 0), "single end");
}

// Each damage is refused with a message that names the file.
TEST_F(DbfFileTest, RejectsDamagedTables)
{
    const std::vector<RawField> fields = {{"N", 'N', 5}, {"TEXT", 'M', 10}};
    // The header is 32 bytes, plus two 32-byte descriptors, plus one end byte: 97 bytes. The
    // record at 97 has the flag, N at 98 to 102, and the memo pointer from 103. That is where 97 +
    // 1 + 5 below points.
    const std::string good = tableBytes(0x83, fields, {" " + right("1", 5) + right("1", 10)});
    std::string memo(512, '\0');
    // Next free block 2; "text" sits in block 1.
    put32(memo, 0, 2);
    memo += "text\x1A\x1A";
    memo.resize(1024, '\0');

    struct Case
    {
        const char *name;
        std::string table;
        bool withMemo;
        const char *expected;
        // Some damage shows only when the memo is read, not at open.
        bool failsOnMemoRead = false;
    };
    auto patched = [&](std::size_t at, std::string bytes) {
        std::string b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    std::string twoRecords = good;
    // The header claims two records while the file holds one.
    put32(twoRecords, 4, 2);
    std::string shortHeader = good;
    put16(shortHeader, 8, 64); // stops inside the second descriptor
    std::string longHeader = good;
    put16(longHeader, 8, 600);
    // The file is padded to 800 bytes, so the error must come from the length not matching the
    // fields, not from a short file.
    longHeader.resize(800, ' ');
    // One byte more than the fields take: every record would be read shifted.
    std::string oneByteLonger = good;
    // 32 + 64 + 2 = 98, one more than the fields need; the message must quote 98.
    put16(oneByteLonger, 8, 32 + 64 + 2);
    // Offset 10 holds the record length, given as 17 where the fields take 16. Offset 32 + 11 is
    // the type byte of the first descriptor. A memo pointer of 9 lies beyond the two blocks of the
    // 1024-byte memo file.
    const Case cases[] = {
        {"truncated header", good.substr(0, 20), true, "короче заголовка"},
        {"header length one byte beyond the fields", oneByteLonger, true,
         "длина заголовка 98 не соответствует полям"},
        {"cut inside the field list", good.substr(0, 70), true, "длина заголовка"},
        {"header length short of the fields", shortHeader, true, "конца описания полей"},
        {"header length beyond the fields", longHeader, true, "не соответствует полям"},
        {"wrong record length", patched(10, std::string("\x11\x00", 2)), true, "длина записи"},
        {"unknown field type", patched(32 + 11, "X"), true, "неизвестный тип «X»"},
        {"unknown version", patched(0, "\x30"), true, "формат"},
        {"record count beyond the file", twoRecords, true, "число записей 2"},
        {"missing memo file", good, false, "Не найден файл MEMO-полей"},
        {"memo block past the end", patched(97 + 1 + 5, right("9", 10)), true, "за концом файла",
         true},
        {"memo pointer that is no number", patched(97 + 1 + 5, right("1x", 10)), true,
         "ссылка на MEMO-блок", true},
    };
    // Each case gets a fresh folder, so no memo file is left over from an earlier case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir scratch;
        const std::string dbf = scratch.path().toStdString() + "/bad.dbf";
        writeFile(dbf, c.table);
        if (c.withMemo)
            writeFile(scratch.path().toStdString() + "/bad.dbt", memo);
        try {
            // The display name, not the real path, is what the error must name. Checking
            // "Sys/Bad." covers errors about both the table and its memo file.
            auto f = DbfFile::open(dbf, "Sys/Bad.dbf", false);
            ASSERT_TRUE(c.failsOnMemoRead) << "opened";
            memoOf(*f, 0, 1);
            ADD_FAILURE() << "memo read";
        } catch (const DbfError &e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("Sys/Bad."), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        }
    }

    // A zero byte after the field list, counted by the header, is the filler
    // other programs write: the records read as they are.
    std::string filler = good;
    // A zero byte at 97 moves the record to 98, and the header length of 98 counts it, so the
    // fields line up again.
    filler.insert(32 + 64 + 1, 1, '\0');
    put16(filler, 8, 32 + 64 + 2);
    QTemporaryDir scratch;
    writeFile(scratch.path().toStdString() + "/ok.dbf", filler);
    writeFile(scratch.path().toStdString() + "/ok.dbt", memo);
    auto f = DbfFile::open(scratch.path().toStdString() + "/ok.dbf", "ok.dbf", false);
    EXPECT_EQ(decodeInteger(f->readRecord(0).substr(1, 5)), 1);
    EXPECT_EQ(memoOf(*f, 0, 1), "text");
}

// encodeInteger right-aligns in the given width. When the number does not fit it returns false and
// leaves the buffer alone, and nullopt fills the field with spaces.
TEST(DbfCodecTest, NumbersAndTexts)
{
    char raw[6];
    EXPECT_TRUE(encodeInteger(-32768, raw, 6));
    EXPECT_EQ(std::string(raw, 6), "-32768");
    // Seven digits do not fit six places.
    EXPECT_FALSE(encodeInteger(1234567, raw, 6));
    EXPECT_EQ(std::string(raw, 6), "-32768"); // unchanged when too wide
    EXPECT_TRUE(encodeInteger(std::nullopt, raw, 6));
    EXPECT_EQ(std::string(raw, 6), "      ");
    EXPECT_TRUE(encodeInteger(0, raw, 1));
    EXPECT_EQ(raw[0], '0');
    // -1 needs two places: one for the sign and one for the digit.
    EXPECT_FALSE(encodeInteger(-1, raw, 1));
    EXPECT_TRUE(encodeInteger(0, raw, 6));
    EXPECT_EQ(std::string(raw, 6), "     0");
    EXPECT_FALSE(encodeInteger(-100000, raw, 6)); // the sign takes a place too
    char wide[20];
    // The smallest int64 takes all 20 places with its sign. The largest has 19 digits and one
    // leading space.
    EXPECT_TRUE(encodeInteger(std::numeric_limits<std::int64_t>::min(), wide, 20));
    EXPECT_EQ(std::string(wide, 20), "-9223372036854775808");
    EXPECT_TRUE(encodeInteger(std::numeric_limits<std::int64_t>::max(), wide, 20));
    EXPECT_EQ(std::string(wide, 20), " 9223372036854775807");

    struct Case
    {
        const char *raw;
        int decimals;
        std::optional<std::int64_t> value;
    };
    // Blanks, letters, stars, zero bytes, a bare sign, inner spaces, and 20 digits that overflow
    // int64 all decode to nullopt. With 2 decimals, 1.50 decodes to the whole value 2. "+-5" gives
    // -5, and 18 digits still fit.
    const Case cases[] = {{"   42", 0, 42},
                          {"  -7 ", 0, -7},
                          {"     ", 0, std::nullopt},
                          {"  1.50", 2, 2},
                          {"  abc", 0, std::nullopt},
                          {"*****", 0, std::nullopt},
                          {"\0\0\0", 0, std::nullopt},
                          {"+5", 0, 5},
                          {"+-5", 0, -5},
                          {" 1 2 ", 0, std::nullopt},
                          {"-", 0, std::nullopt},
                          {"-0", 0, 0},
                          {"123456789012345678", 0, 123456789012345678},
                          {"99999999999999999999", 0, std::nullopt}};
    // strlen is 0 for the zero-byte case, so its length falls back to 3 to pass all three zero
    // bytes.
    for (const Case &c : cases)
        EXPECT_EQ(
            decodeInteger(std::string_view(c.raw, std::strlen(c.raw) ? std::strlen(c.raw) : 3),
                          c.decimals),
            c.value)
            << c.raw;

    char text[5];
    encodeText("\xC0\xC1\xC2\xC3\xC4\xC5\xC6", text, 5); // cut at the width
    EXPECT_EQ(std::string(text, 5), "\xC0\xC1\xC2\xC3\xC4");
    encodeText("ab", text, 5);
    // decodeText drops the padding that encodeText put after "ab".
    EXPECT_EQ(decodeText(std::string_view(text, 5)), "ab");
}

// NewTableFile takes one variant value per field, and std::monostate leaves a field empty.
TEST_F(DbfFileTest, NewTableHasTheDBase3LayoutAndCp1251Driver)
{
    NewTableFile file(path("t.DBF"), "t.DBF", {numericField("N", 6), memoField("M")});
    file.appendRecord({std::int64_t{5}, std::string("text")});
    file.appendRecord({std::monostate{}, std::monostate{}});
    // Eight digits do not fit N6, so appendRecord throws. The record count of 2 checked below
    // shows the refused record was not kept.
    EXPECT_THROW(file.appendRecord({std::int64_t{10000000}, std::monostate{}}), DbfError);
    file.commit();
    const std::string bytes = readFile(path("t.DBF"));
    // 97 header bytes, then two records of 17 bytes (flag, 6, 10), then the end byte. Asserted
    // first so the byte reads below stay in range.
    ASSERT_GE(bytes.size(), 32u + 64 + 1 + 2 * 17 + 1);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), 0x83);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[29]), 0xC9);
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes.back()), 0x1A);
    EXPECT_EQ(bytes.size(), 32u + 64 + 1 + 2 * 17 + 1);
    // The first record: a space for the flag, 5 in six places, then memo block 1 right-aligned in
    // ten.
    EXPECT_EQ(bytes.substr(97, 17), "      5         1");
    const std::string memo = readFile(path("t.DBT"));
    // Only the header block and the block of "text": the empty memo of the second record takes no
    // block.
    EXPECT_EQ(memo.size(), 1024u);
    EXPECT_EQ(memo.substr(512, 6), "text\x1A\x1A");
    EXPECT_EQ(memo[0], 2); // next free block
}

// A table of several megabytes is written while its next records are made:
// every record and memo text comes back in order, whichever of the two files
// fills its buffer first.
TEST_F(DbfFileTest, LargeNewTableReadsBackRecordByRecord)
{
    // Each record is 1 + 6 + 200 + 10 = 217 bytes, so 4000 records make 868,000 bytes.
    const std::vector<FieldDef> fields = {numericField("N", 6), characterField("LINE", 200),
                                          memoField("M")};
    // Memo lengths run from 0 to 1499 bytes, so some memos are empty and some span up to three
    // blocks.
    const auto memoText = [](int i) {
        return std::string(std::size_t(i * 7 % 1500), char('a' + i % 26));
    };
    constexpr int kRecords = 4000; // ~0.8 MB of records, ~3 MB of memo blocks
    {
        // The scope ends the NewTableFile before the table is opened for reading.
        NewTableFile file(path("big.dbf"), "big.dbf", fields);
        for (int i = 0; i < kRecords; ++i)
            file.appendRecord({std::int64_t{i}, "line " + std::to_string(i), memoText(i)});
        file.commit();
    }
    const auto table = DbfFile::open(path("big.dbf"), "big.dbf", false);
    ASSERT_EQ(table->recordCount(), std::uint32_t(kRecords));
    for (int i = 0; i < kRecords; ++i) {
        const std::string raw = table->readRecord(std::uint32_t(i));
        ASSERT_EQ(decodeInteger(std::string_view(raw).substr(1, 6)), i);
        ASSERT_EQ(decodeText(std::string_view(raw).substr(7, 200)), "line " + std::to_string(i));
        // ASSERT stops at the first wrong record instead of reporting thousands.
        ASSERT_EQ(memoOf(*table, std::uint32_t(i), 2), memoText(i)) << "record " << i;
    }
}

// Writing fails half-way (the file size limit stands in for a full disk):
// the old table stays as it was and no new file is left behind.
TEST_F(DbfFileTest, FailedWriteLeavesTheOldTableIntact)
{
    const std::vector<FieldDef> fields = {numericField("N", 6), memoField("M")};
    {
        NewTableFile old(path("t.dbf"), "t.dbf", fields);
        old.appendRecord({std::int64_t{1}, std::string("old memo")});
        old.commit();
    }
    const std::string oldTable = readFile(path("t.dbf"));
    const std::string oldMemo = readFile(path("t.dbt"));

    struct rlimit saved
    {
    };
    // The limit is saved so it can be put back before the checks.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit would deliver SIGXFSZ and end the process. Ignoring the signal makes the
    // write fail instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // 1000 memos of 600 bytes need about a megabyte, so 64 KiB is reached part-way through
    // writing.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool failed = false;
    try {
        // The new table uses the old table's path; only a commit may replace the old files.
        NewTableFile file(path("t.dbf"), "t.dbf", fields);
        for (int i = 0; i < 1000; ++i)
            file.appendRecord({std::int64_t{i}, std::string(600, 'm')});
        file.commit();
    } catch (const DbfError &e) {
        failed = true;
        EXPECT_NE(std::string(e.what()).find("t.db"), std::string::npos);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    EXPECT_EQ(readFile(path("t.dbf")), oldTable);
    EXPECT_EQ(readFile(path("t.dbt")), oldMemo);
    // Only t.dbf and t.dbt remain, so no partly written file is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// Two tables (one with a memo file) replaced together, with a failure or a
// stop of the process after each step of the commit, and the next open's
// recovery: the folder then holds either both old tables or both new ones,
// and nothing of the replacement is left behind. dbfread agrees.
TEST_F(DbfFileTest, ReplacementOfSeveralFilesIsAllOrNothingAtEveryStep)
{
    const std::vector<FieldDef> memoFields = {numericField("N", 6), memoField("M")};
    const std::vector<FieldDef> plainFields = {numericField("N", 6)};
    const std::string folder = dir.path().toStdString();
    // Writes a new t.DBF with memo and a new g.dbf, then commits both as one replacement.
    auto replace = [&](std::int64_t n, const std::string &text) {
        NewTableFile t(path("t.DBF"), "t.DBF", memoFields);
        NewTableFile g(path("g.dbf"), "g.dbf", plainFields);
        // The 700 extra bytes make the memo span more than one block.
        t.appendRecord({n, text + std::string(700, 'x')});
        g.appendRecord({n});
        NewTableFile::commitTogether({&t, &g});
    };
    // The first three memo bytes and the six N bytes of g: "old/     1" before the replacement and
    // "new/     2" after.
    auto state = [&]() {
        auto t = DbfFile::open(path("t.DBF"), "t.DBF", false);
        auto g = DbfFile::open(path("g.dbf"), "g.dbf", false);
        const std::string raw = g->readRecord(0);
        return memoOf(*t, 0, 1).substr(0, 3) + "/" + raw.substr(1, 6);
    };
    // Temporary files and the journal are what a replacement leaves while it is unfinished.
    auto leftovers = [&]() {
        return QDir(dir.path()).entryList({"*.kvtmp", kJournalFileName}, QDir::Files);
    };
    const std::string oldState = "old/     1", newState = "new/     2";
    // Python's dbfread is used as an independent reader only where it is installed.
    const bool dbfread = kv::test::pythonMissing({"dbfread"}).empty();

    enum class Fault { Fails, Stops };
    for (const Fault fault : {Fault::Fails, Fault::Stops}) {
        // Steps go up until the hook is no longer reached at the chosen step, which means the
        // commit has fewer steps.
        for (int step = 0;; ++step) {
            SCOPED_TRACE((fault == Fault::Fails ? "fails after step " : "stops after step ") +
                         std::to_string(step));
            // Without a hook the old tables are committed in full before each round.
            setReplaceStepHook({});
            replace(1, "old");
            bool reached = false;
            if (fault == Fault::Fails) {
                setReplaceStepHook([&](int at) {
                    if (at != step)
                        return;
                    reached = true;
                    throw DbfError("Ошибка записи: сбой для проверки");
                });
                bool failed = false;
                try {
                    replace(2, "new");
                } catch (const DbfError &) {
                    failed = true;
                }
                // Before the commit record the failure is reported; after it
                // the replacement is finished at once.
                EXPECT_EQ(failed, reached && step == 0);
            } else {
                // A child process can stop mid-commit with _exit, which runs no destructors. The
                // folder is then left as a stopped machine would leave it, and the parent recovers
                // as the next start would.
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    setReplaceStepHook([&](int at) {
                        if (at == step)
                            ::_exit(0); // the machine stops here
                    });
                    // If the commit finishes without reaching the step, the child exits with 1 and
                    // the parent ends the loop.
                    replace(2, "new");
                    ::_exit(1);
                }
                int status = 0;
                ::waitpid(child, &status, 0);
                ASSERT_TRUE(WIFEXITED(status));
                reached = WEXITSTATUS(status) == 0;
                // The next start, under the base's lock.
                EXPECT_TRUE(replacementPending(folder) || step == 0 || !reached ||
                            leftovers().isEmpty());
                // Recovery must either finish the replacement or remove it, going by the journal
                // left in the folder.
                recoverReplacements(folder, {"t.DBF", "g.dbf"});
            }
            setReplaceStepHook({});
            if (!reached)
                break;
            // A stop or failure at step 0 keeps the old tables; at any later step the new ones
            // stand.
            const std::string expected = step == 0 ? oldState : newState;
            EXPECT_EQ(state(), expected);
            EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
            EXPECT_FALSE(replacementPending(folder));
            if (dbfread && fault == Fault::Stops) {
                QProcess p;
                p.start(kv::test::python(), {"-c",
                                             "import sys, dbfread\n"
                                             "t = list(dbfread.DBF(sys.argv[1]))[0]\n"
                                             "g = list(dbfread.DBF(sys.argv[2]))[0]\n"
                                             "print('%s/%6d' % (t['M'][:3], g['N']), end='')",
                                             QString::fromStdString(path("t.DBF")),
                                             QString::fromStdString(path("g.dbf"))});
                // Waits up to sixty seconds for Python before failing.
                ASSERT_TRUE(p.waitForFinished(60000));
                EXPECT_EQ(p.readAllStandardOutput().toStdString(), expected)
                    << p.readAllStandardError().toStdString();
            }
        }
    }
}

// New files without a commit record (a replacement that never committed, or
// one in progress elsewhere when recovery runs without the lock) are
// removed; a commit record cut short counts as none.
TEST_F(DbfFileTest, RecoveryRemovesNewFilesOfAnUncommittedReplacement)
{
    const std::vector<FieldDef> fields = {numericField("N", 6), memoField("M")};
    {
        NewTableFile f(path("t.DBF"), "t.DBF", fields);
        f.appendRecord({1, "old"});
        f.commit();
    }
    writeFile(path("t.DBF.kvtmp"), "new table");
    writeFile(path("t.DBT.kvtmp"), "new memo");
    // A journal with one entry and no end line must count as no commit record at all.
    writeFile(path(kJournalFileName), "kvirton journal 1\nt.DBF\tt.DBF.kvtmp\n"); // no end
    // Pending is reported even for a journal that was cut short, so recovery still runs and clears
    // it.
    EXPECT_TRUE(replacementPending(dir.path().toStdString()));
    recoverReplacements(dir.path().toStdString(), {"t.DBF"});
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.kvtmp", kJournalFileName}, QDir::Files).isEmpty());
    auto f = DbfFile::open(path("t.DBF"), "t.DBF", false);
    // The old memo reads as before, so recovery left the committed table alone.
    EXPECT_EQ(memoOf(*f, 0, 1), "old");
}

TEST_F(DbfFileTest, FindsFilesInAnyLetterCase)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("sys"));
    writeFile(path("sys/voprosy.dbf"), "x");
    // Each part of the path is matched ignoring letter case, backslashes count as separators, and
    // the result is the spelling on disk.
    EXPECT_EQ(findFileNoCase(path("Sys/Voprosy.DBF")), path("sys/voprosy.dbf"));
    EXPECT_EQ(findFileNoCase(path("Sys\\VOPROSY.dbf")), path("sys/voprosy.dbf"));
    EXPECT_EQ(findFileNoCase(path("Sys/Gruppy.dbf")), std::nullopt);
    EXPECT_EQ(findFileNoCase(path("Sys")), std::nullopt); // a folder is no table
    // Only the extension changes, and it keeps the letter case of the table's extension.
    EXPECT_EQ(memoFileNameFor("Sys/Voprosy.DBF"), "Sys/Voprosy.DBT");
    EXPECT_EQ(memoFileNameFor("Sys/Gruppy.dbf"), "Sys/Gruppy.dbt");
}

} // namespace
