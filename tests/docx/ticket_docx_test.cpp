// Tickets saved as Word documents: two or four a sheet as tables of cells of
// exact height, tickets too long for their part refused by name, and what
// LibreOffice prints of such a document.
#include "OfficeSupport.h"

#include "core/output/SheetTables.h"
#include "core/output/TicketDocx.h"
#include "core/output/TicketFile.h"
#include "core/output/TicketPdf.h"
#include "platform/rtf/ParagraphKeeps.h"
#include "platform/rtf/TableRows.h"

#include <QPageLayout>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <memory>

namespace {

using kv::output::TicketsPerSheet;

// Tickets as the layout gives them: a marked centred heading, then
// `questions[t]` numbered question paragraphs.
void addTicket(QTextCursor &cursor, int number, int questions, bool first)
{
    // The start property is what the sheet functions split the document on, one ticket per marked
    // block. The first ticket reuses the document's initial block, so the document does not begin
    // with an empty paragraph.
    QTextBlockFormat heading;
    heading.setAlignment(Qt::AlignHCenter);
    heading.setProperty(kv::output::kTicketStartProperty, true);
    heading.setProperty(kv::rtf::kKeepWithNextProperty, true);
    if (first)
        cursor.setBlockFormat(heading);
    else
        cursor.insertBlock(heading);
    // The heading is typed in the character format the cursor already has.
    cursor.insertText(QStringLiteral("БИЛЕТ № %1").arg(number));
    QTextBlockFormat question;
    question.setLeftMargin(19);
    question.setTextIndent(-19);
    // Questions are numbered from 1 and get a 19-unit hanging indent, so the text after the tab
    // lines up.
    for (int q = 1; q <= questions; ++q) {
        cursor.insertBlock(question);
        // A line of the page's width, two lines in a quarter of it.
        cursor.insertText(QStringLiteral("%1.\tВопрос %1 билета %2 о пределах и непрерывности "
                                         "функций одной переменной")
                              .arg(q)
                              .arg(number));
    }
}

// Builds one ticket for each entry, numbered from 1, where questions[t] is the question count of
// ticket t + 1. A concrete font and size are set so each ticket's length is measured in a known
// font.
std::unique_ptr<QTextDocument> tickets(const std::vector<int> &questions)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(QFont(QStringLiteral("Liberation Serif"), 12));
    QTextCursor cursor(document.get());
    for (std::size_t t = 0; t < questions.size(); ++t)
        addTicket(cursor, int(t) + 1, questions[t], t == 0);
    return document;
}

// This is the page the sheet functions lay the tickets out on. Its paint rectangle's height
// decides how tall each ticket cell may be.
const QPageLayout kA4 = kv::output::ticketsPageLayout("");

// Only frames directly under the root frame are collected. Tables nested inside cells, like the
// header table further down, are not counted.
std::vector<QTextTable *> tablesOf(const QTextDocument &document)
{
    std::vector<QTextTable *> found;
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame()))
            found.push_back(table);
    return found;
}

// Paragraph breaks come out of selectedText as U+2029. Replacing them with '|' lets the expected
// cell text be written on one line.
QString cellText(const QTextTableCell &cell)
{
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar::ParagraphSeparator, u'|');
}

