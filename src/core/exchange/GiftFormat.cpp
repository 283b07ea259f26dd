#include "GiftFormat.h"

#include "HtmlText.h"
#include "MoodleXml.h"

#include <QStringDecoder>

#include <algorithm>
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
    // open a tag. An escaped line break is a break in Moodle's own format;
    // in HTML it is white space, as Moodle writes "\n" between the tags of
    // an HTML question.
    text.replace(QChar(char16_t(kEscapeBase + u'\n')),
                 format == QLatin1String("html") ? QStringLiteral(" ") : QStringLiteral("<br>"));
    return showEscapes(htmlToText(text));
}

} // namespace

namespace {

// How the bytes of a GIFT file are read: UTF-8 after a byte-order mark or
// when the whole file is valid UTF-8, Windows-1251 otherwise.
enum class Encoding { Utf8WithMark, Utf8, Cp1251 };

Encoding encodingOf(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Encoding::Utf8WithMark;
    // Checked a megabyte at a time, the text made on the way thrown away.
    QStringDecoder utf8(QStringConverter::Utf8);
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    for (qsizetype at = 0; at < bytes.size() && !utf8.hasError(); at += kChunk)
        static_cast<void>(QString(utf8(bytes.sliced(at, std::min(kChunk, bytes.size() - at)))));
    return utf8.hasError() ? Encoding::Cp1251 : Encoding::Utf8;
}

QStringDecoder decoderFor(Encoding encoding)
{
    // A mark inside the file is a character, as anywhere but at its start;
    // after a mark the file is UTF-8 whatever it holds, each bad sequence one
    // replacement character.
    using Flag = QStringConverter::Flag;
    if (encoding == Encoding::Utf8WithMark)
        return QStringDecoder(QStringConverter::Utf8, Flag::Stateless | Flag::ConvertInitialBom);
    if (encoding == Encoding::Utf8)
        return QStringDecoder(QStringConverter::Utf8, Flag::ConvertInitialBom);
    QStringDecoder cp1251("windows-1251");
    return cp1251.isValid() ? std::move(cp1251) : QStringDecoder(QStringConverter::Latin1);
}

// What a line of the file is, without keeping its text: read a megabyte at a
// time, for lines longer than any question.
enum class LineKind { Blank, Comment, Text };

LineKind kindOfLongLine(QByteArrayView line, Encoding encoding)
{
    QStringDecoder decoder = decoderFor(encoding);
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    bool slash = false; // the first character that is not blank is '/'
    for (qsizetype at = 0; at < line.size(); at += kChunk) {
        const QString part = decoder(line.sliced(at, std::min(kChunk, line.size() - at)));
        for (const QChar c : part) {
            if (c.isSpace() && !slash)
                continue;
            if (!slash && c == u'/') {
                slash = true;
                continue;
            }
            return slash && c == u'/' ? LineKind::Comment : LineKind::Text;
        }
    }
    return slash ? LineKind::Text : LineKind::Blank;
}

} // namespace

