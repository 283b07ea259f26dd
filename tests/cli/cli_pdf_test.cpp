// layout --pdf: the laid-out tickets as PDF, read back with poppler's tools.
#include "CliTestSupport.h"
#include "common/ExternalTools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace kv::cli::support;

namespace {

// The output of a poppler tool run on `pdf`, or nullopt when it failed.
std::optional<QString> popplerText(const QString &tool, const QStringList &args)
{
    QProcess p;
    // No tool is missing here, because KV_REQUIRE_POPPLER has already skipped the test otherwise.
    p.start(kv::test::findProgram(tool), args);
    // Running past 60 seconds or exiting non-zero both give nullopt, and callers assert on that.
    // Only standard output is read; standard error is dropped.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// GTEST_SKIP returns from the test body itself, which a helper function could not do. The do-while
// lets the macro stand as one statement.
#define KV_REQUIRE_POPPLER()                                                                       \
    do {                                                                                           \
        for (const char *tool : {"pdftotext", "pdfinfo", "pdffonts"})                              \
            if (kv::test::findProgram(QLatin1String(tool)).isEmpty())                              \
                GTEST_SKIP() << tool << " (poppler-utils) is not installed";                       \
    } while (false)

struct TicketsFolder
{
    QTemporaryDir dir;
    std::string path = dir.path().toStdString();
    // Every ticket gets two numbered questions, 2 × tickets in all. With no blank lines they fall
    // into one group, and seed 3 keeps the draw repeatable.
    explicit TicketsFolder(int tickets)
    {
        cli({"-C", path, "init"});
        QFile list(dir.filePath("list.txt"));
        list.open(QIODevice::WriteOnly);
        // The list starts with the UTF-8 byte-order mark.
        list.write("\xEF\xBB\xBF");
        for (int i = 1; i <= tickets * 2; ++i)
            list.write(QStringLiteral("Вопрос номер %1 о производной\r\n").arg(i).toUtf8());
        list.close();
        cli({"-C", path, "import-questions", dir.filePath("list.txt").toStdString()});
        cli({"-C", path, "generate", "--tickets", std::to_string(tickets), "--questions", "2",
             "--seed", "3"});
    }
    QString file(const char *name) const { return dir.filePath(QLatin1String(name)); }
};

} // namespace

TEST(CliLayoutPdf, TextIsSelectableFontsEmbeddedPageA4ByDefault)
{
    KV_REQUIRE_POPPLER();
    TicketsFolder f(2);
    const QString pdf = f.file("out.pdf");
    const auto r = cli({"-C", f.path, "layout", "--pdf", pdf.toStdString()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto text = popplerText("pdftotext", {QStringLiteral("-layout"), pdf, "-"});
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("БИЛЕТ №1"))) << text->toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("БИЛЕТ №2")));
    EXPECT_TRUE(text->contains(QStringLiteral("о производной")));

    const auto info = popplerText("pdfinfo", {pdf});
    ASSERT_TRUE(info);
    // 595 x 842 points is A4, the page used without a template.
    EXPECT_TRUE(info->contains(QStringLiteral("595 x 842 pts"))) << info->toStdString();
    const auto fonts = popplerText("pdffonts", {pdf});
    ASSERT_TRUE(fonts);
    const QStringList rows = fonts->split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(rows.size(), 2);
    // pdffonts prints a header and a rule line, so font rows start at the third line. Each row's
    // yes or no stands in the column where "emb" begins in the header.
    const qsizetype embedded = rows[0].indexOf(QStringLiteral("emb"));
    for (const QString &row : rows.mid(2))
        EXPECT_EQ(row.mid(embedded, 3), QStringLiteral("yes")) << row.toStdString();
}

