#pragma once
// Ticket templates: RTF documents made in any word processor whose lines,
// each beginning with a marker, are emitted at the boundaries of tickets,
// group runs and questions, with variables replaced by the current ticket
// question's values. The emitted lines keep the template's character and
// paragraph formats.
//
// A template's tables are kept. A row whose first cell begins with a marker
// is emitted whole, as a table row, each time the marker's lines are: every
// line of its cells filled, the lines beginning with that marker without it,
// those beginning with another marker left out. In a row whose first cell
// has no marker, a line beginning with a marker is emitted inside its cell
// each time the marker's lines are: the row gathers them, with the row's
// lines without a marker, and is emitted when something outside it is or the
// ticket ends. A row without any marker is not emitted. Rows of one table
// emitted one after another make one table, until the ticket ends.

#include "platform/rtf/TextSink.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextTableCellFormat>
#include <QTextTableFormat>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::output {

// The markers, in the order the walk emits them at a boundary.
inline constexpr std::string_view kQuestionEnds = "#&NVOPROSA#";
inline constexpr std::string_view kGroupEnds = "#&NGRUPPY#";
inline constexpr std::string_view kTicketEnds = "#&NBILETA#";
inline constexpr std::string_view kTicketBegins = "#NBILETA#";
inline constexpr std::string_view kGroupBegins = "#NGRUPPY#";
inline constexpr std::string_view kQuestionBegins = "#NVOPROSA#";

// The current ticket question as the template walk holds it. Texts are
// Windows-1251.
struct TicketRow
{
    std::string ticketText; // NBILETA
    std::int32_t ticket = 0;
    std::int32_t previousTicket = 0;
    std::string questionText; // NVOPROSA
    std::int32_t question = 0;
    std::int32_t previousQuestion = 0;
    std::string runningNumberText; // NPOR
    std::string groupText;         // NGRUPPY
    std::int32_t group = 0;
    std::int32_t previousGroup = 0;
    std::string questionBody; // VOPRMEMO
    std::string groupName;    // NAMEGRUPPA of the group
    std::string groupPositionText;
    std::int32_t groupPosition = 1; // the question's place in its group run

    // All texts empty, the previous numbers 0, the group position 1.
    void reset() { *this = TicketRow(); }
};

class TicketTemplate
{
public:
    class Builder;
    class Output;

    TicketTemplate() = default;

    // Appends the lines of `marker` filled with the values of `row` to
    // `output` (EmitTemplateLines): in template order, each without its
    // marker, the variables replaced in the fixed order %NBILETA% %NGRUPPY%
    // %NVOPROSA% %NPOR% %VOPRMEMO% %NAMEGRUPPA% %NVOPROSAGRUPPY%, every
    // occurrence left to right, each value in the character format of the
    // variable's first character. A value with line breaks continues on new
    // lines in the line's paragraph format. A line left without characters
    // is not emitted.
    void emitLines(std::string_view marker, const TicketRow &row, kv::rtf::TextSink &output) const;
    // The same into `output`, which keeps the template's rows open from one
    // marker to the next (see the head of this file); the ticket's end
    // closes them.
    void emitLines(std::string_view marker, const TicketRow &row, Output &output) const;
    // Emits what `output` holds open: the gathering row, the open table.
    void close(Output &output) const;

    // Whether any line carries a marker.
    bool empty() const { return m_lines.empty(); }

private:
    // A line, its marker left out. A template may hold millions of lines:
    // they are kept small, most texts as Windows-1251 bytes.
    struct Line
    {
        std::int32_t textStart = 0; // in m_narrow or m_wide
        std::int32_t textLength = 0;
        std::int32_t runsStart = 0;  // its runs in m_runs, up to the next line's
        std::int32_t paragraph = -1; // the paragraph format, in m_paragraphs
        std::int32_t lineEnd = 0;    // character format of the line's end
        std::int32_t row = -1;       // the table row it is in, in m_rows; -1: none
        std::int8_t marker = -1;     // the marker it began with; -1: none (in a cell)
        bool narrow = true;          // every character is one of Windows-1251
    };
    // A table row: its cells and lines (every line of its cells, in order).
    struct Row
    {
        std::int32_t table = 0; // in m_tables
        std::int32_t firstCell = 0;
        std::int32_t cellCount = 0;
        std::int32_t firstLine = 0;
        std::int32_t endLine = 0;
        std::int8_t marker = -1; // the marker of its first cell; -1: it gathers lines
    };
    struct Cell
    {
        std::int32_t format = 0;    // in m_cellFormats
        std::int32_t firstLine = 0; // its lines up to the next cell's first
    };
    // A line filled with values: its text and a format for each character.
    struct Filled
    {
        QString text;
        std::vector<int> formats;
    };
    using Variables = std::array<std::pair<QString, QString>, 7>;
    // A run of one character format: its first character (counted from the
    // start of the line's text) and its format, an index into m_formats.
    struct Run
    {
        std::int32_t start = 0;
        std::int32_t format = 0;
    };

