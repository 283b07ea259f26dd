// layout: the same text as the window's layout, saved as RTF or printed;
// a missing template and a failed layout write no file.
#include "CliTestSupport.h"
#include "cli/Cli.h"
#include "core/base/BaseTables.h"
#include "core/base/GroupLookup.h"
#include "core/output/TicketFile.h"
#include "core/output/TicketLayout.h"
#include "platform/store/Table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <sstream>

using namespace kv::cli::support;

namespace {

// Two tickets of two questions drawn from a small base with group names.
struct Folder
{
    // The folder and all it holds are deleted with the Folder, so each test starts from a fresh
    // init.
    QTemporaryDir dir;
    // The path is read from dir, which works because members are built in declaration order and
    // dir comes first.
    std::string path = dir.path().toStdString();
    Folder()
    {
        // The setup ignores exit codes. A failed step shows up later as a mismatch in the tests'
        // expectations.
        cli({"-C", path, "init"});
        QFile list(dir.filePath("list.txt"));
        list.open(QIODevice::WriteOnly);
        // After the UTF-8 byte-order mark, the blank line splits the list: the first two questions
        // go to group 1 and B1, B2 to group 2, which names.txt then names First and Second.
        list.write("\xEF\xBB\xBF\xD0\x90\xD0\xB1\r\nA2\r\n\r\nB1\r\nB2\r\n");
        list.close();
        QFile names(dir.filePath("names.txt"));
        names.open(QIODevice::WriteOnly);
        names.write("First\nSecond\n");
        names.close();
        cli({"-C", path, "import-questions", dir.filePath("list.txt").toStdString()});
        cli({"-C", path, "import-groups", dir.filePath("names.txt").toStdString()});
        // The fixed seed makes the drawn set the same on every run.
        cli({"-C", path, "generate", "--tickets", "2", "--questions", "2", "--seed", "5"});
        QFile t(dir.filePath("Sys/t.rtf"));
        t.open(QIODevice::WriteOnly);
        // Of the header words, only \paperw100\margl7 come back as page settings, as the test
        // checks. The \~ is RTF's non-breaking space, which the text output later keeps.
        t.write("{\\rtf1\\paperw100\\margl7\\gutter0 \\pard #NBILETA#T\\~%NBILETA%\\par"
                "\\pard #NVOPROSA#%NVOPROSA%: %VOPRMEMO% (%NAMEGRUPPA%)\\par}");
    }

