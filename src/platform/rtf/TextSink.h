#pragma once
// Rich text built from its start to its end, as a QTextCursor at the end of a
// document builds it. The RTF reader writes into one, the ticket layout too;
// a sink may be the cursor itself or something that keeps no document (the
// lines of a template, an RTF file written as it goes) and then takes the
// calls exactly as the document would.

#include <QString>
#include <QStringView>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextTableCellFormat>
#include <QTextTableFormat>

#include <vector>

class QTextCursor;
class QTextTable;

namespace kv::rtf {

class TextSink
{
public:
    virtual ~TextSink() = default;

    // The format of the current paragraph, replacing the one it had.
    virtual void setBlockFormat(const QTextBlockFormat &format) = 0;
    // Appends text in `format`. As in a document, each CR LF, CR, LF,
    // paragraph separator and frame mark inside the text ends the paragraph
    // there (see forEachParagraphPiece).
    virtual void insertText(const QString &text, const QTextCharFormat &format) = 0;
    // Ends the current paragraph; the next one has `format`, and `charFormat`
    // is the format of its end.
    virtual void insertBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat) = 0;

    // Tables, as a document holds them. beginTable comes where the current
    // paragraph is empty and takes its place; then beginTableRow for each
    // row and beginTableCell for each cell of it, each cell followed by its
    // paragraphs (the cell's last paragraph is ended by the next cell, row
    // or endTable, not by insertBlock). After endTable the text goes on in a
    // new paragraph. A sink that keeps no tables takes the cells' text as
    // paragraphs.
    virtual void beginTable(const QTextTableFormat &format) { (void)format; }
    virtual void beginTableRow() {}
    virtual void beginTableCell(const QTextTableCellFormat &format) { (void)format; }
    virtual void endTable() {}
};

// The sink that is a cursor in a document. Tables become QTextTables: as
// many columns as the widest row has cells (up to kMaxTableColumns, the cells
// past it going into the last one), the column widths of the table's format,
// each cell with its format; a row with fewer cells leaves the rest empty. A
// table begun inside a cell is taken as paragraphs of that cell. A table is
// held until its end and then inserted whole: a table grown row by row costs
// time in the square of its cells. After a table the text goes on in the
// paragraph after it, in the default formats.
class CursorSink : public TextSink
{
public:
    explicit CursorSink(QTextCursor &cursor);
    ~CursorSink() override;

    void setBlockFormat(const QTextBlockFormat &format) override;
    void insertText(const QString &text, const QTextCharFormat &format) override;
    void insertBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat) override;

    void beginTable(const QTextTableFormat &format) override;
    void beginTableRow() override;
    void beginTableCell(const QTextTableCellFormat &format) override;
    void endTable() override;

private:
    struct TableCall;
    void insertTable();

    QTextCursor &m_cursor;
    // The table being taken: its format and the calls inside it; tables
    // begun and not ended (more than one: nested).
    QTextTableFormat m_tableFormat;
    std::vector<TableCall> m_calls;
    int m_depth = 0;
};

// Whether a document inserting `c` as text ends the paragraph there.
constexpr bool endsParagraphInText(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// Text as a document inserts it: `piece(text)` for each stretch between
// paragraph ends (none empty), `paragraphEnd()` at each end; CR LF counts as
// one end. For sinks that keep no document.
template <class Piece, class End>
void forEachParagraphPiece(QStringView text, Piece &&piece, End &&paragraphEnd)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!endsParagraphInText(c))
            continue;
        if (i > start)
            piece(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        paragraphEnd();
        start = i + 1;
    }
    if (text.size() > start)
        piece(text.sliced(start));
}

} // namespace kv::rtf
