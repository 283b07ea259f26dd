#include "SheetTables.h"

#include "TicketLayout.h"

#include "platform/rtf/ParagraphKeeps.h"
#include "platform/rtf/TableRows.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>

#include <algorithm>
#include <utility>
#include <vector>

namespace kv::output {
namespace {

// Room between a ticket and the cut lines around its cell.
constexpr double kCellPaddingPoints = 6.0;
// What the pages keep free beside the cells: the paragraphs a word processor
// puts before and after each table, one point high, and a full line for the
// last one, which LibreOffice gives the height of its font when reading RTF.
constexpr double kSheetReservePoints = 20.0;
constexpr double kTinyPoints = 1.0;
constexpr double kCutLinePoints = 0.5;
// How much of a ticket's first line names it in a refusal.
constexpr qsizetype kMostNameCharacters = 60;

// A ticket as a span of the document's positions, [start, end).
struct TicketSpan
{
    int start = 0;
    int end = 0;
};

// Where the paragraph or the outermost table holding `block` begins.
int boundaryOf(const QTextBlock &block)
{
    QTextTable *outer = nullptr;
    for (QTextFrame *frame = QTextCursor(block).currentFrame(); frame; frame = frame->parentFrame())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            outer = table;
    return outer ? outer->firstPosition() - 1 : block.position();
}

std::vector<TicketSpan> ticketSpans(const QTextDocument &document)
{
    // Where each ticket begins, and where the one before ends: before the
    // paragraph separator of a paragraph, at the frame mark of a table.
    std::vector<std::pair<int, int>> starts{{0, 0}};
    bool marked = false; // the first mark begins the ticket begun at 0
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().boolProperty(kTicketStartProperty))
            continue;
        const int at = boundaryOf(block);
        if (!std::exchange(marked, true))
            continue;
        if (at > starts.back().first)
            starts.emplace_back(at, at == block.position() ? at - 1 : at);
    }
    const int end = document.characterCount() - 1;
    std::vector<TicketSpan> spans;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const int stop = i + 1 < starts.size() ? starts[i + 1].second : end;
        if (stop > starts[i].first)
            spans.push_back({starts[i].first, stop});
    }
    return spans;
}

// A ticket's text and the format of its first paragraph, which a fragment
// inserted into a paragraph does not bring.
struct Ticket
{
    QTextDocumentFragment text;
    QTextBlockFormat firstFormat;
};

// The paragraph's character format is left alone: in a table cell it holds
// the cell's format.
void insertTicket(QTextCursor &cursor, const Ticket &ticket)
{
    cursor.setBlockFormat(ticket.firstFormat);
    cursor.insertFragment(ticket.text);
}

// The ticket's text, its leading empty paragraphs left out.
Ticket ticketFragment(const QTextDocument &document, TicketSpan span)
{
    // Lines without a visible character at either end are left out, as the
    // printed halves and quarters leave them out.
    const auto blank = [](const QTextBlock &b) {
        return b.text().trimmed().isEmpty() && !QTextCursor(b).currentTable();
    };
    QTextBlock block = document.findBlock(span.start);
    while (block.isValid() && block.position() + 1 < span.end && blank(block))
        block = block.next();
    const int start = std::max(span.start, block.isValid() ? boundaryOf(block) : span.start);
    int end = span.end;
    for (QTextBlock last = document.findBlock(span.end);
         last.isValid() && last.position() > start && blank(last) &&
         !QTextCursor(last.previous()).currentTable();
         last = last.previous())
        end = last.position() - 1;
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(start);
    cursor.setPosition(std::max(start, end), QTextCursor::KeepAnchor);
    return {cursor.selection(), block.blockFormat()};
}

// The first words of the ticket, to name it.
QString ticketName(const QTextDocument &document, TicketSpan span)
{
    for (QTextBlock block = document.findBlock(span.start);
         block.isValid() && block.position() < span.end; block = block.next()) {
        QString text = block.text().simplified();
        if (text.isEmpty())
            continue;
        if (text.size() > kMostNameCharacters)
            text = text.left(kMostNameCharacters - 1) + QChar(0x2026);
        return text;
    }
    return QStringLiteral("без текста");
}

