// The ZIP writer and the Word document writer: what the package holds, the
// properties of paragraphs, runs and tables in the XML, and what LibreOffice
// reads from the written file.
#include "OfficeSupport.h"

#include "core/output/TicketFile.h"
#include "platform/docx/DocxWriter.h"
#include "platform/rtf/ParagraphKeeps.h"
#include "platform/rtf/TableRows.h"
#include "platform/zip/ZipWriter.h"

#include <QPageLayout>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

using kv::test::XmlNode;

// Both archives come from one lambda that adds the same three members in the same order. Byte
// equality between the two runs shows nothing that changes between calls gets into the archive.
// The large member is "Билет № 1. " in UTF-8, which is 18 bytes, repeated 2000 times to give 36000
// bytes. The archive must come in under 3600 bytes, which only compression can reach.
TEST(ZipWriter, MembersReadBackAndTheSameMembersGiveTheSameBytes)
{
    const QByteArray large = QByteArray("Билет № 1. ").repeated(2000);
    const auto write = [&] {
        kv::zip::ZipWriter zip;
        QString error;
        EXPECT_TRUE(zip.add(QStringLiteral("word/document.xml"), large, &error));
        // A member name in Cyrillic must be found again under the same name, so non-ASCII names
        // are stored in a form the reader matches.
        EXPECT_TRUE(zip.add(QStringLiteral("папка/файл.txt"), QByteArray("x"), &error));
        // A member with no data must still be listed in the archive.
        EXPECT_TRUE(zip.add(QStringLiteral("empty"), QByteArray(), &error));
        return zip.finish(&error);
    };
    const QByteArray bytes = write();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes, write()); // no clock in the bytes
    EXPECT_LT(bytes.size(), large.size() / 10) << "the members are packed";
    EXPECT_EQ(kv::test::unzipMember(bytes, QStringLiteral("word/document.xml")), large);
    EXPECT_EQ(kv::test::unzipMember(bytes, QStringLiteral("папка/файл.txt")), QByteArray("x"));
    kv::zip::ZipArchive archive;
    // The error pointer may be null here; only the boolean result of opening is needed.
    ASSERT_TRUE(archive.open(bytes, nullptr));
    EXPECT_TRUE(archive.contains(QStringLiteral("empty")));
}

