/*
 * Reads a Word .docx package from memory into a TextSink. It opens the zip, finds the main part,
 * reads the theme's fonts and then the styles part into a Styles table, and streams the main part
 * token by token through BodyReader, which turns paragraphs, runs and the outermost tables into
 * sink calls. Properties are gathered as optional layers (document defaults, the resolved
 * paragraph style, a run style, the element's own properties), each later layer winning only where
 * it sets a value. Each paragraph end is held back until more content follows, so the last mark of
 * a cell or of the body adds no empty block. Failures become a message in m_errorString, with
 * false returned.
 */
#include "DocxReader.h"

#include "WordMl.h"
#include "WordPackage.h"
#include "platform/rtf/ParagraphKeeps.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/TableRows.h"
#include "platform/rtf/TextSink.h"
#include "platform/text/SafeFile.h"
#include "platform/zip/XmlPart.h"
#include "platform/zip/ZipArchive.h"

#include <QColor>
#include <QFileInfo>
#include <QHash>
#include <QTextLength>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kv::docx {
namespace {

using kv::zip::XmlPlace;

// A document of more styles is refused: Word's own documents hold a few
// hundred.
constexpr int kMaxStyles = 10000;
// Styles based on styles further than this are taken from here on; real
// chains are a handful long, and a loop ends here too.
constexpr int kMaxBasedOn = 64;
// Word's own limit of columns; cells past it are left out.
constexpr int kMaxColumns = 63;
// Text is handed on at least this often, however long a paragraph is.
constexpr qsizetype kTextPiece = 64 * 1024;
// Lengths in twips are held within the largest page Word makes (22 inches),
// font sizes (half-points) within what Word accepts.
constexpr int kMaxTwips = 31680;
// Half-points, so this bound is 1638 points.
constexpr int kMaxHalfPoints = 3276;
// Borders in eighths of a point, no wider than Word's widest.
constexpr int kMaxBorderEighths = 96;

// --- properties ---------------------------------------------------------------

template <class T> void overlay(std::optional<T> &value, const std::optional<T> &over)
{
    // An absent override keeps the lower layer's value, and a present one replaces it whole even
    // when it says off: bold=false laid over bold=true gives false.
    if (over)
        value = over;
}

// Character properties as one layer of the cascade: an unset field means this layer says nothing
// about it, so apply() lets a more specific layer win field by field.
struct RunProps
{
    std::optional<QString> font;
    std::optional<int> halfPoints;
    std::optional<bool> bold, italic, underline, strike, hidden;
    std::optional<int> vertical; // 1 superscript, -1 subscript, 0 neither
    std::optional<QColor> color; // invalid: automatic

    void apply(const RunProps &o)
    {
        overlay(font, o.font);
        overlay(halfPoints, o.halfPoints);
        overlay(bold, o.bold);
        overlay(italic, o.italic);
        overlay(underline, o.underline);
        overlay(strike, o.strike);
        overlay(hidden, o.hidden);
        overlay(vertical, o.vertical);
        overlay(color, o.color);
    }
};

// Paragraph properties in the document's own units (twips, 240ths of a line); they become sink
// units only in blockFormat().
struct ParaProps
{
    std::optional<Qt::Alignment> alignment;
    std::optional<int> left, right, first; // twips; `first` is negative when hanging
    std::optional<int> before, after;
    std::optional<int> line;     // 240ths of a line with rule 0, else twips
    std::optional<int> lineRule; // 0 auto, 1 exact, 2 at least
    std::optional<bool> keepNext, keepLines, pageBreakBefore;

    void apply(const ParaProps &o)
    {
        overlay(alignment, o.alignment);
        overlay(left, o.left);
        overlay(right, o.right);
        overlay(first, o.first);
        overlay(before, o.before);
        overlay(after, o.after);
        overlay(line, o.line);
        overlay(lineRule, o.lineRule);
        overlay(keepNext, o.keepNext);
        overlay(keepLines, o.keepLines);
        overlay(pageBreakBefore, o.pageBreakBefore);
    }
};

// A border of 0 eighths is an explicit "no border", unlike an unset optional in Borders: a cell's
// nil side hides the table's inside line instead of falling back to it.
struct Border
{
    int eighths = 0; // 0: no border
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_None;
    QColor color;
};

struct Borders
{
    std::optional<Border> top, left, bottom, right, insideH, insideV;

    // Maps a border element's local name to its slot, taking start and end as left and right.
    // Unknown names give nullptr, and callers then ignore the element.
    std::optional<Border> *side(QStringView name)
    {
        if (name == u"top")
            return &top;
        if (name == u"left" || name == u"start")
            return &left;
        if (name == u"bottom")
            return &bottom;
        if (name == u"right" || name == u"end")
            return &right;
        if (name == u"insideH")
            return &insideH;
        if (name == u"insideV")
            return &insideV;
        return nullptr;
    }
    void apply(const Borders &o)
    {
        overlay(top, o.top);
        overlay(left, o.left);
        overlay(bottom, o.bottom);
        overlay(right, o.right);
        overlay(insideH, o.insideH);
        overlay(insideV, o.insideV);
    }
};

QStringView attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    // By local name: the prefix and namespace differ between the transitional
    // and the strict form of the format.
    for (const QXmlStreamAttribute &a : xml.attributes())
        if (a.name() == name)
            return a.value();
    // A missing attribute gives an empty view, which the parsers below treat as absent.
    return {};
}

// Parses as a double, so "12.7" is accepted, then clamps and truncates toward zero. "12.7" gives
// 12; "99999" within ±31680 gives 31680; empty text, "abc" or "inf" give nullopt, so the layer
// stays unset.
std::optional<int> number(QStringView text, int low, int high)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return int(std::clamp(value, double(low), double(high)));
}

std::optional<int> twips(const QXmlStreamReader &xml, QLatin1StringView name)
{
    // Negative values are kept here; callers that need non-negative lengths clamp again.
    return number(attribute(xml, name), -kMaxTwips, kMaxTwips);
}

// A property that is on unless its value says off.
bool onOff(const QXmlStreamReader &xml)
{
    // With no val attribute the empty view is not in the off list, so a bare <w:b/> means bold.
    const QStringView value = attribute(xml, QLatin1StringView("val"));
    return !(value == u"0" || value == u"false" || value == u"off" || value == u"none");
}

std::optional<QColor> color(QStringView hex)
{
    // Empty or malformed values give nullopt, so the layer says nothing. "auto" gives an invalid
    // QColor: a value that is present and means automatic, which charFormat then leaves unset.
    // Only six hex digits are accepted.
    if (hex.isEmpty())
        return std::nullopt;
    if (hex == u"auto")
        return QColor();
    if (hex.size() != 6)
        return std::nullopt;
    const QColor c(QStringLiteral("#") + hex.toString());
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}

