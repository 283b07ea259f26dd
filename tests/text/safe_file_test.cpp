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

TEST(SafeFile, OnlyRegularFilesWithinTheLimitAreRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("list.txt");
    ASSERT_TRUE(saveFileSafely(file, "12345"));
    const QString pipe = dir.filePath("pipe");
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
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << why.toStdString();
            EXPECT_EQ(bytes, "");
        } else {
            EXPECT_EQ(bytes, "12345");
        }
    }

    QString error;
    EXPECT_FALSE(saveFileSafely(dir.path(), "x", &error));
    EXPECT_EQ(error, "это папка, а не файл");
    EXPECT_FALSE(saveFileSafely(dir.filePath("no/such/folder/f.txt"), "x", &error));
    EXPECT_EQ(error, "файл или папка не найдены");
}