// This test uses three separate writers. A rejected duplicate name spoils the whole first archive.
// A target folder that does not exist makes finishTo fail with a message and leaves no file
// behind. Only the third writer, aimed at an existing folder, produces an archive that can be read
// back.
TEST(ZipWriter, RefusesATwiceAddedNameAndAnUnwritableFile)
{
    kv::zip::ZipWriter zip;
    QString error;
    ASSERT_TRUE(zip.add(QStringLiteral("a.xml"), "1", &error));
    // The second add of the same name fails and sets the error, while the first member stays
    // added. Even so, finish below returns empty bytes, so one refused add spoils the writer.
    EXPECT_FALSE(zip.add(QStringLiteral("a.xml"), "2", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(zip.finish(&error).isEmpty()) << "a failed archive is not made";

    QTemporaryDir dir;
    kv::zip::ZipWriter second;
    ASSERT_TRUE(second.add(QStringLiteral("a.xml"), "1", &error));
    // The "missing" subfolder is never created inside the temporary folder, so the output file
    // cannot be opened.
    const QString path = dir.filePath(QStringLiteral("missing/out.zip"));
    // Clearing the error here proves that the message checked below comes from finishTo, not from
    // the earlier duplicate-name failure.
    error.clear();
    EXPECT_FALSE(second.finishTo(path, &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed finishTo must not leave a partial file at the target path.
    EXPECT_FALSE(QFile::exists(path));

    kv::zip::ZipWriter third;
    ASSERT_TRUE(third.add(QStringLiteral("a.xml"), "1", &error));
    const QString good = dir.filePath(QStringLiteral("out.zip"));
    // The error text is streamed into the failure message, so a refused write explains itself in
    // the test log.
    ASSERT_TRUE(third.finishTo(good, &error)) << error.toStdString();
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(kv::test::unzipMember(file.readAll(), QStringLiteral("a.xml")), QByteArray("1"));
}

// A page of the given size and margins in points.
QPageLayout pageOf(QSizeF paper, double margin)
{
    // ExactMatch keeps QPageSize from snapping the given points to the nearest standard size. The
    // empty name lets QPageSize make up its own.
    return QPageLayout(QPageSize(paper, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(margin, margin, margin, margin),
                       QPageLayout::Point);
}

// 595.3 × 841.9 points with 56.7-point margins. At 20 twips a point this is 11906 × 16838 twips
// with 1134-twip margins.
const QPageLayout kA4 = pageOf(QSizeF(595.3, 841.9), 56.7);

// Runs only documentXml, not the whole package, and parses the result. It checks that the root is
// w:document and moves the direct w:body child out of the tree. It returns nullptr when the XML
// does not parse, and also when there is no body, after recording a failure in that case.
// unitsPerPoint tells the writer how many layout units make one point.
std::unique_ptr<XmlNode> bodyOf(const QTextDocument &document, const QPageLayout &page = kA4,
                                double unitsPerPoint = 1.0)
{
    auto root = kv::test::parseXml(kv::docx::documentXml(document, page, unitsPerPoint));
    if (!root)
        return nullptr;
    EXPECT_EQ(root->name, QStringLiteral("w:document"));
    // Only direct children of the root are searched. Moving the child out leaves an empty slot,
    // but the root is thrown away on return anyway.
    for (auto &child : root->children)
        if (child->name == QStringLiteral("w:body"))
            return std::move(child);
    ADD_FAILURE() << "no body";
    return nullptr;
}

// The package is followed from the outside in. The content types list the document and styles
// parts. The package relationship points at the document part, and the document's relationship
// points at the styles part. The styles part carries the default font. Writing the same document
// twice must also give the same bytes.
TEST(DocxWriter, PackageHoldsTheWordPartsAndIsTheSameEachTime)
{
    QTextDocument document;
    QTextCursor(&document).insertText(QStringLiteral("Билет"));
    QString error;
    const QByteArray bytes = kv::docx::writeDocx(document, kA4, 1.0, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    // This second call passes no error pointer, and its bytes must match the first call's bytes
    // exactly.
    EXPECT_EQ(bytes, kv::docx::writeDocx(document, kA4, 1.0));
    const auto types =
        kv::test::parseXml(kv::test::unzipMember(bytes, QStringLiteral("[Content_Types].xml")));
    ASSERT_TRUE(types);
    QStringList parts;
    for (const XmlNode *o : types->all(QStringLiteral("Override")))
        parts << o->attr(QStringLiteral("PartName"));
    // QStringList equality depends on order, so the document part must be listed before the styles
    // part.
    EXPECT_EQ(parts, QStringList({"/word/document.xml", "/word/styles.xml"}));
    const auto rels =
        kv::test::parseXml(kv::test::unzipMember(bytes, QStringLiteral("_rels/.rels")));
    ASSERT_TRUE(rels);
    EXPECT_EQ(rels->at(QStringLiteral("Relationship"))->attr(QStringLiteral("Target")),
              QStringLiteral("word/document.xml"));
    const auto docRels = kv::test::parseXml(
        kv::test::unzipMember(bytes, QStringLiteral("word/_rels/document.xml.rels")));
    ASSERT_TRUE(docRels);
    EXPECT_EQ(docRels->at(QStringLiteral("Relationship"))->attr(QStringLiteral("Target")),
              QStringLiteral("styles.xml"));
    const auto styles =
        kv::test::parseXml(kv::test::unzipMember(bytes, QStringLiteral("word/styles.xml")));
    ASSERT_TRUE(styles);
    // The document's default font goes into the style defaults rather than into each run. The next
    // test relies on this when it expects no w:rFonts on a run in the default font.
    const XmlNode *fonts = styles->at(QStringLiteral("w:docDefaults/w:rPrDefault/w:rPr/w:rFonts"));
    ASSERT_TRUE(fonts);
    EXPECT_EQ(fonts->attr(QStringLiteral("w:ascii")), document.defaultFont().family());
    const auto main =
        kv::test::parseXml(kv::test::unzipMember(bytes, QStringLiteral("word/document.xml")));
    ASSERT_TRUE(main);
    EXPECT_EQ(main->allText(), QStringLiteral("Билет"));
}

// A page wider than it is tall must come out marked landscape. 841.9 points × 20 = 16838 twips
// wide, 595.3 × 20 ≈ 11906 twips high, and the 72-point margins give 72 × 20 = 1440 twips.
TEST(DocxWriter, PageSizeAndMarginsInTwips)
{
    QTextDocument document;
    const QPageLayout landscape = pageOf(QSizeF(841.9, 595.3), 72);
    // The default unitsPerPoint of 1 is used, so these numbers depend only on the page in points.
    const auto body = bodyOf(document, landscape);
    ASSERT_TRUE(body);
    const XmlNode *size = body->at(QStringLiteral("w:sectPr/w:pgSz"));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->attr(QStringLiteral("w:w")), QStringLiteral("16838"));
    EXPECT_EQ(size->attr(QStringLiteral("w:h")), QStringLiteral("11906"));
    EXPECT_EQ(size->attr(QStringLiteral("w:orient")), QStringLiteral("landscape"));
    const XmlNode *margins = body->at(QStringLiteral("w:sectPr/w:pgMar"));
    ASSERT_TRUE(margins);
    for (const char *side : {"w:top", "w:left", "w:bottom", "w:right"})
        EXPECT_EQ(margins->attr(QLatin1String(side)), QStringLiteral("1440")) << side;
}

// Three paragraphs are written with unitsPerPoint 2, so every layout length is halved before the
// conversion to twips. The first is a heading with keeps and a page break. The second is a
// question with indents, spacing, a tab stop and a line height. The third holds characters that
// XML cannot carry.
TEST(DocxWriter, ParagraphAndRunPropertiesAreWritten)
{
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Courier New"), 10));
    QTextCursor cursor(&document);
    // Two layout units to a point.
    QTextBlockFormat heading;
    heading.setAlignment(Qt::AlignHCenter);
    // The keep properties are the custom ones from ParagraphKeeps; the writer turns them into
    // w:keepNext and w:keepLines.
    heading.setProperty(kv::rtf::kKeepWithNextProperty, true);
    heading.setProperty(kv::rtf::kKeepLinesTogetherProperty, true);
    heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.setBlockFormat(heading);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Font sizes are already in points and are not scaled by unitsPerPoint. 14 points becomes w:sz
    // 28 because Word counts font size in half-points.
    bold.setFontPointSize(14);
    cursor.insertText(QStringLiteral("БИЛЕТ № 1"), bold);

    QTextBlockFormat question;
    question.setLeftMargin(72);
    // A negative first-line indent is written as a hanging indent. Left 72 units is 36 pt, which
    // is 720 twips. The indent of -36 is 18 pt, giving a hanging value of 360. The right margin of
    // 20 is 10 pt, giving 200.
    question.setTextIndent(-36);
    question.setRightMargin(20);
    // Top 12 units is 6 pt, which is 120 twips before the paragraph. Bottom 6 units is 3 pt, which
    // is 60 twips after.
    question.setTopMargin(12);
    question.setBottomMargin(6);
    question.setAlignment(Qt::AlignJustify);
    // A tab at 144 units is 72 pt, which is 1440 twips, and it keeps its right alignment.
    question.setTabPositions({QTextOption::Tab(144, QTextOption::RightTab)});
    question.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    cursor.insertBlock(question);
    QTextCharFormat plain;
    cursor.insertText(
        QStringLiteral("1.\tПервая") + QChar::LineSeparator + QStringLiteral("строка"), plain);
    QTextCharFormat styled;
    styled.setFontItalic(true);
    styled.setFontUnderline(true);
    styled.setFontFamilies({QStringLiteral("Liberation Serif")});
    // Colours are written as RRGGBB hex: 200, 0 and 16 give C8, 00 and 10.
    styled.setForeground(QColor(200, 0, 16));
    styled.setBackground(QColor(255, 255, 0));
    cursor.insertText(QStringLiteral(" курсив"), styled);

    QTextBlockFormat after;
    after.setAlignment(Qt::AlignRight);
    cursor.insertBlock(after);
    // The literal is split after "\x01" so that the hex escape does not swallow the "b" that
    // follows. The text then gets a control character, a four-byte UTF-8 sequence (a surrogate
    // pair in QString), a soft hyphen and a lone high surrogate.
    cursor.insertText(QStringLiteral("a\x01"
                                     "b") +
                          QString::fromUtf8("\xF0\x9F\x98\x80") + QChar(0x00AD) + QChar(0xD800) +
                          QStringLiteral("c"),
                      plain);

    const auto body = bodyOf(document, kA4, 2.0);
    ASSERT_TRUE(body);
    const auto paragraphs = body->all(QStringLiteral("w:p"));
    // The document's initial block is reused by setBlockFormat, and insertBlock adds two more, so
    // there are three w:p elements.
    ASSERT_EQ(paragraphs.size(), 3u);

    const XmlNode &p1 = *paragraphs[0];
    EXPECT_TRUE(p1.at(QStringLiteral("w:pPr/w:keepNext")));
    EXPECT_TRUE(p1.at(QStringLiteral("w:pPr/w:keepLines")));
    EXPECT_TRUE(p1.at(QStringLiteral("w:pPr/w:pageBreakBefore")));
    EXPECT_EQ(p1.at(QStringLiteral("w:pPr/w:jc"))->attr(QStringLiteral("w:val")),
              QStringLiteral("center"));
    EXPECT_TRUE(p1.at(QStringLiteral("w:r/w:rPr/w:b")));
    EXPECT_EQ(p1.at(QStringLiteral("w:r/w:rPr/w:sz"))->attr(QStringLiteral("w:val")),
              QStringLiteral("28"));
    EXPECT_FALSE(p1.at(QStringLiteral("w:r/w:rPr/w:rFonts"))) << "the default font is a style's";
    EXPECT_EQ(p1.allText(), QStringLiteral("БИЛЕТ № 1"));

    const XmlNode &p2 = *paragraphs[1];
    EXPECT_FALSE(p2.at(QStringLiteral("w:pPr/w:keepNext")));
    EXPECT_FALSE(p2.at(QStringLiteral("w:pPr/w:pageBreakBefore")));
    const XmlNode *ind = p2.at(QStringLiteral("w:pPr/w:ind"));
    ASSERT_TRUE(ind);
    EXPECT_EQ(ind->attr(QStringLiteral("w:left")), QStringLiteral("720"));
    EXPECT_EQ(ind->attr(QStringLiteral("w:hanging")), QStringLiteral("360"));
    EXPECT_EQ(ind->attr(QStringLiteral("w:right")), QStringLiteral("200"));
    const XmlNode *spacing = p2.at(QStringLiteral("w:pPr/w:spacing"));
    ASSERT_TRUE(spacing);
    EXPECT_EQ(spacing->attr(QStringLiteral("w:before")), QStringLiteral("120"));
    EXPECT_EQ(spacing->attr(QStringLiteral("w:after")), QStringLiteral("60"));
    EXPECT_EQ(spacing->attr(QStringLiteral("w:line")), QStringLiteral("360"));
    const XmlNode *tab = p2.at(QStringLiteral("w:pPr/w:tabs/w:tab"));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->attr(QStringLiteral("w:val")), QStringLiteral("right"));
    EXPECT_EQ(tab->attr(QStringLiteral("w:pos")), QStringLiteral("1440"));
    EXPECT_EQ(p2.at(QStringLiteral("w:pPr/w:jc"))->attr(QStringLiteral("w:val")),
              QStringLiteral("both"));
    const auto runs = p2.all(QStringLiteral("w:r"));
    // The plain and styled formats differ, so the second paragraph splits into exactly two runs.
    ASSERT_EQ(runs.size(), 2u);
    // The first run: text, tab, text, line break, text.
    QStringList pieces;
    // Elements named w:t contribute their text and every other element contributes its name, so
    // both the order and the kind of the pieces are checked.
    for (const auto &child : runs[0]->children)
        pieces << (child->name == QStringLiteral("w:t") ? child->text : child->name);
    EXPECT_EQ(pieces, QStringList({"w:rPr", "1.", "w:tab", "Первая", "w:br", "строка"}));
    const XmlNode *rpr = runs[1]->at(QStringLiteral("w:rPr"));
    ASSERT_TRUE(rpr);
    EXPECT_TRUE(rpr->at(QStringLiteral("w:i")));
    EXPECT_FALSE(rpr->at(QStringLiteral("w:b")));
    EXPECT_EQ(rpr->at(QStringLiteral("w:u"))->attr(QStringLiteral("w:val")),
              QStringLiteral("single"));
    EXPECT_EQ(rpr->at(QStringLiteral("w:color"))->attr(QStringLiteral("w:val")),
              QStringLiteral("C80010"));
    EXPECT_EQ(rpr->at(QStringLiteral("w:shd"))->attr(QStringLiteral("w:fill")),
              QStringLiteral("FFFF00"));
    EXPECT_EQ(rpr->at(QStringLiteral("w:rFonts"))->attr(QStringLiteral("w:ascii")),
              QStringLiteral("Liberation Serif"));
    EXPECT_EQ(runs[1]->at(QStringLiteral("w:t"))->text, QStringLiteral(" курсив"));

    // Characters XML cannot hold are left out; the rest, beyond the basic
    // plane too, go in as they are.
    const XmlNode &p3 = *paragraphs[2];
    EXPECT_EQ(p3.at(QStringLiteral("w:pPr/w:jc"))->attr(QStringLiteral("w:val")),
              QStringLiteral("right"));
    EXPECT_EQ(p3.allText(),
              QStringLiteral("ab") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("c"));
    // The soft hyphen is written as its own w:softHyphen element, not as text, which is why
    // allText above leaves it out.
    EXPECT_TRUE(p3.at(QStringLiteral("w:r/w:softHyphen")));
}

// The table is written with unitsPerPoint 2, so its lengths halve before the conversion to twips.
// Columns of 200 and 400 units become 2000 and 4000 twips. The padding of 4 becomes 40 twips. The
// fixed height of 144 becomes 1440 twips, and the 2-unit border is 1 pt.
TEST(DocxWriter, TablesKeepWidthsBordersExactHeightsAndMergedCells)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("До таблицы"));
    QTextTableFormat format;
    // With no table border, every cell side that has no border of its own comes out as nil.
    format.setBorder(0);
    format.setCellPadding(4);
    format.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 200), QTextLength(QTextLength::FixedLength, 400)});
    QTextTable *table = cursor.insertTable(3, 2, format);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("УТВЕРЖДАЮ"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("Кафедра"));
    QTextTableCellFormat cut;
    cut.setBottomBorder(2);
    cut.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Dashed);
    // The fixed-height property set on a single cell becomes the exact height of the whole row in
    // the output.
    cut.setProperty(kv::rtf::kFixedRowHeightProperty, 144.0);
    cut.setLeftPadding(10);
    table->cellAt(0, 0).setFormat(cut);
    // The first merge joins row 1 across both columns and its text goes into that cell. The second
    // merge grows the same cell down over row 2, and the text stays in the top-left cell.
    table->mergeCells(1, 0, 1, 2);
    table->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("Вся строка"));
    table->mergeCells(1, 0, 2, 2);

    const auto body = bodyOf(document, kA4, 2.0);
    ASSERT_TRUE(body);
    const XmlNode *tbl = body->at(QStringLiteral("w:tbl"));
    ASSERT_TRUE(tbl);
    QStringList grid;
    for (const XmlNode *col :
         tbl->at(QStringLiteral("w:tblGrid"))->all(QStringLiteral("w:gridCol")))
        grid << col->attr(QStringLiteral("w:w"));
    // The fixed table layout goes with the grid, so the column widths are used as given.
    EXPECT_EQ(grid, QStringList({"2000", "4000"}));
    EXPECT_EQ(tbl->at(QStringLiteral("w:tblPr/w:tblLayout"))->attr(QStringLiteral("w:type")),
              QStringLiteral("fixed"));
    EXPECT_EQ(tbl->at(QStringLiteral("w:tblPr/w:tblCellMar/w:left"))->attr(QStringLiteral("w:w")),
              QStringLiteral("40"));
    const auto rows = tbl->all(QStringLiteral("w:tr"));
    ASSERT_EQ(rows.size(), 3u);
    const XmlNode *height = rows[0]->at(QStringLiteral("w:trPr/w:trHeight"));
    ASSERT_TRUE(height);
    EXPECT_EQ(height->attr(QStringLiteral("w:val")), QStringLiteral("1440"));
    EXPECT_EQ(height->attr(QStringLiteral("w:hRule")), QStringLiteral("exact"));
    const XmlNode *borders = rows[0]->at(QStringLiteral("w:tc/w:tcPr/w:tcBorders"));
    ASSERT_TRUE(borders);
    EXPECT_EQ(borders->at(QStringLiteral("w:bottom"))->attr(QStringLiteral("w:val")),
              QStringLiteral("dashed"));
    // Word gives border widths in eighths of a point, so the 1-pt dashed line becomes w:sz 8.
    EXPECT_EQ(borders->at(QStringLiteral("w:bottom"))->attr(QStringLiteral("w:sz")),
              QStringLiteral("8"));
    EXPECT_EQ(borders->at(QStringLiteral("w:top"))->attr(QStringLiteral("w:val")),
              QStringLiteral("nil"));
    const XmlNode *padding = rows[0]->at(QStringLiteral("w:tc/w:tcPr/w:tcMar/w:left"));
    ASSERT_TRUE(padding) << "the cell's own padding";
    // The cell's own left padding of 10 units is 5 pt, which is 100 twips. It overrides the
    // table's padding of 40 twips.
    EXPECT_EQ(padding->attr(QStringLiteral("w:w")), QStringLiteral("100"));
    // Only the cell sides that were set appear in w:tcMar; the top padding was never set on the
    // cell.
    EXPECT_FALSE(rows[0]->at(QStringLiteral("w:tc/w:tcPr/w:tcMar/w:top")));
    EXPECT_EQ(rows[0]->all(QStringLiteral("w:tc"))[1]->allText(), QStringLiteral("Кафедра"));
    // The merged rows: one cell spanning both columns, then its covered part.
    ASSERT_EQ(rows[1]->all(QStringLiteral("w:tc")).size(), 1u);
    const XmlNode *merged = rows[1]->at(QStringLiteral("w:tc"));
    EXPECT_EQ(merged->at(QStringLiteral("w:tcPr/w:gridSpan"))->attr(QStringLiteral("w:val")),
              QStringLiteral("2"));
    EXPECT_EQ(merged->at(QStringLiteral("w:tcPr/w:vMerge"))->attr(QStringLiteral("w:val")),
              QStringLiteral("restart"));
    // The merged cell's width is the sum of the grid columns it spans: 2000 + 4000 = 6000.
    EXPECT_EQ(merged->at(QStringLiteral("w:tcPr/w:tcW"))->attr(QStringLiteral("w:w")),
              QStringLiteral("6000"));
    EXPECT_EQ(merged->allText(), QStringLiteral("Вся строка"));
    const XmlNode *covered = rows[2]->at(QStringLiteral("w:tc"));
    ASSERT_TRUE(covered);
    EXPECT_TRUE(covered->at(QStringLiteral("w:tcPr/w:vMerge")));
    // A continuation cell carries w:vMerge with no value, unlike the "restart" on the cell that
    // begins the merge.
    EXPECT_TRUE(
        covered->at(QStringLiteral("w:tcPr/w:vMerge"))->attr(QStringLiteral("w:val")).isEmpty());
    EXPECT_TRUE(covered->at(QStringLiteral("w:p"))) << "every cell holds a paragraph";
    // The document goes on after the table.
    EXPECT_EQ(body->children.back()->name, QStringLiteral("w:sectPr"));
}

