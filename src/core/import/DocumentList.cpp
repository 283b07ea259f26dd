#include "DocumentList.h"

#include "TextList.h"
#include "platform/docx/WordPackage.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/TextHelpers.h"
#include "platform/zip/XmlPart.h"
#include "platform/zip/ZipArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace kv::import {
namespace {

enum class DocumentKind { None, Docx, Odt, Rtf, WordBinary };

[[noreturn]] void refuse(const QString &path, const QString &why)
{
    throw std::runtime_error(
        QStringLiteral("Не удаётся прочитать файл %1: %2").arg(path, why).toStdString());
}

DocumentKind kindByExtension(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("docx"))
        return DocumentKind::Docx;
    if (suffix == QLatin1String("odt"))
        return DocumentKind::Odt;
    if (suffix == QLatin1String("rtf"))
        return DocumentKind::Rtf;
    if (suffix == QLatin1String("doc"))
        return DocumentKind::WordBinary;
    return DocumentKind::None;
}

// The kind the bytes at the start of the file show.
DocumentKind kindByContent(const QByteArray &head)
{
    if (head.startsWith("{\\rtf") || head.startsWith("\xEF\xBB\xBF{\\rtf"))
        return DocumentKind::Rtf;
    if (head.startsWith("PK\x03\x04"))
        return DocumentKind::Docx; // a ZIP archive: the archive's content decides
    if (head.startsWith("\xD0\xCF\x11\xE0"))
        return DocumentKind::WordBinary;
    return DocumentKind::None;
}

QString kindName(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Docx:
        return QStringLiteral("документом Word (.docx)");
    case DocumentKind::Odt:
        return QStringLiteral("документом LibreOffice (.odt)");
    case DocumentKind::Rtf:
        return QStringLiteral("документом RTF");
    default:
        return QStringLiteral("документом");
    }
}

// What a document may give, so that memory stays a small multiple of what
// the import keeps however the document is made. A base holds at most
// 999,999 questions of at most 254 characters each; real lists are far
// smaller, and the budget is far smaller too: every character a paragraph
// keeps counts against it, including what a short element stands for (a run
// of spaces, a tab).
constexpr qsizetype kMaxDocumentChars = 50'000'000;
// Four times as many lines as a base holds questions: room for empty lines
// between them.
constexpr qsizetype kMaxParagraphs = 4'000'000;
// A run of blanks longer than a question's field changes nothing that is
// stored: an import keeps at most that many characters of a line, a line of
// blanks only is an empty line, and typed numbers are stripped with all the
// blanks around them. Longer runs are cut to this length, in the XML bytes
// and in the paragraphs.
constexpr qsizetype kMaxBlankRun = qsizetype(kv::text::kFieldWidth);
bool isBlank(QChar c)
{
    return c.unicode() <= 32; // what trimming a line removes
}

// 50000000 as "50 000 000".
QString groupedDigits(qint64 number)
{
    QString digits = QString::number(number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u' ');
    return digits;
}

[[noreturn]] void refuseTooLarge(const QString &path, const QString &limit)
{
    throw std::runtime_error(
        QStringLiteral("Документ слишком велик: %1 (файл %2)").arg(limit, path).toStdString());
}

// Paragraphs being read; a paragraph inside another one (the text of a frame
// or text box anchored in it) is a paragraph of its own, given before the
// one that holds it. Each paragraph ends only with the element that began
// it, told by its depth: an end tag of a paragraph that was never begun (one
// outside the document's body) ends nothing.
class ParagraphCollector
{
public:
    explicit ParagraphCollector(const QString &path) : m_path(path) {}
    qsizetype count() const { return m_paragraphs.size(); }
    bool inParagraph() const { return !m_open.empty(); }
    void begin(int depth) { m_open.push_back(Open{QString(), depth}); }
    void end(int depth)
    {
        if (m_open.empty() || m_open.back().depth != depth)
            return;
        Open done = std::move(m_open.back());
        m_open.pop_back();
        finish(std::move(done));
    }
    // Text kept as it is; a line break inside it is a space, since a
    // paragraph is one line.
    void add(QStringView text)
    {
        if (!inParagraph())
            return;
        Open &open = m_open.back();
        for (QChar c : text) {
            if (c == u'\n' || c == u'\r')
                c = u' ';
            append(open, c);
        }
        open.collapsed = false;
    }
    // `count` times the blank `c` (a run of spaces, a tab).
    void addRepeated(QChar c, qint64 count)
    {
        if (!inParagraph())
            return;
        Open &open = m_open.back();
        for (qint64 i = 0; i < count && open.blankRun < kMaxBlankRun; ++i)
            append(open, c);
        open.collapsed = false;
    }
    // Text whose runs of blanks count as one space, none at the start of a
    // paragraph (the rule of OpenDocument text).
    void addCollapsing(QStringView text)
    {
        if (!inParagraph())
            return;
        Open &open = m_open.back();
        for (const QChar c : text) {
            const bool blank = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
            if (!blank) {
                append(open, c);
                open.collapsed = false;
            } else if (!open.text.isEmpty() && !open.collapsed) {
                append(open, u' ');
                open.collapsed = true;
            }
        }
    }
    QStringList take()
    {
        while (inParagraph()) {
            Open done = std::move(m_open.back());
            m_open.pop_back();
            finish(std::move(done));
        }
        return std::move(m_paragraphs);
    }

private:
    struct Open
    {
        QString text;
        int depth = 0;
        qsizetype blankRun = 0; // blanks at the end of the text
        bool collapsed = false; // the last blank stands for a collapsed run
        bool hasText = false;   // something besides blanks
    };