// A cell is never broken: its paragraphs lose their page breaks and keeps,
// which a word processor would apply to the table around them.
void clearPageBreaks(QTextDocument &document, int from, int to)
{
    QTextCursor cursor(&document);
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.pageBreakPolicy() == QTextFormat::PageBreak_Auto &&
            !format.hasProperty(kv::rtf::kKeepWithNextProperty) &&
            !format.hasProperty(kv::rtf::kKeepLinesTogetherProperty))
            continue;
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        format.clearProperty(kv::rtf::kKeepWithNextProperty);
        format.clearProperty(kv::rtf::kKeepLinesTogetherProperty);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

} // namespace

std::unique_ptr<QTextDocument> ticketsOnSheets(const QTextDocument &document,
                                               const QPageLayout &page, TicketsPerSheet perSheet,
                                               double unitsPerPoint, QString *error)
{
    if (unitsPerPoint <= 0)
        unitsPerPoint = 1.0;
    const std::vector<TicketSpan> spans = ticketSpans(document);
    if ((perSheet != TicketsPerSheet::Two && perSheet != TicketsPerSheet::Four) || spans.empty())
        return std::unique_ptr<QTextDocument>(document.clone());

    const bool four = perSheet == TicketsPerSheet::Four;
    const int columns = four ? 2 : 1;
    const int perTable = four ? 4 : 2;
    const QRectF text = page.paintRect(QPageLayout::Point);
    const double rowPoints = (text.height() - kSheetReservePoints) / 2.0;
    const double columnPoints = text.width() / columns;

    // The text layout sizes fonts by the screen's dots per inch, lengths
    // are taken as they are: a ticket's height is measured in those units.
    const double dots = screenUnitsPerPoint();
    const double roomWidth = (columnPoints - 2 * kCellPaddingPoints) * dots;
    const double roomHeight = (rowPoints - 2 * kCellPaddingPoints) * dots;
    std::vector<Ticket> tickets;
    tickets.reserve(spans.size());
    for (const TicketSpan &span : spans) {
        Ticket fragment = ticketFragment(document, span);
        QTextDocument measured;
        measured.setDefaultFont(document.defaultFont());
        measured.setIndentWidth(document.indentWidth());
        measured.setDocumentMargin(0);
        QTextCursor at(&measured);
        insertTicket(at, fragment);
        clearPageBreaks(measured, 0, measured.characterCount());
        measured.setTextWidth(roomWidth);
        if (measured.documentLayout()->documentSize().height() > roomHeight) {
            if (error)
                *error = QStringLiteral("Билет «%1» не помещается на %2 листа: выберите меньше "
                                        "билетов на листе или сократите его текст.")
                             .arg(ticketName(document, span),
                                  four ? QStringLiteral("четверть") : QStringLiteral("половину"));
            return nullptr;
        }
        tickets.push_back(std::move(fragment));
    }

    auto sheets = std::make_unique<QTextDocument>();
    sheets->setDefaultFont(document.defaultFont());
    sheets->setIndentWidth(document.indentWidth());
    sheets->setDocumentMargin(document.documentMargin());
    // The paragraphs around the tables: one point high.
    QTextBlockFormat tiny;
    tiny.setLineHeight(kTinyPoints * unitsPerPoint, QTextBlockFormat::FixedHeight);
    QTextCharFormat tinyText;
    tinyText.setFontPointSize(kTinyPoints);
    QTextBlockFormat breakBefore = tiny;
    breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);

    QTextTableFormat tableFormat;
    tableFormat.setBorder(0);
    tableFormat.setCellSpacing(0);
    tableFormat.setCellPadding(kCellPaddingPoints * unitsPerPoint);
    tableFormat.setMargin(0);
    tableFormat.setColumnWidthConstraints(QList<QTextLength>(
        columns, QTextLength(QTextLength::FixedLength, columnPoints * unitsPerPoint)));

    QTextCursor cursor(sheets.get());
    cursor.setBlockFormat(tiny);
    cursor.setBlockCharFormat(tinyText);
    for (std::size_t first = 0; first < tickets.size(); first += std::size_t(perTable)) {
        // The paragraph a table follows is the one after the table before.
        if (first > 0) {
            cursor.movePosition(QTextCursor::End);
            cursor.setBlockFormat(breakBefore);
            cursor.setBlockCharFormat(tinyText);
        }
        QTextTable *table = cursor.insertTable(2, columns, tableFormat);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < columns; ++c) {
                QTextTableCellFormat cell;
                cell.setProperty(kv::rtf::kFixedRowHeightProperty, rowPoints * unitsPerPoint);
                // Each cell's own padding too: the RTF writer takes it from there.
                cell.setPadding(kCellPaddingPoints * unitsPerPoint);
                const auto side = [&](bool cut, QTextFormat::Property width,
                                      QTextFormat::Property style, QTextFormat::Property brush) {
                    cell.setProperty(width, cut ? kCutLinePoints * unitsPerPoint : 0.0);
                    cell.setProperty(brush, QBrush(Qt::black));
                    cell.setProperty(style, cut ? QTextFrameFormat::BorderStyle_Dashed
                                                : QTextFrameFormat::BorderStyle_None);
                };
                side(r == 1, QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
                     QTextFormat::TableCellTopBorderBrush);
                side(r == 0, QTextFormat::TableCellBottomBorder,
                     QTextFormat::TableCellBottomBorderStyle,
                     QTextFormat::TableCellBottomBorderBrush);
                side(c == 1, QTextFormat::TableCellLeftBorder,
                     QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellLeftBorderBrush);
                side(columns == 2 && c == 0, QTextFormat::TableCellRightBorder,
                     QTextFormat::TableCellRightBorderStyle,
                     QTextFormat::TableCellRightBorderBrush);
                QTextTableCell target = table->cellAt(r, c);
                const std::size_t index = first + std::size_t(r * columns + c);
                if (index < tickets.size()) {
                    QTextCursor inCell = target.firstCursorPosition();
                    insertTicket(inCell, tickets[index]);
                    clearPageBreaks(*sheets, target.firstPosition(), target.lastPosition());
                }
                target.setFormat(cell);
            }
    }
    cursor.movePosition(QTextCursor::End);
    cursor.setBlockFormat(tiny);
    cursor.setBlockCharFormat(tinyText);
    return sheets;
}

