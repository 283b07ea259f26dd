// The examiner's sheet: a row for each question place of each ticket, and
// the tickets that hold each question of the base, in CSV, RTF and PDF.
#include "common/ExternalTools.h"
#include "core/basefile/BaseData.h"
#include "core/output/ExaminerSheet.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <map>
#include <optional>

using namespace kv::output;

namespace {

std::string cp(const QString &text)
{
    return kv::text::toCp1251(text);
}

// A text longer than any cut a list makes, ending in a word of its own.
const QString kLongText =
    QStringLiteral("Производная сложной функции: сформулируйте правило, докажите его для "
                   "функций одной переменной и приведите три примера, в которых оно "
                   "применяется дважды; конецтекста");

// Questions 1..5: 1 and 4 in the nameless group 2, 2 and 3 in group 1
// "Алгебра", 5 in group 7 that has no record. Tickets 1 (questions 3, 1),
// 2 (questions 3, 4) and 3 (questions 1, 1); question 2 in no ticket.
kv::basefile::BaseData sampleBase()
{
    kv::basefile::BaseData base;
    base.groups = {{1, cp(QStringLiteral("Алгебра"))}, {2, "   "}};
    base.questions = {{1, 2, cp(kLongText)},
                      {2, 1, cp(QStringLiteral("Второй \"в кавычках\""))},
                      {3, 1, cp(QStringLiteral("Третий;\r\nвторая строка\r\n"))},
                      {4, 2, cp(QStringLiteral("Четвёртый"))},
                      {5, 7, cp(QStringLiteral("Пятый"))}};
    base.tickets = {
        {1, 1, 3, 1, base.questions[2].fullText}, {1, 2, 1, 2, base.questions[0].fullText},
        {2, 1, 3, 1, base.questions[2].fullText}, {2, 2, 4, 2, base.questions[3].fullText},
        {3, 1, 1, 2, base.questions[0].fullText}, {3, 2, 1, 2, base.questions[0].fullText}};
    return base;
}

using Rows = std::vector<QStringList>;

const Rows kPlaceRows = {
    {"Билет", "№ в билете", "№ в базе", "Группа", "Вопрос"},
    {"1", "1", "3", "Алгебра", "Третий;\nвторая строка"},
    {"1", "2", "1", "2", kLongText},
    {"2", "1", "3", "Алгебра", "Третий;\nвторая строка"},
    {"2", "2", "4", "2", "Четвёртый"},
    {"3", "1", "1", "2", kLongText},
    {"3", "2", "1", "2", kLongText},
};
const Rows kQuestionRows = {
    {"№ в базе", "Группа", "Вопрос", "Билеты", "Билетов"},
    {"2", "Алгебра", "Второй \"в кавычках\"", "", "0"},
    {"3", "Алгебра", "Третий;\nвторая строка", "1, 2", "2"},
    {"1", "2", kLongText, "1, 3", "2"},
    {"4", "2", "Четвёртый", "2", "1"},
    {"5", "7", "Пятый", "", "0"},
};

// RFC 4180 with ";" between fields: quoted fields may hold ";", '"' doubled
// and line breaks. Each record ends with CR LF.
Rows parseCsv(const QString &csv)
{
    Rows rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv[i];
        if (quoted) {
            if (c == u'"' && i + 1 < csv.size() && csv[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < csv.size() && csv[i + 1] == u'\n') {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(field.isEmpty() && row.isEmpty()) << "the last record has no line end";
    return rows;
}

std::optional<QString> pdfText(const QString &pdf, QStringList options = {})
{
    QProcess p;
    options << pdf << QStringLiteral("-");
    p.start(kv::test::findProgram(QStringLiteral("pdftotext")), options);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages of the PDF's text, each as pdftotext gives it.
QStringList pdfPages(const QString &pdf, const QStringList &options = {})
{
    const auto text = pdfText(pdf, options);
    EXPECT_TRUE(text) << "pdftotext failed on " << pdf.toStdString();
    if (!text)
        return {};
    QStringList pages = text->split(u'\f');
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// How often each whitespace-separated word occurs in `text`.
std::map<QString, int> wordCounts(const QString &text)
{
    std::map<QString, int> counts;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString &word : text.split(space, Qt::SkipEmptyParts))
        ++counts[word];
    return counts;
}

constexpr int kManyRows = 150;

#define KV_REQUIRE_PDFTOTEXT()                                                                     \
    do {                                                                                           \
        if (kv::test::findProgram(QStringLiteral("pdftotext")).isEmpty())                          \
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";                          \
    } while (false)

// 150 places of 1 to 60 words, each text beginning with "началоN" and ending
// with "конецN", its other words "сNиM"; with `hugeRow`, the text of row 101
// is 400 lines, longer than a page.
ExaminerSheet manyRows(bool hugeRow)
{
    ExaminerSheet sheet;
    for (int r = 1; r <= kManyRows; ++r) {
        QStringList text{QStringLiteral("начало%1").arg(r)};
        for (int w = 1; w < (r * 37) % 60; ++w)
            text << QStringLiteral("с%1и%2").arg(r).arg(w);
        text << QStringLiteral("конец%1").arg(r);
        sheet.places.push_back({r, 1, r, QStringLiteral("Раздел"), text.join(u' ')});
    }
    if (hugeRow) {
        QStringList lines;
        for (int line = 1; line <= 400; ++line)
            lines << QStringLiteral("строка%1").arg(line);
        sheet.places[100].text =
            QStringLiteral("начало101 ") + lines.join(u'\n') + QStringLiteral(" конец101");
    }
    sheet.questions.push_back({1, 1, QStringLiteral("Раздел"), QStringLiteral("вопрос"), {1, 2}});
    sheet.ticketCount = kManyRows;
    return sheet;
}

// The pages of a document of manyRows(): each word stands once, each row but
// a huge one on one page, and with `headers` each page holds a header row.
void expectWholeRows(const QStringList &pages, bool hugeRow, bool headers = true)
{
    std::map<QString, int> all;
    std::map<QString, int> pageOf;
    for (int n = 0; n < pages.size(); ++n) {
        EXPECT_TRUE(!headers || (pages[n].contains(QStringLiteral("№ в базе")) &&
                                 pages[n].contains(QStringLiteral("Группа"))))
            << "page " << n + 1 << " has no header row";
        for (const auto &[word, count] : wordCounts(pages[n])) {
            all[word] += count;
            pageOf[word] = n;
        }
    }
    for (int r = 1; r <= kManyRows; ++r) {
        const QString first = QStringLiteral("начало%1").arg(r);
        const QString last = QStringLiteral("конец%1").arg(r);
        EXPECT_EQ(all[first], 1) << first.toStdString();
        EXPECT_EQ(all[last], 1) << last.toStdString();
        if (hugeRow && r == 101)
            continue;
        EXPECT_EQ(pageOf[first], pageOf[last]) << "row " << r << " is split";
        for (int w = 1; w < (r * 37) % 60; ++w)
            EXPECT_EQ(all[QStringLiteral("с%1и%2").arg(r).arg(w)], 1) << r << " " << w;
    }
    EXPECT_EQ(all[QStringLiteral("Использование")], 1);
    if (hugeRow) {
        EXPECT_GT(pageOf[QStringLiteral("конец101")], pageOf[QStringLiteral("начало101")] + 1);
        for (int line = 1; line <= 400; ++line)
            EXPECT_EQ(all[QStringLiteral("строка%1").arg(line)], 1) << line;
    }
}

} // namespace

TEST(ExaminerSheet, PlacesAndQuestionsWithGroupNamesAndFullTexts)
{
    const ExaminerSheet sheet = makeExaminerSheet(sampleBase());
    EXPECT_EQ(sheet.ticketCount, 3u);
    Rows places{kPlaceRows[0]}, questions{kQuestionRows[0]};
    for (const SheetPlace &p : sheet.places)
        places.push_back({QString::number(p.ticket), QString::number(p.position),
                          QString::number(p.number), p.group, p.text});
    for (const SheetQuestion &q : sheet.questions)
        questions.push_back({QString::number(q.number), q.groupName, q.text, ticketList(q),
                             QString::number(q.tickets.size())});
    EXPECT_EQ(places, kPlaceRows);
    EXPECT_EQ(questions, kQuestionRows);

    kv::basefile::BaseData base = sampleBase();
    base.tickets.clear();
    const ExaminerSheet empty = makeExaminerSheet(base);
    EXPECT_EQ(empty.ticketCount, 0u);
    EXPECT_TRUE(empty.places.empty());
    ASSERT_EQ(empty.questions.size(), 5u);
    for (const SheetQuestion &q : empty.questions)
        EXPECT_TRUE(q.tickets.empty());
}

TEST(ExaminerSheet, CsvHasTheColumnsOfBothTables)
{
    const QByteArray csv = examinerSheetCsv(makeExaminerSheet(sampleBase()));
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    Rows expected = kPlaceRows;
    expected.push_back({""});
    expected.insert(expected.end(), kQuestionRows.begin(), kQuestionRows.end());
    EXPECT_EQ(parseCsv(QString::fromUtf8(csv.mid(3))), expected);
    // Fields are quoted only where they must be.
    EXPECT_TRUE(csv.contains("\r\n2;2;4;2;Четвёртый\r\n"));
    EXPECT_TRUE(csv.contains("\r\n1;1;3;Алгебра;\"Третий;\nвторая строка\"\r\n"));
}

// Read back by the program's own reader, each table row is a paragraph with
// its cells separated by tabs: a place's text stays beside its own numbers.
TEST(ExaminerSheet, RtfHasATableRowForEachPlaceAndQuestion)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.rtf"));
    QString error;
    ASSERT_TRUE(saveExaminerSheet(makeExaminerSheet(sampleBase()), SheetFormat::Rtf, path, &error))
        << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    const qsizetype rows = qsizetype(kPlaceRows.size() + kQuestionRows.size());
    EXPECT_EQ(rtf.count("\\trowd"), rows);
    EXPECT_EQ(rtf.count("\\trkeep"), rows); // no row broken across pages
    EXPECT_EQ(rtf.count("\\trhdr"), 2);     // the header rows repeat on each page

    QTextDocument document;
    ASSERT_TRUE(kv::rtf::RtfReader().read(rtf, &document));
    QStringList paragraphs;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        paragraphs << b.text();
    const auto row = [](const QStringList &cells) {
        return cells.join(u'\t').replace(u'\n', QChar::ParagraphSeparator);
    };
    QString text = paragraphs.join(QChar::ParagraphSeparator);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ведомость билетов"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Использование вопросов")));
    for (const Rows *table : {&kPlaceRows, &kQuestionRows})
        for (const QStringList &cells : *table)
            EXPECT_TRUE(text.contains(row(cells))) << row(cells).toStdString();
}

// Many rows of different heights over several pages: every page of a table
// begins with its header row, no row is split between pages, and each word
// is drawn once. One text longer than a page runs on over pages.
TEST(ExaminerSheet, PdfKeepsEachRowOnOnePageAndDrawsEachLineOnce)
{
    KV_REQUIRE_PDFTOTEXT();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QString error;
    ASSERT_TRUE(saveExaminerSheet(manyRows(true), SheetFormat::Pdf, pdf, &error))
        << error.toStdString();
    const QStringList pages = pdfPages(pdf);
    ASSERT_GE(pages.size(), 8);
    expectWholeRows(pages, true);
}

// The RTF as a word processor prints it: the rows are kept whole. (The
// header rows are marked to repeat, which Word follows; LibreOffice's RTF
// import leaves that mark aside, so the pages are not checked for them.)
TEST(ExaminerSheet, RtfKeepsEachRowOnOnePageInLibreOffice)
{
    KV_REQUIRE_PDFTOTEXT();
    const QString soffice = kv::test::findProgram(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("sheet.rtf"));
    ASSERT_TRUE(saveExaminerSheet(manyRows(false), SheetFormat::Rtf, rtf));
    QProcess p;
    p.start(soffice, {QStringLiteral("-env:UserInstallation=") +
                          QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), rtf});
    ASSERT_TRUE(p.waitForFinished(300000)) << "LibreOffice did not finish";
    const QStringList pages = pdfPages(dir.filePath(QStringLiteral("sheet.pdf")));
    ASSERT_GE(pages.size(), 4) << p.readAllStandardError().toStdString();
    expectWholeRows(pages, false, false);
}