    void append(Open &open, QChar c)
    {
        if (isBlank(c)) {
            if (open.blankRun >= kMaxBlankRun)
                return;
            ++open.blankRun;
        } else {
            open.blankRun = 0;
            open.hasText = true;
        }
        if (++m_used > kMaxDocumentChars)
            refuseTooLarge(
                m_path,
                QStringLiteral("в тексте больше %1 знаков").arg(groupedDigits(kMaxDocumentChars)));
        open.text.append(c);
    }

    void finish(Open done)
    {
        if (!done.hasText) {
            // Blanks alone make an empty line, as the import takes them.
            m_used -= done.text.size();
            done.text.clear();
        } else if (done.collapsed && done.text.endsWith(u' ')) {
            done.text.chop(1);
            --m_used;
        }
        if (m_paragraphs.size() >= kMaxParagraphs)
            refuseTooLarge(
                m_path,
                QStringLiteral("в нём больше %1 абзацев").arg(groupedDigits(kMaxParagraphs)));
        m_paragraphs.append(std::move(done.text));
    }

    QString m_path;
    std::vector<Open> m_open;
    QStringList m_paragraphs;
    qsizetype m_used = 0; // characters kept in all paragraphs
};

// Cuts runs of XML blanks longer than kMaxBlankRun out of the bytes of a
// part, across pieces. Only encodings in which these bytes are always blanks
// (UTF-8 and the 8-bit ones) are touched: a part in UTF-16 passes unchanged.
class BlankSqueezer
{
public:
    QByteArray operator()(QByteArrayView piece)
    {
        if (!m_decided && !piece.isEmpty()) {
            m_decided = true;
            const QByteArrayView head = piece.first(std::min<qsizetype>(piece.size(), 2));
            m_wide = head == "\xFE\xFF" || head == "\xFF\xFE" || head == QByteArrayView("<\0", 2) ||
                     head == QByteArrayView("\0<", 2);
        }
        if (m_wide)
            return piece.toByteArray();
        QByteArray out;
        out.reserve(piece.size());
        for (const char c : piece) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (m_run >= kMaxBlankRun)
                    continue;
                ++m_run;
            } else {
                m_run = 0;
            }
            out.append(c);
        }
        return out;
    }

private:
    bool m_decided = false;
    bool m_wide = false;
    qsizetype m_run = 0;
};

using kv::zip::XmlPlace;

// Reads the XML part `member` of the document at `path` through the
// archive's part reader, blanks squeezed, its refusals naming the file.
// `paragraphs`, when given, tells messages how far reading came.
void readXmlPart(const kv::zip::ZipArchive &zip, const QString &path, const QString &member,
                 const ParagraphCollector *paragraphs,
                 const std::function<void(const QXmlStreamReader &, XmlPlace &)> &token)
{
    kv::zip::XmlPartOptions options;
    options.where = [paragraphs] {
        return QStringLiteral(" (после абзаца %1)").arg(paragraphs ? paragraphs->count() : 0);
    };
    options.filter = BlankSqueezer();
    try {
        kv::zip::readXmlPart(zip, member, token, options);
    } catch (const kv::zip::XmlPartError &e) {
        if (e.kind() == kv::zip::XmlPartError::Kind::TooLarge)
            refuseTooLarge(path, e.why());
        refuse(path, e.why());
    }
}