void keepTablesWithTheirTickets(QTextDocument &document)
{
    // Whether the ticket's text goes on after the table: the next paragraph
    // with text, or the next table, does not begin a ticket.
    const auto goesOn = [](QTextFrame::iterator it) {
        for (; !it.atEnd(); ++it) {
            if (auto *next = qobject_cast<QTextTable *>(it.currentFrame()))
                return !next->cellAt(0, 0).firstCursorPosition().blockFormat().boolProperty(
                    kTicketStartProperty);
            const QTextBlock block = it.currentBlock();
            if (block.blockFormat().boolProperty(kTicketStartProperty))
                return false;
            if (block.length() > 1)
                return true;
        }
        return false;
    };
    std::vector<QTextTable *> kept;
    for (auto it = document.rootFrame()->begin(); !it.atEnd();) {
        auto *table = qobject_cast<QTextTable *>(it.currentFrame());
        ++it;
        if (table && goesOn(it))
            kept.push_back(table);
    }
    QTextCursor cursor(&document);
    for (QTextTable *table : kept) {
        const QTextBlock end = document.findBlock(table->lastPosition());
        for (QTextBlock block = document.findBlock(table->firstPosition()); block.isValid();
             block = block.next()) {
            QTextBlockFormat format = block.blockFormat();
            format.setProperty(kv::rtf::kKeepWithNextProperty, true);
            format.setProperty(kv::rtf::kKeepLinesTogetherProperty, true);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
            if (block == end)
                break;
        }
    }
}

} // namespace kv::output