TEST(CliLayoutPdf, TemplatePageSizeAndMarginsOverSeveralPages)
{
    KV_REQUIRE_POPPLER();
    TicketsFolder f(40);
    // A5 landscape with wide margins.
    QFile t(f.file("Sys/a5.rtf"));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    // Twips are 1/20 point: 11906 × 8391 gives 595.3 × 419.55 pt, which pdfinfo rounds to 595 x
    // 420. The 2268-twip margin is 113.4 pt.
    t.write("{\\rtf1\\ansi\\paperw11906\\paperh8391\\margl2268\\margr2268\\margt1134\\margb1134"
            "\\gutter0 \\pard #NBILETA#T%NBILETA%\\par\\pard #NVOPROSA#%VOPRMEMO%\\par}");
    t.close();
    const QString pdf = f.file("a5.pdf");
    auto r = cli({"-C", f.path, "layout", "--template", "a5.rtf", "--pdf", pdf.toStdString()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto info = popplerText("pdfinfo", {pdf});
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->contains(QStringLiteral("595 x 420 pts"))) << info->toStdString();
    // A single page would read "Pages: 1". Its absence shows that the 40 tickets ran onto more
    // pages.
    EXPECT_FALSE(info->contains(QStringLiteral("Pages:           1\n")));
    const auto text = popplerText("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("T40")));
    // Every word stands inside the left margin of 2268 twips (113.4 pt).
    const auto boxes = popplerText("pdftotext", {QStringLiteral("-bbox"), pdf, "-"});
    ASSERT_TRUE(boxes);
    // The value starts huge so that the first xMin found replaces it. Each value is read from at
    // most 12 characters after the opening quote, up to its closing quote.
    double left = 1e9;
    for (qsizetype at = boxes->indexOf(QStringLiteral("xMin=\"")); at >= 0;
         at = boxes->indexOf(QStringLiteral("xMin=\""), at + 1))
        left = std::min(left, boxes->mid(at + 6, 12).section(u'"', 0, 0).toDouble());
    // The leftmost word must sit at or just right of the 113.4 pt margin.
    EXPECT_GE(left, 113.0);
    EXPECT_LT(left, 130.0);

    // Usage: exactly one output.
    EXPECT_EQ(cli({"-C", f.path, "layout", "--pdf", "a.pdf", "--text"}).code, 2);
    // A folder that does not exist: refused, nothing written.
    r = cli({"-C", f.path, "layout", "--pdf", f.file("no/such/x.pdf").toStdString()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("x.pdf"), std::string::npos) << r.err;
}

// --per-page: one ticket a page in PDF and RTF, halves and quarters in PDF
// and as RTF tables; a ticket too long for its part is named and no file is
// written.
TEST(CliLayoutPdf, TicketsPerPage)
{
    KV_REQUIRE_POPPLER();
    TicketsFolder f(5);
    const QString pdf = f.file("per.pdf");
    // If pdfinfo fails, this gives an empty string, so the page-count comparison fails without
    // dereferencing nullopt.
    const auto pages = [&] {
        const auto info = popplerText("pdfinfo", {pdf});
        return info ? info->section(QStringLiteral("Pages:"), 1).section(u'\n', 0, 0).trimmed()
                    : QString();
    };
    // For 5 tickets: fit puts them on 1 page, one per page gives 5, halves give ceil(5/2) = 3,
    // quarters give ceil(5/4) = 2.
    for (const auto &[perPage, count] : std::vector<std::pair<std::string, QString>>{
             {"fit", "1"}, {"1", "5"}, {"2", "3"}, {"4", "2"}}) {
        const auto r =
            cli({"-C", f.path, "layout", "--per-page", perPage, "--pdf", pdf.toStdString()});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(pages(), count) << perPage;
    }

    const QString rtf = f.file("per.rtf");
    auto r = cli({"-C", f.path, "layout", "--per-page", "1", "--rtf", rtf.toStdString()});
    ASSERT_EQ(r.code, 0) << r.err;
    // Five tickets, one per page, are separated by four page breaks.
    EXPECT_EQ(fileBytes(rtf).count("\\pagebb"), 4);
    QFile::remove(rtf);
    // Halves and quarters in RTF: a table a sheet, rows of exact height.
    for (const auto &[perPage, rows] :
         std::vector<std::pair<std::string, qsizetype>>{{"2", 2 * 3}, {"4", 2 * 2}}) {
        r = cli({"-C", f.path, "layout", "--per-page", perPage, "--rtf", rtf.toStdString()});
        ASSERT_EQ(r.code, 0) << r.err;
        const QByteArray bytes = fileBytes(rtf);
        EXPECT_EQ(bytes.count("\\trowd"), rows) << perPage;
        EXPECT_EQ(bytes.count("\\trrh-"), rows) << perPage;
        EXPECT_TRUE(bytes.contains("\\brdrdash")) << perPage;
    }
    // 3 per page is not offered, so it is a usage error.
    EXPECT_EQ(cli({"-C", f.path, "layout", "--per-page", "3", "--text"}).code, 2);

    // A ticket of 30 questions of 60 words cannot go on a quarter of a sheet.
    QTemporaryDir longDir;
    const std::string longPath = longDir.path().toStdString();
    ASSERT_EQ(cli({"-C", longPath, "init"}).code, 0);
    QFile list(longDir.filePath("long.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    for (int q = 1; q <= 30; ++q)
        list.write(QStringLiteral("Вопрос %1: %2\r\n")
                       .arg(q)
                       .arg(QStringLiteral("слово ").repeated(60))
                       .toUtf8());
    list.close();
    ASSERT_EQ(cli({"-C", longPath, "import-questions", list.fileName().toStdString()}).code, 0);
    ASSERT_EQ(cli({"-C", longPath, "generate", "--tickets", "1", "--questions", "30"}).code, 0);
    // The earlier PDF is removed first, so its absence at the end shows that this run wrote
    // nothing.
    QFile::remove(pdf);
    r = cli({"-C", longPath, "layout", "--per-page", "4", "--pdf", pdf.toStdString()});
    EXPECT_EQ(r.code, 1);
    // The message quotes the ticket's heading and names the quarter sheet it did not fit.
    EXPECT_NE(r.err.find("«БИЛЕТ №"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("четверть листа"), std::string::npos) << r.err;
    EXPECT_FALSE(QFile::exists(pdf));
}
