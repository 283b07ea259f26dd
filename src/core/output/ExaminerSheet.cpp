/*
 * Builds the examiner's sheet from a loaded base and writes it out as RTF, PDF or CSV.
 * makeExaminerSheet turns the base's ticket records and questions into places and questions, and
 * must run before any output. placeCells and questionCells give the cells of one row, and all
 * three outputs use them with the same headers and column widths. RTF goes through a QTextDocument
 * built by layOutExaminerSheet, PDF is drawn by SheetPainter straight onto QPdfWriter pages, and
 * CSV is built as text. saveExaminerSheet chooses among the three.
 */
#include "ExaminerSheet.h"

#include "TicketPdf.h"
#include "core/basefile/BaseData.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/rtf/TableRows.h"
#include "platform/text/Cp1251.h"
#include "platform/text/SafeFile.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>

namespace kv::output {

namespace {

// The page of the sheet in RTF, as its PDF has it: A4 with 2 cm margins.
constexpr const char *kSheetPage =
    "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134";

const QString kPlacesHeading = QStringLiteral("Ведомость билетов");
const QString kQuestionsHeading = QStringLiteral("Использование вопросов");

const QStringList kPlacesHeader = {QStringLiteral("Билет"), QStringLiteral("№ в билете"),
                                   QStringLiteral("№ в базе"), QStringLiteral("Группа"),
                                   QStringLiteral("Вопрос")};
// Percent widths of the places table, summing to 100 (8+9+9+18+56). SheetPainter takes each as a
// share of the page width, so its last column edge falls on the page's right edge.
const QList<int> kPlacesColumns = {8, 9, 9, 18, 56};
const QStringList kQuestionsHeader = {QStringLiteral("№ в базе"), QStringLiteral("Группа"),
                                      QStringLiteral("Вопрос"), QStringLiteral("Билеты"),
                                      QStringLiteral("Билетов")};
// Percent widths of the questions table, also summing to 100 (9+18+46+18+9).
const QList<int> kQuestionsColumns = {9, 18, 46, 18, 9};

// The text of a question for the sheet: its lines separated by '\n', other
// control characters as spaces, no line breaks or spaces at its end.
QString sheetText(const std::string &fullText)
{
    QString text = kv::text::fromCp1251(fullText);
    // CR LF is joined before the loop: the loop alone would turn it into two line breaks and leave
    // an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar &c : text) {
        if (c == u'\r')
            c = u'\n';
        else if (c != u'\n' && c != u'\t' &&
                 (c.unicode() < 0x20 || c.category() == QChar::Other_Control))
            c = u' ';
    }
    qsizetype end = text.size();
    // isSpace covers '\n' too, so "a\r\nb\r\n  " becomes "a\nb".
    while (end > 0 && text[end - 1].isSpace())
        --end;
    text.truncate(end);
    return text;
}

QStringList placeCells(const SheetPlace &place)
{
    return {QString::number(place.ticket), QString::number(place.position),
            QString::number(place.number), place.group, place.text};
}

QStringList questionCells(const SheetQuestion &question)
{
    return {QString::number(question.number), question.groupName, question.text,
            ticketList(question), QString::number(question.tickets.size())};
}

} // namespace

ExaminerSheet makeExaminerSheet(const kv::basefile::BaseData &base)
{
    // The first record of a group number names it, as the group lookup does.
    std::unordered_map<std::int64_t, QString> names;
    for (const auto &group : base.groups) {
        // Only the first record of a group number is converted and stored; later records with the
        // same number are ignored.
        if (names.count(group.number) == 0)
            names.emplace(group.number, kv::text::fromCp1251(group.name).trimmed());
    }
    const auto groupName = [&](std::int64_t group) {
        const auto found = names.find(group);
        // A group with no record, or one whose name is blank after trimming, is shown by its
        // number: group 5 becomes "5".
        return found == names.end() || found->second.isEmpty() ? QString::number(group)
                                                               : found->second;
    };

    ExaminerSheet sheet;
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> ticketsOf; // NPOR -> tickets
    sheet.places.reserve(base.tickets.size());
    for (std::size_t i = 0; i < base.tickets.size(); ++i) {
        const auto &record = base.tickets[i];
        // A new ticket is counted whenever the number differs from the previous record's. Ticket
        // numbers 1, 1, 2, 1 count as 3 tickets, because the last 1 is a separate run.
        if (i == 0 || base.tickets[i - 1].ticket != record.ticket)
            ++sheet.ticketCount;
        sheet.places.push_back({record.ticket, record.position, record.question,
                                groupName(record.group), sheetText(record.fullText)});
        // A ticket is added once per record. A question placed twice in one ticket lists that
        // ticket twice here until the sort and unique below remove the copy.
        ticketsOf[record.question].push_back(record.ticket);
    }
    sheet.questions.reserve(base.questions.size());
    for (const auto &q : base.questions) {
        SheetQuestion question{q.number, q.group, groupName(q.group), sheetText(q.fullText), {}};
        // A question that no record uses keeps its empty ticket list.
        if (const auto used = ticketsOf.find(q.number); used != ticketsOf.end()) {
            question.tickets = used->second;
            std::sort(question.tickets.begin(), question.tickets.end());
            question.tickets.erase(std::unique(question.tickets.begin(), question.tickets.end()),
                                   question.tickets.end());
        }
        sheet.questions.push_back(std::move(question));
    }
    // Orders by group, then by number. The sort is stable, so questions with equal group and
    // number keep their order in the base.
    std::stable_sort(sheet.questions.begin(), sheet.questions.end(),
                     [](const SheetQuestion &a, const SheetQuestion &b) {
                         return std::pair(a.group, a.number) < std::pair(b.group, b.number);
                     });
    return sheet;
}

