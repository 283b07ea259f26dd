// Tables in ticket templates: rows repeated by the marker of their first cell,
// lines repeated inside a cell, header tables laid out per ticket and saved.
#include "core/base/BaseTables.h"
#include "core/output/TicketFile.h"
#include "core/output/TicketLayout.h"
#include "core/output/TicketTemplate.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/rtf/TableRows.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kv::output;

struct Question
{
    int ticket;
    int place;
    int group;
    int running;
    QString text;
};

// A working folder with its tables, tickets as given and one template.
class Folder
{
public:
    Folder(const std::vector<Question> &questions, const QByteArray &templateRtf)
    {
        kv::base::createMissingBaseTables(m_dir.path());
        kv::store::Table tickets;
        tickets.setFileName(
            QDir(m_dir.path()).filePath(QString::fromLatin1(kv::base::kTicketsFile)).toStdString());
        tickets.open();
        for (const Question &q : questions) {
            tickets.append();
            tickets.setIntegerField("NBILETA", q.ticket);
            tickets.setIntegerField("NVOPROSA", q.place);
            tickets.setIntegerField("NGRUPPY", q.group);
            tickets.setIntegerField("NPOR", q.running);
            tickets.setTextField("VOPRMEMO", kv::text::toCp1251(q.text));
            tickets.post();
        }
        tickets.close();
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("Sys/t.rtf")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(templateRtf);
    }

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

LayoutOptions templateOptions()
{
    LayoutOptions options;
    options.useTemplate = true;
    options.templateName = "t.rtf";
    return options;
}

// RTF of the lines given, Cyrillic as \uN; a line beginning with "|" is a
// table row of the cells between its bars, each cell's paragraphs parted by
// "¶".
QByteArray templateOf(const QStringList &lines)
{
    const auto escaped = [](const QString &text) {
        QByteArray out;
        for (QChar c : text)
            out += c.unicode() < 0x80 ? QByteArray(1, char(c.unicode()))
                                      : "\\u" + QByteArray::number(c.unicode()) + "?";
        return out;
    };
    QByteArray rtf = "{\\rtf1\\ansi\n";
    for (const QString &line : lines) {
        if (!line.startsWith(u'|')) {
            rtf += "\\pard " + escaped(line) + "\\par\n";
            continue;
        }
        const QStringList cells = line.mid(1, line.size() - 2).split(u'|');
        rtf += "\\trowd";
        for (qsizetype c = 0; c < cells.size(); ++c)
            rtf += "\\clbrdrb\\brdrs\\brdrw10\\cellx" + QByteArray::number(2000 * (c + 1));
        rtf += "\\pard\\intbl ";
        for (const QString &cell : cells)
            rtf += escaped(cell).replace("\xc2\xb6", "").replace("\\u182?", "\\par ") + "\\cell ";
        rtf += "\\row\n";
    }
    return rtf + "\\pard}";
}

// The document's top level as text: paragraphs on lines of their own, a
// table as [cells of a row parted by | / rows parted by /], the paragraphs of
// a cell parted by ¶.
std::string shape(const QTextDocument &document)
{
    QStringList parts;
    QTextFrame *root = document.rootFrame();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        if (const QTextBlock block = it.currentBlock(); block.isValid()) {
            parts << block.text();
            continue;
        }
        const auto *table = qobject_cast<QTextTable *>(it.currentFrame());
        QStringList rows;
        for (int r = 0; table && r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QStringList paragraphs;
                for (auto b = cell.begin(); !b.atEnd(); ++b)
                    paragraphs << b.currentBlock().text();
                cells << paragraphs.join(u'¶');
            }
            rows << cells.join(u'|');
        }
        parts << u'[' + rows.join(u'/') + u']';
    }
    return parts.join(u'\n').toStdString();
}

const std::vector<Question> kTwoTickets = {{1, 1, 1, 11, QStringLiteral("Первый")},
                                           {1, 2, 1, 12, QStringLiteral("Второй")},
                                           {2, 1, 1, 13, QStringLiteral("Третий")},
                                           {2, 2, 1, 14, QStringLiteral("Четвёртый")}};

std::string laidOut(const QStringList &templateLines)
{
    Folder folder(kTwoTickets, templateOf(templateLines));
    QTextDocument document;
    const LayoutResult result = layOutStoredTickets(folder.path(), document, templateOptions());
    EXPECT_TRUE(result.complete) << result.error.toStdString();
    return shape(document);
}

