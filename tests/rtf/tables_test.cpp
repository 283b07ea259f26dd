// Tables: the reader gives them to a sink as tables when asked, a cursor
// builds QTextTables from them, and the writers write them back as rows that
// the reader and LibreOffice read as the same table.
#include "common/ExternalTools.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/rtf/TableRows.h"
#include "platform/rtf/TextSink.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <string>

namespace {

using kv::rtf::RtfReader;

kv::rtf::RtfReadOptions withTables()
{
    // Cells come out as QTextTables only when this option is set; otherwise they stay text.
    kv::rtf::RtfReadOptions options;
    options.tables = true;
    return options;
}

void readTables(const std::string &rtf, QTextDocument &document)
{
    RtfReader reader(withTables());
    // A failed read is reported with the reader's error, but the test goes on, so the later
    // expectations still show what was read.
    EXPECT_TRUE(reader.read(QByteArray::fromStdString(rtf), &document))
        << reader.errorString().toStdString();
}

// The document's top level as text: paragraphs on lines of their own, a
// table as [cells of a row parted by | / rows parted by /], the paragraphs of
// a cell parted by ¶.
std::string shape(const QTextDocument &document)
{
    QStringList parts;
    QTextFrame *root = document.rootFrame();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        // The root frame's iterator yields either a block or a child frame; an invalid block means
        // the current item is a frame.
        if (const QTextBlock block = it.currentBlock(); block.isValid()) {
            parts << block.text();
            continue;
        }
        // Frames that are not tables show as <frame>, so an unexpected one is visible in the
        // comparison.
        const auto *table = qobject_cast<QTextTable *>(it.currentFrame());
        if (!table) {
            parts << QStringLiteral("<frame>");
            continue;
        }
        QStringList rows;
        // Each row lists all table->columns() cells, so a short row shows as trailing empty cells.
        // For example, the row "c" in a three-column table becomes "c||".
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QStringList paragraphs;
                for (auto b = cell.begin(); !b.atEnd(); ++b)
                    paragraphs << b.currentBlock().text();
                // The paragraphs of one cell are joined with ¶, so "a\par a2" in a cell shows as
                // "a¶a2".
                cells << paragraphs.join(u'¶');
            }
            rows << cells.join(u'|');
        }
        parts << u'[' + rows.join(u'/') + u']';
    }
    // The expected shapes show an empty part before a table that opens the document and after one
    // that ends it, e.g. "\n[a|b]\n".
    return parts.join(u'\n').toStdString();
}

QTextTable *firstTable(const QTextDocument &document)
{
    // Only the root frame's direct children are searched; the result is null when none is a table.
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    return nullptr;
}

TEST(RtfReaderTables, CellsRowsAndTheTextAround)
{
    const struct
    {
        // The cases cover several situations. Rows of different lengths take the widest row's
        // three columns and pad the shorter rows. Cells may lack \intbl or \cellx. Input may end
        // inside a row. Rows without cells produce no table. A nested table's cells become extra
        // paragraphs of the outer cell. \itap0 closes a table.
        const char *name;
        std::string rtf;
        const char *shape; // UTF-8
    } cases[] = {
        {"table between paragraphs",
         R"({\rtf1 A\par\trowd\cellx1000\cellx3000\pard\intbl a\cell b\cell\row\pard B\par})",
         "A\n[a|b]\nB\n"},
        {"paragraphs in a cell, definition again before the row's end",
         R"({\rtf1\trowd\cellx1000\cellx2000\pard\intbl a\par a2\cell b\cell{\trowd\cellx1000\cellx2000\row}\pard x})",
         "\n[a¶a2|b]\nx"},
        {"rows of fewer and more cells",
         R"({\rtf1\trowd\cellx1\cellx2\intbl a\cell b\cell\row\intbl c\cell\row\intbl d\cell e\cell f\cell\row})",
         "\n[a|b|/c||/d|e|f]\n"},
        {"empty cells", R"({\rtf1\intbl\cell\cell x\cell\row})", "\n[||x]\n"},
        {"cells without \\intbl or \\cellx", R"({\rtf1 a\cell b\cell\row})", "\n[a|b]\n"},
        {"last cell without \\cell", R"({\rtf1\intbl a\cell b\row})", "\n[a|b]\n"},
        {"text then a cell without \\intbl", R"({\rtf1 t{\b u}\cell v\cell\row})", "t\n[u|v]\n"},
        {"cut off inside a row", R"({\rtf1\intbl a\cell b)", "\n[a|b]\n"},
        {"rows without cells", R"({\rtf1\trowd\row\trowd\cellx5\row x\par\intbl\row})", "x\n"},
        {"nested table flattened into its cell",
         R"({\rtf1\intbl a\cell\intbl\itap2 n1\nestcell n2\nestcell{\*\nesttableprops\trowd\cellx500\nestrow}{\nonesttables\par}\intbl\itap1 b\cell\row\pard x})",
         "\n[a|n1¶n2¶b]\nx"},
        {"two tables parted by a paragraph",
         R"({\rtf1\intbl a\cell\row\pard m\par\intbl b\cell\row})", "\n[a]\nm\n[b]\n"},
        {"itap0 ends the table", R"({\rtf1\intbl a\cell\row\itap0 z})", "\n[a]\nz"},
    };
    for (const auto &c : cases) {
        QTextDocument document;
        readTables(c.rtf, document);
        // All cases share one loop, so the case name in the message tells which one failed.
        EXPECT_EQ(shape(document), c.shape) << c.name;
    }
}

