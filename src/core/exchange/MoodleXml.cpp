#include "MoodleXml.h"

#include "HtmlText.h"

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

QuestionElement readQuestion(QXmlStreamReader &xml)
{
    QuestionElement q;
    q.line = xml.lineNumber();
    q.type = xml.attributes().value(QLatin1String("type")).toString();
    // The texts wanted are the <text> children of these children of the
    // question; `parent` is the child of the question being read.
    enum class Parent { Other, QuestionText, Name, Category } parent = Parent::Other;
    int depth = 0; // elements open inside the question
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isEndElement()) {
            if (depth == 0)
                break; // </question>
            --depth;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (depth == 0) {
            parent = name == u"questiontext" ? Parent::QuestionText
                     : name == u"name"       ? Parent::Name
                     : name == u"category"   ? Parent::Category
                                             : Parent::Other;
            if (parent == Parent::QuestionText)
                q.format = xml.attributes().value(QLatin1String("format")).toString();
        } else if (depth == 1 && name == u"text" && parent != Parent::Other) {
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (parent == Parent::QuestionText)
                q.text = text;
            else if (parent == Parent::Name)
                q.name = text.trimmed();
            else
                q.category = text.trimmed();
            continue;
        }
        if (name == u"file") {
            xml.skipCurrentElement(); // embedded pictures
            continue;
        }
        ++depth;
    }
    return q;
}

} // namespace

QuestionSet readMoodleXml(const QByteArray &bytes, const QString &fileName)
{
    QXmlStreamReader xml(bytes);
    QuestionSet set;
    std::map<QString, std::size_t> byName; // category name -> index in the set
    constexpr std::size_t kNone = std::size_t(-1);
    std::size_t current = kNone; // the category questions go into
    bool rootSeen = false;
    while (!xml.atEnd()) {
        xml.readNext();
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
            xml.skipCurrentElement();
            continue;
        }
        const QuestionElement q = readQuestion(xml);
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
        refuse(fileName, xml.lineNumber(), xml.errorString());
    if (!rootSeen)
        refuse(fileName, 1, QStringLiteral("нет элемента <quiz>"));
    return set;
}

} // namespace kv::exchange