// A marker in a row's first cell repeats the whole row each time it fires:
// the row's lines filled, its own marker taken off, other markers' lines
// left out. Rows of one table follow one another in one table until the
// ticket ends.
TEST(TemplateTables, MarkerInTheFirstCellRepeatsTheRow)
{
    const QStringList lines = {
        QStringLiteral("#NBILETA#Билет %NBILETA%"),
        QStringLiteral("|#NBILETA#N|#NBILETA#Вопрос|"),
        QStringLiteral("|#NVOPROSA#%NVOPROSA%|%VOPRMEMO%¶#NGRUPPY#не здесь¶#NVOPROSA#(%NPOR%)|"),
        QStringLiteral("#&NBILETA#Подпись"),
    };
    EXPECT_EQ(laidOut(lines), "Билет 1\n[N|Вопрос/1|Первый¶(11)/2|Второй¶(12)]\nПодпись\n"
                              "Билет 2\n[N|Вопрос/1|Третий¶(13)/2|Четвёртый¶(14)]\nПодпись\n");
}

// A marker elsewhere in a row repeats its line inside the cell: the row
// gathers the lines with its own, and is emitted when a line outside it is
// or the ticket ends. A row without markers is not emitted.
TEST(TemplateTables, MarkerElsewhereRepeatsTheLineInsideTheCell)
{
    const QStringList lines = {
        QStringLiteral("#NBILETA#Билет %NBILETA%"),
        QStringLiteral("|Вопросы билета %NBILETA%:|#NVOPROSA#%NVOPROSA%. "
                       "%VOPRMEMO%¶#&NBILETA#Конец билета|"),
        QStringLiteral("|без меток|ничего|"),
        QStringLiteral("#&NBILETA#Подпись"),
    };
    EXPECT_EQ(laidOut(lines),
              "Билет 1\n[Вопросы билета 1:|1. Первый¶2. Второй¶Конец билета]\nПодпись\n"
              "Билет 2\n[Вопросы билета 2:|1. Третий¶2. Четвёртый¶Конец билета]\nПодпись\n");
    // Without a line after it, the ticket's end emits the row; a repeated
    // row leaves out another marker's lines, and each ticket has its table.
    EXPECT_EQ(laidOut({QStringLiteral("|Вопросы:|#NVOPROSA#%VOPRMEMO%|")}),
              "\n[Вопросы:|Первый¶Второй]\n\n[Вопросы:|Третий¶Четвёртый]\n");
    EXPECT_EQ(laidOut({QStringLiteral("|#NBILETA#%NBILETA%|Вопросы:¶#NVOPROSA#%VOPRMEMO%|")}),
              "\n[1|Вопросы:]\n\n[2|Вопросы:]\n");
}