// The main part of the Word document at `path`.
QString wordMainPart(const kv::zip::ZipArchive &zip, const QString &path)
{
    try {
        return kv::docx::wordMainPart(zip);
    } catch (const kv::zip::XmlPartError &e) {
        refuse(path, e.why());
    }
}

// --- Word -----------------------------------------------------------------

QStringList readWordParagraphs(const kv::zip::ZipArchive &zip, const QString &path)
{
    const QString member = wordMainPart(zip, path);
    if (!zip.contains(member))
        refuse(path, QStringLiteral("это не документ Word: в архиве нет части %1").arg(member));
    ParagraphCollector out(path);
    int textDepth = 0; // the depth of the text element being read, 0 outside one
    readXmlPart(zip, path, member, &out, [&](const QXmlStreamReader &xml, XmlPlace &place) {
        if (xml.isCharacters()) {
            if (textDepth == place.depth)
                out.add(xml.text());
            return;
        }
        if (xml.isEndElement()) {
            if (place.depth == textDepth)
                textDepth = 0;
            else if (xml.name() == u"p" && kv::docx::isWordNamespace(xml.namespaceUri()))
                out.end(place.depth);
            return;
        }
        if (!xml.isStartElement())
            return;
        const QStringView name = xml.name();
        if (xml.namespaceUri() == u"http://schemas.openxmlformats.org/markup-compatibility/2006") {
            // The alternative content for older programs repeats the chosen one.
            if (name == u"Fallback")
                place.skipElement();
            return;
        }
        if (!kv::docx::isWordNamespace(xml.namespaceUri()) || textDepth != 0)
            return;
        if (name == u"p") {
            out.begin(place.depth);
        } else if (name == u"t") {
            textDepth = place.depth;
        } else if (name == u"tab") {
            out.add(u"\t");
        } else if (name == u"br" || name == u"cr") {
            const QStringView type =
                xml.attributes().value(xml.namespaceUri().toString(), QStringLiteral("type"));
            if (type != u"page" && type != u"column")
                out.add(u" ");
        } else if (name == u"noBreakHyphen") {
            out.add(u"-");
        } else if (name == u"pPr" || name == u"rPr" || name == u"del" || name == u"moveFrom" ||
                   name == u"footnotes" || name == u"endnotes") {
            // Properties (tab stops, numbering), deleted and moved-away text.
            place.skipElement();
        }
    });
    return out.take();
}

// --- OpenDocument -----------------------------------------------------------

constexpr QStringView kOdfText = u"urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr QStringView kOdfOffice = u"urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr QStringView kSvg = u"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";

QStringList readOdfParagraphs(const kv::zip::ZipArchive &zip, const QString &path)
{
    const QString member = QStringLiteral("content.xml");
    if (!zip.contains(member))
        refuse(path,
               QStringLiteral("это не документ OpenDocument: в архиве нет части content.xml"));
    ParagraphCollector out(path);
    int bodyDepth = 0; // the depth of the document's body, 0 outside it
    readXmlPart(zip, path, member, &out, [&](const QXmlStreamReader &xml, XmlPlace &place) {
        if (xml.isCharacters()) {
            if (bodyDepth != 0)
                out.addCollapsing(xml.text());
            return;
        }
        const QStringView ns = xml.namespaceUri();
        const QStringView name = xml.name();
        if (xml.isEndElement()) {
            if (place.depth == bodyDepth)
                bodyDepth = 0;
            else if (ns == kOdfText && (name == u"p" || name == u"h"))
                out.end(place.depth);
            return;
        }
        if (!xml.isStartElement())
            return;
        if (ns == kOdfOffice) {
            if (name == u"body" && bodyDepth == 0)
                bodyDepth = place.depth;
            else if (name == u"annotation")
                place.skipElement(); // comments
            return;
        }
        if (ns == kSvg && (name == u"title" || name == u"desc")) {
            place.skipElement(); // descriptions of pictures
            return;
        }
        if (ns != kOdfText || bodyDepth == 0)
            return;
        if (name == u"p" || name == u"h") {
            out.begin(place.depth);
        } else if (name == u"s") {
            bool ok = false;
            const qint64 count =
                xml.attributes().value(kOdfText.toString(), QStringLiteral("c")).toLongLong(&ok);
            out.addRepeated(u' ', ok && count > 1 ? count : 1);
        } else if (name == u"tab") {
            out.add(u"\t");
        } else if (name == u"line-break") {
            out.add(u" ");
        } else if (name == u"note" || name == u"number" || name == u"tracked-changes" ||
                   name == u"sequence-decls" || name == u"variable-decls" ||
                   name == u"user-field-decls") {
            // Footnotes, the shown numbers of list items, deleted text and
            // declarations are no part of the paragraph's own text.
            place.skipElement();
        }
    });
    return out.take();
}