// The fonts of the document's theme, which styles and runs may name
// instead of a font ("minorHAnsi": the body font, "major...": headings').
struct ThemeFonts
{
    QString major, minor;
};

// Takes a property element inside w:rPr; others are passed over.
void runProperty(const QXmlStreamReader &xml, RunProps &props, const ThemeFonts &theme)
{
    const QStringView name = xml.name();
    if (name == u"rFonts") {
        // Cyrillic text is in the range Word gives the hAnsi font; a theme
        // font, where one is named, stands before the font's own name.
        for (const char *which : {"hAnsi", "ascii", "cs"}) {
            // For each attribute family in turn, a theme reference such as hAnsiTheme="minorHAnsi"
            // replaces the literal font name. The first family that yields a non-empty name of at
            // most 256 characters wins, and the later ones are not read.
            const QStringView themed =
                attribute(xml, QLatin1StringView(QByteArray(which) + "Theme"));
            const QString &fromTheme = themed.startsWith(u"major")   ? theme.major
                                       : themed.startsWith(u"minor") ? theme.minor
                                                                     : QString();
            const QStringView font =
                fromTheme.isEmpty() ? attribute(xml, QLatin1StringView(which)) : fromTheme;
            if (!font.isEmpty() && font.size() <= 256) {
                props.font = font.toString();
                break;
            }
        }
    } else if (name == u"sz") {
        // Half-points: val 24 is 12 points. Values below 2 are raised to 2, and unreadable ones
        // leave the size unset.
        if (const auto size = number(attribute(xml, QLatin1StringView("val")), 2, kMaxHalfPoints))
            props.halfPoints = size;
    } else if (name == u"b") {
        props.bold = onOff(xml);
    } else if (name == u"i") {
        props.italic = onOff(xml);
    } else if (name == u"u") {
        props.underline = onOff(xml);
    } else if (name == u"strike" || name == u"dstrike") {
        props.strike = onOff(xml);
    } else if (name == u"vanish") {
        props.hidden = onOff(xml);
    } else if (name == u"vertAlign") {
        const QStringView value = attribute(xml, QLatin1StringView("val"));
        // Any other value, baseline included, sets 0 explicitly, so it can cancel a style's
        // superscript.
        props.vertical = value == u"superscript" ? 1 : value == u"subscript" ? -1 : 0;
    } else if (name == u"color") {
        if (const auto c = color(attribute(xml, QLatin1StringView("val"))))
            props.color = c;
    }
}

void paraProperty(const QXmlStreamReader &xml, ParaProps &props)
{
    const QStringView name = xml.name();
    if (name == u"jc") {
        const QStringView value = attribute(xml, QLatin1StringView("val"));
        // Values not listed, left and start among them, set left alignment explicitly, which can
        // override a style's centring.
        if (value == u"center")
            props.alignment = Qt::AlignHCenter;
        else if (value == u"right" || value == u"end")
            props.alignment = Qt::AlignRight;
        else if (value == u"both" || value == u"distribute" || value.startsWith(u"thaiDist") ||
                 value.endsWith(u"Kashida"))
            props.alignment = Qt::AlignJustify;
        else
            props.alignment = Qt::AlignLeft;
    } else if (name == u"ind") {
        // Both spellings are read; when both appear, start wins because it is read last.
        for (const char *left : {"left", "start"})
            if (const auto v = twips(xml, QLatin1StringView(left)))
                props.left = v;
        for (const char *right : {"right", "end"})
            if (const auto v = twips(xml, QLatin1StringView(right)))
                props.right = v;
        if (const auto v = twips(xml, QLatin1StringView("firstLine")))
            props.first = v;
        // hanging is read after firstLine, so it wins when both appear. It is stored negated:
        // hanging 360 gives first -360.
        if (const auto v = twips(xml, QLatin1StringView("hanging")))
            props.first = -*v;
    } else if (name == u"spacing") {
        // Negative spacing is raised to zero.
        if (const auto v = twips(xml, QLatin1StringView("before")))
            props.before = std::max(0, *v);
        if (const auto v = twips(xml, QLatin1StringView("after")))
            props.after = std::max(0, *v);
        // line and lineRule are always set together, so a later layer's line never mixes with an
        // earlier layer's rule. line is made at least 1, and an absent or unknown rule means auto
        // (0).
        if (const auto v = twips(xml, QLatin1StringView("line"))) {
            const QStringView rule = attribute(xml, QLatin1StringView("lineRule"));
            props.line = std::max(1, std::abs(*v));
            props.lineRule = rule == u"exact" ? 1 : rule == u"atLeast" ? 2 : 0;
        }
    } else if (name == u"keepNext") {
        props.keepNext = onOff(xml);
    } else if (name == u"keepLines") {
        props.keepLines = onOff(xml);
    } else if (name == u"pageBreakBefore") {
        props.pageBreakBefore = onOff(xml);
    }
}

Border border(const QXmlStreamReader &xml)
{
    // With no val, or with nil or none, the result is an explicit removal: 0 eighths, style None.
    // A missing size defaults to 4 eighths, unknown border kinds fall back to solid, and a missing
    // colour is an invalid QColor that leaves the brush unset.
    Border b;
    const QStringView value = attribute(xml, QLatin1StringView("val"));
    if (value.isEmpty() || value == u"nil" || value == u"none")
        return b;
    b.eighths = number(attribute(xml, QLatin1StringView("sz")), 2, kMaxBorderEighths).value_or(4);
    if (value == u"double")
        b.style = QTextFrameFormat::BorderStyle_Double;
    else if (value == u"dotted")
        b.style = QTextFrameFormat::BorderStyle_Dotted;
    else if (value == u"dashed" || value == u"dashSmallGap")
        b.style = QTextFrameFormat::BorderStyle_Dashed;
    else if (value == u"dotDash")
        b.style = QTextFrameFormat::BorderStyle_DotDash;
    else if (value == u"dotDotDash")
        b.style = QTextFrameFormat::BorderStyle_DotDotDash;
    else
        b.style = QTextFrameFormat::BorderStyle_Solid;
    b.color = color(attribute(xml, QLatin1StringView("color"))).value_or(QColor());
    return b;
}

// --- styles -------------------------------------------------------------------

struct Style
{
    // Only the style's own properties; what it inherits is merged in Styles::resolved.
    QString basedOn;
    ParaProps para;
    RunProps run;
    Borders tableBorders;
};

// The styles part: the defaults of the document and its styles by id,
// resolved along their basedOn chains.
class Styles
{
public:
    // Must run before read(): runProperty resolves theme font references against m_theme while the
    // styles are read.
    void readTheme(const kv::zip::ZipArchive &zip, const QString &member);
    void read(const kv::zip::ZipArchive &zip, const QString &member);
    const ThemeFonts &theme() const { return m_theme; }

