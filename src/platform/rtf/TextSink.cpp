#include "TextSink.h"

#include "TableRows.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace kv::rtf {

struct CursorSink::TableCall
{
    enum Kind { Row, Cell, NestedCell, BlockFormat, Text, Block };
    Kind kind;
    QTextFormat format;
    QTextFormat charFormat;
    QString text;
};

CursorSink::CursorSink(QTextCursor &cursor) : m_cursor(cursor) {}

CursorSink::~CursorSink() = default;

void CursorSink::setBlockFormat(const QTextBlockFormat &format)
{
    if (m_depth > 0)
        m_calls.push_back({TableCall::BlockFormat, format, {}, {}});
    else
        m_cursor.setBlockFormat(format);
}

void CursorSink::insertText(const QString &text, const QTextCharFormat &format)
{
    if (m_depth > 0)
        m_calls.push_back({TableCall::Text, format, {}, text});
    else
        m_cursor.insertText(text, format);
}

void CursorSink::insertBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat)
{
    if (m_depth > 0)
        m_calls.push_back({TableCall::Block, format, charFormat, {}});
    else
        m_cursor.insertBlock(format, charFormat);
}

void CursorSink::beginTable(const QTextTableFormat &format)
{
    if (m_depth++ > 0)
        return;
    m_tableFormat = format;
    m_calls.clear();
}

void CursorSink::beginTableRow()
{
    if (m_depth == 1)
        m_calls.push_back({TableCall::Row, {}, {}, {}});
}

void CursorSink::beginTableCell(const QTextTableCellFormat &format)
{
    if (m_depth == 1)
        m_calls.push_back({TableCall::Cell, format, {}, {}});
    else if (m_depth > 1)
        m_calls.push_back({TableCall::NestedCell, {}, {}, {}});
}

void CursorSink::endTable()
{
    if (m_depth == 0 || --m_depth > 0)
        return;
    insertTable();
    m_calls.clear();
    m_calls.shrink_to_fit();
}

void CursorSink::insertTable()
{
    // Text before the first cell is the first cell's.
    const auto firstCell = std::find_if(m_calls.begin(), m_calls.end(), [](const TableCall &c) {
        return c.kind != TableCall::Row;
    });
    if (firstCell == m_calls.end())
        return; // no cells, no table
    if (firstCell->kind != TableCall::Cell)
        m_calls.insert(firstCell, {TableCall::Cell, QTextTableCellFormat(), {}, {}});
    // The grid: a row for each row with cells, a column for each cell of the
    // widest.
    int rows = 0;
    int columns = 1;
    int column = 0;
    bool rowBegun = true;
    for (const TableCall &call : m_calls) {
        if (call.kind == TableCall::Row) {
            rowBegun = true;
        } else if (call.kind == TableCall::Cell) {
            column = rowBegun ? 0 : std::min(column + 1, kMaxTableColumns - 1);
            rows += rowBegun ? 1 : 0;
            rowBegun = false;
            columns = std::max(columns, column + 1);
        }
    }

    QTextDocument *document = m_cursor.document();
    const int at = m_cursor.position();
    if (m_cursor.block().length() > 1) {
        // Text in the paragraph: the table comes after it.
        m_cursor.movePosition(QTextCursor::EndOfBlock);
    } else if (at > 0 && document->characterAt(at - 1) == QChar::ParagraphSeparator) {
        // The empty paragraph the table takes the place of. Joined to an
        // empty one, it would leave its own formats: the one before keeps
        // its.
        QTextCursor before(m_cursor);
        before.movePosition(QTextCursor::PreviousBlock);
        const QTextBlockFormat format = before.blockFormat();
        const QTextCharFormat charFormat = before.blockCharFormat();
        m_cursor.deletePreviousChar();
        m_cursor.setBlockFormat(format);
        m_cursor.setBlockCharFormat(charFormat);
    }
    // A page break before the first paragraph of the first cell is one
    // before the table: a document breaks pages before a table, not inside
    // its cells. At the start of the document it would leave a blank page.
    const auto firstFormat = std::find_if(m_calls.begin(), m_calls.end(), [](const TableCall &c) {
        return c.kind == TableCall::BlockFormat || c.kind == TableCall::Block;
    });
    if (at > 0 && firstFormat != m_calls.end() && firstFormat->kind == TableCall::BlockFormat &&
        (firstFormat->format.toBlockFormat().pageBreakPolicy() &
         QTextFormat::PageBreak_AlwaysBefore))
        m_tableFormat.setPageBreakPolicy(m_tableFormat.pageBreakPolicy() |
                                         QTextFormat::PageBreak_AlwaysBefore);
    QList<QTextLength> widths = m_tableFormat.columnWidthConstraints();
    if (!widths.isEmpty())
        widths.resize(columns);
    m_tableFormat.setColumnWidthConstraints(widths);
    QTextTable *table = m_cursor.insertTable(rows, columns, m_tableFormat);

    int row = -1;
    column = 0;
    rowBegun = true;
    QTextCursor cell;
    for (const TableCall &call : m_calls) {
        switch (call.kind) {
        case TableCall::Row:
            rowBegun = true;
            break;
        case TableCall::Cell:
            if (!rowBegun && column + 1 >= kMaxTableColumns) {
                // Past the last column: a paragraph more in the last cell.
                cell.insertBlock();
                break;
            }
            column = rowBegun ? 0 : column + 1;
            row += rowBegun ? 1 : 0;
            rowBegun = false;
            {
                QTextTableCell target = table->cellAt(row, column);
                target.setFormat(call.format.toCharFormat());
                cell = target.firstCursorPosition();
            }
            break;
        case TableCall::NestedCell:
            // A cell of a table inside the cell: a paragraph of its own.
            if (cell.block().length() > 1)
                cell.insertBlock();
            break;
        case TableCall::BlockFormat:
            cell.setBlockFormat(call.format.toBlockFormat());
            break;
        case TableCall::Text:
            cell.insertText(call.text, call.format.toCharFormat());
            break;
        case TableCall::Block:
            cell.insertBlock(call.format.toBlockFormat(), call.charFormat.toCharFormat());
            break;
        }
    }
    m_cursor = table->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_cursor.setBlockFormat(QTextBlockFormat());
    m_cursor.setBlockCharFormat(QTextCharFormat());
    m_cursor.setCharFormat(QTextCharFormat());
}

} // namespace kv::rtf