QString ticketList(const SheetQuestion &question)
{
    QString list;
    for (const std::int64_t ticket : question.tickets) {
        // A question with no tickets gives an empty string.
        if (!list.isEmpty())
            list += QLatin1String(", ");
        list += QString::number(ticket);
    }
    return list;
}

namespace {

QTextTable *appendTable(QTextCursor &cursor, int rows, const QList<int> &percents)
{
    QTextTableFormat format;
    format.setBorder(0.5);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setHeaderRowCount(1);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setProperty(kv::rtf::kUnbrokenRowsProperty, true);
    QList<QTextLength> widths;
    for (const int p : percents)
        widths.append(QTextLength(QTextLength::PercentageLength, p));
    format.setColumnWidthConstraints(widths);
    // The row count passed in already includes the header row.
    return cursor.insertTable(rows, int(percents.size()), format);
}

// Fills the row from the cursor at its first cell; a text of several lines
// gives the cell a paragraph a line. The cursor ends in the next row.
void fillRow(QTextCursor &cursor, const QStringList &cells, const QTextCharFormat &format)
{
    for (const QString &cell : cells) {
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = cell.indexOf(u'\n', start);
            // A length of -1 takes the rest of the cell. "a\nb" gives "a", a new paragraph, then
            // "b".
            cursor.insertText(cell.mid(start, end < 0 ? -1 : end - start), format);
            if (end < 0)
                break;
            cursor.insertBlock();
            start = end + 1;
        }
        // From a row's last cell, NextCell goes on to the first cell of the next row. This is how
        // one cursor walks the whole table.
        cursor.movePosition(QTextCursor::NextCell);
    }
}

void heading(QTextCursor &cursor, const QString &text)
{
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    block.setTopMargin(6);
    block.setBottomMargin(6);
    cursor.setBlockFormat(block);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(text, bold);
}

template <typename Row, typename Cells>
void appendSheetTable(QTextCursor &cursor, const QStringList &header, const QList<int> &columns,
                      const std::vector<Row> &rows, Cells cellsOf)
{
    // One row more than the data, for the header.
    QTextTable *table = appendTable(cursor, int(rows.size()) + 1, columns);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
    fillRow(cell, header, bold);
    for (const Row &row : rows)
        fillRow(cell, cellsOf(row), QTextCharFormat());
    // The caller's cursor is moved past the table, so the next block is inserted after it and not
    // inside a cell.
    cursor.movePosition(QTextCursor::End);
}

} // namespace

void layOutExaminerSheet(const ExaminerSheet &sheet, QTextDocument &document)
{
    // The document is cleared first, so laying out twice does not add a second copy of the tables.
    document.clear();
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    heading(cursor, kPlacesHeading);
    // Ends the centred, bold heading paragraph with a plain one, so the table and later text do
    // not take on its alignment or margins.
    cursor.insertBlock(QTextBlockFormat());
    appendSheetTable(cursor, kPlacesHeader, kPlacesColumns, sheet.places, placeCells);
    cursor.insertBlock(QTextBlockFormat());
    heading(cursor, kQuestionsHeading);
    cursor.insertBlock(QTextBlockFormat());
    appendSheetTable(cursor, kQuestionsHeader, kQuestionsColumns, sheet.questions, questionCells);
}

namespace {

void appendField(QString &out, const QString &field)
{
    // A field is quoted only when it holds the separator, a quote or a line break. Quotes inside
    // are doubled: a "x" becomes "a ""x""".
    if (field.contains(u';') || field.contains(u'"') || field.contains(u'\n') ||
        field.contains(u'\r')) {
        QString quoted = field;
        quoted.replace(u'"', QLatin1String("\"\""));
        out += u'"' + quoted + u'"';
    } else {
        out += field;
    }
}

void appendRow(QString &out, const QStringList &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += u';';
        appendField(out, fields[i]);
    }
    out += QLatin1String("\r\n");
}

} // namespace

