#include "TicketTemplate.h"

#include "platform/text/Cp1251.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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

QString latin(std::string_view ascii)
{
    return QString::fromLatin1(ascii.data(), qsizetype(ascii.size()));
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

} // namespace

TicketTemplate::TicketTemplate(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        Line line;
        line.paragraph = block.blockFormat();
        m_formats.push_back(block.charFormat());
        line.lineEnd = int(m_formats.size()) - 1;
        auto finish = [&] {
            for (std::size_t i = 0; i < kMarkers.size(); ++i) {
                if (line.text.startsWith(latin(kMarkers[i]))) {
                    // The paragraph stays for the block's next lines.
                    Line taken;
                    taken.marker = int(i);
                    taken.text = std::move(line.text);
                    taken.text.squeeze();
                    taken.runs = std::move(line.runs);
                    taken.runs.shrink_to_fit();
                    taken.paragraph = line.paragraph;
                    taken.lineEnd = line.lineEnd;
                    m_lines.push_back(std::move(taken));
                    break;
                }
            }
            line.text = QString();
            line.runs.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            m_formats.push_back(fragment.charFormat());
            const int format = int(m_formats.size()) - 1;
            for (const QChar c : fragment.text()) {
                if (c == QChar::LineSeparator) {
                    finish();
                    continue;
                }
                if (line.runs.empty() || line.runs.back().second != format)
                    line.runs.emplace_back(int(line.text.size()), format);
                line.text.append(c);
            }
        }
        finish();
    }
}

void TicketTemplate::emitLines(std::string_view marker, const TicketRow &row,
                               QTextCursor &output) const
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
    const qsizetype markerLength = qsizetype(marker.size());

    for (const Line &line : m_lines) {
        if (line.marker != wanted)
            continue;
        QString text = line.text.mid(markerLength);
        std::vector<int> formats;
        formats.reserve(std::size_t(text.size()));
        for (std::size_t r = 0; r < line.runs.size(); ++r) {
            const qsizetype from = std::max<qsizetype>(line.runs[r].first, markerLength);
            const qsizetype to =
                r + 1 < line.runs.size() ? line.runs[r + 1].first : line.text.size();
            if (to > from)
                formats.insert(formats.end(), std::size_t(to - from), line.runs[r].second);
        }
        // One pass per variable, left to right: an inserted value is not
        // scanned again for the same variable, only for the later ones.
        QString filled;
        std::vector<int> filledFormats;
        for (const auto &[name, value] : variables) {
            qsizetype at = text.indexOf(name);
            if (at < 0)
                continue;
            filled.clear();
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
        output.setBlockFormat(line.paragraph);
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
                output.insertBlock(line.paragraph, m_formats[std::size_t(line.lineEnd)]);
            start = lineBreak ? i + 1 : i;
        }
        output.insertBlock(line.paragraph, m_formats[std::size_t(line.lineEnd)]);
    }
}

} // namespace kv::output
