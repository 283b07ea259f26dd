#pragma once
// Ticket templates: RTF documents made in any word processor whose lines,
// each beginning with a marker, are emitted at the boundaries of tickets,
// group runs and questions, with variables replaced by the current ticket
// question's values. The emitted lines keep the template's character and
// paragraph formats.

#include "platform/rtf/TextSink.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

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
        bool narrow = true;          // every character is one of Windows-1251
    };
    // A run of one character format: its first character (counted from the
    // start of the line's text) and its format, an index into m_formats.
    struct Run
    {
        std::int32_t start = 0;
        std::int32_t format = 0;
    };

    // The text of line `index` into `text`.
    void lineText(std::size_t index, QString &text) const;

    QByteArray m_narrow;
    QString m_wide;
    QList<Line> m_lines;
    // The lines of each marker (in the order of the marker table), in
    // template order: indices into m_lines.
    std::array<QList<std::int32_t>, 6> m_linesOf;
    QList<Run> m_runs;
    std::vector<QTextCharFormat> m_formats;
    std::vector<QTextBlockFormat> m_paragraphs;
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

    // The template; ends the building.
    TicketTemplate take();

private:
    void endLine();
    void endParagraph();
    int formatIndex(const QTextCharFormat &format);

    TicketTemplate m_template;
    // The current paragraph and the first of its lines in m_lines.
    QTextBlockFormat m_blockFormat;
    int m_lineEnd = 0;
    std::size_t m_paragraphLines = 0;
    // The current line: its text and runs.
    QString m_line;
    std::vector<Run> m_lineRuns;
};

} // namespace kv::output