    const RunProps &defaultRun() const { return m_defaultRun; }
    const ParaProps &defaultPara() const { return m_defaultPara; }
    const QString &defaultParagraphStyle() const { return m_defaultParagraph; }
    // The style `id` with what it is based on, the nearest winning; a
    // missing id gives an empty style.
    const Style &resolved(const QString &id);

private:
    std::vector<const Style *> chain(const QString &id) const;

    ThemeFonts m_theme;
    RunProps m_defaultRun;
    ParaProps m_defaultPara;
    QString m_defaultParagraph;
    // Styles as read, keyed by styleId; a later style with the same id replaces an earlier one.
    QHash<QString, Style> m_styles;
    // Merged styles, filled lazily by resolved(). Callers use each returned reference before
    // calling resolved() again, since inserting into a QHash can move its entries.
    QHash<QString, Style> m_resolved;
};

void Styles::read(const kv::zip::ZipArchive &zip, const QString &member)
{
    std::vector<QString> names; // the open elements' local names
    Style current;
    QString currentId;
    bool currentDefaultParagraph = false;
    // parent(0) is the innermost open element and parent(1) its parent; past the stack's bottom
    // the view is empty.
    const auto parent = [&](std::size_t up) -> QStringView {
        return names.size() > up ? QStringView(names[names.size() - 1 - up]) : QStringView();
    };
    kv::zip::XmlPartOptions options;
    options.maxSize = DocxReader::kMaxStylesSize;
    kv::zip::readXmlPart(
        zip, member,
        [&](const QXmlStreamReader &xml, XmlPlace &place) {
            if (xml.isEndElement()) {
                if (!names.empty())
                    names.pop_back();
                // A style is stored at its end tag, once all its children are read. names is
                // already popped, so parent(0) is the style's own parent. Styles without a styleId
                // are dropped.
                if (xml.name() == u"style" && parent(0) == u"styles" && !currentId.isEmpty()) {
                    // The limit counts stored ids. Reaching it aborts the whole read with
                    // TooLarge, which DocxReader::read turns into a failure message.
                    if (m_styles.size() >= kMaxStyles)
                        throw kv::zip::XmlPartError(
                            kv::zip::XmlPartError::Kind::TooLarge,
                            QStringLiteral("в документе больше %1 стилей").arg(kMaxStyles));
                    // Only the first style marked as the default paragraph style counts.
                    if (currentDefaultParagraph && m_defaultParagraph.isEmpty())
                        m_defaultParagraph = currentId;
                    m_styles.insert(currentId, std::move(current));
                    currentId.clear();
                }
                return;
            }
            if (!xml.isStartElement())
                return;
            const QStringView name = xml.name();
            // Elements of other namespaces are skipped with their content and never pushed on
            // names.
            if (!isWordNamespace(xml.namespaceUri())) {
                place.skipElement();
                return;
            }
            const QStringView up = parent(0);
            const QStringView up2 = parent(1);
            const QStringView up3 = parent(2);
            // A new style resets current; its id is cut to 256 characters.
            if (name == u"style" && up == u"styles") {
                current = Style();
                currentId = attribute(xml, QLatin1StringView("styleId")).left(256).toString();
                currentDefaultParagraph =
                    attribute(xml, QLatin1StringView("type")) == u"paragraph" &&
                    (attribute(xml, QLatin1StringView("default")) == u"1" ||
                     attribute(xml, QLatin1StringView("default")) == u"true");
            } else if (name == u"basedOn" && up == u"style") {
                current.basedOn = attribute(xml, QLatin1StringView("val")).left(256).toString();
            } else if (up == u"rPr" && up2 == u"style") {
                runProperty(xml, current.run, m_theme);
            } else if (up == u"pPr" && up2 == u"style") {
                paraProperty(xml, current.para);
            } else if (up == u"rPr" && up2 == u"rPrDefault") {
                runProperty(xml, m_defaultRun, m_theme);
            } else if (up == u"pPr" && up2 == u"pPrDefault") {
                paraProperty(xml, m_defaultPara);
            } else if (up == u"tblBorders" && up2 == u"tblPr" && up3 == u"style") {
                if (auto *side = current.tableBorders.side(name))
                    *side = border(xml);
            } else if (name == u"tblStylePr" || name == u"latentStyles") {
                place.skipElement(); // conditional formats and names only
                return;
            }
            names.push_back(name.toString());
        },
        options);
}

void Styles::readTheme(const kv::zip::ZipArchive &zip, const QString &member)
{
    // Takes the first latin typeface inside majorFont and inside minorFont. font is null outside
    // those two elements, so latin elsewhere is ignored; elements are matched by local name only.
    QString *font = nullptr; // the theme font being read
    kv::zip::XmlPartOptions options;
    options.maxSize = DocxReader::kMaxStylesSize;
    kv::zip::readXmlPart(
        zip, member,
        [&](const QXmlStreamReader &xml, XmlPlace &) {
            if (xml.isEndElement() && (xml.name() == u"majorFont" || xml.name() == u"minorFont"))
                font = nullptr;
            if (!xml.isStartElement())
                return;
            if (xml.name() == u"majorFont")
                font = &m_theme.major;
            else if (xml.name() == u"minorFont")
                font = &m_theme.minor;
            else if (font && font->isEmpty() && xml.name() == u"latin")
                *font = attribute(xml, QLatin1StringView("typeface")).left(256).toString();
        },
        options);
}

// Follows basedOn links from `id`, stopping at an empty or unknown id or after 64 styles. A loop
// A→B→A therefore yields 64 entries, A and B alternating, instead of running forever.
std::vector<const Style *> Styles::chain(const QString &id) const
{
    std::vector<const Style *> out; // the style first, its bases after it
    QString at = id;
    while (!at.isEmpty() && out.size() < std::size_t(kMaxBasedOn)) {
        const auto found = m_styles.constFind(at);
        if (found == m_styles.constEnd())
            break;
        out.push_back(&found.value());
        at = found->basedOn;
    }
    return out;
}

const Style &Styles::resolved(const QString &id)
{
    // Only styles that exist are kept, so that the names a document asks
    // for cannot fill memory.
    static const Style kNone;
    if (!m_styles.contains(id))
        return kNone;
    const auto cached = m_resolved.constFind(id);
    if (cached != m_resolved.constEnd())
        return cached.value();
    Style style;
    const std::vector<const Style *> bases = chain(id);
    // Applied from the farthest base to the style itself, so nearer styles win. For the chain
    // [Heading1, Normal], Normal's values go in first and Heading1's override them.
    for (auto it = bases.rbegin(); it != bases.rend(); ++it) {
        style.para.apply((*it)->para);
        style.run.apply((*it)->run);
        style.tableBorders.apply((*it)->tableBorders);
    }
    return m_resolved.insert(id, std::move(style)).value();
}

// --- the body -----------------------------------------------------------------

