// layout refuses to write a document without tickets, and limits an indent
// the page has no room for with a note.
#include "CliTestSupport.h"
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kv::cli::support;

TEST(CliLayoutPaper, NoTicketsNoFile)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_EQ(cli({"-C", folder, "init"}).code, 0);
    for (const char *kind : {"--rtf", "--pdf", "--docx"}) {
        const QString file = dir.filePath(QStringLiteral("пусто.") + QString::fromLatin1(kind + 2));
        const CliRun r = cli({"-C", folder, "layout", kind, file.toStdString()});
        EXPECT_EQ(r.code, 1) << kind;
        EXPECT_NE(r.err.find("Нет билетов: сгенерируйте их командой generate"), std::string::npos)
            << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(QFile::exists(file)) << kind;
    }
    // As text, no tickets are simply no lines.
    const CliRun text = cli({"-C", folder, "layout", "--text"});
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.out, "");
}

TEST(CliLayoutPaper, AnIndentPastTheMarginIsLimitedWithANote)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_EQ(cli({"-C", folder, "init"}).code, 0);
    QFile list(dir.filePath("list.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("A1\r\nA2\r\n");
    list.close();
    ASSERT_EQ(cli({"-C", folder, "import-questions", dir.filePath("list.txt").toStdString()}).code,
              0);
    ASSERT_EQ(cli({"-C", folder, "generate", "--tickets", "2", "--questions", "1"}).code, 0);

    const QString rtf = dir.filePath("t.rtf");
    CliRun r = cli({"-C", folder, "layout", "--indent", "80", "--rtf", rtf.toStdString()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Отступ 80 не помещается на странице: билеты получены с отступом 21"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fileBytes(rtf).contains("\\fi-3740")); // 21 × 8 + 19 points
    // An indent that fits is used as asked, without a note.
    r = cli({"-C", folder, "layout", "--indent", "21", "--rtf", rtf.toStdString()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
}