// There are five tickets. At two a sheet they fill 3 tables of 2 × 1, and the sixth cell stays
// empty. At four a sheet they fill 2 tables of 2 × 2, and cells 6 to 8 stay empty.
TEST(SheetTables, TwoAndFourTicketsASheetGoIntoCellsOfExactHeight)
{
    const auto document = tickets({2, 3, 2, 2, 1});
    // The printable height in points. Each row is expected to be (text - 20) / 2 points, doubled
    // because unitsPerPoint is 2.
    const double text = kA4.paintRect(QPageLayout::Point).height();
    struct Case
    {
        TicketsPerSheet perSheet;
        int tables, columns;
    };
    for (const Case &c : {Case{TicketsPerSheet::Two, 3, 1}, Case{TicketsPerSheet::Four, 2, 2}}) {
        SCOPED_TRACE(c.columns);
        QString error;
        const auto sheets = kv::output::ticketsOnSheets(*document, kA4, c.perSheet, 2.0, &error);
        ASSERT_TRUE(sheets) << error.toStdString();
        const auto tables = tablesOf(*sheets);
        ASSERT_EQ(int(tables.size()), c.tables);
        // The count runs across rows, then columns, then tables. At four a sheet, row 0 holds
        // tickets 1 and 2 and row 1 holds tickets 3 and 4.
        int ticket = 0;
        for (QTextTable *table : tables) {
            ASSERT_EQ(table->rows(), 2);
            ASSERT_EQ(table->columns(), c.columns);
            for (int r = 0; r < 2; ++r)
                for (int col = 0; col < c.columns; ++col) {
                    const QTextTableCell cell = table->cellAt(r, col);
                    const QTextTableCellFormat format = cell.format().toTableCellFormat();
                    // Half the text height, less the room for the paragraphs
                    // around the tables, in layout units.
                    EXPECT_NEAR(kv::rtf::fixedRowHeight(format), (text - 20) / 2 * 2.0, 0.01);
                    // Keep-with-next is taken off the heading once it sits inside a cell.
                    EXPECT_FALSE(cell.firstCursorPosition().blockFormat().hasProperty(
                        kv::rtf::kKeepWithNextProperty));
                    // The dashed cut line is drawn only under the top row. With two columns, it is
                    // also drawn only on the right side of the left column.
                    EXPECT_EQ(format.bottomBorderStyle(), r == 0
                                                              ? QTextFrameFormat::BorderStyle_Dashed
                                                              : QTextFrameFormat::BorderStyle_None);
                    EXPECT_EQ(format.rightBorderStyle(), c.columns == 2 && col == 0
                                                             ? QTextFrameFormat::BorderStyle_Dashed
                                                             : QTextFrameFormat::BorderStyle_None);
                    const QString inCell = cellText(cell);
                    // Because ticket is incremented before the comparison, every cell from the
                    // sixth on must be empty.
                    if (++ticket > 5) {
                        EXPECT_TRUE(inCell.isEmpty());
                        continue;
                    }
                    EXPECT_TRUE(inCell.startsWith(QStringLiteral("БИЛЕТ № %1|").arg(ticket)))
                        << inCell.toStdString();
                    // The heading keeps its centring inside the cell.
                    EXPECT_EQ(cell.firstCursorPosition().blockFormat().alignment() &
                                  Qt::AlignHorizontal_Mask,
                              Qt::AlignHCenter);
                }
        }
        // The sheets after the first begin on a new page.
        int breaks = 0;
        // Only blocks with a page break before them are counted; there must be one for each sheet
        // after the first.
        for (QTextBlock b = sheets->begin(); b.isValid(); b = b.next())
            if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                ++breaks;
        EXPECT_EQ(breaks, c.tables - 1);
    }
}

