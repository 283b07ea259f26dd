// layout --docx: the laid-out tickets as a Word document on the template's
// page, which LibreOffice reads as the same text as layout --text.
#include "CliTestSupport.h"
#include "docx/OfficeSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kv::cli::support;

namespace {

// A base holding tickets × 3 questions and that many tickets of 3 questions each, drawn with seed
// 5. The results of the setup commands are not checked.
struct TicketsFolder
{
    QTemporaryDir dir;
    std::string path = dir.path().toStdString();
    explicit TicketsFolder(int tickets)
    {
        cli({"-C", path, "init"});
        QFile list(dir.filePath("list.txt"));
        list.open(QIODevice::WriteOnly);
        // A UTF-8 byte order mark begins the list.
        list.write("\xEF\xBB\xBF");
        for (int i = 1; i <= tickets * 3; ++i)
            list.write(QStringLiteral("Вопрос %1 о производной «сложной» функции & пределе\r\n")
                           .arg(i)
                           .toUtf8());
        list.close();
        cli({"-C", path, "import-questions", dir.filePath("list.txt").toStdString()});
        cli({"-C", path, "generate", "--tickets", std::to_string(tickets), "--questions", "3",
             "--seed", "5"});
    }
    QString file(const char *name) const { return dir.filePath(QLatin1String(name)); }
};

} // namespace

