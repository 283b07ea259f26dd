// Reading Word documents into a text sink: formats, styles, hidden and
// deleted text, tables, page settings and hostile packages.
#include "platform/docx/DocxReader.h"
#include "platform/rtf/ParagraphKeeps.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/TableRows.h"
#include "platform/rtf/TextSink.h"
#include "platform/zip/ZipArchive.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The calls a sink gets, as text: the text itself, "¶" for each paragraph
// end, "{" "<" "|" "}" for a table, its rows and cells and its end.
class Recorder : public kv::rtf::TextSink
{
public:
    void setBlockFormat(const QTextBlockFormat &format) override
    {
        blocks.push_back(format);
        paragraphs.back().format = format;
    }
    void insertText(const QString &text, const QTextCharFormat &format) override
    {
        paragraphs.back().text += text;
        paragraphs.back().runs += describe(text, format);
        log += text;
        pieces.push_back({text, format});
        longestPiece = std::max(longestPiece, text.size());
    }
    void insertBlock(const QTextBlockFormat &, const QTextCharFormat &) override
    {
        log += u'¶';
        paragraphs.emplace_back();
    }
    void beginTable(const QTextTableFormat &format) override
    {
        log += u'{';
        paragraphs.emplace_back();
        tables.push_back(format);
    }
    void beginTableRow() override { log += u'<'; }
    void beginTableCell(const QTextTableCellFormat &format) override
    {
        log += u'|';
        cells.push_back(format);
        paragraphs.emplace_back();
    }
    void endTable() override
    {
        log += u'}';
        paragraphs.emplace_back();
    }

    // The format of the first piece of text that holds `text`.
    QTextCharFormat formatOf(const QString &text) const
    {
        for (const auto &[piece, format] : pieces)
            if (piece.contains(text))
                return format;
        ADD_FAILURE() << "no piece holds " << text.toStdString();
        return {};
    }

    // A paragraph's text, its runs' formats and its own format, in words.
    struct Paragraph
    {
        QString text;
        QString runs;
        QTextBlockFormat format;
        QString described() const
        {
            return runs + QStringLiteral(" align %1 left %2 indent %3 above %4 below %5")
                              .arg(int(format.alignment()))
                              .arg(format.leftMargin())
                              .arg(format.textIndent())
                              .arg(format.topMargin())
                              .arg(format.bottomMargin());
        }
    };
    static QString describe(const QString &text, const QTextCharFormat &f)
    {
        return QStringLiteral("[%1: %2 %3pt weight %4 italic %5 underline %6 colour %7]")
            .arg(text, f.fontFamilies().toStringList().join(u','))
            .arg(f.fontPointSize())
            .arg(f.fontWeight())
            .arg(f.fontItalic())
            .arg(f.fontUnderline())
            .arg(f.foreground().color().name());
    }

    std::vector<Paragraph> paragraphs = std::vector<Paragraph>(1);
    QString log;
    std::vector<std::pair<QString, QTextCharFormat>> pieces;
    std::vector<QTextBlockFormat> blocks; // one per paragraph ended, in order
    std::vector<QTextTableFormat> tables;
    std::vector<QTextTableCellFormat> cells;
    qsizetype longestPiece = 0;
};

