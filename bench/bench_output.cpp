// Laying out 1,000 tickets of 9 questions from the tickets table: plainly,
// through a five-line template, in a window's text area, and saving the
// result as RTF and as a Word document; through the same template with a
// header table, into a document and written as RTF as it goes, beside the
// five lines alone; one ticket question through a template line of 10,000,
// 30,000 and 100,000 variables, and through a 50 MB template of marker lines
// (into a document, and saved as RTF without one, beside a copy of its
// bytes); the examiner's sheet of 1,000 tickets as CSV, RTF and PDF; 1,000
// tickets of 3 questions saved as PDF, a ticket a page and four a sheet,
// beside their plain layout as the reference.
#include "core/base/BaseTables.h"
#include "core/base/GroupLookup.h"
#include "core/basefile/BaseData.h"
#include "core/output/ExaminerSheet.h"
#include "core/output/TicketDocx.h"
#include "core/output/TicketFile.h"
#include "core/output/TicketLayout.h"
#include "core/output/TicketPdf.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"
#include "platform/text/SafeFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// argc and argv are static because QApplication keeps a reference to argc for its whole life.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_output";
    static char *argv[] = {name, nullptr};
    // A process may hold only one QApplication, so one is built only when none exists. The static
    // inside the branch is built once and lives until exit.
    if (!QApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static QApplication app(argc, argv);
    }
}

// A working folder with 1,000 tickets of 9 questions from 9 groups, and the
// five-line template of the help text.
class Tickets
{
public:
    // Built on the first call, outside any timed loop, and shared by every benchmark that uses the
    // nine-question tickets.
    static Tickets &instance()
    {
        static Tickets tickets;
        return tickets;
    }

