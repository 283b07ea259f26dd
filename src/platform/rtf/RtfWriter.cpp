#include "RtfWriter.h"

#include "FontFamily.h"
#include "ParagraphKeeps.h"
#include "TableRows.h"
#include "TextSink.h"

#include "platform/text/Cp1251.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace kv::rtf {
namespace {

// The fallback when the default font reports no positive point size.
constexpr double kDefaultPointSize = 12.0;

// Points to twips, rounded to nearest: 0.5 pt gives 10, and 10.03 pt gives 201 (200.6 rounds up).
int twips(double points)
{
    return int(std::lround(points * 20.0));
}

void appendNumber(QByteArray &out, long long value)
{
    // 24 bytes hold any long long: at most 19 digits and a sign.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, qsizetype(end - digits));
}

// Text as RTF: printable ASCII as is, Windows-1251 as \'hh, the rest as \uN?.
void appendTextPiece(QByteArray &out, QStringView text)
{
    // Lowercase digits for the two hex places of \'hh.
    static constexpr char kHex[] = "0123456789abcdef";
    // No character takes more than "\u-32768?"; the bytes go straight in.
    constexpr qsizetype kMostPerCharacter = 9;
    // The output is grown to the worst case first and written through a raw pointer. It is then
    // shrunk to what was used. Three characters reserve 27 bytes, and plain ASCII ends up using 3.
    const qsizetype start = out.size();
    out.resize(start + text.size() * kMostPerCharacter);
    char *const begin = out.data();
    char *p = begin + start;
    const auto put = [&p](std::string_view bytes) {
        std::memcpy(p, bytes.data(), bytes.size());
        p += bytes.size();
    };
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        // The fast path: printable ASCII other than the three RTF specials goes out as one byte.
        if (c >= 0x20 && c < 0x7F && c != u'\\' && c != u'{' && c != u'}') {
            *p++ = char(c);
            continue;
        }
        switch (c) {
        case u'\\':
            put("\\\\");
            continue;
        case u'{':
            put("\\{");
            continue;
        case u'}':
            put("\\}");
            continue;
        case u'\t':
            // The trailing space delimits the word, so a following letter is not read as part of
            // it.
            put("\\tab ");
            continue;
        case 0x2028:
            put("\\line ");
            continue;
        case 0x00A0:
            put("\\~");
            continue;
        case 0x00AD:
            put("\\-");
            continue;
        case 0x2011:
            put("\\_");
            continue;
        case 0xFFFC:
            continue; // an object (image) we do not write
        default:
            break;
        }
        // Other control characters, DEL and the paragraph separator are dropped here. Paragraph
        // ends come from the \par that the callers write.
        if (c < 0x20 || c == 0x7F || c == 0x2029)
            continue;
        unsigned char byte = 0;
        // A character with a Windows-1251 byte is written as its escape, e.g. byte 0xE0 gives
        // \'e0.
        if (kv::text::unicodeToCp1251(c, byte)) {
            *p++ = '\\';
            *p++ = '\'';
            *p++ = kHex[byte >> 4];
            *p++ = kHex[byte & 15];
            continue;
        }
        put("\\u");
        p = std::to_chars(p, p + 6, static_cast<std::int16_t>(c)).ptr;
        *p++ = '?';
    }
    out.resize(p - begin);
}

// Slicing into 4096-character pieces keeps each temporary worst-case growth to at most 36864
// bytes, however long the text.
void appendText(QByteArray &out, QStringView text)
{
    // In pieces, so that room for the longest forms is never much.
    constexpr qsizetype kPiece = 4096;
    for (qsizetype at = 0; at < text.size(); at += kPiece)
        appendTextPiece(out, text.sliced(at, std::min(kPiece, text.size() - at)));
}

} // namespace