constexpr char kW[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

QByteArray documentXml(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + QByteArray(kW) +
           " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
           body + "</w:body></w:document>";
}

// A .docx of the body `body` and, when given, the styles `styles` (inside
// w:styles).
QByteArray docx(const QByteArray &body, const QByteArray &styles = {})
{
    std::vector<kv::zip::ZipMember> members{
        {QStringLiteral("word/document.xml"), documentXml(body), {}}};
    if (!styles.isEmpty())
        members.push_back({QStringLiteral("word/styles.xml"),
                           "<w:styles " + QByteArray(kW) + ">" + styles + "</w:styles>",
                           {}});
    return kv::zip::makeArchive(members);
}

struct Read
{
    bool ok = false;
    QString error;
    Recorder sink;
    std::string pageSettings;
};

Read read(const QByteArray &bytes, double unitsPerPoint = 1.0)
{
    Read r;
    kv::docx::DocxReadOptions options;
    options.unitsPerPoint = unitsPerPoint;
    kv::docx::DocxReader reader(options);
    r.ok = reader.read(bytes, r.sink, QStringLiteral("t.docx"));
    r.error = reader.errorString();
    r.pageSettings = reader.pageSettings();
    return r;
}

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(KV_FIXTURES_DIR "/templates/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

} // namespace

// Each paragraph is its text, then its format, then its end; the last
// paragraph's end is a document's last paragraph mark, as the RTF reader
// gives "\par" at the end of a file.
TEST(DocxReader, ParagraphsRunsAndTheirFormats)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        QString log;
        std::function<void(const Recorder &)> check;
    };
    const std::vector<Case> cases = {
        {"runs join into one paragraph's text",
         "<w:p><w:r><w:t>Раз</w:t></w:r><w:r><w:t xml:space=\"preserve\"> два</w:t></w:r></w:p>"
         "<w:p/>",
         QStringLiteral("Раз два¶¶"),
         [](const Recorder &s) {
             // Runs of one format reach the sink as one piece.
             EXPECT_EQ(s.pieces.size(), 1u);
             EXPECT_EQ(s.blocks.size(), 3u);
         }},
        {"tabs, breaks and hyphens",
         "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/>"
         "<w:noBreakHyphen/><w:softHyphen/><w:br w:type=\"column\"/></w:r></w:p>",
         QStringLiteral("a\tb\u2028c\u2028-\u00AD¶"),
         {}},
        {"character formats",
         "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Courier New\"/><w:b/><w:i/>"
         "<w:u w:val=\"single\"/><w:color w:val=\"C00000\"/><w:sz w:val=\"28\"/></w:rPr>"
         "<w:t>формат</w:t></w:r><w:r><w:rPr><w:b w:val=\"0\"/><w:u w:val=\"none\"/>"
         "<w:strike/><w:vertAlign w:val=\"superscript\"/></w:rPr><w:t>обычный</w:t></w:r></w:p>",
         QStringLiteral("форматобычный¶"),
         [](const Recorder &s) {
             const QTextCharFormat f = s.formatOf(QStringLiteral("формат"));
             EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{QStringLiteral("Courier New")});
             EXPECT_EQ(f.fontWeight(), QFont::Bold);
             EXPECT_TRUE(f.fontItalic());
             EXPECT_TRUE(f.fontUnderline());
             EXPECT_EQ(f.foreground().color(), QColor(0xC0, 0, 0));
             EXPECT_EQ(f.fontPointSize(), 14);
             const QTextCharFormat g = s.formatOf(QStringLiteral("обычный"));
             EXPECT_NE(g.fontWeight(), QFont::Bold);
             EXPECT_FALSE(g.fontUnderline());
             EXPECT_TRUE(g.fontStrikeOut());
             EXPECT_EQ(g.verticalAlignment(), QTextCharFormat::AlignSuperScript);
             EXPECT_EQ(g.fontPointSize(), 10); // Word's size when nothing gives one
         }},
        {"paragraph formats in layout units",
         "<w:p><w:pPr><w:jc w:val=\"center\"/><w:ind w:left=\"720\" w:right=\"200\" "
         "w:hanging=\"360\"/><w:spacing w:before=\"120\" w:after=\"240\"/><w:keepNext/>"
         "<w:keepLines/><w:pageBreakBefore/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>"
         "<w:p><w:pPr><w:jc w:val=\"both\"/><w:ind w:start=\"100\" w:firstLine=\"300\"/>"
         "<w:keepNext w:val=\"false\"/></w:pPr><w:r><w:t>y</w:t></w:r></w:p>"
         "<w:p><w:pPr><w:jc w:val=\"end\"/></w:pPr></w:p>",
         QStringLiteral("x¶y¶¶"),
         [](const Recorder &s) {
             ASSERT_GE(s.blocks.size(), 3u);
             const QTextBlockFormat &x = s.blocks[0];
             EXPECT_EQ(x.alignment(), Qt::AlignHCenter);
             EXPECT_EQ(x.leftMargin(), 72); // two layout units a point
             EXPECT_EQ(x.rightMargin(), 20);
             EXPECT_EQ(x.textIndent(), -36);
             EXPECT_EQ(x.topMargin(), 12);
             EXPECT_EQ(x.bottomMargin(), 24);
             EXPECT_TRUE(kv::rtf::keepsWithNext(x));
             EXPECT_TRUE(kv::rtf::keepsLinesTogether(x));
             EXPECT_EQ(x.pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
             const QTextBlockFormat &y = s.blocks[1];
             EXPECT_EQ(y.alignment(), Qt::AlignJustify);
             EXPECT_EQ(y.leftMargin(), 10);
             EXPECT_EQ(y.textIndent(), 30);
             EXPECT_FALSE(kv::rtf::keepsWithNext(y));
             EXPECT_EQ(y.pageBreakPolicy(), QTextFormat::PageBreak_Auto);
             EXPECT_EQ(s.blocks[2].alignment(), Qt::AlignRight);
         }},
        {"a page break inside a paragraph starts the next on a new page",
         "<w:p><w:r><w:t>до</w:t><w:br w:type=\"page\"/><w:t>после</w:t></w:r></w:p>",
         QStringLiteral("до¶после¶"),
         [](const Recorder &s) {
             ASSERT_GE(s.blocks.size(), 2u);
             EXPECT_EQ(s.blocks[0].pageBreakPolicy(), QTextFormat::PageBreak_Auto);
             EXPECT_EQ(s.blocks[1].pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
         }},
        {"fields, links, inserted and content-control text are text",
         "<w:p><w:hyperlink><w:r><w:t>ссылка </w:t></w:r></w:hyperlink>"
         "<w:ins><w:r><w:t>вставка </w:t></w:r></w:ins>"
         "<w:sdt><w:sdtPr><w:r><w:t>свойства</w:t></w:r></w:sdtPr><w:sdtContent><w:r>"
         "<w:t>поле </w:t></w:r></w:sdtContent></w:sdt>"
         "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText>"
         "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
         QStringLiteral("ссылка вставка поле 7¶"),
         {}},
        {"control characters never end a paragraph",
         "<w:p><w:r><w:t>a&#x2029;b\u2028c\xEF\xBF\xBC</w:t></w:r></w:p>",
         QStringLiteral("ab\u2028c\uFFFD¶"),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = read(docx(c.body), 2.0);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.sink.log, c.log);
        if (c.check)
            c.check(r.sink);
    }
}