TEST(RtfReaderTables, WithoutTheOptionCellsStayText)
{
    const std::string rtf = R"({\rtf1\trowd\cellx1\cellx2\intbl a\cell b\cell\row})";
    QTextDocument tabs;
    // With default options, a row reads as a single paragraph with its cells parted by tabs.
    RtfReader().read(QByteArray::fromStdString(rtf), &tabs);
    EXPECT_EQ(shape(tabs), "a\tb\n");
    kv::rtf::RtfReadOptions paragraphs;
    // cellsAsParagraphs instead ends each cell's text as a paragraph of its own.
    paragraphs.cellsAsParagraphs = true;
    QTextDocument cells;
    RtfReader(paragraphs).read(QByteArray::fromStdString(rtf), &cells);
    EXPECT_EQ(shape(cells), "a\nb\n");
}

TEST(RtfReaderTables, WidthsBordersHeightsAndFormats)
{
    const std::string rtf =
        R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 Arial;}{\f1 Times New Roman;}})"
        R"(\trowd\trgaph100\trleft-100\trrh-567)"
        R"(\clbrdrt\brdrs\brdrw20\clbrdrl\brdrdash\brdrw10\clbrdrb\brdrs\clbrdrr\brdrnone\cellx2000)"
        R"(\brdrt\brdrs\brdrw30\cellx5000)"
        R"(\pard\intbl\qc{\f1\fs28\b \'c0}\cell\pard\intbl\qr b\cell\row)"
        R"(\trowd\trrh400\cellx2000\cellx5000\pard\intbl c\cell d\cell\row})";
    kv::rtf::RtfReadOptions options = withTables();
    // With two units per point and twenty twips per point, every twip value below is divided by
    // ten.
    options.unitsPerPoint = 2; // a twip is a tenth of a unit
    QTextDocument document;
    ASSERT_TRUE(RtfReader(options).read(QByteArray::fromStdString(rtf), &document));
    const QTextTable *table = firstTable(document);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 2);
    ASSERT_EQ(table->columns(), 2);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    // The first cell spans from \trleft -100 to 2000, i.e. 2100 twips or 210 units. The second
    // spans 5000 - 2000 = 3000 twips, or 300 units.
    EXPECT_EQ(widths[0], QTextLength(QTextLength::FixedLength, 210)); // from \trleft-100
    EXPECT_EQ(widths[1], QTextLength(QTextLength::FixedLength, 300));
    EXPECT_TRUE(table->format().borderCollapse());

    const QTextTableCellFormat first = table->cellAt(0, 0).format().toTableCellFormat();
    // \brdrw20 is 20 twips, 2 units; the left border's \brdrw10 gives 1 unit.
    EXPECT_DOUBLE_EQ(first.topBorder(), 2);
    EXPECT_EQ(first.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_DOUBLE_EQ(first.leftBorder(), 1);
    EXPECT_EQ(first.leftBorderStyle(), QTextFrameFormat::BorderStyle_Dashed);
    EXPECT_DOUBLE_EQ(first.bottomBorder(), 1); // no width: half a point
    EXPECT_EQ(first.rightBorderStyle(), QTextFrameFormat::BorderStyle_None);
    // \trgaph100 is 100 twips, so the left padding is 10 units.
    EXPECT_DOUBLE_EQ(first.leftPadding(), 10);
    // The negative \trrh-567 marks an exact height of 567 twips, 56.7 units, which is stored on
    // the row's cells.
    EXPECT_DOUBLE_EQ(kv::rtf::fixedRowHeight(first), 56.7);
    // A paragraph's border is no cell's.
    const QTextTableCellFormat second = table->cellAt(0, 1).format().toTableCellFormat();
    EXPECT_EQ(second.topBorderStyle(), QTextFrameFormat::BorderStyle_None);
    // An "at least" height is no exact one.
    EXPECT_DOUBLE_EQ(kv::rtf::fixedRowHeight(table->cellAt(1, 0).format().toTableCellFormat()), 0);

    const QTextBlock a = table->cellAt(0, 0).firstCursorPosition().block();
    // The cell's text comes from a hex escape in the declared \ansicpg1251, so this also checks
    // that the code page is honoured.
    EXPECT_EQ(a.text(), QStringLiteral("А"));
    EXPECT_EQ(a.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat chars = a.begin().fragment().charFormat();
    // \f1 points to Times New Roman in the font table, and \fs28 is in half-points, so the size is
    // 14 points.
    EXPECT_EQ(chars.fontFamilies().toStringList().value(0), QStringLiteral("Times New Roman"));
    EXPECT_DOUBLE_EQ(chars.fontPointSize(), 14);
    EXPECT_EQ(chars.fontWeight(), QFont::Bold);
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().blockFormat().alignment() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
}

// A page break before a table's first paragraph, or a page's end before it,
// breaks the page before the table.
TEST(RtfReaderTables, PageBreakBeforeATable)
{
    // Both forms, \pagebb on the first paragraph of the table and a \page just before it, must
    // give the table a break-before policy.
    for (const std::string rtf :
         {R"({\rtf1 a\par\intbl\pagebb b\cell\row})", R"({\rtf1 a\page\intbl b\cell\row})"}) {
        QTextDocument document;
        readTables(rtf, document);
        const QTextTable *table = firstTable(document);
        ASSERT_NE(table, nullptr) << rtf;
        EXPECT_TRUE(table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) << rtf;
        // With pages 300 units tall, the break moves the table to the second page, so its top is
        // at 300 or below.
        document.setPageSize(QSizeF(300, 300));
        EXPECT_GE(
            document.documentLayout()->frameBoundingRect(const_cast<QTextTable *>(table)).top(),
            300)
            << rtf;
        // The writer must carry the break back out as \pagebb.
        EXPECT_TRUE(kv::rtf::writeRtf(document).contains("\\pagebb")) << rtf;
    }
    // At the start of the document there is nothing to break from.
    QTextDocument first;
    // When the table opens the document, the \pagebb must not set a break policy on the table.
    readTables(R"({\rtf1\intbl\pagebb b\cell\row})", first);
    ASSERT_NE(firstTable(first), nullptr);
    EXPECT_FALSE(firstTable(first)->format().pageBreakPolicy() &
                 QTextFormat::PageBreak_AlwaysBefore);
}

// Hostile tables stay bounded: a row of thousands of cells keeps the columns
// a word processor allows, the rest in its last cell; rows by the hundred
// thousand stop being a table, their text all kept.
TEST(RtfReaderTables, HostileTablesAreBounded)
{
    // A single row of 3000 cells, each holding its own index.
    std::string wide = "{\\rtf1\\intbl ";
    for (int i = 0; i < 3000; ++i)
        wide += std::to_string(i) + "\\cell ";
    wide += "\\row}";
    QTextDocument document;
    readTables(wide, document);
    const QTextTable *table = firstTable(document);
    ASSERT_NE(table, nullptr);
    // The first kMaxTableColumns - 1 cells get a column each. The last column starts with the next
    // cell's text and gathers every remaining cell as paragraphs, up to "2999". The expected "62"
    // ties the limit to 63 columns.
    EXPECT_EQ(table->columns(), kv::rtf::kMaxTableColumns);
    EXPECT_EQ(table->rows(), 1);
    const QTextTableCell last = table->cellAt(0, kv::rtf::kMaxTableColumns - 1);
    EXPECT_EQ(last.firstCursorPosition().block().text(), QStringLiteral("62"));
    EXPECT_EQ(last.lastCursorPosition().block().text(), QStringLiteral("2999"));

    std::string tall = "{\\rtf1\\trowd\\cellx100\\cellx200\\intbl ";
    // 60000 rows of two cells make 120000 cells, more than the bound allows.
    constexpr int kRows = 60000;
    for (int i = 0; i < kRows; ++i)
        tall += "a\\cell b\\cell\\row ";
    tall += "}";
    QTextDocument many;
    readTables(tall, many);
    int cells = 0;
    for (QTextFrame *frame : many.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(frame))
            cells += t->rows() * t->columns();
    // Between 50000 and 100000 cells stay in tables. The rows beyond that are kept as text, so
    // every a and every b still appears exactly kRows times.
    EXPECT_LE(cells, 100000);
    EXPECT_GT(cells, 50000);
    EXPECT_EQ(many.toPlainText().count(u'a'), kRows);
    EXPECT_EQ(many.toPlainText().count(u'b'), kRows);
}

// A document with what the writer must carry of tables: a table after text,
// another right after it, one at the very start of a cell-less paragraph.
const std::string kTablesRtf =
    R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 Arial;}}\f0\fs24 )"
    R"(\trowd\trgaph108\trrh-800\clbrdrt\brdrs\brdrw10\clbrdrl\brdrs\brdrw10\clbrdrb\brdrs\brdrw10)"
    R"(\clbrdrr\brdrs\brdrw10\clpadt40\cellx3000\clbrdrt\brdrdash\brdrw30\clbrdrb\brdrdash\brdrw30\cellx7000)"
    R"(\pard\intbl \'ca\'e0\'f4\'e5\'e4\'f0\'e0\cell\pard\intbl\qr\b \'d3\'d2\'c2\'c5\'d0\'c6\'c4\'c0\'de\par\b0 )"
    R"(\'c7\'e0\'e2. \'ea\'e0\'f4\'e5\'e4\'f0\'ee\'e9\cell\row)"
    R"(\trowd\cellx3000\cellx7000\pard\intbl a\cell b\cell\row\pard\par)"
    R"(\trowd\clbrdrb\brdrdot\brdrw15\cellx1000\intbl x\cell\row)"
    R"(\pard\qc Text\par\trowd\cellx2000\cellx4000\cellx6000\intbl 1\cell 2\cell 3\cell\row\pard end})";