    // The window's layout of the same tickets, through the core.
    QTextDocument *expected(const kv::output::LayoutOptions &options, std::string *settings)
    {
        kv::store::Table tickets, groups;
        tickets.setFileName(dir.filePath("Sys/Bilety.DBF").toStdString());
        groups.setFileName(dir.filePath("Sys/Gruppy.dbf").toStdString());
        tickets.open();
        // The caller owns the returned document; the test holds it in a unique_ptr.
        auto *doc = new QTextDocument;
        doc->setDefaultFont(kv::output::outputFont());
        // Group numbers become names through lookups in the groups table.
        const auto r = kv::output::layOutTickets(
            tickets, *doc, options, dir.filePath("Sys"),
            [&](std::int64_t g) { return kv::base::lookupGroupName(groups, g); });
        *settings = r.pageSettings.value_or("");
        return doc;
    }
};

TEST(CliLayout, SameDocumentAsTheWindowsLayout)
{
    Folder f;
    // These options mirror the command's --group-numbers, --question-numbers and --indent 3;
    // runningNumbers is the question-numbering flag.
    kv::output::LayoutOptions plain;
    plain.groupNumbers = plain.runningNumbers = true;
    plain.indent = 3;
    std::string settings;
    std::unique_ptr<QTextDocument> doc(f.expected(plain, &settings));

    const QString rtf = f.dir.filePath("plain.rtf");
    CliRun r = cli({"-C", f.path, "layout", "--group-numbers", "--question-numbers", "--indent",
                    "3", "--rtf", rtf.toStdString()});
    ASSERT_EQ(r.code, 0) << r.err;
    // The bytes must equal what ticketsRtf writes from the core's own document and settings.
    EXPECT_EQ(fileBytes(rtf), kv::output::ticketsRtf(*doc, settings));

    r = cli({"-C", f.path, "layout", "--group-numbers", "--question-numbers", "--text"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, doc->toPlainText().toStdString()); // the final empty line as the line end
    // The first and the last match of the second heading coincide, so no ticket is laid out twice.
    EXPECT_EQ(r.out.rfind("\nБИЛЕТ №2\n"), r.out.find("\nБИЛЕТ №2\n"));

    kv::output::LayoutOptions withTemplate;
    withTemplate.useTemplate = true;
    withTemplate.templateName = "t.rtf";
    // reset frees the plain document before the template layout replaces it.
    doc.reset(f.expected(withTemplate, &settings));
    EXPECT_EQ(settings, "\\paperw100\\margl7");
    r = cli({"-C", f.path, "layout", "--template", "t.rtf", "--rtf", rtf.toStdString()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fileBytes(rtf), kv::output::ticketsRtf(*doc, settings));
    r = cli({"-C", f.path, "layout", "--template", "t.rtf", "--text"});
    EXPECT_EQ(r.out.find("T\u00A01\n"), 0u); // the template's non-breaking space stays
    EXPECT_NE(r.out.find("\nT\u00A02\n"), std::string::npos);
    EXPECT_NE(r.out.find("(First)"), std::string::npos);
    EXPECT_NE(r.out.find("(Second)"), std::string::npos);
}

TEST(CliLayout, FailuresWriteNoFile)
{
    Folder f;
    const QString rtf = f.dir.filePath("out.rtf");
    // A template name not found under Sys exits 1 and names the file in the message.
    CliRun r = cli({"-C", f.path, "layout", "--template", "none.rtf", "--rtf", rtf.toStdString()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("none.rtf"), std::string::npos);
    // ../list.txt reaches the folder's real list.txt outside Sys and is still refused, even for
    // text output.
    r = cli({"-C", f.path, "layout", "--template", "../list.txt", "--text"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(QFile::exists(rtf));

    // A template that is not RTF ends the layout with the reader's message.
    QFile bad(f.dir.filePath("Sys/bad.rtf"));
    bad.open(QIODevice::WriteOnly);
    bad.write("plain text");
    bad.close();
    r = cli({"-C", f.path, "layout", "--template", "bad.rtf", "--rtf", rtf.toStdString()});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(QFile::exists(rtf));

    // Each case exits 2: no output chosen, two outputs, an indent of 81 (80 is accepted with a
    // note), and a stray argument.
    const std::vector<std::vector<std::string>> usageErrors = {
        {"layout"},
        {"layout", "--text", "--rtf", "x"},
        {"layout", "--text", "--indent", "81"},
        {"layout", "--text", "extra"}};
    // args is a copy, so the -C prefix can be put in front for each case.
    for (std::vector<std::string> args : usageErrors) {
        args.insert(args.begin(), {"-C", f.path});
        EXPECT_EQ(cli(args).code, 2) << args.back();
    }
}

// A control character of a damaged question reaches the terminal as \xNN.
TEST(CliLayout, ControlCharactersOfTheTextAreShownAsHexEscapes)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString();
    ASSERT_EQ(cli({"-C", path, "init"}).code, 0);
    {
        // The question is written straight into the table, so its stored text can begin with the
        // escape byte.
        kv::store::Table t;
        t.setFileName(dir.filePath("Sys/Voprosy.DBF").toStdString());
        t.open();
        t.append();
        t.setIntegerField("NPOR", 1);
        t.setIntegerField("NGRUPPY", 1);
        t.setTextField("VOPROS", "\x1B[2J\xC0");
        t.setTextField("VOPRMEMO", "\x1B[2J\xC0");
        t.post();
    }
    ASSERT_EQ(cli({"-C", path, "generate", "--tickets", "1", "--questions", "1"}).code, 0);
    const CliRun r = cli({"-C", path, "layout", "--text"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
    // The escape byte comes out as the four characters \x1B, and the text after it is kept.
    EXPECT_NE(r.out.find("\\x1B[2JА"), std::string::npos) << r.out;
}

} // namespace