    // The Sys subfolder holds the templates, and it is passed to layOutTickets as the folder to
    // find them in.
    QString sys() const { return m_dir.filePath(QStringLiteral("Sys")); }
    std::string path(const char *relative) const
    {
        return m_dir.filePath(QString::fromLatin1(relative)).toStdString();
    }
    QString file(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private:
    // Creates the tables, then adds groups 1 to 9 and 9,000 ticket records, 9 for each of 1,000
    // tickets.
    Tickets()
    {
        kv::base::createMissingBaseTables(m_dir.path());
        kv::store::Table groups;
        groups.setFileName(path(kv::base::kGroupsFile));
        groups.open();
        for (int g = 1; g <= 9; ++g) {
            groups.append();
            // Each record is started with append, filled by field name, and stored by post.
            groups.setIntegerField("NGRUPPY", g);
            groups.setTextField("NAMEGRUPPA",
                                kv::text::toCp1251(QStringLiteral("Раздел курса № %1").arg(g)));
            groups.post();
        }
        kv::store::Table tickets;
        tickets.setFileName(path(kv::base::kTicketsFile));
        tickets.open();
        for (int t = 1; t <= 1000; ++t) {
            for (int q = 1; q <= 9; ++q) {
                tickets.append();
                tickets.setIntegerField("NBILETA", t);
                tickets.setIntegerField("NVOPROSA", q);
                tickets.setIntegerField("NGRUPPY", q);
                // NPOR is t*9+q, so ticket 1 question 1 gets 10 and ticket 2 question 1 gets 19.
                // The values never repeat because q is 1 to 9.
                tickets.setIntegerField("NPOR", t * 9 + q);
                // Numbered t*10+q, so every text differs: ticket 3 question 4 ends "(вариант 34)".
                tickets.setTextField(
                    "VOPRMEMO",
                    kv::text::toCp1251(
                        QStringLiteral("Сформулируйте и докажите теорему о среднем значении "
                                       "для функции, непрерывной на отрезке (вариант %1)")
                            .arg(t * 10 + q)));
                tickets.post();
            }
        }
        // Written into Sys as five.rtf, the name the layout options give below.
        QFile rtf(QDir(sys()).filePath(QStringLiteral("five.rtf")));
        rtf.open(QIODevice::WriteOnly);
        // Each of the five paragraphs begins with a #...# marker naming a field and holds %...%
        // variables. The last two paragraphs carry markers beginning "#&".
        rtf.write("{\\rtf1\\ansi\\ansicpg1251\\paperw11906\\paperh16838\\margl1701\\gutter0"
                  "{\\fonttbl{\\f0\\fcharset204 Times New Roman;}}"
                  "\\pard\\qc\\b\\fs28 #NBILETA#\\'c1\\'e8\\'eb\\'e5\\'f2 \\'b9 %NBILETA%\\par"
                  "\\pard\\b0\\i\\fs24 #NGRUPPY#%NAMEGRUPPA%\\par"
                  "\\pard\\i0\\fi-360\\li360 #NVOPROSA#%NVOPROSAGRUPPY%. %VOPRMEMO%\\par"
                  "\\pard #&NGRUPPY# \\par"
                  "\\pard #&NBILETA#\\par}");
        rtf.close();
        // The same with a header table: the department beside the head's
        // approval, every line of its cells marked.
        QFile header(QDir(sys()).filePath(QStringLiteral("header.rtf")));
        header.open(QIODevice::WriteOnly);
        // The same paragraphs follow a two-cell table row whose cell lines each start with
        // #NBILETA#.
        header.write(
            "{\\rtf1\\ansi\\ansicpg1251\\paperw11906\\paperh16838\\margl1701\\gutter0"
            "{\\fonttbl{\\f0\\fcharset204 Times New Roman;}}"
            "\\trowd\\trgaph108\\clbrdrb\\brdrs\\brdrw10\\cellx5102\\clbrdrb\\brdrdash"
            "\\brdrw10\\cellx9638\\pard\\intbl #NBILETA#\\'ca\\'e0\\'f4\\'e5\\'e4\\'f0\\'e0\\cell"
            "\\pard\\intbl\\qr #NBILETA#\\'d3\\'d2\\'c2\\'c5\\'d0\\'c6\\'c4\\'c0\\'de\\par "
            "#NBILETA#\\'c7\\'e0\\'e2. \\'ea\\'e0\\'f4\\'e5\\'e4\\'f0\\'ee\\'e9 ____\\cell\\row"
            "\\pard\\qc\\b\\fs28 #NBILETA#\\'c1\\'e8\\'eb\\'e5\\'f2 \\'b9 %NBILETA%\\par"
            "\\pard\\b0\\i\\fs24 #NGRUPPY#%NAMEGRUPPA%\\par"
            "\\pard\\i0\\fi-360\\li360 #NVOPROSA#%NVOPROSAGRUPPY%. %VOPRMEMO%\\par"
            "\\pard #&NGRUPPY# \\par"
            "\\pard #&NBILETA#\\par}");
    }

    // The temporary folder, removed with everything in it when the static instance is destroyed at
    // exit.
    QTemporaryDir m_dir;
};

void layOut(benchmark::State &state, bool useTemplate, bool inWindow)
{
    ensureApplication();
    Tickets &data = Tickets::instance();
    kv::store::Table tickets;
    tickets.setFileName(data.path(kv::base::kTicketsFile));
    tickets.setFilter("NBILETA=1");
    tickets.setFiltered(true);
    tickets.open();
    kv::store::Table groups;
    groups.setFileName(data.path(kv::base::kGroupsFile));
    // The groups table is only read, through lookupGroupName, for each group number the layout
    // asks about.
    groups.setReadOnly(true);
    kv::output::LayoutOptions options;
    // Both numbering options are on in every layOut variant.
    options.groupNumbers = options.runningNumbers = true;
    options.useTemplate = useTemplate;
    options.templateName = "five.rtf";
    // The window's text area, shown: its document is laid out for display.
    QTextEdit edit;
    edit.setFont(kv::output::outputFont());
    // Only the in-window variants show the widget. The others fill the same kind of document
    // without showing it.
    if (inWindow) {
        edit.resize(900, 600);
        edit.show();
    }
    int records = 0;
    for (auto _ : state) {
        // Every iteration lays out into the same edit's document. Group names come through the
        // callback, which looks up the number in groups.
        const kv::output::LayoutResult result = kv::output::layOutTickets(
            tickets, *edit.document(), options, data.sys(),
            [&](std::int64_t g) { return kv::base::lookupGroupName(groups, g); });
        records = result.records;
        // processEvents lets the shown window handle what the layout left pending, such as
        // painting, so that work is counted in the iteration.
        if (inWindow)
            QApplication::processEvents();
    }
    // Both counters come from the last iteration.
    state.counters["records"] = records;
    state.counters["paragraphs"] = edit.document()->blockCount();
}

void BM_PlainLayout(benchmark::State &state)
{
    layOut(state, false, false);
}
void BM_PlainLayoutInWindow(benchmark::State &state)
{
    layOut(state, false, true);
}
void BM_TemplateLayout(benchmark::State &state)
{
    layOut(state, true, false);
}
void BM_TemplateLayoutInWindow(benchmark::State &state)
{
    layOut(state, true, true);
}

void BM_SaveRtf(benchmark::State &state)
{
    ensureApplication();
    Tickets &data = Tickets::instance();
    kv::store::Table tickets;
    tickets.setFileName(data.path(kv::base::kTicketsFile));
    tickets.open();
    QTextDocument document;
    document.setDefaultFont(kv::output::outputFont());
    kv::output::LayoutOptions options;
    options.useTemplate = true;
    options.templateName = "five.rtf";
    kv::store::Table groups;
    groups.setFileName(data.path(kv::base::kGroupsFile));
    // The document is laid out once, outside the loop, and the page settings it returns go to each
    // save. Only saving is timed.
    const auto result =
        kv::output::layOutTickets(tickets, document, options, data.sys(), [&](std::int64_t g) {
            return kv::base::lookupGroupName(groups, g);
        });
    for (auto _ : state)
        kv::output::saveTicketsRtf(document, *result.pageSettings, data.file("out.rtf"));
    // The size of the file left by the last save.
    state.counters["bytes"] = double(QFile(data.file("out.rtf")).size());
}

// The 1,000 tickets laid out plainly, as the window's area holds them, and
// saved as a Word document: as many a page as fit, or two a sheet in
// tables (each ticket measured against its half). BM_PlainLayout is the
// reference.
void saveDocx(benchmark::State &state, kv::output::TicketsPerSheet perSheet)
{
    ensureApplication();
    Tickets &data = Tickets::instance();
    kv::store::Table tickets;
    tickets.setFileName(data.path(kv::base::kTicketsFile));
    tickets.open();
    kv::store::Table groups;
    groups.setFileName(data.path(kv::base::kGroupsFile));
    QTextDocument document;
    document.setDefaultFont(kv::output::outputFont());
    kv::output::LayoutOptions options;
    // Screen units per point are used both for the layout and for the save below, so the document
    // is measured as on screen.
    options.unitsPerPoint = kv::output::screenUnitsPerPoint();
    kv::output::layOutTickets(tickets, document, options, data.sys(),
                              [&](std::int64_t g) { return kv::base::lookupGroupName(groups, g); });
    const QString out = data.file("out.docx");
    for (auto _ : state) {
        QString error;
        // The page settings argument is empty here, and the units passed match those of the
        // layout.
        if (!kv::output::saveTicketsDocx(document, "", out, perSheet, &error,
                                         options.unitsPerPoint))
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["bytes"] = double(QFile(out).size());
    state.counters["paragraphs"] = document.blockCount();
}

void BM_SaveDocx(benchmark::State &state)
{
    // Fit: as many tickets a page as fit.
    saveDocx(state, kv::output::TicketsPerSheet::Fit);
}
void BM_SaveDocxTwoPerSheet(benchmark::State &state)
{
    // Two: two tickets a sheet, in tables.
    saveDocx(state, kv::output::TicketsPerSheet::Two);
}

// How the template is laid out: into a document (the window's path), or
// written as RTF as it goes and saved (the command line's), or, as the
// reference, the template's bytes only read and saved again (a copy).
enum class Way { Document, SavedRtf, CopyOnly };

// One ticket question through the template `name`, written by `write` into
// the folder's Sys once.
void layOutOneQuestion(benchmark::State &state, const QString &name,
                       const std::function<QByteArray()> &write, Way way = Way::Document)
{
    ensureApplication();
    // One static folder serves every layOutOneQuestion benchmark, so its tables and templates are
    // kept between them.
    static QTemporaryDir dir;
    const QString sys = QDir(dir.path()).filePath(QStringLiteral("Sys"));
    const std::string tickets =
        QDir(dir.path()).filePath(QString::fromLatin1(kv::base::kTicketsFile)).toStdString();
    // The tables and a single ticket record are made only when the file checked here is absent.
    // The record is ticket 1, question 1, group 1, NPOR 7, text "Question".
    if (!QFile::exists(QDir(sys).filePath(QString::fromLatin1(kv::base::kTicketsFile)))) {
        kv::base::createMissingBaseTables(dir.path());
        kv::store::Table t;
        t.setFileName(tickets);
        t.open();
        t.append();
        t.setIntegerField("NBILETA", 1);
        t.setIntegerField("NVOPROSA", 1);
        t.setIntegerField("NGRUPPY", 1);
        t.setIntegerField("NPOR", 7);
        t.setTextField("VOPRMEMO", "Question");
        t.post();
    }
    QFile rtf(QDir(sys).filePath(name));
    // A template is written only when its file is absent. The three 50 MB benchmarks share
    // "large.rtf", so templateOf50MB runs once for all of them.
    if (!rtf.exists()) {
        rtf.open(QIODevice::WriteOnly);
        rtf.write(write());
        rtf.close();
    }
    kv::store::Table table;
    table.setFileName(tickets);
    table.setReadOnly(true);
    table.open();
    kv::output::LayoutOptions options;
    options.useTemplate = true;
    options.templateName = name.toStdString();
    int characters = 0;
    const QString out = QDir(dir.path()).filePath(QStringLiteral("out.rtf"));
    for (auto _ : state) {
        // CopyOnly only reads the template's bytes and saves them to out.rtf. There is no table
        // work and no layout.
        if (way == Way::CopyOnly) {
            std::string bytes;
            if (!kv::text::readRegularFile(rtf.fileName(), bytes, nullptr) ||
                !kv::text::saveFileSafely(out,
                                          QByteArrayView(bytes.data(), qsizetype(bytes.size()))))
                state.SkipWithError("the copy failed");
            continue;
        }
        if (way == Way::SavedRtf) {
            // SavedRtf streams the layout into an RtfStreamWriter and saves that. No QTextDocument
            // is made, and group names come back empty.
            kv::rtf::RtfStreamWriter writer(kv::output::outputFont());
            const auto result = kv::output::layOutTickets(
                table, writer, options, sys, [](std::int64_t) { return std::string(); });
            if (!result.complete ||
                !kv::output::saveTicketsRtf(writer, result.pageSettings.value_or(""), out))
                state.SkipWithError("the layout failed");
            continue;
        }
        // A new document in each iteration, so every layout starts empty.
        QTextDocument document;
        const auto result = kv::output::layOutTickets(table, document, options, sys,
                                                      [](std::int64_t) { return std::string(); });
        if (!result.complete)
            state.SkipWithError("the layout failed");
        // Kept from the last iteration for the "characters" counter.
        characters = document.characterCount();
    }
    state.counters["template_bytes"] = double(rtf.size());
    // Document ways report the document's characters. The other two report the size of the out.rtf
    // they wrote.
    if (way == Way::Document)
        state.counters["characters"] = characters;
    else
        state.counters["rtf_bytes"] = double(QFileInfo(out).size());
}

// The RTF head shared by the generated templates.
const char *const kTemplateHead = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Times New Roman;}}";

