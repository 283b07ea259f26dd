/*
 * Writes a QTextDocument and a page layout as a Word document. documentXml gives only the main
 * part, and writeDocx packs that part with a style part, content types and relationships into a
 * zip. A Writer walks the root frame in order: blocks become paragraphs of runs, and tables become
 * Word tables with a grid, merged cells and borders. The body ends with one section that holds the
 * paper size and margins. Lengths of the document are layout units, turned into twips through
 * unitsPerPoint, and font sizes go out in half-points.
 */
#include "DocxWriter.h"

#include "WordMl.h"

#include "platform/rtf/FontFamily.h"
#include "platform/rtf/ParagraphKeeps.h"
#include "platform/rtf/TableRows.h"
#include "platform/zip/ZipWriter.h"

#include <QColor>
#include <QPageLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kv::docx {
namespace {

// Size used when the document's default font gives none; pointSizeF gives -1 when a font's size
// was set in pixels.
constexpr double kDefaultPointSize = 12.0;
// Tables inside table cells deeper than this are written as their
// paragraphs: the program's own documents nest two deep at most.
constexpr int kMostTableDepth = 8;

QString number(long long value)
{
    return QString::number(value);
}

// std::lround rounds halves away from zero, so a negative length such as a hanging indent rounds
// the same way as its positive counterpart.
int twipsOfPoints(double points)
{
    return int(std::lround(points * kTwipsPerPoint));
}

// Gives #RRGGBB from QColor without the '#' and upper-cased, as Word colour attributes take it:
// pure red gives FF0000. Alpha is dropped by HexRgb.
QString hexColor(const QColor &color)
{
    return color.name(QColor::HexRgb).mid(1).toUpper();
}

// Characters XML 1.0 cannot hold at all; they are left out.
bool isXmlCharacter(char16_t c)
{
    // Tab, newline and carriage return are the only control characters kept. The surrogate range
    // 0xD800–0xDFFF lies outside both ranges, so a lone surrogate half is dropped; writeRun copies
    // valid pairs before it asks here.
    return c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD);
}

// Holds references to the document and the page layout, which must outlive it, and a
// QXmlStreamWriter bound to m_out. document() is meant for a single call, since it appends to that
// one buffer.
class Writer
{
public:
    // A unitsPerPoint of zero or below falls back to 1, so twips() never divides by zero.
    Writer(const QTextDocument &document, const QPageLayout &page, double unitsPerPoint)
        : m_document(document), m_page(page),
          m_unitsPerPoint(unitsPerPoint > 0 ? unitsPerPoint : 1.0), m_xml(&m_out)
    {
        m_defaultFamily = document.defaultFont().family();
        m_defaultSize = document.defaultFont().pointSizeF();
        if (m_defaultSize <= 0)
            m_defaultSize = kDefaultPointSize;
        // The width inside the page margins, in points; percentage column widths are measured
        // against it.
        m_textWidthPoints = page.paintRect(QPageLayout::Point).width();
    }

    QByteArray document()
    {
        // A size hint only: about three bytes per character plus room for markup, and the buffer
        // still grows as needed.
        m_out.reserve(m_document.characterCount() * 3 + 4096);
        m_xml.setAutoFormatting(false);
        m_xml.writeStartDocument(QStringLiteral("1.0"), true);
        m_xml.writeStartElement(QStringLiteral("w:document"));
        m_xml.writeAttribute(QStringLiteral("xmlns:w"), kWordNamespace);
        m_xml.writeAttribute(QStringLiteral("xmlns:r"), kRelationshipsNamespace);
        m_xml.writeStartElement(QStringLiteral("w:body"));
        // Body content comes first, then the section properties, which must be the last child of
        // w:body.
        writeFrame(*m_document.rootFrame(), 0);
        writeSection();
        m_xml.writeEndElement(); // body
        m_xml.writeEndElement(); // document
        m_xml.writeEndDocument();
        return m_out;
    }