// What a paragraph and its runs need to be written: the document's default
// font and indent width, and the fonts and colours in the order the text
// first uses them (the tables of the header).
class RtfParts
{
public:
    // A non-positive unitsPerPoint falls back to 1, which keeps later divisions finite. Colour 0
    // is reserved for automatic, and the default family takes font 0 to match \deff0 in the
    // header.
    RtfParts(const QFont &defaultFont, qreal indentWidth, double unitsPerPoint)
        : m_unitsPerPoint(unitsPerPoint > 0 ? unitsPerPoint : 1.0), m_indentWidth(indentWidth)
    {
        m_defaultFamily = defaultFont.family();
        m_defaultSize = defaultFont.pointSizeF();
        if (m_defaultSize <= 0)
            m_defaultSize = kDefaultPointSize;
        m_colors.push_back(QColor()); // index 0: automatic colour
        fontIndex(m_defaultFamily);
    }

    // Everything before the body: the header with the font and colour tables.
    QByteArray head()
    {
        QByteArray out;
        out.reserve(1024);
        // The \ansicpg1251 here is the code page that the \'hh escapes of appendTextPiece are
        // written in.
        out.append("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\uc1");
        out.append("{\\fonttbl");
        // Font i is written as \fi, in the same first-use order that fontIndex handed out the
        // numbers.
        for (std::size_t i = 0; i < m_fonts.size(); ++i) {
            out.append("{\\f");
            appendNumber(out, qint64(i));
            out.append("\\fnil\\fcharset204 ");
            // A font name is plain text: no separators, breaks or special spaces.
            QString name = m_fonts[i];
            // Characters that would break a \fonttbl entry become spaces. For example, a ';' would
            // end the entry early.
            for (QChar &c : name)
                if (c.unicode() < 0x20 || c == u';' || c == u'\u00a0' || c == u'\u00ad' ||
                    c == u'\u2011' || c == QChar::LineSeparator)
                    c = u' ';
            appendText(out, name);
            out.append(";}");
        }
        // The leading ';' is the empty entry for automatic colour 0; each later colour is written
        // from index 1.
        out.append("}\n{\\colortbl ;");
        for (std::size_t i = 1; i < m_colors.size(); ++i) {
            out.append("\\red");
            appendNumber(out, m_colors[i].red());
            out.append("\\green");
            appendNumber(out, m_colors[i].green());
            out.append("\\blue");
            appendNumber(out, m_colors[i].blue());
            out.append(';');
        }
        out.append("}\n\\viewkind4\n");
        return out;
    }

    // Everything after the body.
    static constexpr const char *kTail = "}\n";

    // Converts document units to points for every measurement written.
    double unitsPerPoint() const { return m_unitsPerPoint; }

    // The start of a paragraph in format `bf`, before its runs.
    void paragraph(QByteArray &out, const QTextBlockFormat &bf, bool inTable = false)
    {
        // Paragraphs mostly repeat the format of the one before.
        if (!inTable && m_lastParagraph && bf == m_lastParagraph->first) {
            // The cache holds only paragraphs outside tables. A start written with \intbl must
            // never be reused for a normal paragraph.
            out.append(m_lastParagraph->second);
            return;
        }
        QByteArray start;
        writeParagraph(start, bf, inTable);
        out.append(start);
        if (!inTable)
            m_lastParagraph.emplace(bf, std::move(start));
    }

    // A run of text in `format`.
    void run(QByteArray &out, const QTextCharFormat &format, QStringView text)
    {
        // The words of a format are written once: they come out the same each
        // time, its font and colours having their numbers from the first.
        const QByteArray *start = nullptr;
        // A linear search over at most kRunStarts cached formats; the oldest is evicted when a new
        // one arrives and the cache is full.
        for (const auto &[known, words] : m_runStarts)
            if (known == format) {
                start = &words;
                break;
            }
        if (!start) {
            if (m_runStarts.size() >= kRunStarts)
                m_runStarts.erase(m_runStarts.begin());
            QByteArray words;
            writeRunStart(words, format);
            m_runStarts.emplace_back(format, std::move(words));
            start = &m_runStarts.back().second;
        }
        // The run is written as a whole group, so its properties reset at the closing brace.
        out.append(*start);
        appendText(out, text);
        out.append('}');
    }

private:
    static constexpr std::size_t kRunStarts = 8;

