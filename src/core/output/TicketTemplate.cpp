/*
 * Builds a compact ticket template from RTF text events and replays its marker lines with values
 * filled in. Builder, fed as a TextSink, cuts the text into lines at paragraph ends and line
 * breaks. It keeps only the lines that start with one of six markers or lie in a top-level table
 * cell, storing their text as Windows-1251 bytes or UTF-16 along with their format runs, paragraph
 * formats and table rows, and lists each marker's lines in m_linesOf. take() ends open tables and
 * the last paragraph and hands the template over. emitLines walks one marker's list, filling each
 * line with fill and writing it through writeText or writeRow, while an Output carries the open
 * table and any gathering row from call to call.
 */
#include "TicketTemplate.h"

#include "platform/text/Cp1251.h"

#include <algorithm>
#include <array>

namespace kv::output {
namespace {

// The position here is the value kept in Line::marker and the slot used in m_linesOf, so the order
// must match both.
constexpr std::array<std::string_view, 6> kMarkers = {kTicketBegins, kGroupBegins, kQuestionBegins,
                                                      kQuestionEnds, kGroupEnds,   kTicketEnds};

// Returns -1 for a string that is not exactly a marker; emitLines then emits nothing.
int markerIndex(std::string_view marker)
{
    for (std::size_t i = 0; i < kMarkers.size(); ++i)
        if (kMarkers[i] == marker)
            return int(i);
    return -1;
}

QLatin1String latin(std::string_view ascii)
{
    // The markers are ASCII, so their bytes compare as Latin-1 against the line's text.
    return QLatin1String(ascii.data(), qsizetype(ascii.size()));
}

// A line break inside a value while the line is being filled; the template's
// own lines hold none (they were split at every break).
constexpr QChar kValueBreak = QChar::ParagraphSeparator;

// A Windows-1251 value as line text: CR LF, CR and LF become value breaks.
QString valueText(const std::string &cp1251)
{
    QString text = kv::text::fromCp1251(cp1251);
    // CR LF is replaced first so it becomes one break, not two.
    text.replace(QStringLiteral("\r\n"), QString(kValueBreak));
    text.replace(QChar(u'\r'), kValueBreak);
    text.replace(QChar(u'\n'), kValueBreak);
    return text;
}

// The index of `format` in `formats`, added when it is not among the last
// few: a template uses few formats, and mostly the ones just used.
template <class Format> int recentIndex(std::vector<Format> &formats, const Format &format)
{
    // Only the last eight entries are searched, so an older equal format gets a second entry;
    // indices stay valid because entries are never removed.
    constexpr std::size_t kRecent = 8;
    const std::size_t from = formats.size() > kRecent ? formats.size() - kRecent : 0;
    // The search goes backward, from the most recent entry.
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
    // The format is indexed only when the first piece arrives, so a call whose callback gets no
    // piece adds no format.
    int index = -1;
    // A paragraph break inside the text ends the paragraph, keeping the current block format and
    // taking this text's character format for the paragraph's end.
    kv::rtf::forEachParagraphPiece(
        text,
        [&](QStringView piece) {
            if (index < 0)
                index = formatIndex(format);
            for (qsizetype i = 0; i < piece.size(); ++i) {
                // A line separator ends the current template line without ending the paragraph.
                if (piece[i] == QChar::LineSeparator) {
                    endLine();
                    continue;
                }
                // The scan runs to the next separator so the text between goes in with one append.
                qsizetype end = i;
                while (end < piece.size() && piece[end] != QChar::LineSeparator)
                    ++end;
                // A new run starts only when the format changes, keyed by where it begins in the
                // line; e.g. "ab" and then "cd" in the same format make one run at 0.
                if (m_lineRuns.empty() || m_lineRuns.back().format != index)
                    m_lineRuns.push_back({std::int32_t(m_line.size()), index});
                m_line.append(piece.sliced(i, end - i));
                // The loop's ++i then lands on the separator or past the end.
                i = end - 1;
            }
        },
        [&] { insertBlock(m_blockFormat, format); });
}

void TicketTemplate::Builder::insertBlock(const QTextBlockFormat &format,
                                          const QTextCharFormat &charFormat)
{
    // The finished paragraph's lines take the old block format before the new one replaces it.
    endParagraph();
    m_blockFormat = format;
    m_lineEnd = formatIndex(charFormat);
}

void TicketTemplate::Builder::endLine()
{
    int marker = -1;
    for (std::size_t i = 0; i < kMarkers.size() && marker < 0; ++i)
        if (m_line.startsWith(latin(kMarkers[i])))
            marker = int(i);
    // Outside tables only the lines of markers count; a cell's lines all do.
    if (marker >= 0 || m_inCell) {
        // The marker's characters are dropped; the stored text and the runs below are counted from
        // just after them.
        const qsizetype skip = marker >= 0 ? qsizetype(kMarkers[std::size_t(marker)].size()) : 0;
        const QStringView text = QStringView(m_line).sliced(skip);
        TicketTemplate &t = m_template;
        Line line;
        line.lineEnd = m_lineEnd;
        line.textLength = std::int32_t(text.size());
        line.marker = std::int8_t(marker);
        // Only cell lines record their row; emitLines uses it to send them to a gathering row.
        line.row = m_inCell ? m_row : -1;
        // One byte a character where Windows-1251 holds them all.
        const qsizetype narrowStart = t.m_narrow.size();
        t.m_narrow.resize(narrowStart + text.size());
        char *bytes = t.m_narrow.data() + narrowStart;
        // Conversion stops at the first character that does not round-trip through Windows-1251;
        // the bytes written so far are then cut off and the whole line is kept as UTF-16.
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
        // A line's runs end where the next line's begin, so lines must be appended in the same
        // order as their runs.
        line.runsStart = std::int32_t(t.m_runs.size());
        // The runs of the text after the marker, counted from its start.
        for (std::size_t r = 0; r < m_lineRuns.size(); ++r) {
            const qsizetype to =
                r + 1 < m_lineRuns.size() ? m_lineRuns[r + 1].start : m_line.size();
            // Runs that end within the marker are dropped, and one that straddles it starts at 0;
            // e.g. a 10-character marker with runs at 0, 4 and 12 in a 20-character line keeps
            // runs at 0 and 2.
            if (to > skip)
                t.m_runs.append(
                    {std::int32_t(std::max<qsizetype>(m_lineRuns[r].start, skip) - skip),
                     m_lineRuns[r].format});
        }
        // Cell lines are listed by endRow instead, once it is known whether their row is whole or
        // gathering.
        if (!m_inCell)
            t.m_linesOf[std::size_t(marker)].append(std::int32_t(t.m_lines.size()));
        t.m_lines.append(line);
    }
    // The line buffers are emptied for the next line.
    m_line.truncate(0);
    m_lineRuns.clear();
}

void TicketTemplate::Builder::endParagraph()
{
    endLine();
    // The paragraph's lines take the format it ends with.
    if (m_paragraphLines < std::size_t(m_template.m_lines.size())) {
        // Paragraph formats are pooled the same way as character formats, through recentIndex.
        const int paragraph = recentIndex(m_template.m_paragraphs, m_blockFormat);
        for (std::size_t i = m_paragraphLines; i < std::size_t(m_template.m_lines.size()); ++i)
            m_template.m_lines[qsizetype(i)].paragraph = paragraph;
    }
    // Lines appended after this point belong to the next paragraph.
    m_paragraphLines = std::size_t(m_template.m_lines.size());
}

void TicketTemplate::Builder::beginTable(const QTextTableFormat &format)
{
    // Only the outermost table is recorded; nested tables only change the depth.
    if (m_tableDepth++ > 0)
        return;
    // Text before the table ends as a paragraph of its own.
    endParagraph();
    m_template.m_tables.push_back(format);
}

void TicketTemplate::Builder::beginTableRow()
{
    if (m_tableDepth != 1)
        return;
    // The last cell's paragraph ends before its row is finished.
    if (m_inCell)
        endParagraph();
    // endRow finishes any row being read and resets m_row, so the next cell opens a new Row.
    endRow();
}

void TicketTemplate::Builder::beginTableCell(const QTextTableCellFormat &format)
{
    if (m_tableDepth != 1) {
        // A cell of a table in a cell: a paragraph of its own.
        if (m_tableDepth > 1)
            insertBlock(QTextBlockFormat(), QTextCharFormat());
        return;
    }
    if (m_inCell)
        endParagraph();
    TicketTemplate &t = m_template;
    // A row's first cell creates the Row, pointing at the current table and at the next cell and
    // line.
    if (m_row < 0) {
        Row row;
        row.table = std::int32_t(t.m_tables.size() - 1);
        row.firstCell = std::int32_t(t.m_cells.size());
        row.firstLine = std::int32_t(t.m_lines.size());
        m_row = std::int32_t(t.m_rows.size());
        t.m_rows.push_back(row);
    }
    // A cell's lines run from its firstLine to the next cell's, or to the row's endLine.
    t.m_cells.push_back({recentIndex(t.m_cellFormats, format), std::int32_t(t.m_lines.size())});
    ++t.m_rows.back().cellCount;
    m_inCell = true;
    // A cell begins as an empty document's paragraph.
    m_blockFormat = QTextBlockFormat();
    m_lineEnd = formatIndex(QTextCharFormat());
}

void TicketTemplate::Builder::endTable()
{
    // Only the outermost end finishes the table, and an end with no table open is ignored.
    if (m_tableDepth == 0 || --m_tableDepth > 0)
        return;
    if (m_inCell)
        endParagraph();
    endRow();
    // Text after the table starts as an empty document's paragraph.
    m_blockFormat = QTextBlockFormat();
    m_lineEnd = formatIndex(QTextCharFormat());
}

// The row read is kept for the marker of its first line, or for the markers
// of its lines; without any, it is let go.
void TicketTemplate::Builder::endRow()
{
    m_inCell = false;
    if (m_row < 0)
        return;
    TicketTemplate &t = m_template;
    Row &row = t.m_rows[std::size_t(m_row)];
    row.endLine = std::int32_t(t.m_lines.size());
    const std::int32_t index = m_row;
    m_row = -1;
    // A row whose first line has a marker is listed once under that marker as -1 - index; e.g. row
    // 3 is listed as -4.
    if (row.endLine > row.firstLine && t.m_lines[row.firstLine].marker >= 0) {
        row.marker = t.m_lines[row.firstLine].marker;
        t.m_linesOf[std::size_t(row.marker)].append(-1 - index);
        return;
    }
    // Otherwise each marked line is listed under its own marker, and the row gathers them.
    bool gathers = false;
    for (std::int32_t i = row.firstLine; i < row.endLine; ++i) {
        if (const int marker = t.m_lines[i].marker; marker >= 0) {
            t.m_linesOf[std::size_t(marker)].append(i);
            gathers = true;
        }
    }
    if (gathers)
        return;
    // A row with no marker is undone: its runs, texts, lines and cells are cut back to where it
    // began, the smallest text start in each buffer giving the cut.
    if (row.endLine > row.firstLine) {
        const Line &first = t.m_lines[row.firstLine];
        // The row's runs start at its first line's runsStart, since lines append runs in order.
        t.m_runs.resize(first.runsStart);
        qsizetype narrow = t.m_narrow.size();
        qsizetype wide = t.m_wide.size();
        for (std::int32_t i = row.firstLine; i < row.endLine; ++i) {
            const Line &line = t.m_lines[i];
            (line.narrow ? narrow : wide) =
                std::min<qsizetype>(line.narrow ? narrow : wide, line.textStart);
        }
        t.m_narrow.truncate(narrow);
        t.m_wide.truncate(wide);
        t.m_lines.resize(row.firstLine);
        // The paragraph counter is pulled back so it still points inside m_lines.
        m_paragraphLines = std::size_t(t.m_lines.size());
    }
    t.m_cells.resize(std::size_t(row.firstCell));
    // This Row is the last in m_rows, because no row is added while m_row is set.
    t.m_rows.pop_back();
}

TicketTemplate TicketTemplate::Builder::take()
{
    // Tables left open are ended so their last row is finished and listed.
    while (m_tableDepth > 0)
        endTable();
    endParagraph();
    // Spare capacity is dropped because a template may hold very many lines.
    m_template.m_narrow.squeeze();
    m_template.m_wide.squeeze();
    m_template.m_lines.squeeze();
    m_template.m_runs.squeeze();
    m_template.m_rows.shrink_to_fit();
    m_template.m_cells.shrink_to_fit();
    for (QList<std::int32_t> &lines : m_template.m_linesOf)
        lines.squeeze();
    return std::move(m_template);
}

void TicketTemplate::lineText(std::size_t index, QString &text) const
{
    const Line &line = m_lines[qsizetype(index)];
    // Wide lines are copied from UTF-16, while narrow ones are decoded byte by byte into the
    // resized string.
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

void TicketTemplate::fill(std::int32_t index, const Variables &variables, Filled &line) const
{
    const Line &source = m_lines[index];
    QString &text = line.text;
    std::vector<int> &formats = line.formats;
    lineText(std::size_t(index), text);
    formats.clear();
    // A line's runs end where the next line's begin; the last line's runs end at the end of
    // m_runs.
    const qsizetype runsEnd =
        index + 1 < m_lines.size() ? m_lines[index + 1].runsStart : m_runs.size();
    for (qsizetype r = source.runsStart; r < runsEnd; ++r) {
        const qsizetype from = m_runs[r].start;
        const qsizetype to = r + 1 < runsEnd ? m_runs[r + 1].start : source.textLength;
        // The runs are expanded to one format per character so that replacements keep formats
        // aligned with the text.
        formats.insert(formats.end(), std::size_t(to - from), m_runs[r].format);
    }
    // One pass per variable, left to right: an inserted value is not
    // scanned again for the same variable, only for the later ones.
    QString filled;
    std::vector<int> filledFormats;
    for (const auto &[name, value] : variables) {
        qsizetype at = text.indexOf(name);
        if (at < 0)
            continue;
        filled.truncate(0);
        filledFormats.clear();
        qsizetype from = 0;
        for (; at >= 0; at = text.indexOf(name, from)) {
            filled.append(QStringView(text).mid(from, at - from));
            filledFormats.insert(filledFormats.end(), formats.begin() + from, formats.begin() + at);
            filled.append(value);
            filledFormats.insert(filledFormats.end(), std::size_t(value.size()),
                                 formats[std::size_t(at)]);
            from = at + name.size();
        }
        filled.append(QStringView(text).mid(from));
        filledFormats.insert(filledFormats.end(), formats.begin() + from, formats.end());
        // Swapping keeps both buffers' capacity for the next variable.
        std::swap(text, filled);
        std::swap(formats, filledFormats);
    }
}

void TicketTemplate::writeText(const Filled &line, const Line &source,
                               kv::rtf::TextSink &output) const
{
    // Runs of one format go in with one insertion each.
    const QString &text = line.text;
    const std::vector<int> &formats = line.formats;
    const QTextBlockFormat &paragraph = m_paragraphs[std::size_t(source.paragraph)];
    const QTextCharFormat &lineEnd = m_formats[std::size_t(source.lineEnd)];
    qsizetype start = 0;
    // `i` runs one past the end so the last run is written.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const bool lineBreak = !end && text[i] == kValueBreak;
        // The run goes on while the format stays the same.
        if (!end && !lineBreak && formats[std::size_t(i)] == formats[std::size_t(start)])
            continue;
        if (i > start)
            output.insertText(text.mid(start, i - start),
                              m_formats[std::size_t(formats[std::size_t(start)])]);
        // A value break is not written as text: it ends the paragraph, and a new one starts in the
        // line's paragraph and end formats.
        if (lineBreak)
            output.insertBlock(paragraph, lineEnd);
        start = lineBreak ? i + 1 : i;
    }
}

void TicketTemplate::emitLines(std::string_view marker, const TicketRow &row,
                               kv::rtf::TextSink &output) const
{
    // This Output lives for one call, so any table or gathering row opened here is closed before
    // returning.
    Output open(output);
    emitLines(marker, row, open);
    close(open);
}

void TicketTemplate::emitLines(std::string_view marker, const TicketRow &row, Output &output) const
{
    const int wanted = markerIndex(marker);
    if (wanted < 0)
        return;
    // The values are converted once per call, with their line breaks made value breaks.
    const Variables variables = {{
        {QStringLiteral("%NBILETA%"), valueText(row.ticketText)},
        {QStringLiteral("%NGRUPPY%"), valueText(row.groupText)},
        {QStringLiteral("%NVOPROSA%"), valueText(row.questionText)},
        {QStringLiteral("%NPOR%"), valueText(row.runningNumberText)},
        {QStringLiteral("%VOPRMEMO%"), valueText(row.questionBody)},
        {QStringLiteral("%NAMEGRUPPA%"), valueText(row.groupName)},
        {QStringLiteral("%NVOPROSAGRUPPY%"), valueText(row.groupPositionText)},
    }};

    // Kept from line to line: the line being filled.
    Filled filled;
    for (const std::int32_t index : m_linesOf[std::size_t(wanted)]) {
        if (index < 0) {
            // A row of this marker, whole.
            flushGathering(output);
            // The list entry encodes the row as -1 - index.
            writeRow(-1 - index, variables, output, nullptr);
            continue;
        }
        const Line &line = m_lines[index];
        if (line.row >= 0) {
            // A line its row gathers.
            if (output.m_gathering != line.row) {
                close(output);
                const Row &gathering = m_rows[std::size_t(line.row)];
                output.m_gathering = line.row;
                output.m_gathered.assign(std::size_t(gathering.endLine - gathering.firstLine), {});
                // The row's own lines, filled with the values it begins with.
                for (std::int32_t i = gathering.firstLine; i < gathering.endLine; ++i) {
                    if (m_lines[i].marker >= 0)
                        continue;
                    auto &instances = output.m_gathered[std::size_t(i - gathering.firstLine)];
                    instances.emplace_back();
                    fill(i, variables, instances.back());
                }
            }
            fill(index, variables, filled);
            // Lines left empty are dropped; any other line is added as one more instance in its
            // line's slot.
            if (!filled.text.isEmpty())
                output.m_gathered[std::size_t(index - m_rows[std::size_t(line.row)].firstLine)]
                    .push_back(filled);
            continue;
        }
        // An ordinary line goes outside any row or table, so they are emitted and closed first.
        close(output);
        fill(index, variables, filled);
        if (filled.text.isEmpty())
            continue;
        const QTextBlockFormat &paragraph = m_paragraphs[std::size_t(line.paragraph)];
        // The paragraph format is set before the text and the paragraph ended after it, so each
        // line is a paragraph of its own.
        output.m_sink.setBlockFormat(paragraph);
        writeText(filled, line, output.m_sink);
        output.m_sink.insertBlock(paragraph, m_formats[std::size_t(line.lineEnd)]);
    }
    if (marker == kTicketEnds)
        close(output);
}

void TicketTemplate::writeRow(std::int32_t index, const Variables &variables, Output &output,
                              const std::vector<std::vector<Filled>> *gathered) const
{
    kv::rtf::TextSink &sink = output.m_sink;
    const Row &row = m_rows[std::size_t(index)];
    // Consecutive rows of one template table share one sink table, and a row of another table
    // first ends the open one.
    if (output.m_table != row.table) {
        endTable(output);
        sink.beginTable(m_tables[std::size_t(row.table)]);
        output.m_table = row.table;
    }
    sink.beginTableRow();
    Filled filled;
    for (std::int32_t c = 0; c < row.cellCount; ++c) {
        const Cell &cell = m_cells[std::size_t(row.firstCell + c)];
        const std::int32_t end = c + 1 < row.cellCount
                                     ? m_cells[std::size_t(row.firstCell + c + 1)].firstLine
                                     : row.endLine;
        sink.beginTableCell(m_cellFormats[std::size_t(cell.format)]);
        bool first = true;
        // A cell's first line uses the cell's opening paragraph, and each later line begins a new
        // one.
        const auto put = [&](const Filled &line, const Line &source) {
            const QTextBlockFormat &paragraph = m_paragraphs[std::size_t(source.paragraph)];
            if (first)
                sink.setBlockFormat(paragraph);
            else
                sink.insertBlock(paragraph, m_formats[std::size_t(source.lineEnd)]);
            first = false;
            writeText(line, source, sink);
        };
        for (std::int32_t i = cell.firstLine; i < end; ++i) {
            const Line &line = m_lines[i];
            // For a gathering row, each slot's instances are written in order, and a marked line
            // with no instances writes nothing.
            if (gathered) {
                for (const Filled &instance : (*gathered)[std::size_t(i - row.firstLine)])
                    put(instance, line);
                continue;
            }
            // A whole row writes its own marker's lines and lines with no marker, but skips lines
            // of other markers.
            if (line.marker >= 0 && line.marker != row.marker)
                continue;
            fill(i, variables, filled);
            // A marker's line left empty is not emitted; the cell's own
            // empty paragraphs are.
            if (filled.text.isEmpty() && line.marker >= 0)
                continue;
            put(filled, line);
        }
    }
}

void TicketTemplate::flushGathering(Output &output) const
{
    if (output.m_gathering < 0)
        return;
    const std::int32_t row = output.m_gathering;
    // The state is cleared before writeRow runs, so the Output no longer counts as gathering while
    // the row is written.
    output.m_gathering = -1;
    const std::vector<std::vector<Filled>> gathered = std::move(output.m_gathered);
    output.m_gathered.clear();
    // No variables are passed, because the gathered lines are already filled.
    writeRow(row, {}, output, &gathered);
}

void TicketTemplate::endTable(Output &output) const
{
    if (output.m_table < 0)
        return;
    output.m_table = -1;
    output.m_sink.endTable();
}

void TicketTemplate::close(Output &output) const
{
    // The gathering row is emitted first, since it may join the open table, which endTable then
    // ends.
    flushGathering(output);
    endTable(output);
}

} // namespace kv::output