    // The document's default font and size, and no spacing of its own, as
    // the layout starts from.
    QByteArray styles() const
    {
        QByteArray out;
        QXmlStreamWriter xml(&out);
        xml.writeStartDocument(QStringLiteral("1.0"), true);
        xml.writeStartElement(QStringLiteral("w:styles"));
        xml.writeAttribute(QStringLiteral("xmlns:w"), kWordNamespace);
        xml.writeStartElement(QStringLiteral("w:docDefaults"));
        xml.writeStartElement(QStringLiteral("w:rPrDefault"));
        xml.writeStartElement(QStringLiteral("w:rPr"));
        writeFonts(xml, m_defaultFamily);
        // Half-points: a 12 pt default gives 24, and 10.5 pt gives 21.
        const QString size = number(std::lround(m_defaultSize * 2));
        xml.writeEmptyElement(QStringLiteral("w:sz"));
        xml.writeAttribute(QStringLiteral("w:val"), size);
        xml.writeEmptyElement(QStringLiteral("w:szCs"));
        xml.writeAttribute(QStringLiteral("w:val"), size);
        xml.writeEmptyElement(QStringLiteral("w:lang"));
        xml.writeAttribute(QStringLiteral("w:val"), QStringLiteral("ru-RU"));
        xml.writeEndElement(); // rPr
        xml.writeEndElement(); // rPrDefault
        xml.writeStartElement(QStringLiteral("w:pPrDefault"));
        xml.writeStartElement(QStringLiteral("w:pPr"));
        xml.writeEmptyElement(QStringLiteral("w:spacing"));
        xml.writeAttribute(QStringLiteral("w:before"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("w:after"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("w:line"), QStringLiteral("240"));
        xml.writeAttribute(QStringLiteral("w:lineRule"), QStringLiteral("auto"));
        xml.writeEndElement(); // pPr
        xml.writeEndElement(); // pPrDefault
        xml.writeEndElement(); // docDefaults
        // A default paragraph style named Normal, so that paragraphs without a pStyle still
        // resolve to a style.
        xml.writeStartElement(QStringLiteral("w:style"));
        xml.writeAttribute(QStringLiteral("w:type"), QStringLiteral("paragraph"));
        xml.writeAttribute(QStringLiteral("w:default"), QStringLiteral("1"));
        xml.writeAttribute(QStringLiteral("w:styleId"), QStringLiteral("Normal"));
        xml.writeEmptyElement(QStringLiteral("w:name"));
        xml.writeAttribute(QStringLiteral("w:val"), QStringLiteral("Normal"));
        xml.writeEndElement(); // style
        xml.writeEndElement(); // styles
        xml.writeEndDocument();
        return out;
    }

private:
    // Layout units to twips by way of points: with unitsPerPoint 2, 20 units are 10 pt.
    int twips(double units) const { return twipsOfPoints(units / m_unitsPerPoint); }

    // An empty element with a single w:val attribute, the usual shape of a WordprocessingML
    // property.
    void empty(const QString &name, const QString &value)
    {
        m_xml.writeEmptyElement(name);
        m_xml.writeAttribute(QStringLiteral("w:val"), value);
    }

    // The same family goes into all four script slots, so text of every script range uses it.
    static void writeFonts(QXmlStreamWriter &xml, const QString &family)
    {
        xml.writeEmptyElement(QStringLiteral("w:rFonts"));
        xml.writeAttribute(QStringLiteral("w:ascii"), family);
        xml.writeAttribute(QStringLiteral("w:hAnsi"), family);
        xml.writeAttribute(QStringLiteral("w:eastAsia"), family);
        xml.writeAttribute(QStringLiteral("w:cs"), family);
    }

    // The blocks and tables of a frame, in order.
    void writeFrame(const QTextFrame &frame, int depth)
    {
        // A frame's iterator yields only its direct children, blocks and child frames, each once
        // and in document order.
        for (auto it = frame.begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                // Tables nested beyond kMostTableDepth, and frames that are not tables, lose their
                // structure but keep their text through writeFlat.
                if (auto *table = qobject_cast<QTextTable *>(child);
                    table && depth < kMostTableDepth)
                    writeTable(*table, depth + 1);
                else
                    writeFlat(*child);
            } else if (it.currentBlock().isValid()) {
                writeParagraph(it.currentBlock());
            }
        }
    }

    // Every block of a frame as a paragraph, whatever frames it holds.
    void writeFlat(const QTextFrame &frame)
    {
        // Blocks are looked up by position. Any frames or tables inside are therefore flattened in
        // document order, from the first block to the block holding lastPosition.
        QTextBlock block = m_document.findBlock(frame.firstPosition());
        const QTextBlock last = m_document.findBlock(frame.lastPosition());
        for (; block.isValid(); block = block.next()) {
            writeParagraph(block);
            // The walk stops on the frame's last block; block.isValid() ends it at the document's
            // end.
            if (block == last)
                break;
        }
    }

    // Writes one w:p: its properties, then one run for each fragment, a fragment being a maximal
    // stretch of a single character format.
    void writeParagraph(const QTextBlock &block)
    {
        const QTextBlockFormat format = block.blockFormat();
        m_xml.writeStartElement(QStringLiteral("w:p"));
        writeParagraphProperties(format, block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                writeRun(fragment.charFormat(), fragment.text());
        }
        m_xml.writeEndElement();
        // Remembered so that the next paragraph written takes w:pageBreakBefore, as
        // writeParagraphProperties reads it.
        m_breakAfter = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter;
    }

    // Children follow the order the WordprocessingML schema sets for w:pPr: keeps, page break,
    // tabs, spacing, indents, justification, and last the mark's run properties.
    void writeParagraphProperties(const QTextBlockFormat &format, const QTextCharFormat &mark)
    {
        m_xml.writeStartElement(QStringLiteral("w:pPr"));
        if (kv::rtf::keepsWithNext(format))
            m_xml.writeEmptyElement(QStringLiteral("w:keepNext"));
        if (kv::rtf::keepsLinesTogether(format))
            m_xml.writeEmptyElement(QStringLiteral("w:keepLines"));
        if ((format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) || m_breakAfter)
            m_xml.writeEmptyElement(QStringLiteral("w:pageBreakBefore"));
        // Cleared once it is used, so a break carries over to one paragraph only.
        m_breakAfter = false;
        const QList<QTextOption::Tab> tabs = format.tabPositions();
        if (!tabs.isEmpty()) {
            m_xml.writeStartElement(QStringLiteral("w:tabs"));
            for (const QTextOption::Tab &tab : tabs) {
                m_xml.writeEmptyElement(QStringLiteral("w:tab"));
                // DelimiterTab maps to decimal; any other type, left tabs included, maps to left.
                m_xml.writeAttribute(QStringLiteral("w:val"),
                                     tab.type == QTextOption::RightTab    ? QStringLiteral("right")
                                     : tab.type == QTextOption::CenterTab ? QStringLiteral("center")
                                     : tab.type == QTextOption::DelimiterTab
                                         ? QStringLiteral("decimal")
                                         : QStringLiteral("left"));
                m_xml.writeAttribute(QStringLiteral("w:pos"), number(twips(tab.position)));
            }
            m_xml.writeEndElement();
        }
        writeSpacing(format);
        // indent() counts steps of the document's indentWidth: indent 2 with indentWidth 40 and
        // leftMargin 10 gives 90 units on the left.
        const int left = twips(format.leftMargin() + format.indent() * m_document.indentWidth());
        const int right = twips(format.rightMargin());
        const int first = twips(format.textIndent());
        if (left != 0 || right != 0 || first != 0) {
            m_xml.writeEmptyElement(QStringLiteral("w:ind"));
            if (left != 0)
                m_xml.writeAttribute(QStringLiteral("w:left"), number(left));
            if (right != 0)
                m_xml.writeAttribute(QStringLiteral("w:right"), number(right));
            // A positive text indent is a first-line indent. A negative one is a hanging indent
            // written as its magnitude, so -20 units become hanging of 20 units in twips.
            if (first > 0)
                m_xml.writeAttribute(QStringLiteral("w:firstLine"), number(first));
            else if (first < 0)
                m_xml.writeAttribute(QStringLiteral("w:hanging"), number(-first));
        }
        // Only the horizontal bits count. Left alignment is Word's default and writes no w:jc.
        const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            empty(QStringLiteral("w:jc"), QStringLiteral("center"));
        else if (align & Qt::AlignRight)
            empty(QStringLiteral("w:jc"), QStringLiteral("right"));
        else if (align & Qt::AlignJustify)
            empty(QStringLiteral("w:jc"), QStringLiteral("both"));
        // The paragraph mark's size sets the height of an empty paragraph.
        if (mark.fontPointSize() > 0 &&
            std::lround(mark.fontPointSize() * 2) != std::lround(m_defaultSize * 2)) {
            // Written only when the size differs from the default in half-points, for example 8 pt
            // (16) against 12 pt (24).
            m_xml.writeStartElement(QStringLiteral("w:rPr"));
            const QString size = number(std::lround(mark.fontPointSize() * 2));
            empty(QStringLiteral("w:sz"), size);
            empty(QStringLiteral("w:szCs"), size);
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
    }

    void writeSpacing(const QTextBlockFormat &format)
    {
        // The block's top and bottom margins become the space before and after it.
        const int before = twips(format.topMargin());
        const int after = twips(format.bottomMargin());
        QString line, rule;
        switch (format.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            if (format.lineHeight() > 0 && std::lround(format.lineHeight()) != 100) {
                line = number(std::lround(240 * format.lineHeight() / 100.0));
                rule = QStringLiteral("auto");
            }
            break;
        case QTextBlockFormat::FixedHeight:
            if (format.lineHeight() > 0) {
                // A fixed height goes out as exact twips and never below 1, so a tiny height that
                // rounds to 0 still yields a valid value.
                line = number(std::max(1, twips(format.lineHeight())));
                rule = QStringLiteral("exact");
            }
            break;
        case QTextBlockFormat::MinimumHeight:
            if (format.lineHeight() > 0) {
                // A minimum height goes out as atLeast, with the same floor of 1 twip.
                line = number(std::max(1, twips(format.lineHeight())));
                rule = QStringLiteral("atLeast");
            }
            break;
        default:
            break;
        }
        // Nothing differs from the style's zero spacing and single lines, so no element is
        // written.
        if (before == 0 && after == 0 && line.isEmpty())
            return;
        m_xml.writeEmptyElement(QStringLiteral("w:spacing"));
        if (before != 0)
            m_xml.writeAttribute(QStringLiteral("w:before"), number(before));
        if (after != 0)
            m_xml.writeAttribute(QStringLiteral("w:after"), number(after));
        if (!line.isEmpty()) {
            m_xml.writeAttribute(QStringLiteral("w:line"), line);
            m_xml.writeAttribute(QStringLiteral("w:lineRule"), rule);
        }
    }

    QString familyOf(const QTextCharFormat &format) const
    {
        // Resolved with the document's default family as the fallback.
        return kv::rtf::fontFamilyOf(format, m_defaultFamily);
    }

    // Writes only what differs from the defaults set in styles(), in the child order the schema
    // sets for w:rPr. An empty w:rPr is still written for a plain run.
    void writeRunProperties(const QTextCharFormat &format)
    {
        m_xml.writeStartElement(QStringLiteral("w:rPr"));
        const QString family = familyOf(format);
        // A family equal to the default writes no w:rFonts, so docDefaults apply.
        if (family != m_defaultFamily)
            writeFonts(m_xml, family);
        // Any weight above Medium counts as bold, so DemiBold text comes out bold.
        if (format.fontWeight() > QFont::Medium) {
            m_xml.writeEmptyElement(QStringLiteral("w:b"));
            m_xml.writeEmptyElement(QStringLiteral("w:bCs"));
        }
        if (format.fontItalic()) {
            m_xml.writeEmptyElement(QStringLiteral("w:i"));
            m_xml.writeEmptyElement(QStringLiteral("w:iCs"));
        }
        if (format.fontStrikeOut())
            m_xml.writeEmptyElement(QStringLiteral("w:strike"));
        // Only an explicitly set, non-empty foreground brush is written; otherwise the run keeps
        // the automatic colour.
        if (format.hasProperty(QTextFormat::ForegroundBrush) &&
            format.foreground().style() != Qt::NoBrush)
            empty(QStringLiteral("w:color"), hexColor(format.foreground().color()));
        // An unset size (0 or less) means the default. Sizes are compared in half-points, so 12.2
        // pt (24.4, rounded to 24) against a 12 pt default writes nothing.
        double size = format.fontPointSize();
        if (size <= 0)
            size = m_defaultSize;
        if (std::lround(size * 2) != std::lround(m_defaultSize * 2)) {
            const QString halfPoints = number(std::lround(size * 2));
            empty(QStringLiteral("w:sz"), halfPoints);
            empty(QStringLiteral("w:szCs"), halfPoints);
        }
        if (format.fontUnderline())
            empty(QStringLiteral("w:u"), QStringLiteral("single"));
        // The background becomes clear shading filled with its colour, which takes any RGB value.
        if (format.hasProperty(QTextFormat::BackgroundBrush) &&
            format.background().style() != Qt::NoBrush) {
            m_xml.writeEmptyElement(QStringLiteral("w:shd"));
            m_xml.writeAttribute(QStringLiteral("w:val"), QStringLiteral("clear"));
            m_xml.writeAttribute(QStringLiteral("w:color"), QStringLiteral("auto"));
            m_xml.writeAttribute(QStringLiteral("w:fill"), hexColor(format.background().color()));
        }
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            empty(QStringLiteral("w:vertAlign"), QStringLiteral("superscript"));
        else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            empty(QStringLiteral("w:vertAlign"), QStringLiteral("subscript"));
        m_xml.writeEndElement();
    }

    // A run of one format: text pieces, with tabs, line breaks and special
    // hyphens as their own elements.
    void writeRun(const QTextCharFormat &format, const QString &text)
    {
        m_xml.writeStartElement(QStringLiteral("w:r"));
        writeRunProperties(format);
        // piece collects plain characters. flush writes them as one w:t with xml:space preserve,
        // so leading, trailing and doubled spaces survive.
        QString piece;
        const auto flush = [&] {
            if (piece.isEmpty())
                return;
            m_xml.writeStartElement(QStringLiteral("w:t"));
            m_xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            m_xml.writeCharacters(piece);
            m_xml.writeEndElement();
            piece.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            const char *element = nullptr;
            // 0x2028 is Qt's line separator within a block; it becomes a line break, as \n and \r
            // do.
            switch (c) {
            case u'\t':
                element = "w:tab";
                break;
            case 0x2028:
            case u'\n':
            case u'\r':
                element = "w:br";
                break;
            case 0x00AD:
                element = "w:softHyphen";
                break;
            case 0x2011:
                element = "w:noBreakHyphen";
                break;
            case 0xFFFC: // an object (image) not written
            // 0x2029, the paragraph separator, has nothing to write inside a run and is skipped.
            case 0x2029:
                continue;
            default:
                break;
            }
            // A special character first flushes the text gathered so far, which keeps text and
            // elements in their original order.
            if (element) {
                flush();
                m_xml.writeEmptyElement(QLatin1StringView(element));
                continue;
            }
            // A valid surrogate pair is copied whole before the XML check below, which would drop
            // either half on its own; a lone half is dropped there.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                piece.append(text[i]);
                piece.append(text[++i]);
                continue;
            }
            if (isXmlCharacter(c))
                piece.append(QChar(c));
        }
        flush();
        // Closes w:r. A text that is empty, or made only of skipped characters, still yields a run
        // holding just its properties.
        m_xml.writeEndElement();
    }

    // One side of a cell border, in the form w:top and its siblings take: style name, width in
    // eighths of a point, and colour as hex or auto.
    struct Border
    {
        QString style; // "nil" for none
        int eighths = 0;
        QString color;
    };

    // The table's border width, style and brush are the defaults. A cell property set for the
    // given side overrides each of them separately.
    Border borderOf(const QTextTableCellFormat &cell, const QTextTableFormat &table,
                    QTextFormat::Property widthProperty, QTextFormat::Property styleProperty,
                    QTextFormat::Property brushProperty) const
    {
        double width = table.border();
        auto style = table.borderStyle();
        QBrush brush = table.borderBrush();
        if (cell.hasProperty(widthProperty))
            width = cell.doubleProperty(widthProperty);
        if (cell.hasProperty(styleProperty))
            style = QTextFrameFormat::BorderStyle(cell.intProperty(styleProperty));
        if (cell.hasProperty(brushProperty))
            brush = cell.brushProperty(brushProperty);
        Border border;
        // No width, or style none, gives nil, which clears that border.
        if (width <= 0 || style == QTextFrameFormat::BorderStyle_None) {
            border.style = QStringLiteral("nil");
            return border;
        }
        // Solid, and any style without its own case here, becomes single.
        switch (style) {
        case QTextFrameFormat::BorderStyle_Dashed:
            border.style = QStringLiteral("dashed");
            break;
        case QTextFrameFormat::BorderStyle_Dotted:
            border.style = QStringLiteral("dotted");
            break;
        case QTextFrameFormat::BorderStyle_Double:
            border.style = QStringLiteral("double");
            break;
        case QTextFrameFormat::BorderStyle_DotDash:
            border.style = QStringLiteral("dotDash");
            break;
        case QTextFrameFormat::BorderStyle_DotDotDash:
            border.style = QStringLiteral("dotDotDash");
            break;
        default:
            border.style = QStringLiteral("single");
            break;
        }
        // The width in eighths of a point, held between 2 and 96. With unitsPerPoint 1, a 1-point
        // border is 8, a 0.1-point one rounds to 1 and is raised to 2, and a 20-point one is cut
        // to 96.
        border.eighths = std::clamp(int(std::lround(width / m_unitsPerPoint * 8)), 2, 96);
        border.color =
            brush.style() == Qt::NoBrush ? QStringLiteral("auto") : hexColor(brush.color());
        return border;
    }

    // A nil border carries no size, spacing or colour.
    void writeBorder(const QString &side, const Border &border)
    {
        m_xml.writeEmptyElement(side);
        m_xml.writeAttribute(QStringLiteral("w:val"), border.style);
        if (border.style == QLatin1String("nil"))
            return;
        m_xml.writeAttribute(QStringLiteral("w:sz"), number(border.eighths));
        m_xml.writeAttribute(QStringLiteral("w:space"), QStringLiteral("0"));
        m_xml.writeAttribute(QStringLiteral("w:color"), border.color);
    }

    // Column widths in twips: fixed ones as they are, percentages of the
    // page's text width, the rest sharing what is left.
    std::vector<int> columnWidths(const QTextTable &table) const
    {
        const int columns = table.columns();
        const QList<QTextLength> constraints = table.format().columnWidthConstraints();
        const double textWidth = m_textWidthPoints * kTwipsPerPoint;
        // -1 marks a column with no fixed or percentage constraint, including columns beyond the
        // end of the constraint list.
        std::vector<double> widths(std::size_t(columns), -1);
        double used = 0;
        int open = 0;
        for (int c = 0; c < columns; ++c) {
            if (c < constraints.size()) {
                const QTextLength &length = constraints[c];
                if (length.type() == QTextLength::FixedLength)
                    widths[std::size_t(c)] = twips(length.rawValue());
                else if (length.type() == QTextLength::PercentageLength)
                    widths[std::size_t(c)] = textWidth * length.rawValue() / 100.0;
            }
            if (widths[std::size_t(c)] < 0)
                ++open;
            else
                used += widths[std::size_t(c)];
        }
        // Open columns split the room that is left, each getting at least 300 twips. With a text
        // width of 9000 twips, one fixed column of 3000 and two open ones, each open column gets
        // 3000; if the fixed one took 9000, each would still get 300.
        const double share = open ? std::max(textWidth - used, 300.0 * open) / open : 0;
        std::vector<int> result;
        result.reserve(std::size_t(columns));
        for (double w : widths)
            result.push_back(std::max(1, int(std::lround(w < 0 ? share : w))));
        return result;
    }

    // Writes the table properties, the grid of column widths, then the rows. w:tblW is the sum of
    // the grid, so the two agree.
    void writeTable(const QTextTable &table, int depth)
    {
        const QTextTableFormat format = table.format();
        const std::vector<int> widths = columnWidths(table);
        m_xml.writeStartElement(QStringLiteral("w:tbl"));
        m_xml.writeStartElement(QStringLiteral("w:tblPr"));
        long long total = 0;
        for (int w : widths)
            total += w;
        m_xml.writeEmptyElement(QStringLiteral("w:tblW"));
        m_xml.writeAttribute(QStringLiteral("w:w"), number(total));
        m_xml.writeAttribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
        const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            empty(QStringLiteral("w:jc"), QStringLiteral("center"));
        else if (align & Qt::AlignRight)
            empty(QStringLiteral("w:jc"), QStringLiteral("right"));
        // Fixed layout keeps the grid widths instead of letting the word processor fit the columns
        // to their content.
        m_xml.writeEmptyElement(QStringLiteral("w:tblLayout"));
        m_xml.writeAttribute(QStringLiteral("w:type"), QStringLiteral("fixed"));
        // Qt pads cells by the table's padding; word processors by these.
        const QString padding = number(twips(format.cellPadding()));
        m_xml.writeStartElement(QStringLiteral("w:tblCellMar"));
        for (const char *side : {"w:top", "w:left", "w:bottom", "w:right"}) {
            m_xml.writeEmptyElement(QLatin1StringView(side));
            m_xml.writeAttribute(QStringLiteral("w:w"), padding);
            m_xml.writeAttribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
        }
        m_xml.writeEndElement();
        m_xml.writeEndElement(); // tblPr
        m_xml.writeStartElement(QStringLiteral("w:tblGrid"));
        for (int w : widths) {
            m_xml.writeEmptyElement(QStringLiteral("w:gridCol"));
            m_xml.writeAttribute(QStringLiteral("w:w"), number(w));
        }
        m_xml.writeEndElement();
        const int headerRows = format.headerRowCount();
        for (int r = 0; r < table.rows(); ++r) {
            m_xml.writeStartElement(QStringLiteral("w:tr"));
            double height = 0;
            // The tallest fixed height among the row's cells becomes an exact row height; 0 leaves
            // the height to the content.
            for (int c = 0; c < table.columns(); ++c)
                height = std::max(height, kv::rtf::fixedRowHeight(
                                              table.cellAt(r, c).format().toTableCellFormat()));
            // w:trPr is written only when a height or the header flag needs it.
            if (height > 0 || r < headerRows) {
                m_xml.writeStartElement(QStringLiteral("w:trPr"));
                if (height > 0) {
                    m_xml.writeEmptyElement(QStringLiteral("w:trHeight"));
                    m_xml.writeAttribute(QStringLiteral("w:val"), number(twips(height)));
                    m_xml.writeAttribute(QStringLiteral("w:hRule"), QStringLiteral("exact"));
                }
                // The first headerRowCount rows are marked to repeat as header rows.
                if (r < headerRows)
                    m_xml.writeEmptyElement(QStringLiteral("w:tblHeader"));
                m_xml.writeEndElement();
            }
            // cellAt on a spanned column returns the cell that covers it, so c steps forward by
            // that cell's span. The width sums the covered grid columns, clipped at the table's
            // last column.
            for (int c = 0; c < table.columns();) {
                const QTextTableCell cell = table.cellAt(r, c);
                const int span = std::max(1, cell.columnSpan());
                int width = 0;
                for (int k = c; k < c + span && k < table.columns(); ++k)
                    width += widths[std::size_t(k)];
                writeCell(table, cell, r, width, span, depth);
                c += span;
            }
            m_xml.writeEndElement(); // tr
        }
        m_xml.writeEndElement(); // tbl
    }

    // tcPr children go in schema order: width, grid span, vertical merge, borders, shading,
    // margins, vertical alignment.
    void writeCell(const QTextTable &table, const QTextTableCell &cell, int row, int width,
                   int span, int depth)
    {
        const QTextTableCellFormat format = cell.format().toTableCellFormat();
        // cellAt returns a row-spanning cell for each of the rows it covers; when the cell starts
        // in an earlier row, this row holds a continuation.
        const bool continued = cell.row() != row; // the lower part of a merged cell
        m_xml.writeStartElement(QStringLiteral("w:tc"));
        m_xml.writeStartElement(QStringLiteral("w:tcPr"));
        m_xml.writeEmptyElement(QStringLiteral("w:tcW"));
        m_xml.writeAttribute(QStringLiteral("w:w"), number(width));
        m_xml.writeAttribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
        if (span > 1)
            empty(QStringLiteral("w:gridSpan"), number(span));
        // A vMerge without a value continues the merge that restart opened on the cell's top row.
        if (continued)
            m_xml.writeEmptyElement(QStringLiteral("w:vMerge"));
        else if (cell.rowSpan() > 1)
            empty(QStringLiteral("w:vMerge"), QStringLiteral("restart"));
        // Each side resolves its own border from the cell and table formats.
        const QTextTableFormat tableFormat = table.format();
        m_xml.writeStartElement(QStringLiteral("w:tcBorders"));
        writeBorder(QStringLiteral("w:top"),
                    borderOf(format, tableFormat, QTextFormat::TableCellTopBorder,
                             QTextFormat::TableCellTopBorderStyle,
                             QTextFormat::TableCellTopBorderBrush));
        writeBorder(QStringLiteral("w:left"),
                    borderOf(format, tableFormat, QTextFormat::TableCellLeftBorder,
                             QTextFormat::TableCellLeftBorderStyle,
                             QTextFormat::TableCellLeftBorderBrush));
        writeBorder(QStringLiteral("w:bottom"),
                    borderOf(format, tableFormat, QTextFormat::TableCellBottomBorder,
                             QTextFormat::TableCellBottomBorderStyle,
                             QTextFormat::TableCellBottomBorderBrush));
        writeBorder(QStringLiteral("w:right"),
                    borderOf(format, tableFormat, QTextFormat::TableCellRightBorder,
                             QTextFormat::TableCellRightBorderStyle,
                             QTextFormat::TableCellRightBorderBrush));
        m_xml.writeEndElement(); // tcBorders
        if (format.hasProperty(QTextFormat::BackgroundBrush) &&
            format.background().style() != Qt::NoBrush) {
            m_xml.writeEmptyElement(QStringLiteral("w:shd"));
            m_xml.writeAttribute(QStringLiteral("w:val"), QStringLiteral("clear"));
            m_xml.writeAttribute(QStringLiteral("w:color"), QStringLiteral("auto"));
            m_xml.writeAttribute(QStringLiteral("w:fill"), hexColor(format.background().color()));
        }
        writeCellMargins(format);
        // Top alignment is the default and writes nothing.
        const QTextCharFormat::VerticalAlignment valign = format.verticalAlignment();
        if (valign == QTextCharFormat::AlignMiddle)
            empty(QStringLiteral("w:vAlign"), QStringLiteral("center"));
        else if (valign == QTextCharFormat::AlignBottom)
            empty(QStringLiteral("w:vAlign"), QStringLiteral("bottom"));
        m_xml.writeEndElement(); // tcPr
        if (continued) {
            // Every cell holds a paragraph, also the covered ones.
            m_xml.writeEmptyElement(QStringLiteral("w:p"));
        } else {
            // A cell's frame iterator gives its blocks and inner tables.
            m_breakAfter = false;
            writeCellContents(cell, depth);
            // A cell must end with a paragraph, also after an inner table.
            if (m_lastWasTable)
                m_xml.writeEmptyElement(QStringLiteral("w:p"));
        }
        m_xml.writeEndElement(); // tc
    }

    // A cell's own padding, where it has one.
    void writeCellMargins(const QTextTableCellFormat &format)
    {
        static constexpr std::pair<QTextFormat::Property, const char *> kSides[] = {
            {QTextFormat::TableCellTopPadding, "w:top"},
            {QTextFormat::TableCellLeftPadding, "w:left"},
            {QTextFormat::TableCellBottomPadding, "w:bottom"},
            {QTextFormat::TableCellRightPadding, "w:right"},
        };
        // Nothing is written unless at least one side is set, so the table's w:tblCellMar applies.
        bool any = false;
        for (const auto &[property, side] : kSides)
            any = any || format.hasProperty(property);
        if (!any)
            return;
        m_xml.writeStartElement(QStringLiteral("w:tcMar"));
        // Sides left unset inside w:tcMar keep the table's margin.
        for (const auto &[property, side] : kSides) {
            if (!format.hasProperty(property))
                continue;
            m_xml.writeEmptyElement(QLatin1StringView(side));
            m_xml.writeAttribute(QStringLiteral("w:w"),
                                 number(twips(format.doubleProperty(property))));
            m_xml.writeAttribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
        }
        m_xml.writeEndElement();
    }

    // Walks a cell the way writeFrame walks a frame, and also records whether the last item was a
    // table, because writeCell must then close the cell with a paragraph.
    void writeCellContents(const QTextTableCell &cell, int depth)
    {
        m_lastWasTable = false;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                auto *table = qobject_cast<QTextTable *>(child);
                // The same depth limit as in writeFrame.
                if (table && depth < kMostTableDepth) {
                    writeTable(*table, depth + 1);
                    m_lastWasTable = true;
                } else {
                    writeFlat(*child);
                    m_lastWasTable = false;
                }
            } else if (it.currentBlock().isValid()) {
                writeParagraph(it.currentBlock());
                m_lastWasTable = false;
            }
        }
    }

    // The paper in twips: a standard size (within a few points) as word
    // processors know it, from its millimetres, so that they name it.
    QSize paperTwips() const
    {
        // The full page size, margins included.
        const QSizeF points = m_page.fullRect(QPageLayout::Point).size();
        // FuzzyOrientationMatch finds a standard size in either orientation, so a landscape A4
        // page is still matched as A4.
        const QPageSize::PageSizeId id =
            QPageSize::id(points, QPageSize::Point, QPageSize::FuzzyOrientationMatch);
        // No standard size matched, so the measured points are converted as they are.
        if (id == QPageSize::Custom)
            return QSize(twipsOfPoints(points.width()), twipsOfPoints(points.height()));
        QSizeF mm = QPageSize::size(id, QPageSize::Millimeter);
        // The standard size is turned when its orientation differs from the page's.
        if ((points.width() > points.height()) != (mm.width() > mm.height()))
            mm.transpose();
        // Millimetres to twips through inches: mm / 25.4 × 72 points per inch × kTwipsPerPoint,
        // starting from the exact millimetres of the size, such as A4's 210 × 297 mm.
        const auto twips = [](double millimetres) {
            return int(std::lround(millimetres / 25.4 * 72.0 * kTwipsPerPoint));
        };
        return QSize(twips(mm.width()), twips(mm.height()));
    }

    // The properties of the document's single section: paper size and margins, in twips from
    // points, with header distance, footer distance and gutter all zero.
    void writeSection()
    {
        const QSize paper = paperTwips();
        const QMarginsF margins = m_page.margins(QPageLayout::Point);
        m_xml.writeStartElement(QStringLiteral("w:sectPr"));
        m_xml.writeEmptyElement(QStringLiteral("w:pgSz"));
        m_xml.writeAttribute(QStringLiteral("w:w"), number(paper.width()));
        m_xml.writeAttribute(QStringLiteral("w:h"), number(paper.height()));
        // Width above height marks the page as landscape.
        if (paper.width() > paper.height())
            m_xml.writeAttribute(QStringLiteral("w:orient"), QStringLiteral("landscape"));
        m_xml.writeEmptyElement(QStringLiteral("w:pgMar"));
        m_xml.writeAttribute(QStringLiteral("w:top"), number(twipsOfPoints(margins.top())));
        m_xml.writeAttribute(QStringLiteral("w:right"), number(twipsOfPoints(margins.right())));
        m_xml.writeAttribute(QStringLiteral("w:bottom"), number(twipsOfPoints(margins.bottom())));
        m_xml.writeAttribute(QStringLiteral("w:left"), number(twipsOfPoints(margins.left())));
        m_xml.writeAttribute(QStringLiteral("w:header"), QStringLiteral("0"));
        m_xml.writeAttribute(QStringLiteral("w:footer"), QStringLiteral("0"));
        m_xml.writeAttribute(QStringLiteral("w:gutter"), QStringLiteral("0"));
        m_xml.writeEndElement();
    }

    const QTextDocument &m_document;
    const QPageLayout &m_page;
    double m_unitsPerPoint;
    double m_textWidthPoints = 0;
    QString m_defaultFamily;
    double m_defaultSize = kDefaultPointSize;
    // Receives the main part through m_xml; it is declared before m_xml, so it already exists when
    // m_xml is bound to it.
    QByteArray m_out;
    QXmlStreamWriter m_xml;
    bool m_breakAfter = false;   // the paragraph before asked for a page break after it
    bool m_lastWasTable = false; // the last thing written in a cell was a table
};