    void writeParagraph(QByteArray &out, const QTextBlockFormat &bf, bool inTable)
    {
        // \pard resets every paragraph property, so only values that differ from RTF defaults need
        // writing. Left alignment, for example, writes nothing.
        out.append("\\pard");
        if (inTable)
            out.append("\\intbl");
        const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            out.append("\\qc");
        else if (align & Qt::AlignRight)
            out.append("\\qr");
        else if (align & Qt::AlignJustify)
            out.append("\\qj");
        // Each length goes from units to points to twips, and zero results are left out. With
        // unitsPerPoint 2, a top margin of 24 units gives \sb240.
        const auto property = [&out, this](const char *word, double units) {
            const int value = twips(units / m_unitsPerPoint);
            if (value != 0) {
                out.append(word);
                appendNumber(out, value);
            }
        };
        // Indent levels add indentWidth each: leftMargin 10, indent 2 and indentWidth 40 at 1 unit
        // per point give 90 pt, written \li1800.
        property("\\li", bf.leftMargin() + bf.indent() * m_indentWidth);
        property("\\fi", bf.textIndent());
        property("\\ri", bf.rightMargin());
        property("\\sb", bf.topMargin());
        property("\\sa", bf.bottomMargin());
        writeLineHeight(out, bf);
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            out.append("\\pagebb");
        if (keepsWithNext(bf))
            out.append("\\keepn");
        if (keepsLinesTogether(bf))
            out.append("\\keep");
        // The space ends the last control word before the runs start.
        out.append(' ');
    }

    // \sl with \slmult0 is in twips, negative for an exact height; with
    // \slmult1 in 240ths of a single line.
    void writeLineHeight(QByteArray &out, const QTextBlockFormat &bf) const
    {
        const double height = bf.lineHeight();
        if (height <= 0)
            return;
        // Some examples at 1 unit per point: FixedHeight 14 gives \sl-280\slmult0, MinimumHeight
        // 14 gives \sl280\slmult0, and ProportionalHeight 150 gives \sl360\slmult1. A proportion
        // that rounds to 100 is single spacing and is left out. The max keeps fixed and minimum
        // heights at least 1 twip.
        switch (bf.lineHeightType()) {
        case QTextBlockFormat::FixedHeight:
            out.append("\\sl-");
            appendNumber(out, std::max(1, twips(height / m_unitsPerPoint)));
            out.append("\\slmult0");
            break;
        case QTextBlockFormat::MinimumHeight:
            out.append("\\sl");
            appendNumber(out, std::max(1, twips(height / m_unitsPerPoint)));
            out.append("\\slmult0");
            break;
        case QTextBlockFormat::ProportionalHeight:
            if (std::lround(height) != 100) {
                out.append("\\sl");
                appendNumber(out, std::lround(240 * height / 100.0));
                out.append("\\slmult1");
            }
            break;
        default:
            break;
        }
    }

    void writeRunStart(QByteArray &out, const QTextCharFormat &format)
    {
        // Opens the run's group, closed by run after the text. The font number comes from
        // fontIndex, which may add the family to the table.
        out.append("{\\f");
        appendNumber(out, fontIndex(familyOf(format)));
        double size = format.fontPointSize();
        if (size <= 0)
            size = m_defaultSize;
        out.append("\\fs");
        // \fs counts half-points, so 10.5 pt gives \fs21.
        appendNumber(out, std::lround(size * 2));
        // Only weights above QFont::Medium count as bold.
        if (format.fontWeight() > QFont::Medium)
            out.append("\\b");
        if (format.fontItalic())
            out.append("\\i");
        if (format.fontUnderline())
            out.append("\\ul");
        if (format.fontStrikeOut())
            out.append("\\strike");
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            out.append("\\super");
        else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            out.append("\\sub");
        // A colour is written only when the brush is set and has a style. Its number comes from
        // colorIndex, which may add it to the colour table.
        if (format.hasProperty(QTextFormat::ForegroundBrush) &&
            format.foreground().style() != Qt::NoBrush) {
            out.append("\\cf");
            appendNumber(out, colorIndex(format.foreground().color()));
        }
        if (format.hasProperty(QTextFormat::BackgroundBrush) &&
            format.background().style() != Qt::NoBrush) {
            out.append("\\highlight");
            appendNumber(out, colorIndex(format.background().color()));
        }
        out.append(' ');
    }