TEST(DocxReader, StylesResolveAlongTheirBases)
{
    const QByteArray styles =
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:hAnsi=\"Liberation Serif\"/>"
        "<w:sz w:val=\"24\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
        "<w:spacing w:after=\"100\"/></w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:pPr>"
        "<w:ind w:left=\"40\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:basedOn w:val=\"Normal\"/><w:pPr>"
        "<w:jc w:val=\"center\"/><w:keepNext/></w:pPr><w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading\"><w:basedOn w:val=\"Base\"/>"
        "<w:rPr><w:sz w:val=\"32\"/></w:rPr>"
        "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:i/></w:rPr></w:tblStylePr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Emph\"><w:rPr><w:i/><w:color "
        "w:val=\"0000FF\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Hidden\"><w:rPr><w:vanish/></w:rPr></w:style>"
        // A loop of bases ends.
        "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:basedOn w:val=\"B\"/><w:rPr><w:i/>"
        "</w:rPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"B\"><w:basedOn "
        "w:val=\"A\"/></w:style>";
    const QByteArray body =
        "<w:p><w:r><w:t>обычный</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"Heading\"/><w:jc w:val=\"right\"/></w:pPr>"
        "<w:r><w:t>заголовок </w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Emph\"/></w:rPr>"
        "<w:t>выделение </w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Emph\"/><w:i w:val=\"0\"/>"
        "</w:rPr><w:t>прямое </w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Hidden\"/></w:rPr>"
        "<w:t>скрытое</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"A\"/></w:pPr><w:r><w:t>петля</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"Missing\"/></w:pPr><w:r><w:t>нет стиля</w:t></w:r></w:p>";
    const Read r = read(docx(body, styles));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sink.log, QStringLiteral("обычный¶заголовок выделение прямое ¶петля¶нет стиля¶"));
    ASSERT_EQ(r.sink.blocks.size(), 5u);

    const QTextCharFormat normal = r.sink.formatOf(QStringLiteral("обычный"));
    EXPECT_EQ(normal.fontFamilies().toStringList(),
              QStringList{QStringLiteral("Liberation Serif")});
    EXPECT_EQ(normal.fontPointSize(), 12);
    EXPECT_EQ(r.sink.blocks[0].leftMargin(), 2);   // the default paragraph style
    EXPECT_EQ(r.sink.blocks[0].bottomMargin(), 5); // the document's defaults
    EXPECT_EQ(r.sink.blocks[0].alignment(), Qt::AlignLeft);

    const QTextCharFormat heading = r.sink.formatOf(QStringLiteral("заголовок"));
    EXPECT_EQ(heading.fontWeight(), QFont::Bold); // from Base
    EXPECT_EQ(heading.fontPointSize(), 16);       // its own
    EXPECT_FALSE(heading.fontItalic());           // a table style's part is not the style's
    EXPECT_EQ(r.sink.blocks[1].alignment(), Qt::AlignRight); // direct wins
    EXPECT_TRUE(kv::rtf::keepsWithNext(r.sink.blocks[1]));
    EXPECT_EQ(r.sink.blocks[1].leftMargin(), 2);

    const QTextCharFormat emph = r.sink.formatOf(QStringLiteral("выделение"));
    EXPECT_TRUE(emph.fontItalic());
    EXPECT_EQ(emph.fontWeight(), QFont::Bold); // the paragraph style under it
    EXPECT_EQ(emph.foreground().color(), QColor(0, 0, 0xFF));
    EXPECT_FALSE(r.sink.formatOf(QStringLiteral("прямое")).fontItalic());
    EXPECT_TRUE(r.sink.formatOf(QStringLiteral("петля")).fontItalic());
    EXPECT_EQ(r.sink.formatOf(QStringLiteral("нет стиля")).fontPointSize(), 12);
}