void BM_TemplateLineOfVariables(benchmark::State &state)
{
    const int count = int(state.range(0));
    // Each count gets its own file, vars<count>.rtf, holding one #NVOPROSA# paragraph of "%NPOR% "
    // repeated. 10,000 repeats are 70,000 bytes of variables.
    layOutOneQuestion(state, QStringLiteral("vars%1.rtf").arg(count), [&] {
        return QByteArray(kTemplateHead) + "\\pard #NVOPROSA#" +
               QByteArray("%NPOR% ").repeated(count) + "\\par}";
    });
}

QByteArray templateOf50MB()
{
    // One marker line with four variables and the group name in bold.
    const QByteArray line = "\\pard\\fi-360\\li360 #NVOPROSA#%NVOPROSAGRUPPY%. %VOPRMEMO% "
                            "\\b %NAMEGRUPPA%\\b0\\par\n";
    // The line is repeated 50 MiB divided by its length (integer division) times, so with the head
    // and the closing brace the file is about 50 MiB.
    return QByteArray(kTemplateHead) + line.repeated(50 * 1024 * 1024 / line.size()) + "}";
}

void BM_TemplateOf50MB(benchmark::State &state)
{
    layOutOneQuestion(state, QStringLiteral("large.rtf"), templateOf50MB);
}

