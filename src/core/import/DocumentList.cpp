#include "DocumentList.h"

#include "TextList.h"
#include "platform/rtf/RtfReader.h"
#include "platform/zip/ZipArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <algorithm>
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

// Paragraphs being read; a paragraph inside another one (the text of a frame
// or text box anchored in it) is a paragraph of its own, given before the
// one that holds it.
class ParagraphCollector
{
public:
    bool inParagraph() const { return !m_open.empty(); }
    void begin() { m_open.emplace_back(); }
    void end()
    {
        QString text = std::move(m_open.back().text);
        m_open.pop_back();
        if (text.endsWith(u' ') && m_lastCollapsed)
            text.chop(1);
        m_paragraphs.append(text);
        m_lastCollapsed = false;
    }
    void add(const QString &text)
    {
        if (inParagraph())
            m_open.back().text.append(text);
        m_lastCollapsed = false;
    }
    // Text whose runs of blanks count as one space, none at the start of a
    // paragraph (the rule of OpenDocument text).
    void addCollapsing(QStringView text)
    {
        if (!inParagraph())
            return;
        QString &out = m_open.back().text;
        for (const QChar c : text) {
            const bool blank = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
            if (!blank) {
                out.append(c);
                m_lastCollapsed = false;
            } else if (!out.isEmpty() && !m_lastCollapsed) {
                out.append(u' ');
                m_lastCollapsed = true;
            }
        }
    }
    QStringList take()
    {
        while (inParagraph())
            end();
        return std::move(m_paragraphs);
    }

private:
    struct Open
    {
        QString text;
    };
    std::vector<Open> m_open;
    QStringList m_paragraphs;
    bool m_lastCollapsed = false;
};

[[noreturn]] void refuseXml(const QString &path, const QString &member, const QXmlStreamReader &xml,
                            qsizetype paragraphs)
{
    refuse(path, QStringLiteral("ошибка в части %1, строка %2, столбец %3 (после абзаца %4): %5")
                     .arg(member)
                     .arg(xml.lineNumber())
                     .arg(xml.columnNumber())
                     .arg(paragraphs)
                     .arg(xml.errorString()));
}

QByteArray readMember(const kv::zip::ZipArchive &zip, const QString &path, const QString &member)
{
    QByteArray bytes;
    QString why;
    if (!zip.read(member, bytes, &why))
        refuse(path, why);
    return bytes;
}

// --- Word -----------------------------------------------------------------

bool isWordNamespace(QStringView ns)
{
    return ns == u"http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
           ns == u"http://purl.oclc.org/ooxml/wordprocessingml/main";
}

// The main part of a Word document: the target of the package's
// officeDocument relation, word/document.xml when there is none.
QString wordMainPart(const kv::zip::ZipArchive &zip, const QString &path)
{
    const QString fallback = QStringLiteral("word/document.xml");
    if (!zip.contains(QStringLiteral("_rels/.rels")))
        return fallback;
    QXmlStreamReader xml(readMember(zip, path, QStringLiteral("_rels/.rels")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Relationship" &&
            xml.attributes().value(QLatin1String("Type")).endsWith(u"/officeDocument")) {
            QString target = xml.attributes().value(QLatin1String("Target")).toString();
            while (target.startsWith(u'/'))
                target.remove(0, 1);
            return target.isEmpty() ? fallback : target;
        }
    }
    return fallback;
}

QStringList readWordParagraphs(const kv::zip::ZipArchive &zip, const QString &path)
{
    const QString member = wordMainPart(zip, path);
    if (!zip.contains(member))
        refuse(path, QStringLiteral("это не документ Word: в архиве нет части %1").arg(member));
    QXmlStreamReader xml(readMember(zip, path, member));
    ParagraphCollector out;
    qsizetype done = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"p" && isWordNamespace(xml.namespaceUri())) {
            out.end();
            ++done;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (xml.namespaceUri() == u"http://schemas.openxmlformats.org/markup-compatibility/2006") {
            // The alternative content for older programs repeats the chosen one.
            if (name == u"Fallback")
                xml.skipCurrentElement();
            continue;
        }
        if (!isWordNamespace(xml.namespaceUri()))
            continue;
        if (name == u"p") {
            out.begin();
        } else if (name == u"t") {
            out.add(xml.readElementText());
        } else if (name == u"tab") {
            out.add(QStringLiteral("\t"));
        } else if (name == u"br" || name == u"cr") {
            const QStringView type =
                xml.attributes().value(xml.namespaceUri().toString(), QStringLiteral("type"));
            if (type != u"page" && type != u"column")
                out.add(QStringLiteral(" "));
        } else if (name == u"noBreakHyphen") {
            out.add(QStringLiteral("-"));
        } else if (name == u"pPr" || name == u"rPr" || name == u"del" || name == u"moveFrom" ||
                   name == u"footnotes" || name == u"endnotes") {
            // Properties (tab stops, numbering), deleted and moved-away text.
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError())
        refuseXml(path, member, xml, done);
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
    QXmlStreamReader xml(readMember(zip, path, member));
    ParagraphCollector out;
    qsizetype done = 0;
    bool inBody = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            if (inBody)
                out.addCollapsing(xml.text());
            continue;
        }
        const QStringView ns = xml.namespaceUri();
        const QStringView name = xml.name();
        if (xml.isEndElement()) {
            if (ns == kOdfText && (name == u"p" || name == u"h")) {
                out.end();
                ++done;
            } else if (ns == kOdfOffice && name == u"body") {
                inBody = false;
            }
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (ns == kOdfOffice) {
            if (name == u"body")
                inBody = true;
            else if (name == u"annotation")
                xml.skipCurrentElement(); // comments
            continue;
        }
        if (ns == kSvg && (name == u"title" || name == u"desc")) {
            xml.skipCurrentElement(); // descriptions of pictures
            continue;
        }
        if (ns != kOdfText || !inBody)
            continue;
        if (name == u"p" || name == u"h") {
            out.begin();
        } else if (name == u"s") {
            bool ok = false;
            const int count =
                xml.attributes().value(kOdfText.toString(), QStringLiteral("c")).toInt(&ok);
            out.add(QString(ok ? std::clamp(count, 1, 1000) : 1, u' '));
        } else if (name == u"tab") {
            out.add(QStringLiteral("\t"));
        } else if (name == u"line-break") {
            out.add(QStringLiteral(" "));
        } else if (name == u"note" || name == u"number" || name == u"tracked-changes" ||
                   name == u"sequence-decls" || name == u"variable-decls" ||
                   name == u"user-field-decls") {
            // Footnotes, the shown numbers of list items, deleted text and
            // declarations are no part of the paragraph's own text.
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError())
        refuseXml(path, member, xml, done);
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
    if (!zip.open(path, &why))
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

QString readListFile(const QString &path)
{
    const QByteArray bytes = readWholeFile(path);
    if (kindByExtension(path) == DocumentKind::None &&
        kindByContent(bytes.left(8)) == DocumentKind::None)
        return decodeTextList(bytes);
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
