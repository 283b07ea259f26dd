#include "MoodleXml.h"

#include "HtmlText.h"
#include "platform/text/XmlError.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <map>
#include <optional>
#include <stdexcept>

namespace kv::exchange {

QString categoryName(const QString &path)
{
    // Split at single slashes; a doubled one belongs to the name.
    QStringList parts{QString()};
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == u'/') {
            if (i + 1 < path.size() && path[i + 1] == u'/') {
                parts.last().append(u'/');
                ++i;
            } else {
                parts.append(QString());
            }
        } else {
            parts.last().append(path[i]);
        }
    }
    while (!parts.isEmpty() && parts.last().trimmed().isEmpty())
        parts.removeLast();
    if (parts.isEmpty())
        return {};
    const QString last = parts.last().trimmed();
    // "$course$", "$system$" ... and "top" alone are the context itself.
    if ((last.startsWith(u'$') && last.endsWith(u'$')) ||
        (last == QLatin1String("top") && parts.size() <= 2))
        return {};
    return last;
}

QString categoryPath(const QString &name)
{
    QString escaped = name.trimmed();
    escaped.replace(u'/', QLatin1String("//"));
    return QStringLiteral("$course$/top/") + escaped;
}

namespace {

// The text without the control characters XML cannot hold.
QString xmlSafe(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
    return text;
}

} // namespace