// A long text wraps inside its own cell: the next place's row begins below
// the text's last line, not beside one of its lines.
TEST(ExaminerSheet, PdfWrapsALongTextInsideItsRow)
{
    KV_REQUIRE_PDFTOTEXT();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    ASSERT_TRUE(saveExaminerSheet(makeExaminerSheet(sampleBase()), SheetFormat::Pdf, pdf));
    const QStringList pages = pdfPages(pdf, {QStringLiteral("-layout")});
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = pages[0].split(u'\n');
    const auto lineOf = [&](const QString &part, qsizetype from = 0) {
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].contains(part))
                return i;
        return qsizetype(-1);
    };
    const qsizetype start = lineOf(QStringLiteral("Производная сложной"));
    const qsizetype end = lineOf(QStringLiteral("конецтекста"), start);
    ASSERT_GE(start, 0) << pages[0].toStdString();
    EXPECT_GT(end, start + 1) << "the text is not wrapped: " << pages[0].toStdString();
    // Ticket 2's first place, whose group is named, comes after the text.
    const qsizetype next = lineOf(QStringLiteral("Алгебра"), start);
    EXPECT_GT(next, end) << pages[0].toStdString();
    EXPECT_TRUE(lines[next].contains(QRegularExpression(QStringLiteral("^\\s*2\\s+1\\s+3\\s"))))
        << lines[next].toStdString();
}