    // The text of line `index` into `text`.
    void lineText(std::size_t index, QString &text) const;
    // Line `index` with the variables replaced.
    void fill(std::int32_t index, const Variables &variables, Filled &line) const;
    // A filled line's text into the current paragraph; a line break in a
    // value begins a new paragraph of the line's format.
    void writeText(const Filled &line, const Line &format, kv::rtf::TextSink &output) const;
    // Row `index` as a row of its table; `gathered` has the lines of a row
    // that gathers them (one list for each line of the row).
    void writeRow(std::int32_t index, const Variables &variables, Output &output,
                  const std::vector<std::vector<Filled>> *gathered) const;
    void flushGathering(Output &output) const;
    void endTable(Output &output) const;

    QByteArray m_narrow;
    QString m_wide;
    QList<Line> m_lines;
    // The lines of each marker (in the order of the marker table), in
    // template order: indices into m_lines, or -1 - i for row i of m_rows
    // when the marker's lines bring the whole row.
    std::array<QList<std::int32_t>, 6> m_linesOf;
    QList<Run> m_runs;
    std::vector<QTextCharFormat> m_formats;
    std::vector<QTextBlockFormat> m_paragraphs;
    std::vector<Row> m_rows;
    std::vector<Cell> m_cells;
    std::vector<QTextTableFormat> m_tables;
    std::vector<QTextTableCellFormat> m_cellFormats;
};

// What the emission of a template holds open from one marker to the next: a
// table whose rows may go on, a row that gathers lines.
class TicketTemplate::Output
{
public:
    explicit Output(kv::rtf::TextSink &sink) : m_sink(sink) {}

private:
    friend class TicketTemplate;
    kv::rtf::TextSink &m_sink;
    std::int32_t m_table = -1;     // the template table whose rows the sink's open table has
    std::int32_t m_gathering = -1; // the row gathering lines
    std::vector<std::vector<Filled>> m_gathered; // for each line of the gathering row
};

// Takes the marker lines of a template as its text comes (from the RTF
// reader), keeping no document: every paragraph end and every line break
// inside a paragraph ends a line; a line takes part only when its text
// begins with a marker. A line keeps the format its paragraph has at the
// paragraph's end, and the format of the paragraph's end.
class TicketTemplate::Builder : public kv::rtf::TextSink
{
public:
    Builder();

    void setBlockFormat(const QTextBlockFormat &format) override;
    void insertText(const QString &text, const QTextCharFormat &format) override;
    void insertBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat) override;

    // A table's cells are lines of their own; a table nested in a cell gives
    // its cells as paragraphs of that cell.
    void beginTable(const QTextTableFormat &format) override;
    void beginTableRow() override;
    void beginTableCell(const QTextTableCellFormat &format) override;
    void endTable() override;

    // The template; ends the building.
    TicketTemplate take();

private:
    void endLine();
    void endParagraph();
    void endRow();
    int formatIndex(const QTextCharFormat &format);

    TicketTemplate m_template;
    // The current paragraph and the first of its lines in m_lines.
    QTextBlockFormat m_blockFormat;
    int m_lineEnd = 0;
    std::size_t m_paragraphLines = 0;
    // The current line: its text and runs.
    QString m_line;
    std::vector<Run> m_lineRuns;
    // Tables begun and not ended; the row being read (in m_rows), -1 when
    // none; whether lines go into a cell of it.
    int m_tableDepth = 0;
    std::int32_t m_row = -1;
    bool m_inCell = false;
};

} // namespace kv::output