TEST(SheetTables, ATicketTooLongForItsPartIsRefusedByName)
{
    // The third ticket fills about half a page: too long for a quarter, and
    // with twice the questions for a half.
    QString error;
    auto document = tickets({2, 2, 20, 1});
    // The error string is reused and is not checked after this success. Only the two refusals
    // below must fill it.
    EXPECT_TRUE(kv::output::ticketsOnSheets(*document, kA4, TicketsPerSheet::Two, 1.0, &error));
    EXPECT_FALSE(kv::output::ticketsOnSheets(*document, kA4, TicketsPerSheet::Four, 1.0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("«БИЛЕТ № 3»"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("четверть"))) << error.toStdString();

    // With 40 questions, the third ticket no longer fits even half a sheet, and the error must
    // name the half.
    document = tickets({2, 2, 40});
    EXPECT_FALSE(kv::output::ticketsOnSheets(*document, kA4, TicketsPerSheet::Two, 1.0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("«БИЛЕТ № 3»"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("половину"))) << error.toStdString();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.docx"));
    // Saving fails for the same reason, and no file appears, so the fit check happens before
    // anything is written.
    EXPECT_FALSE(kv::output::saveTicketsDocx(*document, "", path, TicketsPerSheet::Two, &error));
    EXPECT_FALSE(QFile::exists(path)) << "nothing is written";
}

// Text before the first marked block joins the first ticket's cell. A marker inside a table cell
// makes the ticket begin at that table. The table then moves whole into the ticket's cell and does
// not split apart.
TEST(SheetTables, TextBeforeTheFirstTicketAndATicketBeginningWithATableStayWhole)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Кафедра"));
    QTextBlockFormat marked;
    marked.setProperty(kv::output::kTicketStartProperty, true);
    cursor.insertBlock(marked);
    cursor.insertText(QStringLiteral("БИЛЕТ № 1"));
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("Вопрос первого"));
    // An empty block is inserted after the first ticket, and the table is inserted from there.
    cursor.insertBlock(QTextBlockFormat());
    // The second ticket begins with a header table whose first cell is
    // marked.
    QTextTable *table = cursor.insertTable(1, 2);
    QTextCursor inCell = table->cellAt(0, 0).firstCursorPosition();
    inCell.setBlockFormat(marked);
    inCell.insertText(QStringLiteral("УТВЕРЖДАЮ"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("БИЛЕТ № 2"));
    // Moving to End takes the cursor past the table into the block after it, where the second
    // question goes.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("Вопрос второго"));

    QString error;
    const auto sheets =
        kv::output::ticketsOnSheets(document, kA4, TicketsPerSheet::Two, 1.0, &error);
    ASSERT_TRUE(sheets) << error.toStdString();
    const auto tables = tablesOf(*sheets);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(cellText(tables[0]->cellAt(0, 0)),
              QStringLiteral("Кафедра|БИЛЕТ № 1|Вопрос первого"));
    const QTextTableCell second = tables[0]->cellAt(1, 0);
    const QTextTable *header = nullptr;
    // The cell's child frames are searched for the nested table; the last one found is kept.
    for (auto it = second.begin(); !it.atEnd(); ++it)
        if (auto *inner = qobject_cast<QTextTable *>(it.currentFrame()))
            header = inner;
    ASSERT_TRUE(header) << "the header table sits in the cell";
    EXPECT_EQ(cellText(header->cellAt(0, 0)), QStringLiteral("УТВЕРЖДАЮ"));
    EXPECT_EQ(cellText(header->cellAt(0, 1)), QStringLiteral("БИЛЕТ № 2"));
    // Each text must appear only once, so nothing is copied both into the cell and next to the
    // table.
    EXPECT_EQ(kv::output::ticketsText(*sheets).count(QStringLiteral("Вопрос второго")), 1);
    EXPECT_EQ(kv::output::ticketsText(*sheets).count(QStringLiteral("УТВЕРЖДАЮ")), 1);
}

// At Fit there are no sheet tables, so the four tables are the two tickets' own tables, a header
// and then a signature for each ticket. Header cells must carry keepNext on their paragraph, while
// signature cells must not.
TEST(TicketDocx, ATableInsideATicketKeepsWithItsTextAndOneEndingItDoesNot)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextBlockFormat marked;
    marked.setProperty(kv::output::kTicketStartProperty, true);
    // From the second ticket on, a new paragraph starts after the previous signature table.
    for (int t = 1; t <= 2; ++t) {
        if (t > 1)
            cursor.insertBlock(QTextBlockFormat());
        // A header table begins the ticket, a signature table ends it.
        QTextTable *header = cursor.insertTable(1, 2);
        QTextCursor inCell = header->cellAt(0, 0).firstCursorPosition();
        inCell.setBlockFormat(marked);
        inCell.insertText(QStringLiteral("Кафедра"));
        header->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("УТВЕРЖДАЮ"));
        // Moving to End leaves the header table, so the ticket's heading is typed in the paragraph
        // after it.
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("БИЛЕТ № %1").arg(t));
        cursor.insertBlock(QTextBlockFormat());
        QTextTable *signature = cursor.insertTable(1, 1);
        signature->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Экзаменатор"));
        cursor.movePosition(QTextCursor::End);
    }
    QString error;
    const QByteArray docx = kv::output::ticketsDocx(document, "", TicketsPerSheet::Fit, &error);
    ASSERT_FALSE(docx.isEmpty()) << error.toStdString();
    const auto main =
        kv::test::parseXml(kv::test::unzipMember(docx, QStringLiteral("word/document.xml")));
    ASSERT_TRUE(main);
    const auto tables = main->at(QStringLiteral("w:body"))->all(QStringLiteral("w:tbl"));
    ASSERT_EQ(tables.size(), 4u);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // Each ticket writes its header table before its signature table, so the even indices are
        // headers.
        const bool header = i % 2 == 0;
        // Every table has a single row, so only the first w:tr is checked.
        for (const auto *cell : tables[i]->at(QStringLiteral("w:tr"))->all(QStringLiteral("w:tc")))
            EXPECT_EQ(cell->at(QStringLiteral("w:p/w:pPr/w:keepNext")) != nullptr, header)
                << i << " " << cell->allText().toStdString();
    }
}

TEST(SheetTables, RtfOfTwoASheetNamesItsPageAndHasRowsOfExactHeightAndCutLines)
{
    // Three tickets at two a sheet make 2 tables of 2 rows, which gives four \trowd.
    const auto document = tickets({2, 2, 2});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.rtf"));
    QString error;
    ASSERT_TRUE(kv::output::saveTicketsRtf(*document, "", path, TicketsPerSheet::Two, &error))
        << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    // A4 and 2 cm margins, written out: the page the cells were made for.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\paperw119")) << rtf.left(80).toStdString();
    EXPECT_TRUE(rtf.contains("\\margl1134\\margr1134\\margt1134\\margb1134"));
    EXPECT_EQ(rtf.count("\\trowd"), 4);
    // Half of 728.6 points of text height less 20 points, in twips.
    EXPECT_EQ(rtf.count("\\trrh-7086"), 4) << rtf.toStdString();
    // There is one dashed cut line under the top row of each of the two tables.
    EXPECT_EQ(rtf.count("\\clbrdrb\\brdrdash"), 2);
    // The paragraphs around the tables are a point high; the second sheet
    // begins on a new page.
    EXPECT_EQ(rtf.count("\\sl-20\\slmult0"), 3);
    // A negative \sl with \slmult0 is an exact line height; -20 twips is one point. Only the
    // second sheet carries \pagebb.
    EXPECT_EQ(rtf.count("\\pagebb"), 1);
}