TEST(RtfWriterTables, RoundTripKeepsCellsWidthsBordersAndHeights)
{
    QTextDocument original;
    readTables(kTablesRtf, original);
    // The \pard\par between the second and third tables gives the empty part between them. This
    // shape guards the fixture before the round trip starts.
    ASSERT_EQ(shape(original),
              "\n[Кафедра|УТВЕРЖДАЮ¶Зав. кафедрой/a|b]\n\n[x]\nText\n[1|2|3]\nend");
    const QByteArray rtf = kv::rtf::writeRtf(original);
    QTextDocument back;
    RtfReader reader(withTables());
    ASSERT_TRUE(reader.read(rtf, &back));
    EXPECT_EQ(shape(back), shape(original)) << rtf.constData();
    // Writing the document read back must give the same bytes, so a second round trip changes
    // nothing.
    EXPECT_EQ(kv::rtf::writeRtf(back), rtf);

    const QList<QTextFrame *> a = original.rootFrame()->childFrames();
    const QList<QTextFrame *> b = back.rootFrame()->childFrames();
    // Tables are matched by their order among the root frame's children, so both documents must
    // have the same number, and each one must be a table.
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype t = 0; t < a.size(); ++t) {
        const auto *x = qobject_cast<QTextTable *>(a[t]);
        const auto *y = qobject_cast<QTextTable *>(b[t]);
        ASSERT_TRUE(x && y);
        EXPECT_EQ(x->format().columnWidthConstraints(), y->format().columnWidthConstraints());
        for (int r = 0; r < x->rows(); ++r)
            for (int c = 0; c < x->columns(); ++c) {
                const QTextTableCellFormat f = x->cellAt(r, c).format().toTableCellFormat();
                const QTextTableCellFormat g = y->cellAt(r, c).format().toTableCellFormat();
                const std::string where =
                    std::to_string(t) + ":" + std::to_string(r) + "," + std::to_string(c);
                EXPECT_EQ(f.topBorderStyle(), g.topBorderStyle()) << where;
                EXPECT_DOUBLE_EQ(f.topBorder(), g.topBorder()) << where;
                EXPECT_EQ(f.leftBorderStyle(), g.leftBorderStyle()) << where;
                EXPECT_DOUBLE_EQ(f.leftBorder(), g.leftBorder()) << where;
                EXPECT_EQ(f.bottomBorderStyle(), g.bottomBorderStyle()) << where;
                EXPECT_DOUBLE_EQ(f.bottomBorder(), g.bottomBorder()) << where;
                EXPECT_EQ(f.rightBorderStyle(), g.rightBorderStyle()) << where;
                EXPECT_DOUBLE_EQ(f.rightBorder(), g.rightBorder()) << where;
                EXPECT_DOUBLE_EQ(kv::rtf::fixedRowHeight(f), kv::rtf::fixedRowHeight(g)) << where;
                EXPECT_DOUBLE_EQ(f.leftPadding(), g.leftPadding()) << where;
                EXPECT_DOUBLE_EQ(f.topPadding(), g.topPadding()) << where;
            }
    }
    // The raw RTF must keep the exact values: the negative (exact) row height, the dashed and
    // dotted border widths in twips, and the first table's cell edges.
    EXPECT_TRUE(rtf.contains("\\trrh-800")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\clbrdrt\\brdrdash\\brdrw30")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\clbrdrb\\brdrdot\\brdrw15")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\cellx3000") && rtf.contains("\\cellx7000")) << rtf.constData();
}

