#include "TicketTemplate.h"

#include "platform/text/Cp1251.h"

#include <algorithm>
#include <array>

namespace kv::output {
namespace {

constexpr std::array<std::string_view, 6> kMarkers = {kTicketBegins, kGroupBegins, kQuestionBegins,
                                                      kQuestionEnds, kGroupEnds,   kTicketEnds};

int markerIndex(std::string_view marker)
{
    for (std::size_t i = 0; i < kMarkers.size(); ++i)
        if (kMarkers[i] == marker)
            return int(i);
    return -1;
}

QLatin1String latin(std::string_view ascii)
{
    return QLatin1String(ascii.data(), qsizetype(ascii.size()));
}

// A line break inside a value while the line is being filled; the template's
// own lines hold none (they were split at every break).
constexpr QChar kValueBreak = QChar::ParagraphSeparator;

// A Windows-1251 value as line text: CR LF, CR and LF become value breaks.
QString valueText(const std::string &cp1251)
{
    QString text = kv::text::fromCp1251(cp1251);
    text.replace(QStringLiteral("\r\n"), QString(kValueBreak));
    text.replace(QChar(u'\r'), kValueBreak);
    text.replace(QChar(u'\n'), kValueBreak);
    return text;
}

// The index of `format` in `formats`, added when it is not among the last
// few: a template uses few formats, and mostly the ones just used.
template <class Format> int recentIndex(std::vector<Format> &formats, const Format &format)
{
    constexpr std::size_t kRecent = 8;
    const std::size_t from = formats.size() > kRecent ? formats.size() - kRecent : 0;
    for (std::size_t i = formats.size(); i > from; --i)
        if (formats[i - 1] == format)
            return int(i - 1);
    formats.push_back(format);
    return int(formats.size() - 1);
}

} // namespace

TicketTemplate::Builder::Builder()
{
    // The character format of an empty document's paragraph.
    m_lineEnd = formatIndex(QTextCharFormat());
}

int TicketTemplate::Builder::formatIndex(const QTextCharFormat &format)
{
    return recentIndex(m_template.m_formats, format);
}

void TicketTemplate::Builder::setBlockFormat(const QTextBlockFormat &format)
{
    m_blockFormat = format;
}

void TicketTemplate::Builder::insertText(const QString &text, const QTextCharFormat &format)
{
    int index = -1;
    kv::rtf::forEachParagraphPiece(
        text,
        [&](QStringView piece) {
            if (index < 0)
                index = formatIndex(format);
            for (qsizetype i = 0; i < piece.size(); ++i) {
                if (piece[i] == QChar::LineSeparator) {
                    endLine();
                    continue;
                }
                qsizetype end = i;
                while (end < piece.size() && piece[end] != QChar::LineSeparator)
                    ++end;
                if (m_lineRuns.empty() || m_lineRuns.back().format != index)
                    m_lineRuns.push_back({std::int32_t(m_line.size()), index});
                m_line.append(piece.sliced(i, end - i));
                i = end - 1;
            }
        },
        [&] { insertBlock(m_blockFormat, format); });
}

void TicketTemplate::Builder::insertBlock(const QTextBlockFormat &format,
                                          const QTextCharFormat &charFormat)
{
    endParagraph();
    m_blockFormat = format;
    m_lineEnd = formatIndex(charFormat);
}

void TicketTemplate::Builder::endLine()
{
    for (std::size_t i = 0; i < kMarkers.size(); ++i) {
        if (!m_line.startsWith(latin(kMarkers[i])))
            continue;
        const qsizetype skip = qsizetype(kMarkers[i].size());
        const QStringView text = QStringView(m_line).sliced(skip);
        TicketTemplate &t = m_template;
        Line line;
        line.lineEnd = m_lineEnd;
        line.textLength = std::int32_t(text.size());
        // One byte a character where Windows-1251 holds them all.
        const qsizetype narrowStart = t.m_narrow.size();
        t.m_narrow.resize(narrowStart + text.size());
        char *bytes = t.m_narrow.data() + narrowStart;
        for (qsizetype c = 0; line.narrow && c < text.size(); ++c) {
            unsigned char byte = 0;
            line.narrow = kv::text::unicodeToCp1251(text[c].unicode(), byte) &&
                          kv::text::cp1251ToUnicode(byte) == text[c].unicode();
            bytes[c] = char(byte);
        }
        if (line.narrow) {
            line.textStart = std::int32_t(narrowStart);
        } else {
            t.m_narrow.truncate(narrowStart);
            line.textStart = std::int32_t(t.m_wide.size());
            t.m_wide.append(text);
        }
        line.runsStart = std::int32_t(t.m_runs.size());
        // The runs of the text after the marker, counted from its start.
        for (std::size_t r = 0; r < m_lineRuns.size(); ++r) {
            const qsizetype to =
                r + 1 < m_lineRuns.size() ? m_lineRuns[r + 1].start : m_line.size();
            if (to > skip)
                t.m_runs.append(
                    {std::int32_t(std::max<qsizetype>(m_lineRuns[r].start, skip) - skip),
                     m_lineRuns[r].format});
        }
        t.m_linesOf[i].append(std::int32_t(t.m_lines.size()));
        t.m_lines.append(line);
        break;
    }
    m_line.truncate(0);
    m_lineRuns.clear();
}

void TicketTemplate::Builder::endParagraph()
{
    endLine();
    // The paragraph's lines take the format it ends with.
    if (m_paragraphLines < std::size_t(m_template.m_lines.size())) {
        const int paragraph = recentIndex(m_template.m_paragraphs, m_blockFormat);
        for (std::size_t i = m_paragraphLines; i < std::size_t(m_template.m_lines.size()); ++i)
            m_template.m_lines[qsizetype(i)].paragraph = paragraph;
    }
    m_paragraphLines = std::size_t(m_template.m_lines.size());
}

TicketTemplate TicketTemplate::Builder::take()
{
    endParagraph();
    m_template.m_narrow.squeeze();
    m_template.m_wide.squeeze();
    m_template.m_lines.squeeze();
    m_template.m_runs.squeeze();
    for (QList<std::int32_t> &lines : m_template.m_linesOf)
        lines.squeeze();
    return std::move(m_template);
}

void TicketTemplate::lineText(std::size_t index, QString &text) const
{
    const Line &line = m_lines[qsizetype(index)];
    if (!line.narrow) {
        text.truncate(0);
        text.append(QStringView(m_wide).sliced(line.textStart, line.textLength));
        return;
    }
    text.resize(line.textLength);
    const char *bytes = m_narrow.constData() + line.textStart;
    QChar *out = text.data();
    for (std::int32_t c = 0; c < line.textLength; ++c)
        out[c] = QChar(kv::text::cp1251ToUnicode(static_cast<unsigned char>(bytes[c])));
}

void TicketTemplate::emitLines(std::string_view marker, const TicketRow &row,
                               kv::rtf::TextSink &output) const
{
    const int wanted = markerIndex(marker);
    if (wanted < 0)
        return;
    const std::array<std::pair<QString, QString>, 7> variables = {{
        {QStringLiteral("%NBILETA%"), valueText(row.ticketText)},
        {QStringLiteral("%NGRUPPY%"), valueText(row.groupText)},
        {QStringLiteral("%NVOPROSA%"), valueText(row.questionText)},
        {QStringLiteral("%NPOR%"), valueText(row.runningNumberText)},
        {QStringLiteral("%VOPRMEMO%"), valueText(row.questionBody)},
        {QStringLiteral("%NAMEGRUPPA%"), valueText(row.groupName)},
        {QStringLiteral("%NVOPROSAGRUPPY%"), valueText(row.groupPositionText)},
    }};

    // Kept from line to line: the line being filled, one format per character.
    QString text;
    std::vector<int> formats;
    QString filled;
    std::vector<int> filledFormats;
    for (const std::int32_t index : m_linesOf[std::size_t(wanted)]) {
        const Line &line = m_lines[index];
        lineText(std::size_t(index), text);
        formats.clear();
        const qsizetype runsEnd =
            index + 1 < m_lines.size() ? m_lines[index + 1].runsStart : m_runs.size();
        for (qsizetype r = line.runsStart; r < runsEnd; ++r) {
            const qsizetype from = m_runs[r].start;
            const qsizetype to = r + 1 < runsEnd ? m_runs[r + 1].start : line.textLength;
            formats.insert(formats.end(), std::size_t(to - from), m_runs[r].format);
        }
        // One pass per variable, left to right: an inserted value is not
        // scanned again for the same variable, only for the later ones.
        for (const auto &[name, value] : variables) {
            qsizetype at = text.indexOf(name);
            if (at < 0)
                continue;
            filled.truncate(0);
            filledFormats.clear();
            qsizetype from = 0;
            for (; at >= 0; at = text.indexOf(name, from)) {
                filled.append(QStringView(text).mid(from, at - from));
                filledFormats.insert(filledFormats.end(), formats.begin() + from,
                                     formats.begin() + at);
                filled.append(value);
                filledFormats.insert(filledFormats.end(), std::size_t(value.size()),
                                     formats[std::size_t(at)]);
                from = at + name.size();
            }
            filled.append(QStringView(text).mid(from));
            filledFormats.insert(filledFormats.end(), formats.begin() + from, formats.end());
            std::swap(text, filled);
            std::swap(formats, filledFormats);
        }
        if (text.isEmpty())
            continue;

        // Runs of one format go in with one insertion each.
        const QTextBlockFormat &paragraph = m_paragraphs[std::size_t(line.paragraph)];
        const QTextCharFormat &lineEnd = m_formats[std::size_t(line.lineEnd)];
        output.setBlockFormat(paragraph);
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            const bool end = i == text.size();
            const bool lineBreak = !end && text[i] == kValueBreak;
            if (!end && !lineBreak && formats[std::size_t(i)] == formats[std::size_t(start)])
                continue;
            if (i > start)
                output.insertText(text.mid(start, i - start),
                                  m_formats[std::size_t(formats[std::size_t(start)])]);
            if (lineBreak)
                output.insertBlock(paragraph, lineEnd);
            start = lineBreak ? i + 1 : i;
        }
        output.insertBlock(paragraph, lineEnd);
    }
}

} // namespace kv::output