QuestionSet readGift(const QByteArray &bytes, const QString &fileName)
{
    // The file is walked line by line, and only the lines of the question
    // being read are held: a file of many short lines costs no more than
    // the questions it gives.
    QByteArrayView input(bytes);
    const Encoding encoding = encodingOf(input);
    if (encoding == Encoding::Utf8WithMark)
        input = input.sliced(3);
    QStringDecoder decoder = decoderFor(encoding);
    // A second mark right after the first is left out too.
    const auto decode = [&](QByteArrayView line, qint64 number) {
        return encoding == Encoding::Utf8WithMark && number == 1 ? QString::fromUtf8(line)
                                                                 : QString(decoder(line));
    };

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
    const QString tooLong = QStringLiteral("вопрос длиннее %1 МБ").arg(kMaxExchangeText >> 20);

    // The question being read: its lines joined by '\n', the line of the
    // file each of them is, and the line its block of lines began on, moved
    // on past the category lines that open it.
    QString block;
    std::vector<qint64> blockLines;
    qint64 first = 0;

    const auto takeBlock = [&] {
        QString text = hideEscapes(block).trimmed();
        // The line of the file where the character `at` of `text` is.
        const auto lineAt = [&](qsizetype at) {
            return blockLines[std::size_t(QStringView(text).first(at).count(u'\n'))];
        };
        QString name;
        qsizetype start = 0; // where the question's text begins
        if (text.startsWith(QLatin1String("::"))) {
            const qsizetype end = text.indexOf(QLatin1String("::"), 2);
            if (end >= 0) {
                name = showEscapes(text.mid(2, end - 2)).trimmed();
                start = end + 2;
                while (start < text.size() && text[start].isSpace())
                    ++start;
            } else {
                start = 2;
            }
        }
        QString body = text.mid(start);
        const qsizetype open = body.indexOf(u'{');
        const qsizetype close = body.indexOf(u'}');
        if (open >= 0 && close < 0)
            refuse(fileName, lineAt(start + open), QStringLiteral("«{» без «}»"));
        if (close >= 0 && (open < 0 || close < open))
            refuse(fileName, lineAt(start + close), QStringLiteral("«}» без «{»"));
        if (open >= 0) {
            const QString after = body.mid(close + 1);
            body = body.left(open) +
                   (after.trimmed().isEmpty() ? QString() : QStringLiteral("_____") + after);
        }
        const QString plain = formattedText(body.trimmed());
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

    bool inBlock = false; // a block of lines has begun
    qint64 lineNumber = 0;
    for (qsizetype at = 0; at <= input.size();) {
        // The next line; "\r\n", "\r" and "\n" end one.
        qsizetype end = at;
        while (end < input.size() && input[end] != '\n' && input[end] != '\r')
            ++end;
        const QByteArrayView bytesOfLine = input.sliced(at, end - at);
        const bool last = end == input.size();
        at = last                                                                     ? end + 1
             : input[end] == '\r' && end + 1 < input.size() && input[end + 1] == '\n' ? end + 2
                                                                                      : end + 1;
        ++lineNumber;

        QString line;
        LineKind kind;
        if (bytesOfLine.isEmpty()) {
            kind = LineKind::Blank;
        } else if (bytesOfLine.size() > kMaxExchangeText) {
            kind = kindOfLongLine(bytesOfLine, encoding);
            if (kind == LineKind::Text)
                refuse(fileName, inBlock ? first : lineNumber, tooLong);
        } else {
            line = decode(bytesOfLine, lineNumber);
            const QString trimmed = line.trimmed();
            kind = trimmed.isEmpty()                         ? LineKind::Blank
                   : trimmed.startsWith(QLatin1String("//")) ? LineKind::Comment
                                                             : LineKind::Text;
        }
        if (kind == LineKind::Blank) {
            if (!blockLines.empty())
                takeBlock();
            block.clear();
            blockLines.clear();
            inBlock = false;
            continue;
        }
        if (kind == LineKind::Comment)
            continue;
        if (!inBlock) {
            inBlock = true;
            first = lineNumber;
        }
        // A category line stands alone in Moodle's own files; here it may
        // also open a block.
        const QString trimmed = line.trimmed();
        if (blockLines.empty() && trimmed.startsWith(QLatin1String("$CATEGORY:"))) {
            const QString name = categoryName(trimmed.mid(10).trimmed());
            current = name.isEmpty() ? kNone : categoryFor(name);
            ++first;
            continue;
        }
        if (block.size() + line.size() > kMaxExchangeText)
            refuse(fileName, first, tooLong);
        if (!blockLines.empty())
            block.append(u'\n');
        block.append(line);
        blockLines.push_back(lineNumber);
    }
    if (!blockLines.empty())
        takeBlock();
    return set;
}

} // namespace kv::exchange