// Documents made in Word name the fonts of their theme rather than fonts.
TEST(DocxReader, ThemeFontsStandForTheFontsTheyName)
{
    const QByteArray theme =
        "<a:theme "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
        "<a:fontScheme><a:majorFont><a:latin typeface=\"Cambria\"/><a:ea typeface=\"\"/>"
        "</a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme>"
        "</a:themeElements></a:theme>";
    const QByteArray styles = "<w:styles " + QByteArray(kW) +
                              "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"X\" "
                              "w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/></w:rPr>"
                              "</w:rPrDefault></w:docDefaults></w:styles>";
    const QByteArray body =
        "<w:p><w:r><w:t>текст</w:t></w:r><w:r><w:rPr><w:rFonts w:hAnsiTheme=\"majorHAnsi\"/>"
        "</w:rPr><w:t>заголовок</w:t></w:r><w:r><w:rPr><w:rFonts w:hAnsi=\"Arial\"/></w:rPr>"
        "<w:t>свой</w:t></w:r></w:p>";
    const Read r =
        read(kv::zip::makeArchive({{QStringLiteral("word/document.xml"), documentXml(body), {}},
                                   {QStringLiteral("word/styles.xml"), styles, {}},
                                   {QStringLiteral("word/theme/theme1.xml"), theme, {}}}));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const auto family = [&](const char *text) {
        return r.sink.formatOf(QString::fromUtf8(text)).fontFamilies().toStringList();
    };
    EXPECT_EQ(family("текст"), QStringList{QStringLiteral("Calibri")});
    EXPECT_EQ(family("заголовок"), QStringList{QStringLiteral("Cambria")});
    EXPECT_EQ(family("свой"), QStringList{QStringLiteral("Arial")});
}