    // A linear search: a family's first use appends it, so numbers follow first use and 0 is the
    // default family.
    int fontIndex(const QString &family)
    {
        for (std::size_t i = 0; i < m_fonts.size(); ++i)
            if (m_fonts[i] == family)
                return int(i);
        m_fonts.push_back(family);
        return int(m_fonts.size() - 1);
    }

    // Colours are compared as QRgb, so two colours that differ only in alpha share one entry. The
    // search starts at 1 so automatic colour 0 is never matched.
    int colorIndex(const QColor &color)
    {
        const QRgb rgb = color.rgb();
        for (std::size_t i = 1; i < m_colors.size(); ++i)
            if (m_colors[i].rgb() == rgb)
                return int(i);
        m_colors.push_back(QColor::fromRgb(rgb));
        return int(m_colors.size() - 1);
    }

    QString familyOf(const QTextCharFormat &format) const
    {
        return fontFamilyOf(format, m_defaultFamily);
    }

    double m_unitsPerPoint;
    qreal m_indentWidth;
    QString m_defaultFamily;
    double m_defaultSize = kDefaultPointSize;
    std::vector<QString> m_fonts;
    std::vector<QColor> m_colors;
    std::optional<std::pair<QTextBlockFormat, QByteArray>> m_lastParagraph;
    std::vector<std::pair<QTextCharFormat, QByteArray>> m_runStarts;
};

namespace {

// Writes the paragraph start and one run per fragment, but no \par. Ending the paragraph is left
// to the caller.
void writeBlock(QByteArray &out, const QTextBlock &block, RtfParts &parts, bool inTable = false)
{
    parts.paragraph(out, block.blockFormat(), inTable);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid())
            parts.run(out, fragment.charFormat(), fragment.text());
    }
}

// One side of a cell, giving its border word, its border properties and its padding word with the
// property that feeds it.
struct Edge
{
    const char *word;
    QTextFormat::Property width;
    QTextFormat::Property style;
    const char *paddingWord; // with its unit: twips
    QTextFormat::Property padding;
};
constexpr Edge kEdges[] = {
    {"\\clbrdrt", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
     "\\clpadft3\\clpadt", QTextFormat::TableCellTopPadding},
    {"\\clbrdrl", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
     "\\clpadfl3\\clpadl", QTextFormat::TableCellLeftPadding},
    {"\\clbrdrb", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
     "\\clpadfb3\\clpadb", QTextFormat::TableCellBottomPadding},
    {"\\clbrdrr", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
     "\\clpadfr3\\clpadr", QTextFormat::TableCellRightPadding},
};

// The border words of a cell's edge: the cell's own border when it has one,
// otherwise the table's; a table that says nothing of its border has single
// ones of half a point.
void appendBorder(QByteArray &out, const Edge &edge, const QTextFormat &cell,
                  const QTextTableFormat &table, double unitsPerPoint)
{
    // For example, a cell with no border properties in a table whose FrameBorder is 2 units, at 1
    // unit per point, gets \brdrs\brdrw40.
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_Solid;
    double width = 0.5 * unitsPerPoint;
    // Either property on the cell makes the cell's values win for both. A property that the cell
    // lacks reads as zero.
    if (cell.hasProperty(edge.width) || cell.hasProperty(edge.style)) {
        width = cell.doubleProperty(edge.width);
        style = QTextFrameFormat::BorderStyle(cell.intProperty(edge.style));
    } else if (table.hasProperty(QTextFormat::FrameBorder)) {
        width = table.border();
        style = table.borderStyle();
    }
    if (style == QTextFrameFormat::BorderStyle_None || width <= 0)
        return;
    out.append(edge.word);
    switch (style) {
    case QTextFrameFormat::BorderStyle_Dashed:
        out.append("\\brdrdash");
        break;
    case QTextFrameFormat::BorderStyle_Dotted:
        out.append("\\brdrdot");
        break;
    case QTextFrameFormat::BorderStyle_Double:
        out.append("\\brdrdb");
        break;
    default:
        out.append("\\brdrs");
        break;
    }
    out.append("\\brdrw");
    // \brdrw is kept between 1 and 255 twips, so a 20 pt border (400) is written as 255.
    appendNumber(out, std::clamp(twips(width / unitsPerPoint), 1, 255));
}