QByteArray writeMoodleXml(const QuestionSet &set)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("quiz"));
    const auto textElement = [&](const QString &element, const QString &format, const QString &text,
                                 bool cdata) {
        xml.writeStartElement(element);
        if (!format.isEmpty())
            xml.writeAttribute(QStringLiteral("format"), format);
        xml.writeStartElement(QStringLiteral("text"));
        if (cdata && !text.isEmpty())
            xml.writeCDATA(text);
        else
            xml.writeCharacters(text);
        xml.writeEndElement();
        xml.writeEndElement();
    };
    const auto simple = [&](const char *element, const char *value) {
        xml.writeTextElement(QLatin1String(element), QLatin1String(value));
    };
    for (const ExchangeCategory &category : set.categories) {
        xml.writeStartElement(QStringLiteral("question"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("category"));
        xml.writeStartElement(QStringLiteral("category"));
        xml.writeTextElement(QStringLiteral("text"), xmlSafe(categoryPath(category.name)));
        xml.writeEndElement();
        textElement(QStringLiteral("info"), QStringLiteral("html"), QString(), false);
        xml.writeEndElement();
        for (const ExchangeQuestion &q : category.questions) {
            xml.writeStartElement(QStringLiteral("question"));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("essay"));
            xml.writeStartElement(QStringLiteral("name"));
            xml.writeTextElement(QStringLiteral("text"), xmlSafe(q.name));
            xml.writeEndElement();
            textElement(QStringLiteral("questiontext"), QStringLiteral("html"), textToHtml(q.text),
                        true);
            textElement(QStringLiteral("generalfeedback"), QStringLiteral("html"), QString(),
                        false);
            simple("defaultgrade", "1");
            simple("penalty", "0");
            simple("hidden", "0");
            simple("responseformat", "editor");
            simple("responserequired", "1");
            simple("responsefieldlines", "15");
            simple("attachments", "0");
            simple("attachmentsrequired", "0");
            textElement(QStringLiteral("graderinfo"), QStringLiteral("html"), QString(), false);
            textElement(QStringLiteral("responsetemplate"), QStringLiteral("html"), QString(),
                        false);
            xml.writeEndElement();
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

namespace {

[[noreturn]] void refuse(const QString &fileName, qint64 line, const QString &why)
{
    refuseFile(QStringLiteral("Moodle XML"), fileName, line, why);
}

// Elements nest at most this deep: Moodle's own files use five levels, HTML
// written out as elements a few more. Deeper files are refused rather than
// read, as every level costs the reader memory.
constexpr int kMaxDepth = 500;
// The reader is given the file a megabyte at a time, so that a tag, a text or
// a comment longer than any text kept is refused before it has been taken in
// whole.
constexpr qsizetype kChunk = qsizetype(1) << 20;

// The tokens of a Moodle XML file with the file's limits held: elements
// nested at most kMaxDepth deep, no token longer than kMaxExchangeText,
// and no entities of the file's own (each use of one may give thousands of
// characters, so a small file could fill the memory).
class XmlInput
{
public:
    XmlInput(const QByteArray &bytes, const QString &fileName)
        : m_bytes(bytes), m_fileName(fileName)
    {
    }

    QXmlStreamReader xml;

    // Elements open, the one just started counted.
    int depth() const { return m_depth; }

    [[noreturn]] void refuse(const QString &why) const
    {
        kv::exchange::refuse(m_fileName, xml.lineNumber(), why);
    }

    [[noreturn]] void refuseTooLong() const
    {
        refuse(QStringLiteral("тег, атрибут, текст или комментарий длиннее %1 МБ")
                   .arg(kMaxExchangeText >> 20));
    }

    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::Invalid &&
                xml.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                m_fed < m_bytes.size()) {
                if (m_sinceToken > kMaxExchangeText)
                    refuseTooLong();
                // The end of the file is given whole, so that what follows
                // the root element is checked as when the file is read at once.
                const qsizetype rest = m_bytes.size() - m_fed;
                const qsizetype size = rest <= kMaxExchangeText ? rest : kChunk;
                xml.addData(QByteArrayView(m_bytes).sliced(m_fed, size).toByteArray());
                m_fed += size;
                m_sinceToken += size;
                continue;
            }
            m_sinceToken = 0;
            if (length() > kMaxExchangeText)
                refuseTooLong();
            if (token == QXmlStreamReader::StartElement) {
                if (++m_depth > kMaxDepth)
                    refuse(QStringLiteral("элементы вложены глубже %1 уровней").arg(kMaxDepth));
            } else if (token == QXmlStreamReader::EndElement) {
                --m_depth;
            } else if (token == QXmlStreamReader::DTD && !xml.entityDeclarations().isEmpty()) {
                refuse(QStringLiteral("файл объявляет свои сущности (<!ENTITY>), а в Moodle XML "
                                      "их не бывает"));
            } else if (token == QXmlStreamReader::EndDocument && m_fed < m_bytes.size()) {
                refuse(QStringLiteral("после элемента <quiz> в файле ещё больше %1 МБ")
                           .arg(kMaxExchangeText >> 20));
            }
            return token;
        }
    }

    // Past the end of the element just started.
    void skipElement()
    {
        const int depth = m_depth;
        while (next() != QXmlStreamReader::Invalid)
            if (m_depth < depth)
                return;
    }

    // The text of the element just started and of every element in it, up to
    // its end: read level by level without recursion, as the elements may
    // nest deep.
    QString elementText()
    {
        QString text;
        const int depth = m_depth;
        while (next() != QXmlStreamReader::Invalid && m_depth >= depth) {
            if (!xml.isCharacters() && !xml.isEntityReference())
                continue;
            if (text.size() + xml.text().size() > kMaxExchangeText)
                refuse(QStringLiteral("текст длиннее %1 МБ").arg(kMaxExchangeText >> 20));
            text += xml.text();
        }
        return text;
    }

private:
    // The characters of the token just read.
    qsizetype length() const
    {
        if (!xml.isStartElement())
            return xml.text().size() + xml.processingInstructionData().size();
        qsizetype length = xml.qualifiedName().size();
        for (const QXmlStreamAttribute &attribute : xml.attributes())
            length += attribute.qualifiedName().size() + attribute.value().size();
        return length;
    }

    const QByteArray &m_bytes;
    const QString &m_fileName;
    qsizetype m_fed = 0;        // bytes given to the reader
    qsizetype m_sinceToken = 0; // of them since its last token
    int m_depth = 0;
};

// A question text in its format as plain text.
QString plainText(const QString &text, const QString &format)
{
    if (format == QLatin1String("html"))
        return htmlToText(text);
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(u'\r', u'\n');
    if (format == QLatin1String("plain_text") || format == QLatin1String("markdown"))
        return plain.trimmed();
    // moodle_auto_format: HTML allowed, line breaks kept.
    plain.replace(u'\n', QLatin1String("<br>"));
    return htmlToText(plain);
}

// One <question> element read: its type, name, text, category path.
struct QuestionElement
{
    QString type, name, text, format, category;
    qint64 line = 0;
};