TEST(DocxReader, HiddenAndDeletedTextIsLeftOut)
{
    const QByteArray body =
        "<w:p><w:r><w:t>видно </w:t></w:r><w:r><w:rPr><w:vanish/></w:rPr><w:t>скрыто</w:t>"
        "</w:r><w:del><w:r><w:delText>удалено</w:delText><w:t>удалено</w:t></w:r></w:del>"
        "<w:moveFrom><w:r><w:t>перенесено</w:t></w:r></w:moveFrom>"
        "<w:moveTo><w:r><w:t>сюда </w:t></w:r></w:moveTo>"
        "<w:r><w:rPr><w:vanish w:val=\"0\"/></w:rPr><w:t>снова видно</w:t></w:r>"
        "<w:r><mc:AlternateContent><mc:Choice><w:t> выбор</w:t></mc:Choice>"
        "<mc:Fallback><w:t>запас</w:t></mc:Fallback></mc:AlternateContent></w:r>"
        "<w:r><w:rPr><w:rPrChange><w:rPr><w:vanish/></w:rPr></w:rPrChange></w:rPr>"
        "<w:t> было скрыто</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pPrChange><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:pPrChange></w:pPr>"
        "<w:r><w:drawing><w:p><w:r><w:t>рисунок</w:t></w:r></w:p></w:drawing></w:r></w:p>";
    const Read r = read(docx(body));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sink.log, QStringLiteral("видно сюда снова видно выбор было скрыто¶¶"));
    ASSERT_EQ(r.sink.blocks.size(), 3u);
    EXPECT_EQ(r.sink.blocks[1].alignment(), Qt::AlignLeft); // the old format is not taken
}