// The header table LibreOffice made, the department beside "УТВЕРЖДАЮ",
// laid out per ticket: the document, its text and its RTF keep the cells,
// their widths and borders.
TEST(TemplateTables, HeaderTableFromLibreOfficeLaidOutAndSaved)
{
    QFile fixture(QStringLiteral(KV_FIXTURES_DIR "/templates/header-table.libreoffice.rtf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    Folder folder(kTwoTickets, fixture.readAll());
    QTextDocument document;
    document.setDefaultFont(outputFont());
    const LayoutResult result = layOutStoredTickets(folder.path(), document, templateOptions());
    ASSERT_TRUE(result.complete) << result.error.toStdString();
    const std::string header = "[Кафедра высшей математики|УТВЕРЖДАЮ¶Зав. кафедрой ________]";
    EXPECT_EQ(shape(document), "\n" + header + "\nБИЛЕТ № 1\n1. Первый\n2. Второй\n \n" + header +
                                   "\nБИЛЕТ № 2\n1. Третий\n2. Четвёртый\n \n");
    EXPECT_TRUE(ticketsText(document).contains(
        QStringLiteral("Кафедра высшей математики\nУТВЕРЖДАЮ\nЗав. кафедрой ________\nБИЛЕТ № 1")));

    const auto *table = qobject_cast<QTextTable *>(document.rootFrame()->childFrames().value(0));
    ASSERT_NE(table, nullptr);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_NEAR(widths[0].rawValue(), 5102 / 20.0, 1e-9); // points: the layout's units
    EXPECT_NEAR(widths[1].rawValue(), (9638 - 5102) / 20.0, 1e-9);
    const QTextTableCellFormat left = table->cellAt(0, 0).format().toTableCellFormat();
    const QTextTableCellFormat right = table->cellAt(0, 1).format().toTableCellFormat();
    EXPECT_EQ(left.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_EQ(right.topBorderStyle(), QTextFrameFormat::BorderStyle_None);
    EXPECT_EQ(right.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Dashed);
    EXPECT_DOUBLE_EQ(right.bottomBorder(), 1.5);
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().blockFormat().alignment() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    // Saved, the RTF reads back to the same tables; written as it goes, the
    // same bytes.
    const std::string settings = result.pageSettings.value_or("");
    const QByteArray rtf = ticketsRtf(document, settings);
    EXPECT_EQ(rtf.count("\\trowd"), 2);
    QTextDocument back;
    kv::rtf::RtfReadOptions withTables;
    withTables.tables = true;
    ASSERT_TRUE(kv::rtf::RtfReader(withTables).read(rtf, &back));
    EXPECT_EQ(shape(back), shape(document));
    kv::rtf::RtfStreamWriter writer(outputFont());
    ASSERT_TRUE(layOutStoredTickets(folder.path(), writer, templateOptions()).complete);
    const kv::rtf::RtfStreamWriter::Parts parts = writer.finish();
    EXPECT_EQ(kv::rtf::insertPageSettings(parts.head, settings) + parts.body + parts.tail, rtf);

    // The start indent moves the paragraphs, not the cells' text.
    setStartIndent(document, 40);
    EXPECT_DOUBLE_EQ(table->cellAt(0, 0).firstCursorPosition().blockFormat().leftMargin(), 0);
    EXPECT_GT(document.lastBlock().previous().blockFormat().leftMargin(), 0);
}

// Table calls out of order (as another reader might give them) make a
// template that emits into a document and as RTF alike, without a fault.
TEST(TemplateTables, OddTableCallsMakeAUsableTemplate)
{
    const QTextCharFormat plain;
    const QTextBlockFormat paragraph;
    TicketTemplate::Builder builder;
    builder.endTable();
    builder.beginTableCell(QTextTableCellFormat());
    builder.insertText(QStringLiteral("#NBILETA#вне таблицы"), plain);
    builder.insertBlock(paragraph, plain);
    builder.beginTable(kv::rtf::wordProcessorTableFormat());
    builder.insertText(QStringLiteral("#NBILETA#до ячейки"), plain);
    builder.beginTableCell(QTextTableCellFormat());
    builder.insertText(QStringLiteral("\n#NVOPROSA#%VOPRMEMO%"), plain);
    builder.beginTable(QTextTableFormat()); // nested: its cells are paragraphs
    builder.beginTableCell(QTextTableCellFormat());
    builder.insertText(QStringLiteral("#NVOPROSA#вложенная"), plain);
    builder.endTable();
    builder.beginTableRow();
    builder.beginTableRow();
    builder.beginTableCell(QTextTableCellFormat());
    builder.insertText(QStringLiteral("#&NBILETA#конец"), plain);
    // the table is never ended
    const TicketTemplate ticketTemplate = builder.take();

    TicketRow row;
    row.ticketText = "1";
    row.questionBody = kv::text::toCp1251(QStringLiteral("Вопрос\r\nв две строки"));
    QTextDocument document;
    document.setDefaultFont(outputFont());
    QTextCursor cursor(&document);
    kv::rtf::CursorSink sink(cursor);
    kv::rtf::RtfStreamWriter writer(outputFont());
    TicketTemplate::Output intoDocument(sink);
    TicketTemplate::Output intoRtf(writer);
    for (int ticket = 0; ticket < 2; ++ticket)
        for (const std::string_view marker :
             {kTicketBegins, kQuestionBegins, kQuestionEnds, kQuestionBegins, kTicketEnds}) {
            ticketTemplate.emitLines(marker, row, intoDocument);
            ticketTemplate.emitLines(marker, row, intoRtf);
        }
    ticketTemplate.close(intoDocument);
    ticketTemplate.close(intoRtf);
    const kv::rtf::RtfStreamWriter::Parts parts = writer.finish();
    EXPECT_EQ(parts.head + parts.body + parts.tail, kv::rtf::writeRtf(document));
    // The text before the first cell is the first cell's: its marker makes
    // the row repeat, without the question lines; the row of the ticket's
    // end follows it in the same table.
    EXPECT_EQ(shape(document), "вне таблицы\n[до ячейки/конец]\nвне таблицы\n[до ячейки/конец]\n");
}

} // namespace
