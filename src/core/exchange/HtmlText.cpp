#include "HtmlText.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace kv::exchange {

namespace {

// White space that HTML folds, held apart from spaces that were written as
// references until the ends of lines are known.
constexpr char16_t kFoldedSpace = 0xE020;

const QHash<QString, char32_t> &namedReferences()
{
    static const QHash<QString, char32_t> names = {
        {QStringLiteral("amp"), U'&'},    {QStringLiteral("lt"), U'<'},
        {QStringLiteral("gt"), U'>'},     {QStringLiteral("quot"), U'"'},
        {QStringLiteral("apos"), U'\''},  {QStringLiteral("nbsp"), U' '},
        {QStringLiteral("ndash"), U'–'},  {QStringLiteral("mdash"), U'—'},
        {QStringLiteral("laquo"), U'«'},  {QStringLiteral("raquo"), U'»'},
        {QStringLiteral("lsquo"), U'‘'},  {QStringLiteral("rsquo"), U'’'},
        {QStringLiteral("ldquo"), U'“'},  {QStringLiteral("rdquo"), U'”'},
        {QStringLiteral("bdquo"), U'„'},  {QStringLiteral("sbquo"), U'‚'},
        {QStringLiteral("hellip"), U'…'}, {QStringLiteral("bull"), U'•'},
        {QStringLiteral("middot"), U'·'}, {QStringLiteral("copy"), U'©'},
        {QStringLiteral("reg"), U'®'},    {QStringLiteral("trade"), U'™'},
        {QStringLiteral("deg"), U'°'},    {QStringLiteral("plusmn"), U'±'},
        {QStringLiteral("times"), U'×'},  {QStringLiteral("divide"), U'÷'},
        {QStringLiteral("minus"), U'−'},  {QStringLiteral("sect"), U'§'},
        {QStringLiteral("para"), U'¶'},   {QStringLiteral("euro"), U'€'},
        {QStringLiteral("le"), U'≤'},     {QStringLiteral("ge"), U'≥'},
        {QStringLiteral("ne"), U'≠'},     {QStringLiteral("sup2"), U'²'},
        {QStringLiteral("sup3"), U'³'},   {QStringLiteral("frac12"), U'½'},
        {QStringLiteral("micro"), U'µ'},  {QStringLiteral("shy"), 0xAD},
    };
    return names;
}

bool isFoldable(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Elements whose start and end begin a new line.
bool isBlock(const QString &name)
{
    static const QStringList blocks = {
        QStringLiteral("p"),     QStringLiteral("div"),        QStringLiteral("li"),
        QStringLiteral("ul"),    QStringLiteral("ol"),         QStringLiteral("tr"),
        QStringLiteral("table"), QStringLiteral("h1"),         QStringLiteral("h2"),
        QStringLiteral("h3"),    QStringLiteral("h4"),         QStringLiteral("h5"),
        QStringLiteral("h6"),    QStringLiteral("blockquote"), QStringLiteral("pre"),
        QStringLiteral("hr"),    QStringLiteral("dt"),         QStringLiteral("dd"),
    };
    return blocks.contains(name);
}

// The character a reference at `at` ("&...;") stands for; `length` is set
// to the reference's length. Nothing when it is none.
std::optional<char32_t> reference(const QString &html, qsizetype at, qsizetype &length)
{
    // No reference is longer than 12 characters: the ';' is looked for only
    // that far, so that a text of many '&' is read in one pass.
    constexpr qsizetype kLongest = 12;
    qsizetype end = at + 1;
    const qsizetype last = std::min(html.size() - 1, at + kLongest);
    while (end <= last && html[end] != u';')
        ++end;
    if (end > last)
        return std::nullopt;
    const QString body = html.mid(at + 1, end - at - 1);
    length = end - at + 1;
    if (body.startsWith(u'#')) {
        bool ok = false;
        const uint code =
            body.startsWith(QLatin1String("#x")) || body.startsWith(QLatin1String("#X"))
                ? body.mid(2).toUInt(&ok, 16)
                : body.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        return char32_t(code);
    }
    const auto it = namedReferences().constFind(body);
    if (it == namedReferences().constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

QString htmlToText(const QString &html)
{
    QString out;
    out.reserve(html.size());
    const auto newLine = [&] {
        if (!out.isEmpty() && !out.endsWith(u'\n'))
            out.append(u'\n');
    };
    const qsizetype n = html.size();
    // The first '>' after the '<' it was last looked for from, -1 when none
    // follows: kept from one '<' to the next while it lies ahead, so that a
    // text of many '<' and no '>' is read in one pass. 0 until looked for.
    qsizetype nextClose = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = html[i];
        if (c == u'<') {
            if (QStringView(html).sliced(i).startsWith(u"<!--")) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            if (nextClose >= 0 && nextClose <= i)
                nextClose = html.indexOf(u'>', i + 1);
            const qsizetype close = nextClose;
            const QChar next = i + 1 < n ? html[i + 1] : QChar();
            if (close < 0 || !(next.isLetter() || next == u'/' || next == u'!')) {
                out.append(c); // a lone "<" is text
                ++i;
                continue;
            }
            QString tag = html.mid(i + 1, close - i - 1);
            const bool closing = tag.startsWith(u'/');
            if (closing)
                tag.remove(0, 1);
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() && (tag[nameEnd].isLetterOrNumber()))
                ++nameEnd;
            const QString name = tag.left(nameEnd).toLower();
            i = close + 1;
            if (!closing && (name == QLatin1String("script") || name == QLatin1String("style"))) {
                const qsizetype end =
                    html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
                const qsizetype endClose = end < 0 ? -1 : html.indexOf(u'>', end);
                i = endClose < 0 ? n : endClose + 1;
                continue;
            }
            if (name == QLatin1String("br"))
                out.append(u'\n');
            else if (isBlock(name))
                newLine();
            continue;
        }
        if (c == u'&') {
            qsizetype length = 0;
            if (const auto ch = reference(html, i, length)) {
                if (*ch != 0xAD)
                    out.append(QString::fromUcs4(&*ch, 1));
                i += length;
                continue;
            }
            out.append(c);
            ++i;
            continue;
        }
        if (isFoldable(c)) {
            if (!out.isEmpty() && !out.endsWith(QChar(kFoldedSpace)) && !out.endsWith(u'\n'))
                out.append(QChar(kFoldedSpace));
            ++i;
            continue;
        }
        out.append(c);
        ++i;
    }
    // Folded spaces at the ends of lines go, the others are spaces; empty
    // lines at the start and the end go. One pass, without a string per line.
    QString text;
    text.reserve(out.size());
    qsizetype breaks = 0; // line breaks since the last line with text
    for (qsizetype start = 0; start <= out.size();) {
        qsizetype end = out.indexOf(u'\n', start);
        if (end < 0)
            end = out.size();
        qsizetype first = start, last = end;
        while (first < last && out[first] == QChar(kFoldedSpace))
            ++first;
        while (last > first && out[last - 1] == QChar(kFoldedSpace))
            --last;
        if (first < last) {
            if (!text.isEmpty())
                text.append(QString(breaks, u'\n'));
            breaks = 0;
            for (qsizetype k = first; k < last; ++k)
                text.append(out[k] == QChar(kFoldedSpace) ? QChar(u' ') : out[k]);
        }
        ++breaks;
        start = end + 1;
    }
    return text;
}

QString textToHtml(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'&':
            out.append(QLatin1String("&amp;"));
            break;
        case u'<':
            out.append(QLatin1String("&lt;"));
            break;
        case u'>':
            out.append(QLatin1String("&gt;"));
            break;
        case u'"':
            out.append(QLatin1String("&quot;"));
            break;
        case u'\n':
            out.append(QLatin1String("<br>"));
            break;
        case u'\r':
            break;
        case u'\t':
            out.append(QLatin1String("&#9;"));
            break;
        case u' ': {
            // A space HTML keeps: one between two other characters of a line.
            const bool afterText =
                i > 0 && text[i - 1] != u' ' && text[i - 1] != u'\n' && text[i - 1] != u'\t';
            const bool beforeText = i + 1 < n && text[i + 1] != u' ' && text[i + 1] != u'\n' &&
                                    text[i + 1] != u'\t' && text[i + 1] != u'\r';
            out.append(afterText && beforeText ? QLatin1String(" ") : QLatin1String("&nbsp;"));
            break;
        }
        default:
            // Other control characters have no place in HTML (nor in XML).
            if (c.unicode() >= 0x20)
                out.append(c);
        }
    }
    return out;
}

} // namespace kv::exchange
