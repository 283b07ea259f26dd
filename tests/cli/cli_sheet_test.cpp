// sheet: the examiner's sheet as CSV, RTF and PDF.
#include "CliTestSupport.h"
#include "common/ExternalTools.h"
#include "core/output/ExaminerSheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace kv::cli::support;

TEST(CliSheet, CsvRtfAndPdfOfTheStoredTickets)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    cli({"-C", folder, "init"});
    QFile list(dir.filePath("list.txt"));
    list.open(QIODevice::WriteOnly);
    list.write("\xEF\xBB\xBF"
               "Первый\r\nВторой\r\n\r\nТретий\r\nЧетвёртый\r\nПятый\r\n");
    list.close();
    cli({"-C", folder, "import-questions", list.fileName().toStdString()});
    cli({"-C", folder, "generate", "--tickets", "2", "--questions", "2", "--seed", "4"});

    const QString csv = dir.filePath("sheet.csv");
    auto r = cli({"-C", folder, "sheet", "--csv", csv.toStdString()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("билетов: 2, вопросов в базе: 5"), std::string::npos) << r.out;
    const QStringList rows = QString::fromUtf8(fileBytes(csv).mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(rows.size(), 11); // header, 2 tickets, empty, header, 5 questions, end
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Билет;Вопрос 1: № в базе;")));
    EXPECT_EQ(rows[4], QStringLiteral("№ в базе;Группа;Вопрос;Билетов"));
    int used = 0;
    for (int i = 5; i < 10; ++i)
        used += rows[i].section(u';', 3, 3).toInt();
    EXPECT_EQ(used, 4); // 2 tickets of 2 questions, no repeats

    const QString rtf = dir.filePath("sheet.rtf");
    ASSERT_EQ(cli({"-C", folder, "sheet", "--rtf", rtf.toStdString()}).code, 0);
    const QByteArray rtfBytes = fileBytes(rtf);
    EXPECT_TRUE(rtfBytes.startsWith("{\\rtf1\\paperw11906\\paperh16838\\margl1134"));
    EXPECT_EQ(rtfBytes.count("\\trowd"), 3 + 6);

    EXPECT_EQ(cli({"-C", folder, "sheet"}).code, 2);
    EXPECT_EQ(cli({"-C", folder, "sheet", "--csv", "a", "--pdf", "b"}).code, 2);

    if (kv::test::findProgram(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString pdf = dir.filePath("sheet.pdf");
    ASSERT_EQ(cli({"-C", folder, "sheet", "--pdf", pdf.toStdString()}).code, 0);
    QProcess p;
    p.start(kv::test::findProgram(QStringLiteral("pdftotext")),
            {QStringLiteral("-layout"), pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Ведомость билетов")));
    EXPECT_TRUE(text.contains(QStringLiteral("Использование вопросов")));
    EXPECT_TRUE(text.contains(QStringLiteral("Четвёртый")));
}

// A sheet over many pages: every page of a table starts with its header row.
TEST(CliSheet, PdfRepeatsTheHeaderRowOnEveryPage)
{
    if (kv::test::findProgram(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    kv::output::ExaminerSheet sheet;
    for (int t = 1; t <= 150; ++t) {
        kv::output::SheetTicket ticket{t, {}};
        for (int k = 0; k < 3; ++k)
            ticket.questions.push_back({t * 3 + k, k + 1, QStringLiteral("Вопрос %1").arg(t)});
        sheet.tickets.push_back(ticket);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath("many.pdf");
    QString error;
    ASSERT_TRUE(kv::output::saveExaminerSheet(sheet, kv::output::SheetFormat::Pdf, pdf, &error))
        << error.toStdString();
    QProcess p;
    p.start(kv::test::findProgram(QStringLiteral("pdftotext")),
            {QStringLiteral("-layout"), pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_GE(pages.size(), 3);
    for (const QString &page : pages)
        EXPECT_TRUE(page.contains(QStringLiteral("Билет")) &&
                    page.contains(QStringLiteral("Группа")))
            << page.left(300).toStdString();
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Вопрос 150")));
}