QByteArray examinerSheetCsv(const ExaminerSheet &sheet)
{
    QString out;
    appendRow(out, kPlacesHeader);
    for (const SheetPlace &place : sheet.places)
        appendRow(out, placeCells(place));
    // The empty row between the two tables.
    out += QLatin1String("\r\n");
    appendRow(out, kQuestionsHeader);
    for (const SheetQuestion &question : sheet.questions)
        appendRow(out, questionCells(question));
    // The UTF-8 byte-order mark goes in front of the encoded text.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

namespace {

// Draws the tables of the sheet page by page. Each row is laid out line by
// line in its cells; a row that does not fit on the rest of the page begins
// the next one, under the table's header row drawn again. Only a row taller
// than a whole page runs on over pages, its lines parted between them, so
// each line is drawn exactly once.
class SheetPainter
{
public:
    explicit SheetPainter(QPdfWriter &writer)
        : m_writer(writer), m_painter(&writer), m_font(QStringLiteral("Times New Roman"))
    {
        m_font.setPointSizeF(10);
        m_bold = m_font;
        m_bold.setBold(true);
        m_width = writer.width();
        m_height = writer.height();
        // Points become device units at logicalDpiX / 72 units per point: 2 points of padding and
        // a half-point pen.
        m_padding = writer.logicalDpiX() * 2.0 / 72.0;
        m_pen = QPen(Qt::black, writer.logicalDpiX() * 0.5 / 72.0);
        m_painter.setPen(m_pen);
        m_lineHeight = QFontMetricsF(m_font, &writer).height();
    }

    // A table under its heading: the heading, the header row and the first
    // row go on one page.
    void table(const QString &heading, const QStringList &header, const QList<int> &percents,
               std::size_t rowCount, const std::function<QStringList(std::size_t)> &rowAt)
    {
        // With a width of 1000 units and the places columns, the edges are 0, 80, 170, 260, 440
        // and 1000.
        m_left = {0};
        for (const int p : percents)
            m_left.push_back(m_left.back() + m_width * p / 100.0);
        m_header = layOut(header, m_bold);
        const QFontMetricsF metrics(m_bold, &m_writer);
        // The heading takes the height of two bold lines; its text is centred in that band.
        const double headingHeight = metrics.height() * 2;
        Row first;
        if (rowCount > 0)
            first = layOut(rowAt(0), m_font);
        // The first row counts for at most half a page. A very tall first row then does not push
        // its heading onto a new page, where it would break anyway. At the top of a page (m_y ==
        // 0) no new page is started.
        const double together =
            headingHeight + m_header.height + std::min(first.height, m_height / 2);
        if (m_y > 0 && m_y + together > m_height)
            newPage();
        m_painter.setFont(m_bold);
        m_painter.drawText(QRectF(0, m_y, m_width, headingHeight), Qt::AlignCenter, heading);
        m_y += headingHeight;
        drawHeader();
        for (std::size_t i = 0; i < rowCount; ++i) {
            // Row 0 was already laid out above and is drawn from that layout.
            if (i > 0)
                first = layOut(rowAt(i), m_font);
            drawRow(first);
        }
        // One bold line of space after the table, before the next heading.
        m_y += metrics.height();
    }

private:
    struct Cell
    {
        std::unique_ptr<QTextLayout> layout;
    };
    struct Row
    {
        std::vector<Cell> cells;
        double height = 0; // with the padding
    };

    Row layOut(const QStringList &texts, const QFont &font) const
    {
        Row row;
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (qsizetype c = 0; c < texts.size(); ++c) {
            QString text = texts[c];
            // A line separator breaks the line inside one QTextLayout paragraph; '\n' would not.
            text.replace(u'\n', QChar::LineSeparator);
            auto layout = std::make_unique<QTextLayout>(text, font, &m_writer);
            layout->setTextOption(option);
            layout->setCacheEnabled(true);
            // Lines wrap at the column width less the padding on both sides.
            const double room = m_left[std::size_t(c) + 1] - m_left[std::size_t(c)] - 2 * m_padding;
            double y = 0;
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid();
                 line = layout->createLine()) {
                line.setLineWidth(room);
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            layout->endLayout();
            // The row is as tall as its tallest cell.
            row.height = std::max(row.height, y);
            row.cells.push_back({std::move(layout)});
        }
        // Even a row of empty cells is as tall as a line.
        row.height = std::max(row.height, m_lineHeight) + 2 * m_padding;
        return row;
    }

    void drawHeader()
    {
        const double top = m_y;
        for (std::size_t c = 0; c < m_header.cells.size(); ++c) {
            QTextLayout &layout = *m_header.cells[c].layout;
            for (int i = 0; i < layout.lineCount(); ++i)
                layout.lineAt(i).draw(&m_painter, QPointF(m_left[c] + m_padding, top + m_padding));
            m_painter.drawRect(QRectF(m_left[c], top, m_left[c + 1] - m_left[c], m_header.height));
        }
        m_y += m_header.height;
        // Rows start below the header. drawRow compares against this edge to know that a row
        // already stands first on its page.
        m_rowsTop = m_y;
    }

    void drawRow(const Row &row)
    {
        // A row that already stands right under the header is not moved again, which would add
        // pages without end. It runs on over pages below instead.
        if (m_y + row.height > m_height && m_y > m_rowsTop) {
            newPage();
            drawHeader();
        }
        // Each cell's next line to draw; all lines fit at once unless the
        // row is taller than a page.
        std::vector<int> next(row.cells.size(), 0);
        for (bool whole = true;; whole = false) {
            // The height left on the current page for the lines of this pass, less the cell's top
            // and bottom padding.
            const double room = m_height - m_y - 2 * m_padding;
            double used = 0;
            bool more = false;
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                QTextLayout &layout = *row.cells[c].layout;
                if (next[c] >= layout.lineCount())
                    continue;
                // Lines are shifted up by the top of the first undrawn line, so a continued cell
                // starts at the top of its new page.
                const double top = layout.lineAt(next[c]).y();
                int i = next[c];
                for (; i < layout.lineCount(); ++i) {
                    const QTextLine line = layout.lineAt(i);
                    const double bottom = line.y() + line.height() - top;
                    // A fresh page takes at least one line, however small.
                    if (bottom > room && i > next[c])
                        break;
                    line.draw(&m_painter, QPointF(m_left[c] + m_padding, m_y + m_padding - top));
                    used = std::max(used, bottom);
                }
                next[c] = i;
                more = more || i < layout.lineCount();
            }
            // When the row fits in one pass, every cell box gets the full row height and the boxes
            // line up. A part that runs on gets only the height of the lines drawn on this page.
            const double height = whole && !more ? row.height : used + 2 * m_padding;
            for (std::size_t c = 0; c < row.cells.size(); ++c)
                m_painter.drawRect(QRectF(m_left[c], m_y, m_left[c + 1] - m_left[c], height));
            m_y += height;
            if (!more)
                break;
            // What is left of the row goes on the next page, under the header drawn again.
            newPage();
            drawHeader();
        }
    }

    void newPage()
    {
        m_writer.newPage();
        m_y = 0;
        // Resetting m_rowsTop keeps the check in drawRow right until drawHeader sets it again.
        m_rowsTop = 0;
    }

    QPdfWriter &m_writer;
    QPainter m_painter;
    QFont m_font, m_bold;
    QPen m_pen;
    Row m_header;
    std::vector<double> m_left; // the columns' left edges, then the right edge
    double m_width = 0, m_height = 0, m_padding = 0, m_lineHeight = 0, m_y = 0, m_rowsTop = 0;
};

} // namespace