// A table as RTF rows: each cell's borders, the column widths of the table's
// constraints (over the text width of an A4 page with 2 cm margins, equal
// shares where it has none), the padding of a row's first cell as the space
// between cells and the cells' paddings unlike it, the exact height of a
// row's cells. Cells spanning several
// columns are written as their first cell.
void writeTable(QByteArray &out, const QTextTable &table, RtfParts &parts)
{
    constexpr double kTextWidthTwips = 9638.0;
    const double unitsPerPoint = parts.unitsPerPoint();
    const QTextTableFormat format = table.format();
    const int columns = table.columns();
    // Constraints beyond the column count are ignored, and columns beyond the constraints get
    // equal shares.
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    std::vector<int> right(std::size_t(columns), 0);
    // Right edges accumulate in a double and are rounded one by one, so rounding errors do not add
    // up. Three columns without constraints give 3213, 6425 and 9638. A 25% column is 2409.5 twips
    // wide, and a fixed 72 units at 1 unit per point is 1440.
    double edge = 0;
    for (int c = 0; c < columns; ++c) {
        double width = kTextWidthTwips / columns;
        if (c < constraints.size()) {
            const QTextLength &length = constraints[c];
            if (length.type() == QTextLength::PercentageLength)
                width = kTextWidthTwips * length.rawValue() / 100.0;
            else if (length.type() == QTextLength::FixedLength)
                width = twips(length.rawValue() / unitsPerPoint);
        }
        // Each column is at least 1 twip wide, so the \cellx edges always increase.
        edge += std::max(1.0, width);
        right[std::size_t(c)] = int(std::lround(edge));
    }
    const int headerRows = format.headerRowCount();
    for (int r = 0; r < table.rows(); ++r) {
        // The space between cells: the first cell's left padding, the
        // table's padding, or what word processors take without either.
        const QTextFormat first = table.cellAt(r, 0).format();
        int gap = 70;
        if (first.hasProperty(QTextFormat::TableCellLeftPadding))
            gap = twips(first.doubleProperty(QTextFormat::TableCellLeftPadding) / unitsPerPoint);
        else if (format.hasProperty(QTextFormat::TableCellPadding))
            gap = twips(format.cellPadding() / unitsPerPoint);
        // A negative padding is written as a gap of 0.
        gap = std::max(gap, 0);
        out.append("\\trowd\\trgaph");
        appendNumber(out, gap);
        // Rows below headerRowCount are marked as header rows.
        if (r < headerRows)
            out.append("\\trhdr");
        if (rowsUnbroken(format))
            out.append("\\trkeep");
        // The row takes the largest fixed height among its cells; 0 means no cell fixes one, and
        // no \trrh is written.
        double height = 0;
        for (int c = 0; c < columns; ++c)
            height =
                std::max(height, fixedRowHeight(table.cellAt(r, c).format().toTableCellFormat()));
        if (height > 0) {
            out.append("\\trrh-");
            appendNumber(out, twips(height / unitsPerPoint));
        }
        // The cell definitions: borders and paddings for each edge, then the cell's right edge
        // from the column widths above.
        for (int c = 0; c < columns; ++c) {
            const QTextFormat cell = table.cellAt(r, c).format();
            for (const Edge &e : kEdges) {
                appendBorder(out, e, cell, format, unitsPerPoint);
                // A padding the space between cells gives is not repeated.
                const int padding =
                    std::max(0, twips(cell.doubleProperty(e.padding) / unitsPerPoint));
                // Left and right paddings equal to the gap are already given by \trgaph. Top and
                // bottom paddings are always written when set.
                const bool side = e.padding == QTextFormat::TableCellLeftPadding ||
                                  e.padding == QTextFormat::TableCellRightPadding;
                // Only paddings the cell itself sets are written; the rest keep the row's values.
                if (cell.hasProperty(e.padding) && !(side && padding == gap)) {
                    out.append(e.paddingWord);
                    appendNumber(out, padding);
                }
            }
            out.append("\\cellx");
            appendNumber(out, right[std::size_t(c)]);
        }
        out.append('\n');
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            // A position covered by a span reports the span's first row or column. Such positions
            // get an empty paragraph, so the row still has one \cell per \cellx.
            if (cell.row() == r && cell.column() == c) {
                const QTextBlock last = cell.lastCursorPosition().block();
                // Blocks of a cell are separated by \par, with none after the last, because \cell
                // ends the cell's final paragraph.
                for (QTextBlock b = cell.firstCursorPosition().block(); b.isValid(); b = b.next()) {
                    writeBlock(out, b, parts, true);
                    if (b == last)
                        break;
                    out.append("\\par ");
                }
            } else {
                out.append("\\pard\\intbl ");
            }
            out.append("\\cell\n");
        }
        out.append("\\row\n");
    }
}