// Elements whose content is no part of the visible text, or old
// properties kept for tracked changes.
bool skipped(QStringView name)
{
    // Matched by local name only; the caller skips a matching element with its whole content.
    static const char *const kNames[] = {
        "del",        "moveFrom",   "pPrChange", "rPrChange", "sectPrChange",  "tblPrChange",
        "trPrChange", "tcPrChange", "sdtPr",     "sdtEndPr",  "drawing",       "pict",
        "object",     "instrText",  "delText",   "fldData",   "tblGridChange", "numberingChange",
        "footnotes",  "endnotes",   "tabs",
    };
    for (const char *skip : kNames)
        if (name == QLatin1StringView(skip))
            return true;
    return false;
}

// Text as a document may hold it: controls that would end a paragraph or
// stand for objects are no text.
QString cleanText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Each line end becomes a space: "a\r\nb" becomes "a  b", with two spaces.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r')
            out.append(u' ');
        else if ((u < 0x20 && u != u'\t') || u == 0x7F || kv::rtf::endsParagraphInText(u))
            continue;
        else if (u == 0xFFFC)
            out.append(QChar(0xFFFD));
        else
            out.append(c);
    }
    return out;
}

// Receives every XML token of the main part and turns it into sink calls. The depth of the open
// paragraph, run, text element and table cell tells which end tag closes each of them. Text is
// buffered in one format and handed on when the format changes, the piece fills, or a boundary
// needs it. A paragraph end is held back as m_breakDue until more content follows, so that a
// table, a cell's end or the body's end can take its place.
class BodyReader
{
public:
    // A unitsPerPoint of zero or below is taken as 1. m_unitsPerTwip is a twentieth of it: 1.0
    // unit per point gives 0.05 per twip.
    BodyReader(kv::rtf::TextSink &sink, Styles &styles, double unitsPerPoint)
        : m_sink(sink), m_styles(styles),
          m_unitsPerTwip((unitsPerPoint > 0 ? unitsPerPoint : 1.0) / 20.0)
    {
    }

    void token(const QXmlStreamReader &xml, XmlPlace &place);
    const std::string &pageSettings() const { return m_pageSettings; }

private:
    // One open table. m_tables holds the nesting; only the front (outermost) one is sent to the
    // sink, and the back one receives rows, cells and properties.
    struct Table
    {
        int depth = 0;
        bool emitting = false; // the outermost table: through the sink's table calls
        // Set by beginTableIfDue at the first row; until then nothing of this table has reached
        // the sink.
        bool begun = false;
        QString style;
        Borders borders;
        std::optional<Qt::Alignment> alignment;
        // The table's left cell margin in twips, used as the padding of every cell; 108 when
        // unset.
        std::optional<int> cellMargin;
        QList<QTextLength> columns;
        int rows = 0;
        int cellsInRow = 0;
        // True between a tc's start and end. A tc or tr met while it is set is skipped.
        bool inCell = false;
        int cellDepth = 0;
        // Whether beginTableCell has been sent for the current cell. It is held back until the
        // cell's first paragraph or the cell's end.
        bool cellBegun = false;
        int span = 1;      // the columns the cell takes
        int gridAfter = 0; // columns left empty after the row's cells
        // The format the current cell began with, reused for the empty cells its gridSpan adds.
        QTextTableCellFormat cellFormat;
        // The exact row height in sink units, 0 when the row has no exact height.
        double rowHeight = 0;
        Borders cellBorders;
        std::optional<QColor> cellFill;
        std::optional<QTextCharFormat::VerticalAlignment> cellAlign;
    };

    QStringView parent(std::size_t up) const
    {
        return m_names.size() > up ? QStringView(m_names[m_names.size() - 1 - up]) : QStringView();
    }
    void start(const QXmlStreamReader &xml, XmlPlace &place);
    void end(QStringView name, int depth);

    void beginParagraph(int depth);
    void endParagraph();
    void addText(const QString &text);
    void flushText();
    void flushBreak();
    void pageBreak();
    const QTextCharFormat &runFormat();
    QTextCharFormat charFormat(const RunProps &props) const;
    QTextBlockFormat blockFormat() const;
    void beginTableIfDue(Table &table);
    void beginCellIfDue(Table &table);
    // `count` empty cells of `format` in the current row, within its columns.
    void fillCells(Table &table, int count, QTextTableCellFormat format);
    Table *emittingTable()
    {
        return !m_tables.empty() && m_tables.front().emitting ? &m_tables.front() : nullptr;
    }
    void readSection(const QXmlStreamReader &xml);
    double units(int twips) const { return twips * m_unitsPerTwip; }

    kv::rtf::TextSink &m_sink;
    Styles &m_styles;
    double m_unitsPerTwip;
    std::vector<QString> m_names; // the open elements' local names, in the body
    // 0 before w:body, its depth while inside it, -1 after it ends, so only the first body is
    // read.
    int m_bodyDepth = 0;

    // The paragraph being read.
    int m_paraDepth = 0; // 0 outside one
    QString m_paraStyle;
    ParaProps m_para;
    RunProps m_mark;
    // Whether text has reached the sink since the last block was inserted; a page break closes a
    // paragraph only when it has text.
    bool m_blockHasText = false;
    // The run being read.
    int m_runDepth = 0;
    // The depth of the open w:t; characters count only at exactly this depth.
    int m_textDepth = 0;
    QString m_runStyle;
    RunProps m_run;
    // The merged format of the current run, cached and reset whenever a run property or the run
    // style changes.
    std::optional<QTextCharFormat> m_runFormat;
    // Set as a side effect of runFormat(), so it holds only after that has been called for the
    // current run.
    bool m_runHidden = false;
    // Text not yet handed on, in one format.
    QString m_text;
    QTextCharFormat m_textFormat;
    // The paragraph before has ended: the next content begins a new one.
    bool m_breakDue = false;
    // The character format of the held-back paragraph mark.
    QTextCharFormat m_breakChar;
    // The block format of the paragraph ended last, given again at the body's end when a held-back
    // end becomes the final block.
    QTextBlockFormat m_lastBlock;
    // Set by a page break inside a run; the next block format computed gets a page break before
    // it.
    bool m_pageBreakNext = false;

    std::vector<Table> m_tables;
    // Set at the end of the first sectPr that produced page settings; later sections are then
    // ignored.
    bool m_sectionRead = false;
    std::string m_pageSettings;
    struct Page
    {
        std::optional<int> width, height, left, right, top, bottom;
    } m_page;
};