TEST(DocxReader, TablesGoThroughTheTableCalls)
{
    const QByteArray styles =
        "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:tblPr><w:tblBorders>"
        "<w:top w:val=\"single\" w:sz=\"8\" w:color=\"FF0000\"/><w:insideH w:val=\"single\" "
        "w:sz=\"4\"/><w:insideV w:val=\"dashed\" w:sz=\"4\"/></w:tblBorders></w:tblPr></w:style>";
    const QByteArray body =
        "<w:p><w:r><w:t>до</w:t></w:r></w:p>"
        "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/><w:jc w:val=\"center\"/><w:tblBorders>"
        "<w:insideH w:val=\"nil\"/></w:tblBorders><w:tblCellMar><w:left w:w=\"40\" "
        "w:type=\"dxa\"/></w:tblCellMar></w:tblPr>"
        "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
        "<w:tr><w:trPr><w:trHeight w:val=\"400\" w:hRule=\"exact\"/></w:trPr>"
        "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>"
        "<w:p><w:r><w:t>УТВЕРЖДАЮ</w:t></w:r></w:p><w:p><w:r><w:t>Зав. кафедрой</w:t></w:r></w:p>"
        "</w:tc><w:tc><w:tcPr><w:tcBorders><w:bottom w:val=\"double\" w:sz=\"12\"/>"
        "</w:tcBorders><w:shd w:fill=\"FFFF00\"/><w:vAlign w:val=\"center\"/></w:tcPr>"
        "<w:p><w:r><w:t>Кафедра</w:t></w:r></w:p></w:tc></w:tr>"
        "<w:tr><w:trPr><w:trHeight w:val=\"400\" w:hRule=\"atLeast\"/></w:trPr><w:tc>"
        // A table in a cell gives its text as the cell's paragraphs.
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>внутри</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r>"
        "<w:t>рядом</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:tc>"
        "<w:tc/></w:tr>"
        // Merged and left-out columns become empty cells.
        "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/><w:shd "
        "w:fill=\"00FF00\"/></w:tcPr><w:p><w:r><w:t>слито</w:t></w:r>"
        "</w:p></w:tc></w:tr><w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr><w:tc><w:p><w:r>"
        "<w:t>справа</w:t></w:r></w:p></w:tc></w:tr><w:tr><w:trPr><w:gridAfter w:val=\"1\"/>"
        "</w:trPr><w:tc><w:p><w:r><w:t>слева</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:t>после</w:t></w:r></w:p>";
    const Read r = read(docx(body, styles));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(
        r.sink.log,
        QStringLiteral("до¶{<|УТВЕРЖДАЮ¶Зав. кафедрой|Кафедра<|внутри¶рядом¶|<|слито|<||справа<|"
                       "слева|}после¶"));
    ASSERT_EQ(r.sink.tables.size(), 1u);
    const QTextTableFormat &table = r.sink.tables[0];
    EXPECT_EQ(table.columnWidthConstraints(),
              (QList<QTextLength>{QTextLength(QTextLength::FixedLength, 100),
                                  QTextLength(QTextLength::FixedLength, 150)}));
    EXPECT_EQ(table.alignment(), Qt::AlignHCenter);
    EXPECT_EQ(table.cellPadding(), 2);
    EXPECT_EQ(table.border(), 1); // the style's top border, 8 eighths
    EXPECT_EQ(table.borderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_EQ(table.borderBrush().color(), QColor(0xFF, 0, 0));

    ASSERT_EQ(r.sink.cells.size(), 10u);
    // The column a merged cell also takes is an empty cell of its format.
    EXPECT_EQ(r.sink.cells[5].background().color(), QColor(0, 0xFF, 0));
    const QTextTableCellFormat &first = r.sink.cells[0];
    EXPECT_EQ(kv::rtf::fixedRowHeight(first), 20);
    EXPECT_EQ(first.leftBorderStyle(), QTextFrameFormat::BorderStyle_None); // the frame's
    const QTextTableCellFormat &second = r.sink.cells[1];
    EXPECT_EQ(kv::rtf::fixedRowHeight(second), 20);
    EXPECT_EQ(second.leftBorder(), 0.5); // the style's inside line
    EXPECT_EQ(second.leftBorderStyle(), QTextFrameFormat::BorderStyle_Dashed);
    EXPECT_EQ(second.bottomBorder(), 1.5);
    EXPECT_EQ(second.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Double);
    EXPECT_EQ(second.background().color(), QColor(0xFF, 0xFF, 0));
    EXPECT_EQ(second.verticalAlignment(), QTextCharFormat::AlignMiddle);
    const QTextTableCellFormat &lower = r.sink.cells[2];
    EXPECT_EQ(kv::rtf::fixedRowHeight(lower), 0); // only an exact height is fixed
    // The document's own "nil" wins over the style's line between rows.
    EXPECT_EQ(lower.topBorderStyle(), QTextFrameFormat::BorderStyle_None);
}

TEST(DocxReader, PageSettingsAreRtfKeywords)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        std::string settings;
    };
    const std::vector<Case> cases = {
        {"the body's section",
         "<w:p/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" "
         "w:right=\"850\" w:bottom=\"1134\" w:left=\"1701\" w:header=\"0\" w:footer=\"0\" "
         "w:gutter=\"0\"/></w:sectPr>",
         "\\paperw11906\\paperh16838\\margl1701\\margr850\\margt1134\\margb1134"},
        {"the first section of several; a negative top margin counts as its size",
         "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
         "<w:pgMar w:top=\"-720\" w:right=\"720\" w:bottom=\"720\" w:left=\"720\"/></w:sectPr>"
         "</w:pPr></w:p><w:sectPr><w:pgSz w:w=\"100\" w:h=\"100\"/></w:sectPr>",
         "\\paperw16838\\paperh11906\\margl720\\margr720\\margt720\\margb720"},
        {"no paper size, no settings", "<w:p/><w:sectPr><w:pgMar w:top=\"1\"/></w:sectPr>", ""},
        {"no section", "<w:p/>", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = read(docx(c.body));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.pageSettings, c.settings);
    }
    // The geometry is the one the RTF twin of the fixture gives.
    const Read twin = read(fixture("header-table.docx"));
    ASSERT_TRUE(twin.ok) << twin.error.toStdString();
    const QByteArray rtf = fixture("header-table.rtf");
    const auto docxPage = kv::rtf::pageGeometry(twin.pageSettings);
    const auto rtfPage = kv::rtf::pageGeometry(std::string_view(rtf.constData(), rtf.size()));
    EXPECT_EQ(docxPage.paperWidth, rtfPage.paperWidth);
    EXPECT_EQ(docxPage.paperHeight, rtfPage.paperHeight);
    EXPECT_EQ(docxPage.marginLeft, rtfPage.marginLeft);
    EXPECT_EQ(docxPage.marginRight, rtfPage.marginRight);
    EXPECT_EQ(docxPage.marginTop, rtfPage.marginTop);
    EXPECT_EQ(docxPage.marginBottom, rtfPage.marginBottom);
    EXPECT_EQ(docxPage.paperWidth, 11906);
}