class Writer
{
public:
    // The writer keeps a reference to the document, so the document must outlive write().
    Writer(const QTextDocument &document, double unitsPerPoint)
        : m_document(document),
          m_parts(document.defaultFont(), document.indentWidth(), unitsPerPoint)
    {
    }

    QByteArray write()
    {
        QByteArray body;
        // A starting capacity of two bytes per character plus room for control words; the buffer
        // still grows as needed.
        body.reserve(m_document.characterCount() * 2 + 1024);
        // A paragraph is ended by the \\par before the next one; a table's
        // rows end themselves.
        bool paragraphOpen = false;
        // Tables are written whole, and the loop resumes at the first block after the table's last
        // cell.
        for (QTextBlock block = m_document.begin(); block.isValid();) {
            // A \par is written only before a following paragraph, so the document's last
            // paragraph ends without one.
            if (paragraphOpen)
                body.append("\\par\n");
            if (QTextTable *table = QTextCursor(block).currentTable()) {
                writeTable(body, *table, m_parts);
                // A table's \row already ends it, so the next paragraph gets no \par before it.
                paragraphOpen = false;
                block = table->lastCursorPosition().block().next();
                continue;
            }
            writeBlock(body, block, m_parts);
            paragraphOpen = true;
            block = block.next();
        }
        // The head is built after the body, because writing the body is what fills the font and
        // colour tables.
        QByteArray out = m_parts.head();
        out.reserve(out.size() + body.size() + 2);
        out.append(body);
        out.append(RtfParts::kTail);
        return out;
    }

private:
    const QTextDocument &m_document;
    RtfParts m_parts;
};

} // namespace

QByteArray writeRtf(const QTextDocument &document, double unitsPerPoint)
{
    return Writer(document, unitsPerPoint).write();
}

QByteArray writeRtf(const QTextDocumentFragment &fragment, double unitsPerPoint)
{
    // The fragment is copied into a temporary document and written like any other document.
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertFragment(fragment);
    return writeRtf(document, unitsPerPoint);
}

// A table as a cursor at the end of a document of its own builds it.
class TableBuffer
{
public:
    // Holds the table that the sink calls build, until the outermost table ends.
    QTextDocument document;
    QTextCursor cursor{&document};
    CursorSink sink{cursor};
    // The nesting count of beginTable calls not yet closed by endTable.
    int depth = 0;
};

RtfStreamWriter::RtfStreamWriter(const QFont &defaultFont, double unitsPerPoint)
    : m_parts(std::make_unique<RtfParts>(defaultFont, QTextDocument().indentWidth(), unitsPerPoint))
{
}

RtfStreamWriter::~RtfStreamWriter() = default;

void RtfStreamWriter::setBlockFormat(const QTextBlockFormat &format)
{
    // Inside a table every call goes to the buffer's sink, and the paragraph being written outside
    // is left as it is.
    if (m_table) {
        m_table->sink.setBlockFormat(format);
        return;
    }
    m_blockFormat = format;
}