// The table calls as a template gives them, straight to the stream writer and
// through a cursor into a document that writeRtf writes: the same bytes.
void tableCalls(kv::rtf::TextSink &sink, int variant)
{
    // Both sinks get the same call sequence, built from this one table format, cell format, bold
    // character format and centred block format.
    QTextTableFormat format = kv::rtf::wordProcessorTableFormat();
    format.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 200)});
    QTextTableCellFormat cell;
    cell.setTopBorder(1);
    cell.setTopBorderStyle(QTextFrameFormat::BorderStyle_Dashed);
    // Every cell of the tables built here carries a 30-unit exact row height and a dashed top
    // border of 1 unit.
    cell.setProperty(kv::rtf::kFixedRowHeightProperty, 30.0);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // table(rows, cells) opens a table and, for each row, writes that many cells with a centred
    // bold "к" and the column number. The cell in column 1 also gets a second paragraph whose text
    // holds a line feed.
    const auto table = [&](int rows, int cells) {
        sink.beginTable(format);
        for (int r = 0; r < rows; ++r) {
            sink.beginTableRow();
            for (int c = 0; c < cells; ++c) {
                sink.beginTableCell(cell);
                sink.setBlockFormat(centred);
                sink.insertText(QStringLiteral("к%1").arg(c), bold);
                if (c == 1) {
                    sink.insertBlock(QTextBlockFormat(), QTextCharFormat());
                    sink.insertText(QStringLiteral("second\nthird"), QTextCharFormat());
                }
            }
        }
        sink.endTable();
    };
    // Variants 0 to 4 are the named cases; every other value, including 5, takes the default
    // branch.
    switch (variant) {
    case 0: // at the start, then right after another table
        table(2, 2);
        table(1, 3);
        break;
    case 1: // after a paragraph's end, then text
        sink.insertText(QStringLiteral("До"), QTextCharFormat());
        sink.insertBlock(centred, QTextCharFormat());
        table(1, 2);
        sink.insertText(QStringLiteral("После"), bold);
        break;
    case 2: // a table without cells, and text in the paragraph before one
        sink.insertText(QStringLiteral("x"), QTextCharFormat());
        sink.beginTable(format);
        sink.beginTableRow();
        sink.endTable();
        table(1, 1);
        break;
    case 3: // an empty paragraph of its own format before the table's place
        sink.setBlockFormat(centred);
        sink.insertBlock(QTextBlockFormat(), QTextCharFormat());
        table(1, 2);
        break;
    case 4: // calls out of order: an end and a cell without a table, text
            // before the first cell, rows without cells, an end too many
        sink.endTable();
        sink.beginTableCell(cell);
        sink.insertText(QStringLiteral("x"), bold);
        sink.insertBlock(QTextBlockFormat(), QTextCharFormat());
        sink.beginTable(format);
        sink.insertText(QStringLiteral("до ячейки"), bold);
        sink.beginTableCell(cell);
        sink.insertText(QStringLiteral("a"), QTextCharFormat());
        sink.beginTableRow();
        sink.beginTableRow();
        sink.beginTableCell(QTextTableCellFormat());
        sink.endTable();
        sink.endTable();
        sink.insertText(QStringLiteral("после"), QTextCharFormat());
        break;
    // The outer table is left open with a nested 2×2 table inside its first cell and a second cell
    // after it.
    default: // nested tables and a table never ended
        sink.beginTable(format);
        sink.beginTableRow();
        sink.beginTableCell(cell);
        sink.insertText(QStringLiteral("outer"), QTextCharFormat());
        table(2, 2);
        sink.beginTableCell(cell);
        sink.insertText(QStringLiteral("next"), QTextCharFormat());
        break;
    }
}