// The template saved by LibreOffice as RTF and as a Word document: every
// paragraph outside the table comes with the same formats from both readers.
TEST(DocxReader, FormatsAreTheOnesTheRtfTwinGives)
{
    const Read docx = read(fixture("header-table.docx"));
    ASSERT_TRUE(docx.ok) << docx.error.toStdString();
    Recorder rtf;
    ASSERT_TRUE(kv::rtf::RtfReader().read(fixture("header-table.rtf"), rtf));
    int compared = 0;
    for (const Recorder::Paragraph &p : docx.sink.paragraphs) {
        if (p.text.isEmpty() || p.text.contains(QStringLiteral("Кафедра")) ||
            p.text.contains(QStringLiteral("УТВЕРЖДАЮ")) ||
            p.text.contains(QStringLiteral("Зав.")) || p.text.contains(QStringLiteral("Фамилия")))
            continue; // the table's cells: the RTF reader may join them
        const auto twin = std::find_if(rtf.paragraphs.begin(), rtf.paragraphs.end(),
                                       [&](const auto &q) { return q.text == p.text; });
        ASSERT_NE(twin, rtf.paragraphs.end()) << p.text.toStdString();
        EXPECT_EQ(p.described(), twin->described());
        ++compared;
    }
    EXPECT_EQ(compared, 7);
}

// Word leaves text typed in several goes as several runs, with marks
// between them; the reader gives the same text as for one run.
TEST(DocxReader, TextSplitOverRunsReadsAsTheWhole)
{
    const Read whole = read(fixture("header-table.docx"));
    const Read split = read(fixture("header-table-split.docx"));
    ASSERT_TRUE(whole.ok) << whole.error.toStdString();
    ASSERT_TRUE(split.ok) << split.error.toStdString();
    EXPECT_EQ(split.sink.log, whole.sink.log);
    EXPECT_TRUE(
        whole.sink.log.contains(QStringLiteral("#NBILETA#ЭКЗАМЕНАЦИОННЫЙ БИЛЕТ № %NBILETA%")))
        << whole.sink.log.toStdString();
    EXPECT_TRUE(whole.sink.log.contains(
        QStringLiteral("{<|#NBILETA#Кафедра высшей математики|УТВЕРЖДАЮ¶Зав. кафедрой¶")))
        << whole.sink.log.toStdString();
    // The pieces of one format come as one piece of text.
    EXPECT_LE(split.sink.pieces.size(), whole.sink.pieces.size());
}