void RtfStreamWriter::insertText(const QString &text, const QTextCharFormat &format)
{
    if (m_table) {
        m_table->sink.insertText(text, format);
        return;
    }
    // The second callback ends the current paragraph through insertBlock, keeping the current
    // block format for the next one.
    forEachParagraphPiece(
        text,
        [&](QStringView piece) {
            // As in a document, text in the format of the text before it
            // joins it.
            if (m_runs.empty() || !(m_runs.back().first == format))
                m_runs.emplace_back(format, 0);
            // Runs store lengths into m_text. For example, "ab" in bold followed by "c" in plain
            // gives m_text "abc" and runs (bold, 2), (plain, 1).
            m_runs.back().second += piece.size();
            m_text.append(piece);
        },
        [&] { insertBlock(m_blockFormat, format); });
}

void RtfStreamWriter::insertBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat)
{
    if (m_table) {
        m_table->sink.insertBlock(format, charFormat);
        return;
    }
    // The pending paragraph is written and ended, and the new format applies to the paragraph that
    // follows.
    writeParagraph();
    m_body.append("\\par\n");
    m_blockFormat = format;
    m_afterParagraph = true;
}

void RtfStreamWriter::beginTable(const QTextTableFormat &format)
{
    // A nested table reuses the buffer, and only the depth count grows.
    if (!m_table)
        m_table = std::make_unique<TableBuffer>();
    ++m_table->depth;
    m_table->sink.beginTable(format);
}

void RtfStreamWriter::beginTableRow()
{
    if (m_table)
        m_table->sink.beginTableRow();
}

void RtfStreamWriter::beginTableCell(const QTextTableCellFormat &format)
{
    if (m_table)
        m_table->sink.beginTableCell(format);
}

void RtfStreamWriter::endTable()
{
    if (!m_table)
        return;
    m_table->sink.endTable();
    // Only the outermost endTable writes anything; inner tables stay in the buffer document.
    if (--m_table->depth > 0)
        return;
    // Moving the buffer out means later calls write to the body again, and the buffer is freed
    // when this scope ends.
    const std::unique_ptr<TableBuffer> buffer = std::move(m_table);
    const QTextTable *table = nullptr;
    // The first table frame at the document's top level is the one written.
    for (QTextFrame *frame : buffer->document.rootFrame()->childFrames())
        if ((table = qobject_cast<const QTextTable *>(frame)))
            break;
    if (!table)
        return; // a table without cells is none
    // As in the document: a paragraph with text stays before the table, and
    // so does an empty one at the start or after a table; the empty one after
    // a paragraph's end is where the table goes.
    if (!m_text.isEmpty() || !m_afterParagraph) {
        writeParagraph();
        m_body.append("\\par\n");
    }
    writeTable(m_body, *table, *m_parts);
    // After a table, block format and state start fresh, as at the start of a document.
    m_blockFormat = QTextBlockFormat();
    m_afterParagraph = false;
}

void RtfStreamWriter::writeParagraph()
{
    // The paragraph start is written even with no runs, so an empty paragraph is kept.
    m_parts->paragraph(m_body, m_blockFormat);
    qsizetype start = 0;
    for (const auto &[format, length] : m_runs) {
        m_parts->run(m_body, format, QStringView(m_text).sliced(start, length));
        start += length;
    }
    m_runs.clear();
    // Truncating rather than replacing the text leaves its buffer ready for the next paragraph.
    m_text.truncate(0);
}

RtfStreamWriter::Parts RtfStreamWriter::finish()
{
    // Tables still open are closed and written before the last paragraph.
    while (m_table)
        endTable();
    // The last paragraph is written without a \par, as in Writer.
    writeParagraph();
    Parts parts;
    parts.head = m_parts->head();
    parts.body = std::move(m_body);
    parts.tail = RtfParts::kTail;
    // The body is handed over and the writer's own is left empty, while its font and colour tables
    // stay as they are.
    m_body = QByteArray();
    return parts;
}

} // namespace kv::rtf