QuestionElement readQuestion(XmlInput &in)
{
    QXmlStreamReader &xml = in.xml;
    QuestionElement q;
    q.line = xml.lineNumber();
    q.type = xml.attributes().value(QLatin1String("type")).toString();
    // The texts wanted are the <text> children of these children of the
    // question; `parent` is the child of the question being read.
    enum class Parent { Other, QuestionText, Name, Category } parent = Parent::Other;
    const int question = in.depth();
    while (in.next() != QXmlStreamReader::Invalid) {
        const int depth = in.depth() - question; // elements open inside the question
        if (depth < 0)
            break; // </question>
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (depth == 1) {
            parent = name == u"questiontext" ? Parent::QuestionText
                     : name == u"name"       ? Parent::Name
                     : name == u"category"   ? Parent::Category
                                             : Parent::Other;
            if (parent == Parent::QuestionText)
                q.format = xml.attributes().value(QLatin1String("format")).toString();
        } else if (depth == 2 && name == u"text" && parent != Parent::Other) {
            const QString text = in.elementText();
            if (parent == Parent::QuestionText)
                q.text = text;
            else if (parent == Parent::Name)
                q.name = text.trimmed();
            else
                q.category = text.trimmed();
            continue;
        }
        if (name == u"file")
            in.skipElement(); // embedded pictures
    }
    return q;
}

} // namespace

QuestionSet readMoodleXml(const QByteArray &bytes, const QString &fileName)
{
    XmlInput in(bytes, fileName);
    QXmlStreamReader &xml = in.xml;
    QuestionSet set;
    std::map<QString, std::size_t> byName; // category name -> index in the set
    constexpr std::size_t kNone = std::size_t(-1);
    std::size_t current = kNone; // the category questions go into
    bool rootSeen = false;
    while (!xml.atEnd()) {
        in.next();
        if (!xml.isStartElement())
            continue;
        if (!rootSeen) {
            if (xml.name() != QLatin1String("quiz"))
                refuse(fileName, xml.lineNumber(),
                       QStringLiteral("корневой элемент <%1> вместо <quiz>").arg(xml.name()));
            rootSeen = true;
            continue;
        }
        if (xml.name() != QLatin1String("question")) {
            in.skipElement();
            continue;
        }
        const QuestionElement q = readQuestion(in);
        if (xml.hasError())
            break;
        if (q.type == QLatin1String("category")) {
            const QString name = categoryName(q.category);
            if (name.isEmpty()) {
                current = kNone;
                continue;
            }
            const auto [it, added] = byName.try_emplace(name, set.categories.size());
            if (added)
                set.categories.push_back({name, {}});
            current = it->second;
            continue;
        }
        const QString shown = q.name.isEmpty() ? QStringLiteral("без названия") : q.name;
        if (q.type == QLatin1String("random")) {
            set.skipped.append(
                QStringLiteral("«%1», строка %2: случайный вопрос").arg(shown).arg(q.line));
            continue;
        }
        // A description is a note for the quiz's reader ("Инструкция..."),
        // not a question to put in a ticket.
        if (q.type == QLatin1String("description")) {
            set.skipped.append(
                QStringLiteral("«%1», строка %2: описание, а не вопрос").arg(shown).arg(q.line));
            continue;
        }
        const QString text =
            plainText(q.text, q.format.isEmpty() ? QStringLiteral("moodle_auto_format") : q.format);
        if (text.trimmed().isEmpty()) {
            set.skipped.append(
                QStringLiteral("«%1», строка %2: пустой текст").arg(shown).arg(q.line));
            continue;
        }
        if (current == kNone) {
            const auto [it, added] = byName.try_emplace(QString(), set.categories.size());
            if (added)
                set.categories.push_back({QString(), {}});
            current = it->second;
        }
        set.categories[current].questions.push_back({q.name, text});
    }
    if (xml.hasError())
        refuse(fileName, xml.lineNumber(), kv::text::xmlErrorText(xml));
    if (!rootSeen)
        refuse(fileName, 1, QStringLiteral("нет элемента <quiz>"));
    // A category that only holds others (Moodle writes every parent of a
    // category) would become an empty group.
    std::erase_if(set.categories,
                  [](const ExchangeCategory &category) { return category.questions.empty(); });
    return set;
}

} // namespace kv::exchange