TEST(RtfStreamWriter, TablesGiveTheBytesOfTheDocument)
{
    // Six variants, so the default branch of tableCalls runs as variant 5.
    for (int variant = 0; variant < 6; ++variant) {
        QTextDocument document;
        document.setDefaultFont(QFont(QStringLiteral("Courier New"), 10));
        {
            // The cursor sink and its cursor live only in this block, which closes before the
            // document is written.
            QTextCursor cursor(&document);
            kv::rtf::CursorSink sink(cursor);
            tableCalls(sink, variant);
            if (variant == 5)
                sink.endTable(); // the cursor's table is in the document once ended
        }
        // The stream writer is given the document's default font, since its header must match
        // writeRtf's byte for byte.
        kv::rtf::RtfStreamWriter writer(document.defaultFont());
        tableCalls(writer, variant);
        const kv::rtf::RtfStreamWriter::Parts parts = writer.finish();
        // The stream writer's head, body and tail joined together must equal writing the document
        // the cursor built; on failure, the shape shows what the cursor made.
        EXPECT_EQ(parts.head + parts.body + parts.tail, kv::rtf::writeRtf(document))
            << variant << "\n"
            << shape(document);
    }
    for (const std::string &rtf :
         {kTablesRtf,
          std::string(R"({\rtf1\intbl a\cell\intbl\itap2 n\nestcell\intbl\itap1 b\cell\row x})")}) {
        QTextDocument document;
        document.setDefaultFont(QFont(QStringLiteral("Courier New"), 10));
        readTables(rtf, document);
        kv::rtf::RtfStreamWriter writer(document.defaultFont());
        RtfReader(withTables()).read(QByteArray::fromStdString(rtf), writer);
        const kv::rtf::RtfStreamWriter::Parts parts = writer.finish();
        EXPECT_EQ(parts.head + parts.body + parts.tail, kv::rtf::writeRtf(document));
    }
}

