#include "GiftFormat.h"

#include "HtmlText.h"
#include "MoodleXml.h"

#include <QStringDecoder>

#include <map>
#include <optional>
#include <stdexcept>

namespace kv::exchange {

QString giftEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
        case u'~':
        case u'=':
        case u'#':
        case u'{':
        case u'}':
        case u':':
            out.append(u'\\');
            out.append(c);
            break;
        case u'\n':
            out.append(QLatin1String("\\n"));
            break;
        case u'\r':
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

QByteArray writeGift(const QuestionSet &set)
{
    QString out;
    for (const ExchangeCategory &category : set.categories) {
        out += QStringLiteral("$CATEGORY: ") + categoryPath(category.name) + QStringLiteral("\n\n");
        for (const ExchangeQuestion &q : category.questions)
            out += QStringLiteral("::") + giftEscape(q.name) + QStringLiteral("::[plain]") +
                   giftEscape(q.text) + QStringLiteral("{}\n\n");
    }
    return out.toUtf8();
}

namespace {

// Escaped characters are held as private-use characters while the question
// is taken apart, so that they are not read as GIFT's own.
constexpr char16_t kEscapeBase = 0xE000;

QString hideEscapes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (QStringView(u"\\~=#{}:").contains(next)) {
                out.append(QChar(char16_t(kEscapeBase + next.unicode())));
                ++i;
                continue;
            }
            if (next == u'n') {
                out.append(QChar(char16_t(kEscapeBase + u'\n')));
                ++i;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

QString showEscapes(QString text)
{
    for (QChar &c : text)
        if (c.unicode() >= kEscapeBase && c.unicode() < kEscapeBase + 0x80)
            c = QChar(char16_t(c.unicode() - kEscapeBase));
    return text;
}

[[noreturn]] void refuse(const QString &fileName, int line, const QString &why)
{
    refuseFile(QStringLiteral("GIFT"), fileName, line, why);
}

// A question's text in its format ("[html]" ... at its start) as plain text.
QString formattedText(QString text)
{
    QString format = QStringLiteral("moodle");
    if (text.startsWith(u'[')) {
        const qsizetype end = text.indexOf(u']');
        const QString name = end > 0 ? text.mid(1, end - 1).toLower() : QString();
        if (name == QLatin1String("html") || name == QLatin1String("moodle") ||
            name == QLatin1String("plain") || name == QLatin1String("markdown")) {
            format = name;
            text = text.mid(end + 1);
        }
    }
    if (format == QLatin1String("plain") || format == QLatin1String("markdown"))
        return showEscapes(text).trimmed();
    if (format == QLatin1String("moodle")) // HTML allowed, line breaks kept
        text.replace(u'\n', QLatin1String("<br>"));
    // Escaped characters stay hidden from the HTML reader, so "\<" cannot
    // open a tag; escaped line breaks are breaks.
    text.replace(QChar(char16_t(kEscapeBase + u'\n')), QLatin1String("<br>"));
    return showEscapes(htmlToText(text));
}

} // namespace

QuestionSet readGift(const QByteArray &bytes, const QString &fileName)
{
    QString all;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        all = QString::fromUtf8(bytes.mid(3));
    } else {
        QStringDecoder utf8(QStringConverter::Utf8);
        all = utf8(bytes);
        if (utf8.hasError()) {
            QStringDecoder cp1251("windows-1251");
            all = cp1251.isValid() ? cp1251(bytes) : QString::fromLatin1(bytes);
        }
    }
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    all.replace(u'\r', u'\n');
    const QStringList lines = all.split(u'\n');

    QuestionSet set;
    std::map<QString, std::size_t> byName;
    constexpr std::size_t kNone = std::size_t(-1);
    std::size_t current = kNone; // the category questions go into
    const auto categoryFor = [&](const QString &name) {
        const auto [it, added] = byName.try_emplace(name, set.categories.size());
        if (added)
            set.categories.push_back({name, {}});
        return it->second;
    };

    // One block of lines between empty lines, starting at line `first`.
    const auto takeBlock = [&](QStringList block, int first) {
        // A category line stands alone in Moodle's own files; here it may
        // also open a block.
        while (!block.isEmpty() &&
               block.first().trimmed().startsWith(QLatin1String("$CATEGORY:"))) {
            const QString name = categoryName(block.first().trimmed().mid(10).trimmed());
            if (name.isEmpty())
                current = kNone;
            else
                current = categoryFor(name);
            block.removeFirst();
            ++first;
        }
        QString text = hideEscapes(block.join(u'\n')).trimmed();
        if (text.isEmpty())
            return;
        QString name;
        if (text.startsWith(QLatin1String("::"))) {
            const qsizetype end = text.indexOf(QLatin1String("::"), 2);
            if (end >= 0) {
                name = showEscapes(text.mid(2, end - 2)).trimmed();
                text = text.mid(end + 2).trimmed();
            } else {
                text = text.mid(2);
            }
        }
        const qsizetype open = text.indexOf(u'{');
        const qsizetype close = text.indexOf(u'}');
        if (open >= 0 || close >= 0) {
            if (open < 0 || close < open)
                refuse(fileName, first, QStringLiteral("«}» без «{»"));
            if (close < 0)
                refuse(fileName, first, QStringLiteral("нет «}» после «{»"));
            const QString after = text.mid(close + 1);
            text = text.left(open) +
                   (after.trimmed().isEmpty() ? QString() : QStringLiteral("_____") + after);
        }
        const QString plain = formattedText(text.trimmed());
        const QString shown = name.isEmpty() ? QStringLiteral("без названия") : name;
        if (plain.trimmed().isEmpty()) {
            set.skipped.append(
                QStringLiteral("«%1», строка %2: пустой текст").arg(shown).arg(first));
            return;
        }
        if (current == kNone)
            current = categoryFor(QString());
        set.categories[current].questions.push_back({name, plain});
    };

    QStringList block;
    int blockStart = 0;
    for (int i = 0; i <= lines.size(); ++i) {
        const bool end = i == lines.size();
        const QString line = end ? QString() : lines[i];
        const QString trimmed = line.trimmed();
        if (end || trimmed.isEmpty()) {
            if (!block.isEmpty())
                takeBlock(block, blockStart);
            block.clear();
            continue;
        }
        if (trimmed.startsWith(QLatin1String("//")))
            continue; // a comment
        if (block.isEmpty())
            blockStart = i + 1;
        block.append(line);
    }
    return set;
}

} // namespace kv::exchange
