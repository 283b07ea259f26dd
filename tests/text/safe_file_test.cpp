// Reading input files whole: only regular files, never waiting on a pipe,
// never beyond the size limit; failures say why in Russian, as do failed
// saves.
#include "platform/text/SafeFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace kv::text;

// Each case reads the same path twice: once into a std::string and once into FileBytes. Both start
// out holding "old", so a failed read must leave them empty. Both overloads must also agree on the
// result, the bytes and the reason.
TEST(SafeFile, OnlyRegularFilesWithinTheLimitAreRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("list.txt");
    // The five-byte file sets an exact size boundary: a limit of 5 reads it, and a limit of 4
    // fails with the size reason.
    ASSERT_TRUE(saveFileSafely(file, "12345"));
    const QString pipe = dir.filePath("pipe");
    // The FIFO has no writer, so the test returns only if reading refuses a non-regular file
    // rather than opening it, since opening a FIFO for reading blocks until a writer appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    struct Case
    {
        QString path;
        std::uint64_t limit;
        const char *why; // nullptr: read
    };
    const Case cases[] = {
        {file, 5, nullptr},
        {file, 4, "файл больше"},
        {dir.path(), kMaxInputFileSize, "это папка, а не файл"},
        {pipe, kMaxInputFileSize, "это не обычный файл"},
        {dir.filePath("missing.txt"), kMaxInputFileSize, "файл или папка не найдены"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        std::string bytes = "old";
        QString why;
        const bool read = readRegularFile(c.path, bytes, &why, c.limit);
        EXPECT_EQ(read, c.why == nullptr);
        if (c.why) {
            // The reason is matched as a substring, so each expected text needs to be only part of
            // the message.
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << why.toStdString();
            EXPECT_EQ(bytes, "");
        } else {
            EXPECT_EQ(bytes, "12345");
        }
        FileBytes room;
        room.append("old", 3);
        QString roomWhy;
        // The FileBytes overload must give the same result, bytes and reason as the string
        // overload: "" on failure, the file's bytes on success.
        EXPECT_EQ(readRegularFile(c.path, room, &roomWhy, c.limit), read);
        EXPECT_EQ(room.view(), bytes);
        EXPECT_EQ(roomWhy, why);
    }

    // Saving reports its reason through the same optional out-parameter. Here the message must
    // match exactly, and the reuse of error shows that the second failure overwrites it.
    QString error;
    EXPECT_FALSE(saveFileSafely(dir.path(), "x", &error));
    EXPECT_EQ(error, "это папка, а не файл");
    EXPECT_FALSE(saveFileSafely(dir.filePath("no/such/folder/f.txt"), "x", &error));
    EXPECT_EQ(error, "файл или папка не найдены");
}

TEST(SafeFile, ReplacementKeepsModeFollowsLinksAndLeavesNoNewFileOnFailure)
{
    QTemporaryDir dir;
    // encodeName gives the local 8-bit path that the POSIX calls and replaceFileAtomically take.
    const std::string file = QFile::encodeName(dir.filePath("base.txb")).toStdString();
    const std::string link = QFile::encodeName(dir.filePath("link.txb")).toStdString();
    ASSERT_TRUE(saveFileSafely(dir.filePath("base.txb"), "old"));
    // Setting a mode other than the default makes it visible whether the replacement keeps the
    // target's permissions.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);

    const FileReplacement done = replaceFileAtomically(link, "new");
    EXPECT_EQ(done.error, 0);
    EXPECT_TRUE(done.renamed);
    struct stat st
    {
    };
    // lstat looks at the link itself, and stat at the file it points to, so the link must stay a
    // link while the target gets the new bytes.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::string bytes;
    ASSERT_TRUE(readRegularFile(dir.filePath("base.txb"), bytes, nullptr));
    EXPECT_EQ(bytes, "new");

    // A folder in the way: the rename fails, the named new file is removed.
    ASSERT_TRUE(QDir(dir.path()).mkdir("record"));
    const std::string record = QFile::encodeName(dir.filePath("record")).toStdString();
    // The third argument names the new file, so its absence can be checked after the failed
    // rename.
    const FileReplacement failed = replaceFileAtomically(record, "x", record + ".new");
    EXPECT_NE(failed.error, 0);
    EXPECT_FALSE(failed.renamed);
    EXPECT_FALSE(QFile::exists(dir.filePath("record.new")));
    // Listing hidden entries too shows that neither replacement left a stray file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"base.txb", "link.txb", "record"}));
}

// Room for a file read whole keeps every byte as it grows past the size of
// a large page and beyond, and gives a large file the bytes a string gets.
TEST(SafeFile, FileBytesKeepEveryByteAsTheyGrow)
{
    std::string expected;
    FileBytes room;
    // Piece lengths cycle from 0 to 4098, so appends cross block boundaries at many offsets. The
    // loop stops once at least 5 MiB (5 << 20 bytes) has built up.
    for (int i = 0; expected.size() < (std::size_t{5} << 20); ++i) {
        const std::string piece(static_cast<std::size_t>(i % 4099),
                                static_cast<char>('a' + i % 26));
        expected += piece;
        room.append(piece.data(), piece.size());
    }
    ASSERT_TRUE(room.view() == expected);
    room.resize(10);
    EXPECT_EQ(room.view(), expected.substr(0, 10));

    QTemporaryDir dir;
    const QString file = dir.filePath("large.txb");
    ASSERT_TRUE(saveFileSafely(file, QByteArrayView(expected.data(), qsizetype(expected.size()))));
    FileBytes read;
    ASSERT_TRUE(readRegularFile(file, read, nullptr));
    // The moved-from room must end up empty, which shows the bytes were handed over rather than
    // shared.
    FileBytes moved(std::move(read));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(moved.view() == expected);
    moved.clear();
    EXPECT_TRUE(moved.empty());
}
