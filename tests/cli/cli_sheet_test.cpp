// sheet: the examiner's sheet as CSV, RTF and PDF.
#include "CliTestSupport.h"
#include "common/ExternalTools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <map>

using namespace kv::cli::support;

TEST(CliSheet, CsvRtfAndPdfOfTheStoredTickets)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    cli({"-C", folder, "init"});
    QFile list(dir.filePath("list.txt"));
    list.open(QIODevice::WriteOnly);
    // The blank line makes two questions of group 1 and three of group 2. --create-groups gives
    // both groups records, and the names file then names only the first.
    list.write("\xEF\xBB\xBF"
               "Первый\r\nВторой\r\n\r\nТретий\r\nЧетвёртый\r\nПятый\r\n");
    list.close();
    cli({"-C", folder, "import-questions", list.fileName().toStdString(), "--create-groups"});
    QFile names(dir.filePath("names.txt"));
    names.open(QIODevice::WriteOnly);
    names.write("\xEF\xBB\xBF"
                "Алгебра\r\n");
    names.close();
    cli({"-C", folder, "import-groups", names.fileName().toStdString()});
    cli({"-C", folder, "generate", "--tickets", "2", "--questions", "2", "--seed", "4"});

    const QString csv = dir.filePath("sheet.csv");
    auto r = cli({"-C", folder, "sheet", "--csv", csv.toStdString()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("билетов: 2, вопросов в базе: 5"), std::string::npos) << r.out;
    // mid(3) drops the byte-order mark the CSV begins with. The final CRLF leaves an empty last
    // element, the "end" counted below.
    const QStringList rows = QString::fromUtf8(fileBytes(csv).mid(3)).split(QStringLiteral("\r\n"));
    // header, 4 places, empty, header, 5 questions, end
    ASSERT_EQ(rows.size(), 13) << rows.join(u'|').toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("Билет;№ в билете;№ в базе;Группа;Вопрос"));
    EXPECT_EQ(rows[6], QStringLiteral("№ в базе;Группа;Вопрос;Билеты;Билетов"));
    std::map<QString, int> held; // ticket numbers of the questions table
    // Rows 7 to 11 are the five questions. Column 3 lists their tickets and column 4 counts them,
    // so the two must agree.
    for (int i = 7; i < 12; ++i) {
        const QStringList tickets =
            rows[i].section(u';', 3, 3).split(QStringLiteral(", "), Qt::SkipEmptyParts);
        EXPECT_EQ(rows[i].section(u';', 4, 4).toInt(), tickets.size()) << rows[i].toStdString();
        for (const QString &t : tickets)
            ++held[t];
    }
    // Two tickets of two places fill four places, and each ticket number appears in exactly two
    // question rows.
    EXPECT_EQ(held, (std::map<QString, int>{{"1", 2}, {"2", 2}})); // no repeats
    // The first group is named, the second has a record without a name.
    for (int i = 7; i < 12; ++i)
        EXPECT_EQ(rows[i].section(u';', 1, 1),
                  i < 9 ? QStringLiteral("Алгебра") : QStringLiteral("2"))
            << rows[i].toStdString();

    const QString rtf = dir.filePath("sheet.rtf");
    ASSERT_EQ(cli({"-C", folder, "sheet", "--rtf", rtf.toStdString()}).code, 0);
    const QByteArray rtfBytes = fileBytes(rtf);
    EXPECT_TRUE(rtfBytes.startsWith("{\\rtf1\\paperw11906\\paperh16838\\margl1134"));
    // That is 5 rows for the places table (header and 4 places) and 6 for the questions table
    // (header and 5 questions).
    EXPECT_EQ(rtfBytes.count("\\trowd"), 5 + 6);

    // No output, or two outputs, is a usage error.
    EXPECT_EQ(cli({"-C", folder, "sheet"}).code, 2);
    EXPECT_EQ(cli({"-C", folder, "sheet", "--csv", "a", "--pdf", "b"}).code, 2);

    // Only the PDF part is skipped without pdftotext; the CSV and RTF checks have already run.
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