void BodyReader::token(const QXmlStreamReader &xml, XmlPlace &place)
{
    if (xml.isCharacters()) {
        // Only characters directly inside the open w:t are text.
        if (m_textDepth != 0 && m_textDepth == place.depth)
            addText(cleanText(xml.text()));
        return;
    }
    if (xml.isStartElement()) {
        start(xml, place);
        return;
    }
    if (!xml.isEndElement())
        return;
    if (m_bodyDepth <= 0)
        return;
    if (place.depth == m_bodyDepth) {
        // The end of the body: the last paragraph's end, as a document's
        // last paragraph mark gives it.
        flushText();
        if (m_breakDue) {
            m_sink.insertBlock(QTextBlockFormat(), m_breakChar);
            m_breakDue = false;
            m_sink.setBlockFormat(m_lastBlock);
        }
        m_bodyDepth = -1; // nothing after it counts
        m_names.clear();
        return;
    }
    if (!m_names.empty())
        m_names.pop_back();
    end(xml.name(), place.depth);
}

void BodyReader::start(const QXmlStreamReader &xml, XmlPlace &place)
{
    const QStringView name = xml.name();
    // Before the body only the search for it runs; after the body (depth -1) nothing is read.
    if (m_bodyDepth <= 0) {
        if (m_bodyDepth == 0 && name == u"body" && isWordNamespace(xml.namespaceUri()))
            m_bodyDepth = place.depth;
        return;
    }
    if (xml.namespaceUri() == u"http://schemas.openxmlformats.org/markup-compatibility/2006") {
        // The alternative content for older programs repeats the chosen one.
        if (name == u"Fallback")
            place.skipElement();
        else
            m_names.push_back(name.toString());
        return;
    }
    if (!isWordNamespace(xml.namespaceUri()) || skipped(name)) {
        place.skipElement();
        return;
    }
    const bool structure = name == u"tbl" || name == u"tr" || name == u"tc";
    if ((!m_tables.empty() && m_tables.front().emitting && !m_tables.front().inCell &&
         (name == u"p" || name == u"tbl")) ||
        (m_paraDepth != 0 && structure) || (m_tables.empty() && structure && name != u"tbl")) {
        // Content of a table outside its cells, and a table's parts inside a
        // paragraph or outside a table, have no place in the text.
        place.skipElement();
        return;
    }
    // Taken before this element is pushed, so up is its own parent.
    const QStringView up = parent(0);
    const QStringView up2 = parent(1);
    m_names.push_back(name.toString());

    if (name == u"p") {
        // A paragraph nested in an open one does not restart it; end() ignores its end tag because
        // the depth differs from m_paraDepth.
        if (m_paraDepth == 0)
            beginParagraph(place.depth);
    } else if (name == u"r") {
        // A new run drops the previous run's properties and cached format.
        m_runDepth = place.depth;
        m_runStyle.clear();
        m_run = RunProps();
        m_runFormat.reset();
    } else if (name == u"t" && m_runDepth != 0) {
        m_textDepth = place.depth;
    } else if (up == u"rPr" && up2 == u"r") {
        if (name == u"rStyle")
            m_runStyle = attribute(xml, QLatin1StringView("val")).left(256).toString();
        else
            runProperty(xml, m_run, m_styles.theme());
        // Any run property resets the cached format, even one that runProperty ignores.
        m_runFormat.reset();
    } else if (m_runDepth != 0 && (name == u"tab" || name == u"ptab")) {
        addText(QStringLiteral("\t"));
    } else if (m_runDepth != 0 && (name == u"br" || name == u"cr")) {
        const QStringView type = attribute(xml, QLatin1StringView("type"));
        if (type == u"page")
            pageBreak();
        else if (type != u"column")
            addText(QString(QChar::LineSeparator));
    } else if (m_runDepth != 0 && name == u"noBreakHyphen") {
        addText(QStringLiteral("-"));
    } else if (m_runDepth != 0 && name == u"softHyphen") {
        addText(QString(QChar(0x00AD)));
    } else if (name == u"sectPr") {
        // Each sectPr starts its page values afresh until one section has produced settings.
        if (!m_sectionRead)
            m_page = Page();
    } else if (up == u"sectPr") {
        if (!m_sectionRead)
            readSection(xml);
    } else if (up == u"pPr" && up2 == u"p") {
        if (name == u"pStyle")
            m_paraStyle = attribute(xml, QLatin1StringView("val")).left(256).toString();
        else
            paraProperty(xml, m_para);
    } else if (up == u"rPr" && up2 == u"pPr") {
        runProperty(xml, m_mark, m_styles.theme());
    } else if (name == u"tbl") {
        // Only a table opened while none is open emits. A nested one is kept to track its depth
        // and cells, and its paragraphs become paragraphs of the enclosing cell.
        Table table;
        table.depth = place.depth;
        table.emitting = m_tables.empty();
        m_tables.push_back(table);
    } else if (!m_tables.empty()) {
        Table &table = m_tables.back();
        if (name == u"tr") {
            if (table.inCell) {
                // A row inside a cell of its own table has no place.
                place.skipElement();
                m_names.pop_back();
                return;
            }
            if (table.emitting) {
                // The sink's table begins at the first row, after the tblPr and tblGrid that
                // precede it have been read.
                beginTableIfDue(table);
                m_sink.beginTableRow();
            }
            // Counted from 1, so beginCellIfDue can tell the first row (rows == 1) by its top
            // edge.
            ++table.rows;
            table.cellsInRow = 0;
            table.rowHeight = 0;
            table.gridAfter = 0;
        } else if (up == u"tblPr" && name == u"tblStyle") {
            table.style = attribute(xml, QLatin1StringView("val")).left(256).toString();
        } else if (up == u"tblPr" && name == u"jc") {
            const QStringView value = attribute(xml, QLatin1StringView("val"));
            table.alignment = value == u"center"                       ? Qt::AlignHCenter
                              : (value == u"right" || value == u"end") ? Qt::AlignRight
                                                                       : Qt::AlignLeft;
        } else if (up == u"tblBorders" && up2 == u"tblPr") {
            if (auto *side = table.borders.side(name))
                *side = border(xml);
        } else if (up == u"tblCellMar" && (name == u"left" || name == u"start")) {
            // Only the left margin is read, and it becomes the padding of every cell on every
            // side.
            if (const auto w = twips(xml, QLatin1StringView("w")))
                table.cellMargin = std::max(0, *w);
        } else if (up == u"tblGrid" && name == u"gridCol") {
            // Columns past 63 are left out; missing or negative widths give 0.
            if (table.columns.size() < kMaxColumns)
                table.columns.append(QTextLength(
                    QTextLength::FixedLength,
                    units(std::max(0, twips(xml, QLatin1StringView("w")).value_or(0)))));
        } else if (up == u"trPr" && (name == u"gridBefore" || name == u"gridAfter")) {
            const int count =
                number(attribute(xml, QLatin1StringView("val")), 0, kMaxColumns).value_or(0);
            // gridAfter is kept and its empty cells close the row. gridBefore's empty cells are
            // added at once, before the row's first cell.
            if (name == u"gridAfter")
                table.gridAfter = count;
            else
                fillCells(table, count, QTextTableCellFormat());
        } else if (up == u"tcPr" && name == u"gridSpan") {
            // Clamped to 1..63; the extra columns are added as empty cells when the cell ends.
            table.span =
                number(attribute(xml, QLatin1StringView("val")), 1, kMaxColumns).value_or(1);
        } else if (up == u"trPr" && name == u"trHeight") {
            // Only exact heights are kept; any other rule leaves rowHeight at 0.
            if (attribute(xml, QLatin1StringView("hRule")) == u"exact")
                table.rowHeight =
                    units(std::max(0, twips(xml, QLatin1StringView("val")).value_or(0)));
        } else if (name == u"tc") {
            // A tc while a cell of this table is open, or past 63 cells of an emitting row, is
            // skipped with its content.
            if (table.inCell || (table.emitting && table.cellsInRow >= kMaxColumns)) {
                place.skipElement();
                m_names.pop_back();
                return;
            }
            table.inCell = true;
            table.cellDepth = place.depth;
            table.cellBegun = false;
            table.span = 1;
            table.cellBorders = Borders();
            table.cellFill.reset();
            table.cellAlign.reset();
        } else if (up == u"tcBorders" && up2 == u"tcPr") {
            if (auto *side = table.cellBorders.side(name))
                *side = border(xml);
        } else if (up == u"tcPr" && name == u"shd") {
            // Automatic or malformed fills give no background.
            if (const auto fill = color(attribute(xml, QLatin1StringView("fill")));
                fill && fill->isValid())
                table.cellFill = fill;
        } else if (up == u"tcPr" && name == u"vAlign") {
            const QStringView value = attribute(xml, QLatin1StringView("val"));
            // Any other value, or none, aligns to the top.
            table.cellAlign = value == u"center"   ? QTextCharFormat::AlignMiddle
                              : value == u"bottom" ? QTextCharFormat::AlignBottom
                                                   : QTextCharFormat::AlignTop;
        }
    }
}

