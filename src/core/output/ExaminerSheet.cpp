#include "ExaminerSheet.h"

#include "TicketPdf.h"
#include "core/base/QuestionText.h"
#include "core/basefile/BaseData.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/text/Cp1251.h"
#include "platform/text/SafeFile.h"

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

QString wordsOf(const std::string &fullText)
{
    return kv::base::firstWords(kv::text::fromCp1251(fullText), 10, 80);
}

} // namespace

ExaminerSheet MakeExaminerSheet(const kv::basefile::BaseData &base)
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

void LayOutExaminerSheet(const ExaminerSheet &sheet, QTextDocument &document)
{
    document.clear();
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    heading(cursor, QStringLiteral("Ведомость билетов"));
    cursor.insertBlock(QTextBlockFormat());

    QTextTable *tickets = appendTable(cursor, int(sheet.tickets.size()) + 1, {10, 12, 10, 68});
    const QStringList ticketHeader = {QStringLiteral("Билет"), QStringLiteral("№ в базе"),
                                      QStringLiteral("Группа"), QStringLiteral("Вопрос")};
    for (int c = 0; c < 4; ++c)
        setCell(*tickets, 0, c, {ticketHeader[c]}, true);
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

    QTextTable *usage = appendTable(cursor, int(sheet.questions.size()) + 1, {12, 10, 66, 12});
    const QStringList usageHeader = {QStringLiteral("№ в базе"), QStringLiteral("Группа"),
                                     QStringLiteral("Вопрос"), QStringLiteral("Билетов")};
    for (int c = 0; c < 4; ++c)
        setCell(*usage, 0, c, {usageHeader[c]}, true);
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

QByteArray ExaminerSheetCsv(const ExaminerSheet &sheet)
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
    appendRow(out, {QStringLiteral("№ в базе"), QStringLiteral("Группа"), QStringLiteral("Вопрос"),
                    QStringLiteral("Билетов")});
    for (const SheetUsage &u : sheet.questions)
        appendRow(out, {QString::number(u.question.number), QString::number(u.question.group),
                        u.question.words, QString::number(u.tickets)});
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

bool SaveExaminerSheet(const ExaminerSheet &sheet, SheetFormat format, const QString &path,
                       QString *error)
{
    if (format == SheetFormat::Csv)
        return kv::text::saveFileSafely(path, ExaminerSheetCsv(sheet), error);
    QTextDocument document;
    LayOutExaminerSheet(sheet, document);
    if (format == SheetFormat::Pdf)
        return SaveTicketsPdf(document, kSheetPage, path, error);
    return kv::text::saveFileSafely(
        path, kv::rtf::insertPageSettings(kv::rtf::writeRtf(document), kSheetPage), error);
}

} // namespace kv::output
