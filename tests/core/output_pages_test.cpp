// Tickets on paper: the marks the layout gives the tickets, the program's own
// pagination of PDF and print (read back per page with poppler's pdftotext)
// and the keeps of the saved RTF as LibreOffice renders them.
#include "common/ExternalTools.h"
#include "core/base/BaseTables.h"
#include "core/output/TicketFile.h"
#include "core/output/TicketLayout.h"
#include "core/output/TicketPdf.h"
#include "platform/rtf/ParagraphKeeps.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kv::output;

// A working folder whose tickets table holds `tickets` tickets of
// `questions` questions. Question y of ticket x reads "TxQy", then words,
// then "ExQy", so that pages can be checked for whole tickets; `words(x, y)`
// says how many words.
class PagesFolder
{
public:
    template <class Words> PagesFolder(int tickets, int questions, Words words)
    {
        // The base tables are created in the temporary folder first; the tickets table is then
        // opened from that folder by its file name.
        kv::base::createMissingBaseTables(m_dir.path());
        kv::store::Table table;
        table.setFileName(path(kv::base::kTicketsFile));
        table.open();
        // The filler words are Cyrillic and contain no digits, so they can never form a "TxQy" or
        // "ExQy" mark or the heading the page checks look for.
        static const QStringList kWords =
            QStringLiteral("определение свойства функции предел интеграл "
                           "теорема доказательство пример матрица ряд "
                           "производная вектор множество граница")
                .split(u' ');
        // A fixed seed gives the same texts, and so the same page breaks, on every run.
        std::mt19937 random(7);
        // Each question is one row, posted as soon as it is filled. The NPOR value is t * 10 + q,
        // so ticket 3 question 2 gives 32. While there are fewer than 10 questions, these values
        // rise with the ticket first and then with the question.
        for (int t = 1; t <= tickets; ++t)
            for (int q = 1; q <= questions; ++q) {
                QString text = QStringLiteral("T%1Q%2").arg(t).arg(q);
                // A count of zero or less adds no filler, and the text is just its two marks, for
                // example "T1Q1 E1Q1".
                for (int w = words(t, q); w > 0; --w)
                    text += u' ' + kWords[qsizetype(random() % kWords.size())];
                text += QStringLiteral(" E%1Q%2").arg(t).arg(q);
                table.append();
                table.setIntegerField("NBILETA", t);
                table.setIntegerField("NVOPROSA", q);
                table.setIntegerField("NGRUPPY", 1);
                table.setIntegerField("NPOR", t * 10 + q);
                // The text is stored after conversion to CP1251, not as a QString.
                table.setTextField("VOPRMEMO", kv::text::toCp1251(text));
                table.post();
            }
    }

    // Joins a path relative to the folder and returns it as std::string, the form that
    // Table::setFileName and the kTicketsFile constant are used with here.
    std::string path(const char *relative) const
    {
        return QDir(m_dir.path()).filePath(QString::fromLatin1(relative)).toStdString();
    }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Templates are written here, and LayoutOptions::templateName names them only by file name.
    QString sys() const { return m_dir.filePath(QStringLiteral("Sys")); }