// LibreOffice opens the written RTF with the same table: its cells, their
// text and their dashed borders.
TEST(RtfWriterTables, LibreOfficeShowsTheSameTable)
{
    const QString soffice = kv::test::findProgram(QStringLiteral("soffice"));
    // Without soffice on the path the test is skipped, not failed.
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTextDocument document;
    readTables(kTablesRtf, document);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tables.rtf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kv::rtf::writeRtf(document));
    file.close();
    QProcess process;
    // A user profile inside the temporary directory keeps the conversion from reading or changing
    // the user's own LibreOffice profile.
    process.start(soffice,
                  {QStringLiteral("-env:UserInstallation=file://") + dir.filePath("profile"),
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                   QStringLiteral("html"), QStringLiteral("--outdir"), dir.path(), path});
    // The wait allows up to 180000 ms before the test fails.
    ASSERT_TRUE(process.waitForFinished(180000));
    QFile html(dir.filePath(QStringLiteral("tables.html")));
    // If no HTML was written, LibreOffice's error output is shown.
    ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << process.readAllStandardError().toStdString();
    const QString page = QString::fromUtf8(html.readAll()).simplified();
    // kTablesRtf holds three tables: 2 rows of 2 cells, 1 row of 1 cell, and 1 row of 3 cells.
    // That makes 4 rows and 8 cells.
    EXPECT_EQ(page.count(QStringLiteral("<table")), 3) << page.toStdString();
    EXPECT_EQ(page.count(QStringLiteral("<tr")), 4);
    EXPECT_EQ(page.count(QStringLiteral("<td")), 8);
    EXPECT_TRUE(page.contains(QStringLiteral("dashed")));
    const qsizetype table = page.indexOf(QStringLiteral("<table"));
    // The first table's texts must all come after the first <table tag.
    for (const char *text : {"Кафедра", "УТВЕРЖДАЮ", "Зав. кафедрой"})
        EXPECT_GT(page.indexOf(QString::fromUtf8(text)), table) << text;
    // "Text" must come before the last table, so the paragraph between the second and third tables
    // is not drawn into either one.
    EXPECT_LT(page.indexOf(QStringLiteral("Text")), page.lastIndexOf(QStringLiteral("<table")));
}

} // namespace
