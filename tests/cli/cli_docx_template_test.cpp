// layout through a Word template: its lines as text, split markers as whole
// ones, and its page settings in the saved RTF.
#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kv::cli::support;

// Builds a base whose blank line splits the questions into two groups, named First and Second by
// import-groups. It draws 2 tickets of 2 questions with seed 5 so the layout repeats, then copies
// both fixture templates into Sys, where --template looks them up by name.
TEST(CliLayout, WordTemplatesLayOutWithTheirPage)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString();
    cli({"-C", path, "init"});
    QFile list(dir.filePath("list.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("A1\r\nA2\r\n\r\nB1\r\nB2\r\n");
    list.close();
    QFile names(dir.filePath("names.txt"));
    ASSERT_TRUE(names.open(QIODevice::WriteOnly));
    names.write("First\nSecond\n");
    names.close();
    cli({"-C", path, "import-questions", dir.filePath("list.txt").toStdString()});
    cli({"-C", path, "import-groups", dir.filePath("names.txt").toStdString()});
    ASSERT_EQ(
        cli({"-C", path, "generate", "--tickets", "2", "--questions", "2", "--seed", "5"}).code, 0);
    for (const char *name : {"header-table.docx", "header-table-split.docx"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KV_FIXTURES_DIR "/templates/") + QLatin1String(name),
                                dir.filePath(QStringLiteral("Sys/") + QLatin1String(name))));

    const CliRun whole = cli({"-C", path, "layout", "--template", "header-table.docx", "--text"});
    ASSERT_EQ(whole.code, 0) << whole.err;
    // The template's own fixed lines must appear, and the group heading must carry the imported
    // name.
    EXPECT_NE(whole.out.find("Кафедра высшей математики"), std::string::npos) << whole.out;
    EXPECT_NE(whole.out.find("\nРаздел: First\n"), std::string::npos) << whole.out;
    EXPECT_NE(whole.out.find("\nЭкзаменатор ____________\n"), std::string::npos) << whole.out;
    // No '%' may remain, meaning every placeholder in the template was replaced.
    EXPECT_EQ(whole.out.find('%'), std::string::npos) << whole.out;
    const CliRun split =
        cli({"-C", path, "layout", "--template", "header-table-split.docx", "--text"});
    ASSERT_EQ(split.code, 0) << split.err;
    // A template whose markers are split must lay out exactly like the whole one.
    EXPECT_EQ(split.out, whole.out);

    const QString rtf = dir.filePath("out.rtf");
    const CliRun saved =
        cli({"-C", path, "layout", "--template", "HEADER-TABLE.DOCX", "--rtf", rtf.toStdString()});
    ASSERT_EQ(saved.code, 0) << saved.err;
    // The RTF must start with the template's page size and margins, in twips.
    EXPECT_TRUE(fileBytes(rtf).startsWith(
        "{\\rtf1\\paperw11906\\paperh16838\\margl1701\\margr850\\margt1134\\margb1134"))
        << fileBytes(rtf).left(80).toStdString();
}