    // ASSERT_TRUE inside a void helper ends only this helper on failure. The test that called it
    // goes on, so a template that fails to open shows up as a failed layout later.
    void writeTemplate(const QString &name, const QByteArray &rtf) const
    {
        QFile f(QDir(sys()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf);
    }

    // outputFont is set as the default font before layout. The result is returned even when it is
    // incomplete: the failure is recorded without stopping the test, and callers may still assert
    // on complete.
    LayoutResult layOut(QTextDocument &document, LayoutOptions options)
    {
        document.setDefaultFont(outputFont());
        const LayoutResult result = layOutStoredTickets(m_dir.path(), document, options);
        EXPECT_TRUE(result.complete) << result.error.toStdString();
        return result;
    }

private:
    // Removed with every file in it when the PagesFolder is destroyed.
    QTemporaryDir m_dir;
};

// Long texts of varied length: every ticket fits a page, two seldom do.
int longText(int ticket, int question)
{
    // Gives between 40 and 99 words. For ticket 1, question 1 it is 40 + 20 % 60 = 60. For ticket
    // 2, question 3 it is 40 + 53 % 60 = 93.
    return 40 + (ticket * 7 + question * 13) % 60;
}

// A template: the ticket heading (with a page break before it when asked)
// and a line per question.
QByteArray ticketTemplate(bool pageBreakBefore)
{
    // A4 paper (11906 x 16838 twips) with 1134-twip margins. pageBreakPolicy adds \pagebb to the
    // heading paragraph only. The last paragraph, marked #&NBILETA#, is the one the tests treat as
    // a ticket's closing line.
    return QByteArray("{\\rtf1\\ansi\\ansicpg1251\\paperw11906\\paperh16838\\margl1134"
                      "\\margr1134\\margt1134\\margb1134\\gutter0"
                      "{\\fonttbl{\\f0\\fcharset204 Times New Roman;}}\n"
                      "\\pard\\qc") +
           (pageBreakBefore ? "\\pagebb" : "") +
           "\\f0\\fs28\\b #NBILETA#\\'c1\\'c8\\'cb\\'c5\\'d2 \\'b9%NBILETA%\\b0\\par\n"
           "\\pard\\fs24 #NVOPROSA#%NVOPROSA%. %VOPRMEMO%\\par\n"
           "\\pard #&NBILETA# \\par\n}";
}

// Returns standard output decoded as UTF-8, or nothing if the program cannot start, runs past
// 180000 ms (three minutes), crashes or exits with a nonzero code. A program that findProgram
// cannot find fails to start, so it also gives nothing.
std::optional<QString> run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(kv::test::findProgram(program), args);
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// This is a macro and not a function because GTEST_SKIP returns only from the function it is
// written in; it must end the test itself. The do/while lets it be used as one statement.
#define KV_REQUIRE_PDFTOTEXT()                                                                     \
    do {                                                                                           \
        for (const char *tool : {"pdftotext", "pdfinfo"})                                          \
            if (kv::test::findProgram(QLatin1String(tool)).isEmpty())                              \
                GTEST_SKIP() << tool << " (poppler-utils) is not installed";                       \
    } while (false)

// The text of each page of a PDF.
std::vector<QString> pageTexts(const QString &pdf)
{
    std::vector<QString> pages;
    // pdfinfo gives the page count, and pdftotext is then run once per page, with "-" sending the
    // text to standard output.
    const auto info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info);
    if (!info)
        return pages;
    const QRegularExpressionMatch count =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(*info);
    // With no match, the captured count converts to 0 and no page is read.
    EXPECT_TRUE(count.hasMatch());
    for (int page = 1; page <= count.captured(1).toInt(); ++page) {
        const auto text = run(QStringLiteral("pdftotext"),
                              {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                               QString::number(page), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text);
        // A page that fails to convert still adds an empty string, so index p keeps standing for
        // page p + 1.
        pages.push_back(text.value_or(QString()));
    }
    return pages;
}

// Every "TxQy"/"ExQy" mark appears once in all, and all marks and the
// heading of a ticket stand on one page. Gives the page of each ticket.
std::map<int, int> expectWholeTickets(const std::vector<QString> &pages, int tickets, int questions)
{
    // pageOf holds, for each ticket, the 1-based page where any of its marks or its heading was
    // first seen. seen counts every matched text over all pages.
    std::map<int, int> pageOf;
    std::map<QString, int> seen;
    // The trailing \b keeps "T1Q1" from matching the start of "T1Q12".
    static const QRegularExpression mark(QStringLiteral("\\b([TE])(\\d+)Q(\\d+)\\b"));
    static const QRegularExpression heading(QStringLiteral("БИЛЕТ №(\\d+)"));
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const QRegularExpression *re : {&mark, &heading})
            for (auto it = re->globalMatch(pages[p]); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                ++seen[m.captured(0)];
                // In a mark, group 2 is the ticket number; in a heading it is group 1.
                const int ticket = m.captured(re == &mark ? 2 : 1).toInt();
                // emplace never overwrites, so each later mark is compared with the first page
                // found. For example, "T3Q2" on page 2 sets ticket 3 to page 2, and "E3Q2" on page
                // 3 then fails.
                const auto [where, added] = pageOf.emplace(ticket, int(p) + 1);
                EXPECT_EQ(where->second, int(p) + 1)
                    << m.captured(0).toStdString() << " is not on the page of its ticket";
            }
    }
    for (int t = 1; t <= tickets; ++t) {
        // operator[] inserts 0 for a mark never seen, so a missing line fails here with 0, and a
        // repeated one fails with 2.
        EXPECT_EQ(seen[QStringLiteral("БИЛЕТ №%1").arg(t)], 1) << "ticket " << t;
        for (int q = 1; q <= questions; ++q)
            for (const char *kind : {"T", "E"})
                EXPECT_EQ(seen[QStringLiteral("%1%2Q%3").arg(QLatin1String(kind)).arg(t).arg(q)], 1)
                    << kind << t << "Q" << q;
    }
    return pageOf;
}