// The text of each page of a PDF, through pdftotext.
QStringList pdfPages(const QString &pdf)
{
    // With "-" as the output, pdftotext writes the text to stdout and ends each page with a form
    // feed. The empty piece after the last form feed is dropped. A failure or a minute's timeout
    // adds a failure and returns no pages, which makes the caller's page count check fail.
    QStringList pages;
    QProcess p;
    p.start(kv::test::findProgram(QStringLiteral("pdftotext")), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed";
        return pages;
    }
    pages = QString::fromUtf8(p.readAllStandardOutput()).split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

TEST(TicketDocx, LibreOfficePrintsTwoAndFourTicketsASheetInTheirPartsFromWordAndRtf)
{
    KV_REQUIRE_OFFICE();
    if (kv::test::findProgram(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // Tickets of different lengths, the longest near the size of a quarter.
    const std::vector<int> questions{3, 6, 1, 5, 3, 2, 6};
    // There are seven tickets. At two a sheet they take 4 pages, and at four a sheet they take 2
    // pages.
    const auto document = tickets(questions);
    QTemporaryDir dir;
    // Every combination of layout and format is printed: Word and RTF, each at two and four a
    // sheet. The name is used both for the file and for the trace.
    for (const auto &[perSheet, name, each, rtf] :
         {std::tuple{TicketsPerSheet::Two, "two", 2, false},
          std::tuple{TicketsPerSheet::Four, "four", 4, false},
          std::tuple{TicketsPerSheet::Two, "two-rtf", 2, true},
          std::tuple{TicketsPerSheet::Four, "four-rtf", 4, true}}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name) +
                                          (rtf ? QStringLiteral(".rtf") : QStringLiteral(".docx")));
        QString error;
        ASSERT_TRUE(rtf ? kv::output::saveTicketsRtf(*document, "", path, perSheet, &error)
                        : kv::output::saveTicketsDocx(*document, "", path, perSheet, &error))
            << error.toStdString();
        const QString pdf = kv::test::convertWithOffice(path, QStringLiteral("pdf"), dir.path());
        ASSERT_FALSE(pdf.isEmpty());
        const QStringList pages = pdfPages(pdf);
        // (7 + each - 1) / each rounds up: 8 / 2 = 4 pages and 10 / 4 = 2 pages.
        ASSERT_EQ(pages.size(), (7 + each - 1) / each);
        for (int t = 1; t <= 7; ++t) {
            // Ticket t belongs on page (t - 1) / each; for example, ticket 5 at four a sheet is on
            // page 1.
            const QString &page = pages[(t - 1) / each];
            // The trailing "\n" requires the heading to end its line on the printed page.
            EXPECT_TRUE(page.contains(QStringLiteral("БИЛЕТ № %1\n").arg(t)))
                << t << page.toStdString();
            // The first and the last question of the ticket on the page of
            // its heading.
            EXPECT_TRUE(page.contains(QStringLiteral("Вопрос 1 билета %1").arg(t))) << t;
            // questions[t - 1] is the number of the last question of ticket t.
            EXPECT_TRUE(page.contains(
                QStringLiteral("Вопрос %1 билета %2").arg(questions[std::size_t(t - 1)]).arg(t)))
                << t;
        }
        // Only the two-a-sheet runs check which ticket is printed above the other.
        if (each != 2)
            continue;
        for (int sheet = 0; sheet < int(pages.size()); ++sheet) {
            const QString &page = pages[sheet];
            const qsizetype top = page.indexOf(QStringLiteral("БИЛЕТ № %1\n").arg(2 * sheet + 1));
            const qsizetype bottom =
                page.indexOf(QStringLiteral("БИЛЕТ № %1\n").arg(2 * sheet + 2));
            // With seven tickets, the last sheet holds only ticket 7. Its bottom heading is not
            // found there, so that sheet is skipped.
            if (bottom >= 0) {
                EXPECT_LT(top, bottom) << "the odd ticket is on top";
            }
        }
    }
}

} // namespace