TEST(DocxReader, HostilePackagesAreRefusedInRussian)
{
    const QByteArray good = documentXml("<w:p><w:r><w:t>текст</w:t></w:r></w:p>");
    const auto deep = [](int levels) {
        QByteArray open, close;
        for (int i = 0; i < levels; ++i) {
            open += "<w:sdt><w:sdtContent>";
            close += "</w:sdtContent></w:sdt>";
        }
        return documentXml("<w:p><w:r><w:t>a</w:t></w:r></w:p>" + open + close);
    };
    QByteArray manyStyles = "<w:styles " + QByteArray(kW) + ">";
    for (int i = 0; i < 10001; ++i)
        manyStyles += "<w:style w:styleId=\"s" + QByteArray::number(i) + "\"/>";
    manyStyles += "</w:styles>";
    // Unpacked larger than the styles may be, packed into a few kilobytes.
    const QByteArray bomb = "<w:styles " + QByteArray(kW) + ">" +
                            QByteArray(kv::docx::DocxReader::kMaxStylesSize, ' ') + "</w:styles>";
    using Members = std::vector<kv::zip::ZipMember>;
    const QString main = QStringLiteral("word/document.xml");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {"not an archive", "PK\x03\x04 nothing", "не является архивом ZIP"},
        {"no main part", kv::zip::makeArchive(Members{{QStringLiteral("a.xml"), good, {}}}),
         "нет части word/document.xml"},
        {"broken XML", kv::zip::makeArchive(Members{{main, "<w:document><w:body>", {}}}),
         "ошибка в части word/document.xml"},
        {"nested too deep", kv::zip::makeArchive(Members{{main, deep(600), {}}}),
         "вложены глубже 1000"},
        {"encrypted", kv::zip::makeArchive(Members{{main, good, "secret"}}), "зашифрован"},
        {"the main part is a link", kv::zip::makeArchive(Members{{main, "/etc/passwd", {}, true}}),
         "символическая ссылка"},
        {"too many styles",
         kv::zip::makeArchive(
             Members{{main, good, {}}, {QStringLiteral("word/styles.xml"), manyStyles, {}}}),
         "больше 10000 стилей"},
        {"styles that unpack too far",
         kv::zip::makeArchive(
             Members{{main, good, {}}, {QStringLiteral("word/styles.xml"), bomb, {}}}),
         "распаковывается больше чем в 32 МБ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const Read r = read(c.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("Файл «t.docx»: "))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.reason))) << r.error.toStdString();
    }
}

TEST(DocxReader, LargeContentStaysWithinBounds)
{
    // One paragraph of a million characters reaches the sink in pieces.
    const QByteArray text(1'000'000, 'x');
    Read r = read(docx("<w:p><w:r><w:t>" + text + "</w:t><w:t>y</w:t></w:r></w:p>"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sink.log.size(), 1'000'002);
    EXPECT_LE(r.sink.longestPiece, 64 * 1024);

    // Cells past Word's 63 columns are left out, the rest of the row kept.
    QByteArray row = "<w:tbl><w:tr>";
    for (int i = 0; i < 100; ++i)
        row += "<w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc>";
    row += "</w:tr></w:tbl><w:p><w:r><w:t>end</w:t></w:r></w:p>";
    r = read(docx(row));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sink.cells.size(), 63u);
    EXPECT_TRUE(r.sink.log.endsWith(QStringLiteral("c}end¶")));

    // Distinct style names a document asks for that do not exist.
    QByteArray asks;
    for (int i = 0; i < 20000; ++i)
        asks += "<w:p><w:pPr><w:pStyle w:val=\"n" + QByteArray::number(i) + "\"/></w:pPr></w:p>";
    r = read(docx(asks));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sink.blocks.size(), 20001u);
}

TEST(DocxReader, AFileIsReadOnlyWhenItIsNoLink)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.docx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(docx("<w:p><w:r><w:t>файл</w:t></w:r></w:p>"));
    f.close();
    Recorder sink;
    kv::docx::DocxReader reader;
    EXPECT_TRUE(reader.readFile(path, sink)) << reader.errorString().toStdString();
    EXPECT_EQ(sink.log, QStringLiteral("файл¶"));

    const QString link = dir.filePath(QStringLiteral("link.docx"));
    ASSERT_TRUE(QFile::link(path, link));
    Recorder none;
    EXPECT_FALSE(reader.readFile(link, none));
    EXPECT_TRUE(reader.errorString().contains(QStringLiteral("link.docx")));
    EXPECT_TRUE(reader.errorString().contains(QStringLiteral("символическая ссылка")));
    EXPECT_TRUE(none.log.isEmpty());

    EXPECT_FALSE(reader.readFile(dir.filePath(QStringLiteral("missing.docx")), none));
    EXPECT_TRUE(reader.errorString().contains(QStringLiteral("missing.docx")));
}