// Splits on runs of whitespace and drops empty parts, so line breaks, page breaks and the tabs
// after question numbers do not change the count.
qsizetype wordCount(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
}

// Options for PDF output: unitsPerPoint is taken from screenUnitsPerPoint, and tickets are fitted
// per sheet unless told otherwise.
LayoutOptions pdfOptions(TicketsPerSheet perSheet = TicketsPerSheet::Fit)
{
    LayoutOptions options;
    options.unitsPerPoint = screenUnitsPerPoint();
    options.perSheet = perSheet;
    return options;
}

// --- the marks of the layout ------------------------------------------------------

TEST(TicketMarks, FirstParagraphOfEachTicketAndKeepsUpToItsLast)
{
    // 3 tickets of 2 questions with 3 filler words each, laid out without a template, once fitted
    // and once a ticket a sheet.
    PagesFolder folder(3, 2, [](int, int) { return 3; });
    for (const TicketsPerSheet perSheet : {TicketsPerSheet::Fit, TicketsPerSheet::One}) {
        QTextDocument document;
        LayoutOptions options;
        options.perSheet = perSheet;
        folder.layOut(document, options);
        // Plain: "", "БИЛЕТ №1", "", q1, q2, then "", "", "БИЛЕТ №2", ...
        std::vector<QTextBlock> blocks;
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
            blocks.push_back(b);
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const QTextBlockFormat f = blocks[i].blockFormat();
            if (f.boolProperty(kTicketStartProperty))
                starts.push_back(i);
            // Every block keeps its lines together, in both modes.
            EXPECT_TRUE(kv::rtf::keepsLinesTogether(f)) << i;
            const bool lastOfTicket =
                i + 1 < blocks.size() &&
                blocks[i + 1].blockFormat().boolProperty(kTicketStartProperty);
            // A block keeps with the next one unless it is its ticket's last block or the
            // document's last block. So a ticket is chained together, but never to the next
            // ticket.
            EXPECT_EQ(kv::rtf::keepsWithNext(f), !lastOfTicket && i + 1 < blocks.size()) << i;
            // In the One mode, a page break comes before every ticket start except block 0; the
            // Fit mode has none.
            const bool breaks = f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
            EXPECT_EQ(breaks, perSheet == TicketsPerSheet::One &&
                                  f.boolProperty(kTicketStartProperty) && i > 0)
                << i;
        }
        // Ticket 1 spans blocks 0 to 4. Tickets 2 and 3 take six blocks each, because each starts
        // with an extra empty paragraph, and that empty paragraph, not the heading, carries the
        // start mark.
        ASSERT_EQ(starts, (std::vector<std::size_t>{0, 5, 11}));
        // Block 10 is the last block of ticket 2, just before ticket 3's start at 11.
        EXPECT_TRUE(blocks[10].text().startsWith(QStringLiteral("2.\tT2Q2")));
    }
}