// The command line's path: laid out and saved as RTF without a document.
void BM_TemplateOf50MBSavedAsRtf(benchmark::State &state)
{
    layOutOneQuestion(state, QStringLiteral("large.rtf"), templateOf50MB, Way::SavedRtf);
}

// The reference: the template's bytes read and saved, as a copy.
void BM_CopyOfTemplateOf50MB(benchmark::State &state)
{
    layOutOneQuestion(state, QStringLiteral("large.rtf"), templateOf50MB, Way::CopyOnly);
}

// 1,000 tickets through the template `name` into a document, or written as
// RTF as they are laid out and saved (the command line's path).
void layOutAll(benchmark::State &state, const char *name, bool savedAsRtf)
{
    // Uses the nine-question tickets of Tickets::instance() and the template named by name in its
    // Sys folder.
    ensureApplication();
    Tickets &data = Tickets::instance();
    kv::store::Table tickets;
    tickets.setFileName(data.path(kv::base::kTicketsFile));
    tickets.setReadOnly(true);
    tickets.open();
    kv::output::LayoutOptions options;
    options.useTemplate = true;
    options.templateName = name;
    // Every group name comes back empty, so no groups table is read.
    const auto noGroups = [](std::int64_t) { return std::string(); };
    for (auto _ : state) {
        if (savedAsRtf) {
            kv::rtf::RtfStreamWriter writer(kv::output::outputFont());
            // The rtf path: laid out into the stream writer and saved to tables.rtf, with empty
            // page settings when none were returned.
            const auto result =
                kv::output::layOutTickets(tickets, writer, options, data.sys(), noGroups);
            if (!result.complete ||
                !kv::output::saveTicketsRtf(writer, result.pageSettings.value_or(""),
                                            data.file("tables.rtf")))
                state.SkipWithError("the layout failed");
            continue;
        }
        // A new document in each iteration, discarded at its end.
        QTextDocument document;
        if (!kv::output::layOutTickets(tickets, document, options, data.sys(), noGroups).complete)
            state.SkipWithError("the layout failed");
    }
}