// LibreOffice's text of a document it opened, without the byte-order mark
// and with the line ends of the system.
QString officeText(const QTextDocument &document, const QString &folder)
{
    // Write failures and conversion failures return marker strings instead of failing the test.
    // The caller's text comparison then fails with the marker visible in the log.
    const QString path = QDir(folder).filePath(QStringLiteral("written.docx"));
    QString error;
    const QByteArray bytes = kv::docx::writeDocx(document, kA4, 1.0, &error);
    QFile file(path);
    // A short write counts as a failure too, so the office suite never reads a truncated package.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QStringLiteral("<not written>");
    // The file is closed before conversion so that the whole package is on disk when the office
    // suite reads it.
    file.close();
    const QString txt = kv::test::convertWithOffice(path, QStringLiteral("txt"), folder);
    QFile out(txt);
    if (txt.isEmpty() || !out.open(QIODevice::ReadOnly))
        return QStringLiteral("<not converted>");
    QString text = QString::fromUtf8(out.readAll());
    // A byte-order mark at the start is dropped, and Windows line ends are made "\n" so the text
    // compares on any system.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The text deliberately contains characters that are special in XML (& < >), quotation marks, a
// double space and letters from several scripts. It also has a character beyond the basic plane
// and an empty paragraph. The text the office suite extracts must equal ticketsText with one extra
// final newline.
TEST(DocxWriter, LibreOfficeReadsTheSameText)
{
    KV_REQUIRE_OFFICE();
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setProperty(kv::rtf::kKeepWithNextProperty, true);
    cursor.setBlockFormat(centred);
    cursor.insertText(QStringLiteral("БИЛЕТ № 1"), bold);
    QTextBlockFormat question;
    question.setLeftMargin(19);
    question.setTextIndent(-19);
    cursor.insertBlock(question);
    // The ampersand and angle brackets must be escaped in the XML, and the two spaces before "Два"
    // must survive the round trip.
    cursor.insertText(QStringLiteral("1.\tЧто такое «производная» & <предел>?  Два пробела"),
                      plain);
    cursor.insertBlock(question);
    cursor.insertText(QStringLiteral("2.\tΣ ∫ € № ё Ё — ") + QString::fromUtf8("\xF0\x9D\x90\x80"),
                      plain);
    // An empty paragraph between the tickets must still come back as an empty line.
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertBlock(centred);
    cursor.insertText(QStringLiteral("БИЛЕТ № 2"), bold);

    QTemporaryDir dir;
    EXPECT_EQ(officeText(document, dir.path()), kv::output::ticketsText(document) + u'\n');
}

} // namespace
