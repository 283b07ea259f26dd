#include "ExaminerSheet.h"

#include "TicketPdf.h"
#include "core/base/QuestionText.h"
#include "core/basefile/BaseData.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/text/Cp1251.h"
#include "platform/text/SafeFile.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <map>
#include <set>

namespace kv::output {

namespace {

// The page of the sheet in RTF, as its PDF has it: A4 with 2 cm margins.
constexpr const char *kSheetPage =
    "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134";

const QStringList kTicketHeader = {QStringLiteral("Билет"), QStringLiteral("№ в базе"),
                                   QStringLiteral("Группа"), QStringLiteral("Вопрос")};
const QList<int> kTicketColumns = {10, 12, 10, 68};
const QStringList kUsageHeader = {QStringLiteral("№ в базе"), QStringLiteral("Группа"),
                                  QStringLiteral("Вопрос"), QStringLiteral("Билетов")};
const QList<int> kUsageColumns = {12, 10, 66, 12};

QString wordsOf(const std::string &fullText)
{
    return kv::base::firstWords(kv::text::fromCp1251(fullText), 10, 80);
}

} // namespace

ExaminerSheet makeExaminerSheet(const kv::basefile::BaseData &base)
{
    ExaminerSheet sheet;
    std::map<std::int64_t, std::set<std::int64_t>> ticketsOf; // NPOR -> tickets
    for (const auto &record : base.tickets) {
        if (sheet.tickets.empty() || sheet.tickets.back().number != record.ticket)
            sheet.tickets.push_back({record.ticket, {}});
        sheet.tickets.back().questions.push_back(
            {record.question, record.group, wordsOf(record.fullText)});
        ticketsOf[record.question].insert(record.ticket);
    }
    sheet.questions.reserve(base.questions.size());
    for (const auto &q : base.questions) {
        const auto used = ticketsOf.find(q.number);
        sheet.questions.push_back({{q.number, q.group, wordsOf(q.fullText)},
                                   used == ticketsOf.end() ? 0 : int(used->second.size())});
    }
    std::stable_sort(sheet.questions.begin(), sheet.questions.end(),
                     [](const SheetUsage &a, const SheetUsage &b) {
                         return std::pair(a.question.group, a.question.number) <
                                std::pair(b.question.group, b.question.number);
                     });
    return sheet;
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
    QList<QTextLength> widths;
    for (const int p : percents)
        widths.append(QTextLength(QTextLength::PercentageLength, p));
    format.setColumnWidthConstraints(widths);
    return cursor.insertTable(rows, int(percents.size()), format);
}

void setCell(QTextTable &table, int row, int column, const QStringList &lines, bool bold = false)
{
    QTextCursor cell = table.cellAt(row, column).firstCursorPosition();
    QTextCharFormat format;
    if (bold)
        format.setFontWeight(QFont::Bold);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cell.insertBlock();
        cell.insertText(lines[i], format);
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

} // namespace

void layOutExaminerSheet(const ExaminerSheet &sheet, QTextDocument &document)
{
    document.clear();
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    heading(cursor, QStringLiteral("Ведомость билетов"));
    cursor.insertBlock(QTextBlockFormat());

    QTextTable *tickets = appendTable(cursor, int(sheet.tickets.size()) + 1, kTicketColumns);
    for (int c = 0; c < 4; ++c)
        setCell(*tickets, 0, c, {kTicketHeader[c]}, true);
    for (std::size_t t = 0; t < sheet.tickets.size(); ++t) {
        const SheetTicket &ticket = sheet.tickets[t];
        QStringList numbers, groups, words;
        for (const SheetQuestion &q : ticket.questions) {
            numbers.append(QString::number(q.number));
            groups.append(QString::number(q.group));
            words.append(q.words);
        }
        const int row = int(t) + 1;
        setCell(*tickets, row, 0, {QString::number(ticket.number)});
        setCell(*tickets, row, 1, numbers);
        setCell(*tickets, row, 2, groups);
        setCell(*tickets, row, 3, words);
    }
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock(QTextBlockFormat());
    heading(cursor, QStringLiteral("Использование вопросов"));
    cursor.insertBlock(QTextBlockFormat());

    QTextTable *usage = appendTable(cursor, int(sheet.questions.size()) + 1, kUsageColumns);
    for (int c = 0; c < 4; ++c)
        setCell(*usage, 0, c, {kUsageHeader[c]}, true);
    for (std::size_t i = 0; i < sheet.questions.size(); ++i) {
        const SheetUsage &u = sheet.questions[i];
        const int row = int(i) + 1;
        setCell(*usage, row, 0, {QString::number(u.question.number)});
        setCell(*usage, row, 1, {QString::number(u.question.group)});
        setCell(*usage, row, 2, {u.question.words});
        setCell(*usage, row, 3, {QString::number(u.tickets)});
    }
}

namespace {

void appendField(QString &out, const QString &field)
{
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
    std::size_t most = 0;
    for (const SheetTicket &t : sheet.tickets)
        most = std::max(most, t.questions.size());
    QString out;
    QStringList header{QStringLiteral("Билет")};
    for (std::size_t i = 1; i <= most; ++i)
        header << QStringLiteral("Вопрос %1: № в базе").arg(i)
               << QStringLiteral("Вопрос %1: группа").arg(i)
               << QStringLiteral("Вопрос %1: текст").arg(i);
    appendRow(out, header);
    for (const SheetTicket &t : sheet.tickets) {
        QStringList row{QString::number(t.number)};
        for (const SheetQuestion &q : t.questions)
            row << QString::number(q.number) << QString::number(q.group) << q.words;
        appendRow(out, row);
    }
    out += QLatin1String("\r\n");
    appendRow(out, kUsageHeader);
    for (const SheetUsage &u : sheet.questions)
        appendRow(out, {QString::number(u.question.number), QString::number(u.question.group),
                        u.question.words, QString::number(u.tickets)});
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

namespace {

// Draws the tables of the sheet page by page: rows are measured once and a
// row that does not fit on the page begins the next one, under the repeated
// header row.
class SheetPainter
{
public:
    explicit SheetPainter(QPdfWriter &writer)
        : m_writer(writer), m_painter(&writer), m_font(QStringLiteral("Times New Roman")),
          m_metrics(m_font), m_boldMetrics(m_font)
    {
        m_font.setPointSizeF(10);
        m_bold = m_font;
        m_bold.setBold(true);
        m_painter.setFont(m_font);
        m_metrics = QFontMetricsF(m_font, &writer);
        m_boldMetrics = QFontMetricsF(m_bold, &writer);
        m_width = writer.width();
        m_height = writer.height();
        m_padding = writer.logicalDpiX() * 2.0 / 72.0;
        m_pen = QPen(Qt::black, writer.logicalDpiX() * 0.5 / 72.0);
    }

    void heading(const QString &text)
    {
        const double h = m_metrics.height() * 2;
        if (m_y + h * 2 > m_height)
            newPage();
        m_painter.setFont(m_bold);
        m_painter.drawText(QRectF(0, m_y, m_width, h), Qt::AlignCenter, text);
        m_painter.setFont(m_font);
        m_y += h;
    }

    // `percents` are the column widths; each row is a list of cells, each
    // cell a list of lines.
    void table(const QStringList &header, const QList<int> &percents,
               const std::vector<std::vector<QStringList>> &rows)
    {
        std::vector<double> left{0};
        for (const int p : percents)
            left.push_back(left.back() + m_width * p / 100.0);
        const auto drawRow = [&](const std::vector<QStringList> &cells, bool bold) {
            double height = 0;
            for (std::size_t c = 0; c < cells.size(); ++c)
                height = std::max(height, textHeight(cells[c], left[c + 1] - left[c]));
            height += 2 * m_padding;
            if (m_y + height > m_height && m_y > 0) {
                newPage();
                if (!bold)
                    drawCells(header, left, m_metrics.height() + 2 * m_padding, true);
            }
            drawCells(cells, left, height, bold);
        };
        drawRow(std::vector<QStringList>(header.begin(), header.end()), true);
        for (const auto &row : rows)
            drawRow(row, false);
    }

private:
    // The height of the lines in a cell of `width`; only lines wider than
    // the cell are measured wrapped.
    double textHeight(const QStringList &lines, double width) const
    {
        const double room = width - 2 * m_padding;
        double height = 0;
        for (const QString &line : lines) {
            if (m_metrics.horizontalAdvance(line) <= room)
                height += m_metrics.lineSpacing();
            else
                height += m_metrics.boundingRect(QRectF(0, 0, room, 1e9), Qt::TextWordWrap, line)
                              .height();
        }
        return std::max(height, m_metrics.height());
    }

    void drawCells(const QStringList &texts, const std::vector<double> &left, double height,
                   bool bold)
    {
        std::vector<QStringList> cells;
        for (const QString &t : texts)
            cells.push_back({t});
        drawCells(cells, left, height, bold);
    }
    void drawCells(const std::vector<QStringList> &cells, const std::vector<double> &left,
                   double height, bool bold)
    {
        m_painter.setFont(bold ? m_bold : m_font);
        m_painter.setPen(m_pen);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const QRectF box(left[c], m_y, left[c + 1] - left[c], height);
            m_painter.drawRect(box);
            // Lines that fit are drawn as they are, others wrapped in the cell.
            const QFontMetricsF &metrics = bold ? m_boldMetrics : m_metrics;
            const double room = box.width() - 2 * m_padding;
            double y = m_y + m_padding;
            for (const QString &line : cells[c]) {
                if (metrics.horizontalAdvance(line) <= room) {
                    m_painter.drawText(QPointF(box.left() + m_padding, y + metrics.ascent()), line);
                    y += metrics.lineSpacing();
                } else {
                    const QRectF area(box.left() + m_padding, y, room, box.bottom() - y);
                    QRectF used;
                    m_painter.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, line,
                                       &used);
                    y += used.height();
                }
            }
        }
        m_painter.setFont(m_font);
        m_y += height;
    }
    void newPage()
    {
        m_writer.newPage();
        m_y = 0;
    }

    QPdfWriter &m_writer;
    QPainter m_painter;
    QFont m_font, m_bold;
    QFontMetricsF m_metrics, m_boldMetrics;
    QPen m_pen;
    double m_width = 0, m_height = 0, m_padding = 0, m_y = 0;
};

} // namespace

void paintExaminerSheet(const ExaminerSheet &sheet, QPdfWriter &writer)
{
    SheetPainter painter(writer);
    painter.heading(QStringLiteral("Ведомость билетов"));
    std::vector<std::vector<QStringList>> rows;
    rows.reserve(sheet.tickets.size());
    for (const SheetTicket &ticket : sheet.tickets) {
        QStringList numbers, groups, words;
        for (const SheetQuestion &q : ticket.questions) {
            numbers.append(QString::number(q.number));
            groups.append(QString::number(q.group));
            words.append(q.words);
        }
        rows.push_back({{QString::number(ticket.number)}, numbers, groups, words});
    }
    painter.table(kTicketHeader, kTicketColumns, rows);
    rows.clear();
    for (const SheetUsage &u : sheet.questions)
        rows.push_back({{QString::number(u.question.number)},
                        {QString::number(u.question.group)},
                        {u.question.words},
                        {QString::number(u.tickets)}});
    painter.heading(QStringLiteral("Использование вопросов"));
    painter.table(kUsageHeader, kUsageColumns, rows);
}

bool saveExaminerSheet(const ExaminerSheet &sheet, SheetFormat format, const QString &path,
                       QString *error)
{
    if (format == SheetFormat::Csv)
        return kv::text::saveFileSafely(path, examinerSheetCsv(sheet), error);
    if (format == SheetFormat::Pdf) {
        QByteArray bytes;
        return writePdf(
                   QStringLiteral("Ведомость билетов"), ticketsPageLayout(kSheetPage),
                   [&](QPdfWriter &writer) { paintExaminerSheet(sheet, writer); }, bytes, error) &&
               kv::text::saveFileSafely(path, bytes, error);
    }
    QTextDocument document;
    layOutExaminerSheet(sheet, document);
    return kv::text::saveFileSafely(
        path, kv::rtf::insertPageSettings(kv::rtf::writeRtf(document), kSheetPage), error);
}

} // namespace kv::output