TEST(TicketMarks, TemplatePageBreakBeforeTheFirstTicketIsDropped)
{
    // Two one-question tickets laid out through a template with \pagebb on the heading.
    PagesFolder folder(2, 1, [](int, int) { return 3; });
    folder.writeTemplate(QStringLiteral("t.rtf"), ticketTemplate(true));
    QTextDocument document;
    LayoutOptions options;
    options.useTemplate = true;
    options.templateName = "t.rtf";
    folder.layOut(document, options);
    std::vector<QTextBlock> headings;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        if (b.blockFormat().boolProperty(kTicketStartProperty))
            headings.push_back(b);
    // With a template, the heading paragraph itself carries the ticket-start mark.
    ASSERT_EQ(headings.size(), 2u);
    EXPECT_EQ(headings[0].text(), QStringLiteral("БИЛЕТ №1"));
    EXPECT_EQ(headings[1].text(), QStringLiteral("БИЛЕТ №2"));
    // The first ticket's break is dropped, while the second keeps its break.
    EXPECT_FALSE(headings[0].blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_TRUE(headings[1].blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    // The closing line of the first ticket is its last: not kept with the next.
    EXPECT_FALSE(kv::rtf::keepsWithNext(headings[1].previous().blockFormat()));
    // The paragraph before the closing line, the question of ticket 1, still keeps with the
    // closing line.
    EXPECT_TRUE(kv::rtf::keepsWithNext(headings[1].previous().previous().blockFormat()));
}

// A header table at a ticket's start keeps with the rest of the ticket, so a
// word processor never leaves it alone at a page's foot; a table that ends
// a ticket keeps with nothing, or it would chain its ticket to the next.
TEST(TicketMarks, HeaderTableKeepsWithItsTicketAndAClosingTableDoesNot)
{
    PagesFolder folder(2, 2, [](int, int) { return 3; });
    folder.writeTemplate(
        QStringLiteral("table.rtf"),
        "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Times New Roman;}}\n"
        "\\trowd\\cellx3000\\cellx6000\\pard\\intbl #NBILETA#Head A\\cell"
        "\\pard\\intbl #NBILETA#Head B\\cell\\row\n"
        "\\pard #NBILETA#Ticket %NBILETA%\\par\n"
        "\\pard #NVOPROSA#%NVOPROSA%. %VOPRMEMO%\\par\n"
        "\\trowd\\cellx3000\\cellx6000\\pard\\intbl #&NBILETA#Sign\\cell"
        "\\pard\\intbl #&NBILETA#Date\\cell\\row\n}");
    QTextDocument document;
    LayoutOptions options;
    options.useTemplate = true;
    options.templateName = "table.rtf";
    ASSERT_TRUE(folder.layOut(document, options).complete);
    // Two tickets with two cells in each table should give four header cells and four closing
    // cells.
    int heads = 0, closings = 0;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // Names the block's text in any failure inside this iteration.
        SCOPED_TRACE(b.text().toStdString());
        if (b.text().startsWith(u"Head")) {
            ++heads;
            EXPECT_TRUE(kv::rtf::keepsWithNext(b.blockFormat()));
        } else if (b.text() == u"Sign" || b.text() == u"Date") {
            ++closings;
            EXPECT_FALSE(kv::rtf::keepsWithNext(b.blockFormat()));
        }
    }
    EXPECT_EQ(heads, 4);
    EXPECT_EQ(closings, 4);
}

// --- PDF pages ----------------------------------------------------------------

// 30 tickets of 3 long questions, plainly and through templates with and
// without a page break before the heading: no ticket split, each line once.
TEST(TicketPages, WholeTicketsOnEveryPageEachLineOnce)
{
    // Skips the whole test when the poppler tools are missing.
    KV_REQUIRE_PDFTOTEXT();
    PagesFolder folder(30, 3, longText);
    folder.writeTemplate(QStringLiteral("plain.rtf"), ticketTemplate(false));
    folder.writeTemplate(QStringLiteral("paged.rtf"), ticketTemplate(true));
    // An empty name turns the template off and lays the tickets out plainly.
    for (const char *name : {"", "plain.rtf", "paged.rtf"}) {
        SCOPED_TRACE(name);
        LayoutOptions options = pdfOptions();
        options.useTemplate = *name != 0;
        options.templateName = name;
        QTextDocument document;
        const LayoutResult result = folder.layOut(document, options);
        const QString pdf = folder.file(QStringLiteral("out.pdf"));
        QString error;
        // The page settings found by the layout, if any, go to the PDF; otherwise an empty string
        // is passed.
        ASSERT_TRUE(saveTicketsPdf(document, result.pageSettings.value_or(""), pdf,
                                   TicketsPerSheet::Fit, &error))
            << error.toStdString();
        const std::vector<QString> pages = pageTexts(pdf);
        // Each ticket must lie whole on one page, with each of its marks printed once.
        const std::map<int, int> pageOf = expectWholeTickets(pages, 30, 3);
        QString all;
        for (const QString &page : pages)
            all += page + u'\n';
        // Equal word counts show that no line was dropped or printed twice at a page break.
        EXPECT_EQ(wordCount(all), wordCount(document.toPlainText()));
        if (std::string(name) == "paged.rtf") {
            // One ticket a page, the first on the first.
            EXPECT_EQ(pages.size(), 30u);
            for (const auto &[ticket, page] : pageOf)
                EXPECT_EQ(page, ticket);
        } else {
            // Whole tickets, yet more than one a page where two fit.
            EXPECT_LT(pages.size(), 30u);
            EXPECT_EQ(pageOf.at(1), 1);
        }
    }
}

// Two tickets a sheet stacked, four 2 x 2, one a page; a ticket too long for
// its part is named and nothing is written; a ticket longer than a page
// starts one and runs on.
TEST(TicketPages, TicketsPerSheetAndTicketsTooBigForTheirPart)
{
    KV_REQUIRE_PDFTOTEXT();
    // 6 tickets of 2 ten-word questions, small enough for a quarter sheet. The one document is
    // saved once for each ticket count per sheet.
    PagesFolder folder(6, 2, [](int, int) { return 10; });
    QTextDocument document;
    folder.layOut(document, pdfOptions());
    const QString pdf = folder.file(QStringLiteral("sheet.pdf"));
    struct Case
    {
        TicketsPerSheet perSheet;
        std::vector<int> pageOfTicket; // tickets 1..6
    };
    for (const Case &c : {Case{TicketsPerSheet::One, {1, 2, 3, 4, 5, 6}},
                          Case{TicketsPerSheet::Two, {1, 1, 2, 2, 3, 3}},
                          Case{TicketsPerSheet::Four, {1, 1, 1, 1, 2, 2}}}) {
        SCOPED_TRACE(int(c.perSheet));
        QString error;
        // Every case writes the same file, so the box check after the loop reads the Four output.
        ASSERT_TRUE(saveTicketsPdf(document, "", pdf, c.perSheet, &error)) << error.toStdString();
        const std::vector<QString> pages = pageTexts(pdf);
        // The page count must equal the page of the last ticket.
        EXPECT_EQ(int(pages.size()), c.pageOfTicket.back());
        const std::map<int, int> pageOf = expectWholeTickets(pages, 6, 2);
        for (int t = 1; t <= 6; ++t)
            EXPECT_EQ(pageOf.at(t), c.pageOfTicket[std::size_t(t - 1)]) << t;
    }
    // Where the parts are: the heading words' boxes on the first sheet.
    const auto boxes = run(QStringLiteral("pdftotext"),
                           {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                            QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(boxes);
    std::map<int, QPointF> at;
    // Matches only words that start with "№" and collects each heading number's top-left corner.
    // pdftotext measures y from the top of the page.
    static const QRegularExpression word(QStringLiteral(
        "xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">№(\\d+)<"));
    for (auto it = word.globalMatch(*boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        at[m.captured(3).toInt()] = QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    ASSERT_EQ(at.size(), 4u) << boxes->toStdString();
    // Tickets 1 to 4 must sit top left, top right, bottom left and bottom right around the centre
    // of A4 (595 x 842 points).
    const QPointF middle(595.0 / 2, 842.0 / 2); // A4 in points
    EXPECT_LT(at[1].x(), middle.x());
    EXPECT_GT(at[2].x(), middle.x());
    EXPECT_LT(at[2].y(), middle.y());
    EXPECT_GT(at[3].y(), middle.y());
    EXPECT_LT(at[3].x(), middle.x());
    EXPECT_GT(at[4].x(), middle.x());
    EXPECT_GT(at[4].y(), middle.y());

    // Ticket 2 longer than a page.
    PagesFolder big(3, 2, [](int t, int q) { return t == 2 && q == 2 ? 600 : 10; });
    QTextDocument bigDocument;
    big.layOut(bigDocument, pdfOptions());
    const QString kept = big.file(QStringLiteral("kept.pdf"));
    // A file written beforehand shows that a refused save leaves the existing output untouched.
    QFile old(kept);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    for (const TicketsPerSheet perSheet : {TicketsPerSheet::Two, TicketsPerSheet::Four}) {
        QString error;
        // A ticket too long for a half or a quarter sheet makes the save fail. The error names the
        // ticket's heading and the part it did not fit.
        EXPECT_FALSE(saveTicketsPdf(bigDocument, "", kept, perSheet, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("«БИЛЕТ №2»"))) << error.toStdString();
        EXPECT_TRUE(error.contains(perSheet == TicketsPerSheet::Two ? QStringLiteral("половину")
                                                                    : QStringLiteral("четверть")))
            << error.toStdString();
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old");
        old.close();
    }
    QString error;
    // The Fit mode accepts the long ticket. It starts on a fresh page and runs on, so
    // expectWholeTickets cannot be used here.
    ASSERT_TRUE(saveTicketsPdf(bigDocument, "", kept, TicketsPerSheet::Fit, &error));
    const std::vector<QString> pages = pageTexts(kept);
    ASSERT_GE(pages.size(), 3u);
    // Ticket 1 ends on page 1, and ticket 2's heading is not there.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("E1Q2")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("БИЛЕТ №2")));
    EXPECT_TRUE(pages[1].trimmed().startsWith(QStringLiteral("БИЛЕТ №2")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("E2Q2")));
    QString all;
    for (const QString &page : pages)
        all += page + u'\n';
    // Each boundary mark near the long ticket is counted once over all pages.
    for (const char *mark : {"E1Q2", "T2Q2", "E2Q2", "T3Q1"})
        EXPECT_EQ(all.count(QLatin1String(mark)), 1) << mark;
    EXPECT_EQ(wordCount(all), wordCount(bigDocument.toPlainText()));
}

// A table's cells, list items and shaded paragraphs print, each once, over
// pages that break between the table's rows.
TEST(TicketPages, TablesPrintEachCellOnce)
{
    KV_REQUIRE_PDFTOTEXT();
    QTextDocument document;
    document.setDefaultFont(outputFont());
    QTextCursor cursor(&document);
    // 40 plain lines, then 60 list items and shaded paragraphs, then a 30 x 2 table, more than fit
    // on one page.
    for (int i = 0; i < 40; ++i) {
        cursor.insertText(QStringLiteral("строка%1").arg(i));
        cursor.insertBlock();
    }
    // List items and shaded paragraphs, drawn whole with their marks.
    QTextBlockFormat shaded;
    shaded.setBackground(Qt::lightGray);
    for (int i = 0; i < 60; ++i) {
        // Even items start a new disc list; odd items take the grey background.
        if (i % 2 == 0)
            cursor.insertList(QTextListFormat::ListDisc);
        else
            cursor.setBlockFormat(shaded);
        cursor.insertText(QStringLiteral("пункт%1").arg(i));
        // The next paragraph starts with a default format, so the shading set on odd items does
        // not carry over.
        cursor.insertBlock(QTextBlockFormat());
    }
    QTextTable *table = cursor.insertTable(30, 2);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 2; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(
                QStringLiteral("ячейка%1x%2").arg(r).arg(c));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
    QString error;
    ASSERT_TRUE(saveTicketsPdf(document, "", pdf, TicketsPerSheet::Fit, &error));
    const std::vector<QString> pages = pageTexts(pdf);
    EXPECT_GT(pages.size(), 1u);
    QString all;
    for (const QString &page : pages)
        all += page + u'\n';
    const QStringList words =
        all.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Counting whole words means "ячейка1x1" does not also count "ячейка11x1".
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(words.count(QStringLiteral("ячейка%1x%2").arg(r).arg(c)), 1) << r;
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(words.count(QStringLiteral("пункт%1").arg(i)), 1) << i;
    EXPECT_EQ(wordCount(all), wordCount(document.toPlainText()));
}

// --- RTF in a word processor --------------------------------------------------

// LibreOffice's rendering of the saved RTF keeps every ticket on one page;
// a page break before the template's heading, or a ticket a page, gives one
// ticket on each page from the first.
TEST(TicketPages, WordProcessorKeepsTheSavedTicketsWhole)
{
    KV_REQUIRE_PDFTOTEXT();
    // LibreOffice does the RTF-to-PDF step, and poppler then reads the result back.
    if (kv::test::findProgram(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    PagesFolder folder(30, 3, longText);
    folder.writeTemplate(QStringLiteral("t.rtf"), ticketTemplate(false));
    folder.writeTemplate(QStringLiteral("paged.rtf"), ticketTemplate(true));
    struct Case
    {
        const char *name;
        TicketsPerSheet perSheet;
    };
    // Three template choices, fitted, plus a plain layout with one ticket a sheet.
    for (const Case &c :
         {Case{"", TicketsPerSheet::Fit}, Case{"t.rtf", TicketsPerSheet::Fit},
          Case{"paged.rtf", TicketsPerSheet::Fit}, Case{"", TicketsPerSheet::One}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(c.perSheet)));
        LayoutOptions options;
        options.useTemplate = *c.name != 0;
        options.templateName = c.name;
        options.perSheet = c.perSheet;
        QTextDocument document;
        const LayoutResult result = folder.layOut(document, options);
        const QString rtf = folder.file(QStringLiteral("tickets.rtf"));
        QString error;
        ASSERT_TRUE(saveTicketsRtf(document, result.pageSettings.value_or(""), rtf, &error));
        // A separate LibreOffice user profile inside the temporary folder, given as a file URL, so
        // the conversion does not use the user's own profile.
        const QString profile = QUrl::fromLocalFile(folder.file(QStringLiteral("lo"))).toString();
        // The PDF is written to the folder root and named after the RTF, so it becomes
        // tickets.pdf.
        ASSERT_TRUE(run(QStringLiteral("soffice"),
                        {QStringLiteral("-env:UserInstallation=") + profile,
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                         QStringLiteral("pdf"), QStringLiteral("--outdir"), folder.file({}), rtf}));
        const std::vector<QString> pages = pageTexts(folder.file(QStringLiteral("tickets.pdf")));
        const std::map<int, int> pageOf = expectWholeTickets(pages, 30, 3);
        // Only the one-a-page cases fix the page of each ticket. The others are checked only for
        // whole tickets and single lines.
        if (std::string(c.name) == "paged.rtf" || c.perSheet == TicketsPerSheet::One) {
            EXPECT_EQ(pages.size(), 30u);
            for (const auto &[ticket, page] : pageOf)
                EXPECT_EQ(page, ticket);
        }
    }
}

} // namespace