void BodyReader::end(QStringView name, int depth)
{
    // Checked before the names, so the end of the open w:t only closes the text.
    if (depth == m_textDepth) {
        m_textDepth = 0;
        return;
    }
    if (name == u"p") {
        if (depth == m_paraDepth)
            endParagraph();
        return;
    }
    if (name == u"r") {
        if (depth == m_runDepth)
            m_runDepth = 0;
        // Reset at the end of any r, so the end of a nested run makes the outer run compute its
        // format again.
        m_runFormat.reset();
        return;
    }
    if (name == u"sectPr") {
        // An empty sectPr, or one without both a page width and height, leaves the next sectPr to
        // be read.
        m_sectionRead = m_sectionRead || !m_pageSettings.empty();
        return;
    }
    if (m_tables.empty())
        return;
    Table &table = m_tables.back();
    // The depth check lets only the table's own end tag close it.
    if (name == u"tbl" && depth == table.depth) {
        // A table that never had a row never began, so no endTable is sent for it.
        if (table.emitting && table.begun) {
            flushText();
            m_sink.endTable();
            // The text goes on in a new paragraph.
            m_breakDue = false;
            m_blockHasText = false;
        }
        m_tables.pop_back();
    } else if (name == u"tc" && table.inCell && depth == table.cellDepth) {
        table.inCell = false;
        ++table.cellsInRow;
        // A cell of a nested table, or of a table not yet begun, is only counted.
        if (!table.emitting || !table.begun)
            return;
        // An empty cell has had no paragraph to begin it, so it begins here; every emitting cell
        // reaches the sink.
        beginCellIfDue(table);
        flushText();
        // The cell's last paragraph is ended by what comes next.
        m_breakDue = false;
        // Cleared so the next cell begins afresh. With gridSpan 3, fillCells below adds two empty
        // cells of this cell's format, so the row counts three columns.
        table.cellBegun = false;
        // A cell merged across columns: the columns after the first are
        // empty cells of its format, so that every row has its columns.
        fillCells(table, table.span - 1, table.cellFormat);
    } else if (name == u"tr" && table.emitting) {
        // gridAfter's empty cells close the row, so its column count matches the grid.
        fillCells(table, table.gridAfter, QTextTableCellFormat());
        table.gridAfter = 0;
    }
}

void BodyReader::fillCells(Table &table, int count, QTextTableCellFormat format)
{
    // Nothing is added for nested tables, for tables not yet begun, or while a cell is open.
    if (!table.emitting || !table.begun || table.inCell)
        return;
    if (table.rowHeight > 0)
        format.setProperty(kv::rtf::kFixedRowHeightProperty, table.rowHeight);
    // Stops at 63 cells a row, so a large gridBefore or gridAfter on a full row adds nothing.
    for (int i = 0; i < count && table.cellsInRow < kMaxColumns; ++i) {
        flushText();
        m_sink.beginTableCell(format);
        ++table.cellsInRow;
        m_breakDue = false;
        m_blockHasText = false;
    }
}

void BodyReader::beginTableIfDue(Table &table)
{
    if (table.begun)
        return;
    // A held-back paragraph end reaches the sink before the table does.
    flushBreak();
    QTextTableFormat format;
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    // 108 twips when unset: at 1 unit per point, 108 × 0.05 = 5.4 units of padding.
    format.setCellPadding(units(table.cellMargin.value_or(108)));
    if (table.alignment)
        format.setAlignment(*table.alignment);
    if (!table.columns.isEmpty())
        format.setColumnWidthConstraints(table.columns);
    // The table's outer edge is its frame; the lines between cells are the
    // cells' own.
    Borders borders = m_styles.resolved(table.style).tableBorders;
    // The style's borders first, then the table's own over them. The result is stored back so
    // beginCellIfDue sees the merged inside lines.
    borders.apply(table.borders);
    table.borders = borders;
    int outer = 0;
    Border frame;
    // The widest of the four outer sides gives the whole frame: top 4 and left 12 eighths give a
    // frame of 12 eighths in the left side's style and colour. Ties keep the earlier side.
    for (const auto &side : {borders.top, borders.left, borders.bottom, borders.right})
        if (side && side->eighths > outer) {
            outer = side->eighths;
            frame = *side;
        }
    // Eighths of a point to sink units: 12 eighths at 1 unit per point give 1.5.
    format.setBorder(outer / 8.0 * m_unitsPerTwip * 20.0);
    format.setBorderStyle(outer > 0 ? frame.style : QTextFrameFormat::BorderStyle_None);
    if (frame.color.isValid())
        format.setBorderBrush(frame.color);
    m_sink.beginTable(format);
    table.begun = true;
}