void BM_TemplateWithHeaderTable(benchmark::State &state)
{
    layOutAll(state, "header.rtf", false);
}
// The reference: the template's lines without the table.
void BM_TemplateWithoutTable(benchmark::State &state)
{
    layOutAll(state, "five.rtf", false);
}
void BM_TemplateWithHeaderTableSavedAsRtf(benchmark::State &state)
{
    layOutAll(state, "header.rtf", true);
}
void BM_TemplateWithoutTableSavedAsRtf(benchmark::State &state)
{
    layOutAll(state, "five.rtf", true);
}

// 1,000 tickets of 3 questions, laid out plainly for PDF (the reference) and
// saved as PDF with whole tickets on the pages, one a page and four a sheet.
class PdfTickets
{
public:
    // A second singleton with its own folder and 3,000 records, built on first use.
    static PdfTickets &instance()
    {
        static PdfTickets tickets;
        return tickets;
    }
    QString folder() const { return m_dir.path(); }
    QString file(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private:
    PdfTickets()
    {
        kv::base::createMissingBaseTables(m_dir.path());
        kv::store::Table tickets;
        tickets.setFileName(
            m_dir.filePath(QString::fromLatin1(kv::base::kTicketsFile)).toStdString());
        tickets.open();
        for (int t = 1; t <= 1000; ++t)
            for (int q = 1; q <= 3; ++q) {
                tickets.append();
                tickets.setIntegerField("NBILETA", t);
                tickets.setIntegerField("NVOPROSA", q);
                tickets.setIntegerField("NGRUPPY", q);
                // NPOR is t*3+q, so ticket 1 question 1 gets 4. The values never repeat because q
                // is 1 to 3.
                tickets.setIntegerField("NPOR", t * 3 + q);
                tickets.setTextField(
                    "VOPRMEMO",
                    kv::text::toCp1251(
                        QStringLiteral("Сформулируйте и докажите теорему о среднем значении "
                                       "для функции, непрерывной на отрезке (вариант %1)")
                            .arg(t * 10 + q)));
                tickets.post();
            }
    }

    QTemporaryDir m_dir;
};

// Screen units per point, as in saveDocx.
kv::output::LayoutOptions pdfOptions()
{
    kv::output::LayoutOptions options;
    options.unitsPerPoint = kv::output::screenUnitsPerPoint();
    return options;
}

void BM_PdfTicketsLayout(benchmark::State &state)
{
    ensureApplication();
    PdfTickets &data = PdfTickets::instance();
    for (auto _ : state) {
        // A fresh document in each iteration, so the timing covers building and laying out the
        // whole 1,000 tickets.
        QTextDocument document;
        document.setDefaultFont(kv::output::outputFont());
        if (!kv::output::layOutStoredTickets(data.folder(), document, pdfOptions()).complete)
            state.SkipWithError("the layout failed");
    }
}

void savePdf(benchmark::State &state, kv::output::TicketsPerSheet perSheet)
{
    ensureApplication();
    PdfTickets &data = PdfTickets::instance();
    QTextDocument document;
    document.setDefaultFont(kv::output::outputFont());
    // Laid out once, outside the loop, so only the PDF save is timed.
    kv::output::layOutStoredTickets(data.folder(), document, pdfOptions());
    for (auto _ : state) {
        QString error;
        if (!kv::output::saveTicketsPdf(document, "", data.file("out.pdf"), perSheet, &error))
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["bytes"] = double(QFile(data.file("out.pdf")).size());
}

// The reference: Qt's own print of the same document, which splits tickets
// and draws the lines at page ends twice.
void BM_SavePdfThroughQtPrint(benchmark::State &state)
{
    ensureApplication();
    PdfTickets &data = PdfTickets::instance();
    QTextDocument document;
    document.setDefaultFont(kv::output::outputFont());
    kv::output::layOutStoredTickets(data.folder(), document, pdfOptions());
    for (auto _ : state) {
        QByteArray bytes;
        kv::output::writePdf(
            QStringLiteral("Билеты"), kv::output::ticketsPageLayout(""),
            [&](QPdfWriter &writer) {
                // A clone takes the margin and page-size changes, leaving the shared document as
                // it was for later iterations.
                std::unique_ptr<QTextDocument> copy(document.clone());
                copy->setDocumentMargin(0);
                // Page size is the writer's size in device pixels scaled by screen dpi over writer
                // dpi. For example, 9,921 pixels at 1,200 dpi with a 96-dpi screen gives 9921 * 96
                // / 1200 ≈ 793.7.
                const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
                copy->setPageSize(QSizeF(writer.width() * dpi / writer.logicalDpiX(),
                                         writer.height() * dpi / writer.logicalDpiY()));
                copy->print(&writer);
            },
            bytes);
        // The bytes writePdf returned are saved to qt.pdf, kept apart from out.pdf.
        kv::text::saveFileSafely(data.file("qt.pdf"), bytes);
    }
}

void BM_SavePdf(benchmark::State &state)
{
    savePdf(state, kv::output::TicketsPerSheet::Fit);
}
void BM_SavePdfTicketAPage(benchmark::State &state)
{
    savePdf(state, kv::output::TicketsPerSheet::One);
}
void BM_SavePdfFourASheet(benchmark::State &state)
{
    savePdf(state, kv::output::TicketsPerSheet::Four);
}

BENCHMARK(BM_PlainLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLayoutInWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateLayoutInWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocxTwoPerSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateWithHeaderTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateWithoutTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateWithHeaderTableSavedAsRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateWithoutTableSavedAsRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateLineOfVariables)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_TemplateOf50MB)->Unit(benchmark::kMillisecond)->Iterations(1);
// Three iterations each for the stream save and its copy reference, against one for the document
// layout.
BENCHMARK(BM_TemplateOf50MBSavedAsRtf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyOfTemplateOf50MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PdfTicketsLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePdfThroughQtPrint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePdfTicketAPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePdfFourASheet)->Unit(benchmark::kMillisecond);

// The examiner's sheet of 1,000 tickets of 3 questions over a base of 3,000
// questions in 30 named groups, texts of one to three lines, from the base's
// data to the saved file: PDF and RTF against CSV, which only writes the
// same cells as text.
const kv::basefile::BaseData &sheetBase()
{
    // Built once by the lambda, on the first call, and shared by the three sheet benchmarks.
    static const kv::basefile::BaseData base = [] {
        kv::basefile::BaseData data;
        for (int g = 1; g <= 30; ++g)
            data.groups.push_back(
                {g, kv::text::toCp1251(QStringLiteral("Раздел курса № %1").arg(g))});
        for (int q = 1; q <= 3000; ++q) {
            QString text = QStringLiteral("Вопрос %1: объясните, как связаны понятия "
                                          "раздела и приведите пример из практики")
                               .arg(q);
            // q % 3 extra lines: question 1 gets one, 2 gets two, 3 gets none. Texts therefore
            // have one to three lines.
            for (int line = 0; line < q % 3; ++line)
                text += QStringLiteral("\r\nПоясните ответ расчётом и сравните с другим "
                                       "подходом, назвав их сильные и слабые стороны.");
            data.questions.push_back({q, 1 + (q - 1) % 30, kv::text::toCp1251(text)});
        }
        for (int t = 1; t <= 1000; ++t)
            for (int k = 1; k <= 3; ++k) {
                // Ticket t takes questions 3t-2 to 3t in order, so the 1,000 tickets use each of
                // the 3,000 questions once.
                const auto &q = data.questions[std::size_t((t - 1) * 3 + k - 1)];
                data.tickets.push_back({t, k, q.number, q.group, q.fullText});
            }
        return data;
    }();
    return base;
}

void saveSheet(benchmark::State &state, kv::output::SheetFormat format)
{
    ensureApplication();
    // Each format gets its own temporary folder. The file is named "sheet", with no extension.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet"));
    for (auto _ : state) {
        // The sheet is made inside the loop, so building it from the base's data and saving it are
        // both timed.
        const kv::output::ExaminerSheet sheet = kv::output::makeExaminerSheet(sheetBase());
        // A failed save aborts the program rather than timing a failure.
        if (!kv::output::saveExaminerSheet(sheet, format, path))
            std::abort();
    }
    // The size of the file the last save left.
    state.counters["bytes"] = double(QFileInfo(path).size());
}

void BM_ExaminerSheetCsv(benchmark::State &state)
{
    saveSheet(state, kv::output::SheetFormat::Csv);
}
void BM_ExaminerSheetRtf(benchmark::State &state)
{
    saveSheet(state, kv::output::SheetFormat::Rtf);
}
void BM_ExaminerSheetPdf(benchmark::State &state)
{
    saveSheet(state, kv::output::SheetFormat::Pdf);
}

BENCHMARK(BM_ExaminerSheetCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExaminerSheetRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExaminerSheetPdf)->Unit(benchmark::kMillisecond);

} // namespace