void paintExaminerSheet(const ExaminerSheet &sheet, QPdfWriter &writer)
{
    SheetPainter painter(writer);
    painter.table(kPlacesHeading, kPlacesHeader, kPlacesColumns, sheet.places.size(),
                  [&](std::size_t i) { return placeCells(sheet.places[i]); });
    painter.table(kQuestionsHeading, kQuestionsHeader, kQuestionsColumns, sheet.questions.size(),
                  [&](std::size_t i) { return questionCells(sheet.questions[i]); });
}

bool saveExaminerSheet(const ExaminerSheet &sheet, SheetFormat format, const QString &path,
                       QString *error)
{
    // Any format other than Csv or Pdf falls through to RTF below.
    if (format == SheetFormat::Csv)
        return kv::text::saveFileSafely(path, examinerSheetCsv(sheet), error);
    if (format == SheetFormat::Pdf) {
        QByteArray bytes;
        // The PDF is first built in memory. The file is written only when writePdf succeeds, and
        // otherwise error holds the reason given by writePdf.
        return writePdf(
                   kPlacesHeading, ticketsPageLayout(kSheetPage),
                   [&](QPdfWriter &writer) { paintExaminerSheet(sheet, writer); }, bytes, error) &&
               kv::text::saveFileSafely(path, bytes, error);
    }
    QTextDocument document;
    layOutExaminerSheet(sheet, document);
    // The page settings of kSheetPage are put into the RTF, so the file gets the same A4 page with
    // 2 cm margins as the PDF.
    return kv::text::saveFileSafely(
        path, kv::rtf::insertPageSettings(kv::rtf::writeRtf(document), kSheetPage), error);
}

} // namespace kv::output