void BodyReader::beginCellIfDue(Table &table)
{
    if (table.cellBegun)
        return;
    flushText();
    QTextTableCellFormat format;
    // Sink units per eighth of a point: 0.125 at 1 unit per point.
    const double perEighth = m_unitsPerTwip * 20.0 / 8.0;
    const auto set = [&](const std::optional<Border> &own, const std::optional<Border> &inside,
                         bool edge, auto width, auto style, auto brush) {
        // The cell's own side wins. Without one, the table's inside line applies except on an
        // outer edge, where the table frame stands. Top counts as an edge on the first row and
        // left on the row's first cell; bottom and right always count as edges, so only the cell's
        // own lines draw them.
        const std::optional<Border> &b = own ? own : (edge ? std::optional<Border>() : inside);
        if (!b)
            return;
        (format.*width)(b->eighths * perEighth);
        (format.*style)(b->eighths > 0 ? b->style : QTextFrameFormat::BorderStyle_None);
        if (b->color.isValid())
            (format.*brush)(QBrush(b->color));
    };
    const Borders &c = table.cellBorders;
    const Borders &t = table.borders;
    set(c.top, t.insideH, table.rows == 1, &QTextTableCellFormat::setTopBorder,
        &QTextTableCellFormat::setTopBorderStyle, &QTextTableCellFormat::setTopBorderBrush);
    set(c.left, t.insideV, table.cellsInRow == 0, &QTextTableCellFormat::setLeftBorder,
        &QTextTableCellFormat::setLeftBorderStyle, &QTextTableCellFormat::setLeftBorderBrush);
    set(c.bottom, std::nullopt, true, &QTextTableCellFormat::setBottomBorder,
        &QTextTableCellFormat::setBottomBorderStyle, &QTextTableCellFormat::setBottomBorderBrush);
    set(c.right, std::nullopt, true, &QTextTableCellFormat::setRightBorder,
        &QTextTableCellFormat::setRightBorderStyle, &QTextTableCellFormat::setRightBorderBrush);
    if (table.cellFill)
        format.setBackground(*table.cellFill);
    if (table.cellAlign)
        format.setVerticalAlignment(*table.cellAlign);
    if (table.rowHeight > 0)
        format.setProperty(kv::rtf::kFixedRowHeightProperty, table.rowHeight);
    m_sink.beginTableCell(format);
    // Kept for the empty cells a gridSpan adds after this cell.
    table.cellFormat = format;
    table.cellBegun = true;
    // The cell starts a fresh block; no paragraph end carries over into it.
    m_breakDue = false;
    m_blockHasText = false;
}

void BodyReader::beginParagraph(int depth)
{
    // A table inside a cell is taken as the cell's paragraphs.
    if (Table *table = emittingTable(); table && table->begun)
        beginCellIfDue(*table);
    // The held-back end of the paragraph before is inserted only now, when another paragraph
    // follows, so the last paragraph mark of a cell or of the body adds no empty block.
    flushBreak();
    m_paraDepth = depth;
    m_paraStyle.clear();
    // Each paragraph starts with no style and no properties of its own.
    m_para = ParaProps();
    m_mark = RunProps();
}

void BodyReader::flushBreak()
{
    if (!m_breakDue)
        return;
    m_sink.insertBlock(QTextBlockFormat(), m_breakChar);
    m_breakDue = false;
    m_blockHasText = false;
}

QTextBlockFormat BodyReader::blockFormat() const
{
    // Layers from least to most specific: the document defaults, the paragraph style (or the
    // default paragraph style) with its bases, then the paragraph's own pPr.
    ParaProps p = m_styles.defaultPara();
    const QString &style = m_paraStyle.isEmpty() ? m_styles.defaultParagraphStyle() : m_paraStyle;
    p.apply(m_styles.resolved(style).para);
    p.apply(m_para);
    QTextBlockFormat f;
    // Left alignment and zero lengths are not set, so the block keeps the format's defaults.
    if (p.alignment && *p.alignment != Qt::AlignLeft)
        f.setAlignment(*p.alignment);
    if (p.left.value_or(0))
        f.setLeftMargin(units(*p.left));
    if (p.first.value_or(0))
        f.setTextIndent(units(*p.first));
    if (p.right.value_or(0))
        f.setRightMargin(units(*p.right));
    if (p.before.value_or(0))
        f.setTopMargin(units(*p.before));
    if (p.after.value_or(0))
        f.setBottomMargin(units(*p.after));
    if (p.line) {
        if (*p.lineRule == 0 && *p.line != 240)
            f.setLineHeight(std::min(*p.line, 240 * 10) * 100.0 / 240.0,
                            QTextBlockFormat::ProportionalHeight);
        else if (*p.lineRule == 1)
            f.setLineHeight(units(*p.line), QTextBlockFormat::FixedHeight);
        else if (*p.lineRule == 2)
            f.setLineHeight(units(*p.line), QTextBlockFormat::MinimumHeight);
    }
    // m_pageBreakNext carries a page break from a run onto the paragraph computed next.
    if (p.pageBreakBefore.value_or(false) || m_pageBreakNext)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (p.keepNext.value_or(false))
        f.setProperty(kv::rtf::kKeepWithNextProperty, true);
    if (p.keepLines.value_or(false))
        f.setProperty(kv::rtf::kKeepLinesTogetherProperty, true);
    return f;
}

QTextCharFormat BodyReader::charFormat(const RunProps &props) const
{
    QTextCharFormat f;
    if (props.font && !props.font->isEmpty())
        f.setFontFamilies({*props.font});
    // Without any size, Word's own default: 10 points.
    f.setFontPointSize(props.halfPoints.value_or(20) / 2.0);
    // Properties that are off or unset are not set at all, instead of being set false; hidden is
    // not part of the format and is handled in addText.
    if (props.bold.value_or(false))
        f.setFontWeight(QFont::Bold);
    if (props.italic.value_or(false))
        f.setFontItalic(true);
    if (props.underline.value_or(false))
        f.setFontUnderline(true);
    if (props.strike.value_or(false))
        f.setFontStrikeOut(true);
    if (props.vertical.value_or(0) != 0)
        f.setVerticalAlignment(*props.vertical > 0 ? QTextCharFormat::AlignSuperScript
                                                   : QTextCharFormat::AlignSubScript);
    // An automatic (invalid) colour leaves the foreground unset.
    if (props.color && props.color->isValid())
        f.setForeground(*props.color);
    return f;
}

const QTextCharFormat &BodyReader::runFormat()
{
    if (!m_runFormat) {
        // Layers: document defaults, the paragraph style, the character style from rStyle, then
        // the run's own rPr. In a paragraph whose style is bold, a run with b set off gives text
        // that is not bold.
        RunProps props = m_styles.defaultRun();
        const QString &style =
            m_paraStyle.isEmpty() ? m_styles.defaultParagraphStyle() : m_paraStyle;
        props.apply(m_styles.resolved(style).run);
        if (!m_runStyle.isEmpty())
            props.apply(m_styles.resolved(m_runStyle).run);
        props.apply(m_run);
        m_runHidden = props.hidden.value_or(false);
        m_runFormat = charFormat(props);
    }
    return *m_runFormat;
}