TEST(CliLayoutDocx, WordDocumentOnTheTemplatePageWithTheTextOfLayoutText)
{
    TicketsFolder f(4);
    // A5 landscape with wide margins, a bold heading line.
    QFile t(f.file("Sys/a5.rtf"));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("{\\rtf1\\ansi\\ansicpg1251\\paperw11906\\paperh8391\\margl2268\\margr2268"
            "\\margt1134\\margb1134\\gutter0 \\pard\\qc\\b #NBILETA#\\'c1\\'c8\\'cb\\'c5\\'d2 "
            "%NBILETA%\\par\\pard\\b0 #NVOPROSA#%NVOPROSAGRUPPY%.\\tab %VOPRMEMO%\\par}");
    t.close();
    struct Case
    {
        const char *name;
        std::vector<std::string> options;
        const char *width, *left;
    };
    // Without a template the page is 11906 twips wide with a 1134 left margin; with a5.rtf both
    // values come from its \paperw11906 and \margl2268.
    for (const Case &c : {Case{"plain", {}, "11906", "1134"},
                          Case{"template", {"--template", "a5.rtf"}, "11906", "2268"}}) {
        SCOPED_TRACE(c.name);
        const QString docx = f.file(c.name) + QStringLiteral(".docx");
        std::vector<std::string> args{"-C", f.path, "layout"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::vector<std::string> save = args;
        save.insert(save.end(), {"--docx", docx.toStdString()});
        const CliRun saved = cli(save);
        ASSERT_EQ(saved.code, 0) << saved.err;
        // The command's report must name the file it wrote.
        EXPECT_NE(saved.out.find(docx.toStdString()), std::string::npos) << "says where";
        const auto main = kv::test::parseXml(
            kv::test::unzipMember(fileBytes(docx), QStringLiteral("word/document.xml")));
        ASSERT_TRUE(main);
        // Page size and margins are read from the body's section properties in document.xml.
        const kv::test::XmlNode *size = main->at(QStringLiteral("w:body/w:sectPr/w:pgSz"));
        ASSERT_TRUE(size);
        EXPECT_EQ(size->attr(QStringLiteral("w:w")), QLatin1String(c.width));
        EXPECT_EQ(
            main->at(QStringLiteral("w:body/w:sectPr/w:pgMar"))->attr(QStringLiteral("w:left")),
            QLatin1String(c.left));

        // The page checks above still run without LibreOffice; only the text comparison is
        // skipped.
        if (kv::test::findProgram(QStringLiteral("soffice")).isEmpty())
            continue; // the rest needs LibreOffice
        // args still lacks --docx, so adding --text gives the text layout of the same options.
        args.push_back("--text");
        const CliRun text = cli(args);
        ASSERT_EQ(text.code, 0) << text.err;
        const QString txt = kv::test::convertWithOffice(docx, QStringLiteral("txt"), f.dir.path());
        QString office = QString::fromUtf8(fileBytes(txt));
        // A byte order mark at the start of the converted text is dropped before comparing.
        if (office.startsWith(QChar(0xFEFF)))
            office.remove(0, 1);
        // The area's final empty paragraph is a line of LibreOffice's text,
        // which layout --text leaves out.
        EXPECT_EQ(office.toStdString(), text.out + '\n');
    }
}

TEST(CliLayoutDocx, RefusesTwoOutputsAndAFolderThatIsNotThere)
{
    TicketsFolder f(1);
    // --docx together with --pdf is a usage error, with exit code 2.
    EXPECT_EQ(cli({"-C", f.path, "layout", "--docx", "a.docx", "--pdf", "a.pdf"}).code, 2);
    const QString missing = f.file("no/such/x.docx");
    const CliRun r = cli({"-C", f.path, "layout", "--docx", missing.toStdString()});
    // A folder that does not exist fails with code 1, the message names the file, and nothing is
    // created.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("x.docx"), std::string::npos) << r.err;
    EXPECT_FALSE(QFile::exists(missing));
}

namespace {

// The text of each page of a PDF, through pdftotext.
QStringList pdfPages(const QString &pdf)
{
    QProcess p;
    // pdftotext writes to standard output when given "-" as its output file.
    p.start(kv::test::findProgram(QStringLiteral("pdftotext")), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString();
        return {};
    }
    // Pages are split at form feeds; the piece after the last form feed is blank and is dropped. A
    // failure is recorded and yields an empty list.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Each ticket of `layout --text` output: its heading and the last words of
// each of its questions ("конец_N_", one word that no line break splits).
std::vector<QStringList> ticketsOf(const std::string &text)
{
    std::vector<QStringList> tickets;
    for (const QString &line : QString::fromStdString(text).split(u'\n')) {
        // A line starting with БИЛЕТ begins a new ticket. A line holding a marker adds the text
        // from the marker to the line's end, and markers before the first heading are ignored.
        if (line.startsWith(QStringLiteral("БИЛЕТ")))
            tickets.push_back({line.simplified()});
        const qsizetype end = line.indexOf(QStringLiteral("конец_"));
        if (end >= 0 && !tickets.empty())
            tickets.back() << line.mid(end).simplified();
    }
    return tickets;
}

} // namespace

TEST(CliLayoutDocx, LibreOfficeKeepsEveryTicketOnOnePage)
{
    KV_REQUIRE_OFFICE();
    if (kv::test::findProgram(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // 30 tickets of 3 long questions from 120: several tickets a page, none
    // near a page long.
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString();
    cli({"-C", path, "init"});
    QFile list(dir.filePath("list.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("\xEF\xBB\xBF");
    // Question i repeats the sentence 1 + i % 4 times, so question 3 has 4 repeats and question 4
    // has 1, giving lengths that vary.
    for (int i = 1; i <= 120; ++i)
        list.write(QStringLiteral("Вопрос %1: %2конец_%1_\r\n")
                       .arg(i)
                       .arg(QStringLiteral("сформулируйте и докажите теорему о пределе "
                                           "последовательности и приведите пример. ")
                                .repeated(1 + i % 4))
                       .toUtf8());
    list.close();
    cli({"-C", path, "import-questions", dir.filePath("list.txt").toStdString()});
    ASSERT_EQ(
        cli({"-C", path, "generate", "--tickets", "30", "--questions", "3", "--seed", "7"}).code,
        0);
    const CliRun text = cli({"-C", path, "layout", "--text"});
    ASSERT_EQ(text.code, 0) << text.err;
    const std::vector<QStringList> tickets = ticketsOf(text.out);
    ASSERT_EQ(tickets.size(), 30u);

    const QString docx = dir.filePath(QStringLiteral("tickets.docx"));
    const CliRun saved = cli({"-C", path, "layout", "--docx", docx.toStdString()});
    ASSERT_EQ(saved.code, 0) << saved.err;
    const QString pdf = kv::test::convertWithOffice(docx, QStringLiteral("pdf"), dir.path());
    ASSERT_FALSE(pdf.isEmpty());
    const QStringList pages = pdfPages(pdf);
    // More than 3 pages ensures that page breaks fall among the tickets.
    ASSERT_GT(pages.size(), 3);
    for (const QStringList &ticket : tickets) {
        qsizetype page = -1;
        // Takes the first page where the heading is followed by a newline, so a heading that is a
        // prefix of a longer one does not match the longer one.
        for (qsizetype p = 0; p < pages.size() && page < 0; ++p)
            if (pages[p].contains(ticket[0] + u'\n'))
                page = p;
        ASSERT_GE(page, 0) << ticket[0].toStdString();
        // Every end marker of the ticket must be on the page where its heading is.
        for (const QString &end : ticket.mid(1))
            EXPECT_TRUE(pages[page].contains(end))
                << ticket[0].toStdString() << " is split: " << end.toStdString();
    }
}