// Content types of the package: defaults for .rels and .xml parts, and overrides that mark the
// main document part and the style part.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

// The package's single relationship, to word/document.xml as the main document, the same path the
// content types override names for kMainPart to match.
const char kPackageRelationships[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "</Relationships>";

// Relationships of the main part: its styles at styles.xml, resolved relative to word/.
const char kDocumentRelationships[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

} // namespace

// Only the main part's XML, without package or styles, from a fresh Writer on each call.
QByteArray documentXml(const QTextDocument &document, const QPageLayout &page, double unitsPerPoint)
{
    return Writer(document, page, unitsPerPoint).document();
}

QByteArray writeDocx(const QTextDocument &document, const QPageLayout &page, double unitsPerPoint,
                     QString *error)
{
    // One Writer yields the main part and then its styles, so both use the same default font and
    // size.
    Writer writer(document, page, unitsPerPoint);
    const QByteArray main = writer.document();
    kv::zip::ZipWriter zip;
    // Parts are added in order, content types first. The first add that returns false stops the
    // packing, and the result is an empty array.
    if (!zip.add(QStringLiteral("[Content_Types].xml"), QByteArray(kContentTypes), error) ||
        !zip.add(QStringLiteral("_rels/.rels"), QByteArray(kPackageRelationships), error) ||
        !zip.add(kMainPart, main, error) ||
        !zip.add(QStringLiteral("word/styles.xml"), writer.styles(), error) ||
        !zip.add(QStringLiteral("word/_rels/document.xml.rels"), QByteArray(kDocumentRelationships),
                 error))
        return {};
    // The archive's bytes, with error passed on to the zip writer.
    return zip.finish(error);
}

} // namespace kv::docx