void BodyReader::addText(const QString &text)
{
    // Text outside a paragraph, and empty text, are dropped.
    if (m_paraDepth == 0 || text.isEmpty())
        return;
    const QTextCharFormat &format = runFormat();
    // Hidden text is dropped only after the format is computed, since runFormat() is where hidden
    // becomes known.
    if (m_runHidden)
        return;
    // Visible text makes a held-back paragraph end real before it joins the buffer.
    flushBreak();
    if (!m_text.isEmpty() && format != m_textFormat)
        flushText();
    if (m_text.isEmpty())
        m_textFormat = format;
    // Fills the buffer up to 65536 characters and hands it on each time it is full. 150000
    // characters reaching an empty buffer go out as 65536 and 65536, and 18928 stay buffered.
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype room = kTextPiece - m_text.size();
        const qsizetype take = std::min(room, text.size() - at);
        m_text.append(QStringView(text).sliced(at, take));
        at += take;
        if (m_text.size() >= kTextPiece)
            flushText();
    }
}

void BodyReader::flushText()
{
    if (m_text.isEmpty())
        return;
    m_sink.insertText(m_text, m_textFormat);
    m_text.clear();
    // Read by pageBreak to decide whether there is a paragraph to close.
    m_blockHasText = true;
}

void BodyReader::pageBreak()
{
    flushText();
    if (m_blockHasText) {
        // As the RTF reader takes \page: the text before it is a paragraph.
        m_lastBlock = blockFormat();
        m_sink.setBlockFormat(m_lastBlock);
        m_breakChar = runFormat();
        m_breakDue = true;
    }
    // Whether or not text was closed, the next block format computed begins a new page;
    // endParagraph clears this.
    m_pageBreakNext = true;
}

void BodyReader::endParagraph()
{
    flushText();
    // A paragraph end still held back from a page break in this paragraph is inserted before this
    // paragraph's own format is set.
    flushBreak();
    // The format goes to the sink's current block; the next block is inserted only when more
    // content follows.
    m_lastBlock = blockFormat();
    m_pageBreakNext = false;
    m_sink.setBlockFormat(m_lastBlock);
    // The mark's format: defaults, the paragraph style's run properties and the pPr's own rPr,
    // with no run style.
    RunProps mark = m_styles.defaultRun();
    const QString &style = m_paraStyle.isEmpty() ? m_styles.defaultParagraphStyle() : m_paraStyle;
    mark.apply(m_styles.resolved(style).run);
    mark.apply(m_mark);
    m_breakChar = charFormat(mark);
    m_breakDue = true;
    m_paraDepth = 0;
}

void BodyReader::readSection(const QXmlStreamReader &xml)
{
    const QStringView name = xml.name();
    // Negative lengths are taken by their size.
    const auto positive = [&](const char *attr) -> std::optional<int> {
        const auto v = twips(xml, QLatin1StringView(attr));
        if (!v)
            return std::nullopt;
        return std::abs(*v);
    };
    if (name == u"pgSz") {
        m_page.width = positive("w");
        m_page.height = positive("h");
    } else if (name == u"pgMar") {
        m_page.left = positive("left");
        m_page.right = positive("right");
        m_page.top = positive("top");
        m_page.bottom = positive("bottom");
    } else {
        return;
    }
    // Settings are made once both page width and height are known, and made again by each later
    // pgSz or pgMar of the same section.
    if (!m_page.width || !m_page.height)
        return;
    m_pageSettings = kv::rtf::pageSettingsText(
        {m_page.width, m_page.height, m_page.left, m_page.right, m_page.top, m_page.bottom});
}

} // namespace

bool DocxReader::read(const QByteArray &bytes, kv::rtf::TextSink &sink, const QString &fileName)
{
    m_errorString.clear();
    m_pageSettings.clear();
    // Messages name the file when a name is given and the document generally otherwise.
    const auto fail = [&](const QString &why) {
        m_errorString = fileName.isEmpty()
                            ? QStringLiteral("Документ Word не читается: %1.").arg(why)
                            : QStringLiteral("Файл «%1»: %2.").arg(fileName, why);
        return false;
    };
    kv::zip::ZipArchive zip;
    QString why;
    // A bad archive fails with the zip reader's own reason before any part is read.
    if (!zip.open(bytes, &why))
        return fail(why);
    try {
        const QString main = wordMainPart(zip);
        if (!zip.contains(main))
            return fail(QStringLiteral("это не документ Word: в архиве нет части %1").arg(main));
        Styles styles;
        // A theme that cannot be read leaves the fonts it names unset.
        QString themePart = relatedPart(zip, main, u"theme");
        // Without a relationship to a theme, the usual theme path is tried.
        if (themePart.isEmpty())
            themePart = QStringLiteral("word/theme/theme1.xml");
        if (zip.contains(themePart)) {
            try {
                // An unreadable theme is passed over; an unreadable styles part fails the whole
                // read through the outer catch.
                styles.readTheme(zip, themePart);
            } catch (const kv::zip::XmlPartError &) {
            }
        }
        QString stylesPart = relatedPart(zip, main, u"styles");
        if (stylesPart.isEmpty() && zip.contains(QStringLiteral("word/styles.xml")))
            stylesPart = QStringLiteral("word/styles.xml");
        // Without a styles part every style is empty, and only the defaults in charFormat and
        // blockFormat apply.
        if (!stylesPart.isEmpty() && zip.contains(stylesPart))
            styles.read(zip, stylesPart);
        BodyReader body(sink, styles, m_options.unitsPerPoint);
        kv::zip::XmlPartOptions options;
        options.maxSize = kMaxMainPartSize;
        // The main part is read under its own size limit. An XmlPartError here fails the read,
        // though the sink may already have received part of the text.
        kv::zip::readXmlPart(
            zip, main,
            [&](const QXmlStreamReader &xml, XmlPlace &place) { body.token(xml, place); }, options);
        // Page settings are kept only after a complete read.
        m_pageSettings = body.pageSettings();
    } catch (const kv::zip::XmlPartError &e) {
        return fail(e.why());
    }
    return true;
}

bool DocxReader::readFile(const QString &path, kv::rtf::TextSink &sink)
{
    const QString name = QFileInfo(path).fileName();
    m_pageSettings.clear();
    // A symbolic link is refused before the file is read.
    if (kv::text::isSymbolicLink(path)) {
        m_errorString = QStringLiteral("Файл «%1»: %2.")
                            .arg(name, QString::fromUtf8(kv::text::kSymbolicLinkRefused));
        return false;
    }
    std::string bytes;
    QString why;
    if (!kv::text::readRegularFile(path, bytes, &why)) {
        m_errorString = QStringLiteral("Не удалось прочитать файл «%1»: %2.").arg(name, why);
        return false;
    }
    // Messages carry only the file's name, not its folder.
    return read(QByteArray::fromStdString(bytes), sink, name);
}

} // namespace kv::docx