// --- RTF --------------------------------------------------------------------

QStringList readRtfParagraphs(const QByteArray &bytes, const QString &path)
{
    kv::rtf::RtfReadOptions options;
    options.listNumbers = false;
    options.cellsAsParagraphs = true;
    kv::rtf::RtfReader reader(options);
    QTextDocument document;
    if (!reader.read(bytes, &document))
        refuse(path, reader.errorString());
    QStringList paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        text.replace(QChar::LineSeparator, u' ');
        text.remove(QChar::ObjectReplacementCharacter);
        paragraphs.append(text);
    }
    // The reader's document ends with an empty paragraph after the last end.
    if (!paragraphs.isEmpty() && paragraphs.last().isEmpty())
        paragraphs.removeLast();
    return paragraphs;
}

QStringList readParagraphs(const QString &path, const QByteArray &bytes)
{
    const DocumentKind expected = kindByExtension(path);
    const DocumentKind found = kindByContent(bytes.left(8));
    if (found == DocumentKind::WordBinary)
        refuse(path, QStringLiteral("документы Word 97-2003 (.doc) не читаются; сохраните его "
                                    "как .docx, .odt или .rtf"));
    if (found == DocumentKind::Rtf)
        return readRtfParagraphs(bytes, path);
    if (found == DocumentKind::None)
        refuse(path, QStringLiteral("файл не является %1").arg(kindName(expected)));
    kv::zip::ZipArchive zip;
    QString why;
    if (!zip.open(bytes, &why))
        refuse(path, why);
    if (zip.contains(QStringLiteral("content.xml")) &&
        !zip.contains(QStringLiteral("word/document.xml")))
        return readOdfParagraphs(zip, path);
    if (expected == DocumentKind::Odt && !zip.contains(QStringLiteral("[Content_Types].xml")))
        return readOdfParagraphs(zip, path);
    return readWordParagraphs(zip, path);
}

} // namespace

QStringList readDocumentParagraphs(const QString &path)
{
    return readParagraphs(path, readWholeFile(path));
}

QStringList readDocumentParagraphs(const QString &path, const QByteArray &bytes)
{
    return readParagraphs(path, bytes);
}

QString readListFile(const QString &path)
{
    const QByteArray bytes = readWholeFile(path);
    if (kindByExtension(path) == DocumentKind::None &&
        kindByContent(bytes.left(8)) == DocumentKind::None) {
        // A list's lines become one string each on their way to the tables,
        // empty ones included: a short file of line breaks alone would take
        // gigabytes. A list gives no more lines than a document paragraphs.
        QString text = decodeTextList(bytes);
        if (text.count(u'\n') >= kMaxParagraphs)
            throw std::runtime_error(
                QStringLiteral("Список слишком велик: в нём больше %1 строк (файл %2)")
                    .arg(groupedDigits(kMaxParagraphs), path)
                    .toStdString());
        return text;
    }
    return readParagraphs(path, bytes).join(u'\n');
}

QString listFileDialogFilter()
{
    return QStringLiteral(
        "Текстовые и документы (*.txt *.docx *.odt *.rtf )|*.txt;*.docx;*.odt;*.rtf|"
        "Текстовые (*.txt )|*.txt|Word (*.docx )|*.docx|"
        "LibreOffice (*.odt )|*.odt|RTF (*.rtf )|*.rtf|Все (*.*)|*.*");
}

QString stripTypedNumber(const QString &line)
{
    // Blanks, then a number ("1.", "12)", "1.2.", "(3)"), a letter with a
    // bracket ("а)", "(б)") or a bullet followed by a blank, then blanks.
    static const QRegularExpression number(
        QStringLiteral("^[\\s\\x{00A0}]*(?:\\(?\\d{1,4}(?:\\.\\d{1,4})*[.)](?!\\d)|"
                       "\\(?\\p{L}\\)|[•·▪■□◦○●►▸‣⁃∙*–—-](?=[\\s\\x{00A0}]))[\\s\\x{00A0}]*"));
    const QRegularExpressionMatch m = number.match(line);
    if (!m.hasMatch())
        return line;
    return line.mid(m.capturedLength());
}

QString stripTypedNumbers(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = stripTypedNumber(line);
    return lines.join(u'\n');
}

} // namespace kv::import
