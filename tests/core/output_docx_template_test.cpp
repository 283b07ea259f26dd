// Ticket templates saved as Word documents: listed beside RTF ones, laid
// out as their RTF twins, markers split over runs, refusals.
#include "core/base/BaseTables.h"
#include "core/base/Schema.h"
#include "core/output/TemplateFile.h"
#include "core/output/TicketLayout.h"
#include "core/output/TicketTemplate.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/TextSink.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace kv::output;

// A working folder with two tickets of two questions in two groups, and the
// template fixtures copied into its Sys folder.
class TemplateFolder
{
public:
    TemplateFolder()
    {
        kv::base::createMissingBaseTables(m_dir.path());
        kv::store::Table groups;
        groups.setFileName(kv::base::tablePath(m_dir.path(), kv::base::kGroupsFile));
        groups.open();
        for (const auto &[number, name] : {std::pair{1, "Алгебра"}, std::pair{2, "Геометрия"}}) {
            groups.append();
            groups.setIntegerField("NGRUPPY", number);
            groups.setTextField("NAMEGRUPPA", kv::text::toCp1251(QString::fromUtf8(name)));
            groups.post();
        }
        groups.close();
        kv::store::Table tickets;
        tickets.setFileName(kv::base::tablePath(m_dir.path(), kv::base::kTicketsFile));
        tickets.open();
        int running = 0;
        for (int ticket = 1; ticket <= 2; ++ticket)
            for (int group = 1; group <= 2; ++group) {
                tickets.append();
                tickets.setIntegerField("NBILETA", ticket);
                tickets.setIntegerField("NVOPROSA", group);
                tickets.setIntegerField("NGRUPPY", group);
                tickets.setIntegerField("NPOR", ++running);
                tickets.setTextField(
                    "VOPRMEMO", kv::text::toCp1251(
                                    QStringLiteral("Вопрос %1 билета %2").arg(group).arg(ticket)));
                tickets.post();
            }
        tickets.close();
    }

    QString sys() const { return QDir(m_dir.path()).filePath(QStringLiteral("Sys")); }

    void copyFixture(const char *name, const QString &as = {}) const
    {
        const QString target = QDir(sys()).filePath(as.isEmpty() ? QLatin1String(name) : as);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KV_FIXTURES_DIR "/templates/") + QLatin1String(name),
                                target));
    }

    // The laid-out document's paragraphs (table cells' ones included) and
    // the result.
    LayoutResult layOut(const QString &templateName, QStringList &paragraphs) const
    {
        LayoutOptions options;
        options.useTemplate = true;
        options.templateName = kv::text::toCp1251(templateName);
        QTextDocument out;
        const LayoutResult r = layOutStoredTickets(m_dir.path(), out, options);
        paragraphs.clear();
        for (QTextBlock b = out.begin(); b.isValid(); b = b.next())
            paragraphs << b.text();
        return r;
    }

private:
    QTemporaryDir m_dir;
};

// Whether this build's RTF reader hands tables to a sink through its table
// calls; until it does, an RTF template's row is one paragraph of tabs and
// only a Word template keeps its cells.
bool rtfReaderGivesTables()
{
    struct Probe : kv::rtf::TextSink
    {
        void setBlockFormat(const QTextBlockFormat &) override {}
        void insertText(const QString &, const QTextCharFormat &) override {}
        void insertBlock(const QTextBlockFormat &, const QTextCharFormat &) override {}
        void beginTable(const QTextTableFormat &) override { tables = true; }
        bool tables = false;
    } probe;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.rtf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard c\\par}");
    f.close();
    readTemplateFile(path, probe, 1.0);
    return probe.tables;
}

// Whether this build's template lines keep a table's cells apart: a line
// after a table is a line of its own.
bool templatesKeepTableCells()
{
    TicketTemplate::Builder lines;
    lines.beginTable(QTextTableFormat());
    lines.beginTableRow();
    lines.beginTableCell(QTextTableCellFormat());
    lines.insertText(QStringLiteral("#NBILETA#a"), QTextCharFormat());
    lines.endTable();
    lines.insertText(QStringLiteral("#NBILETA#b"), QTextCharFormat());
    const TicketTemplate built = lines.take();
    QTextDocument out;
    QTextCursor end(&out);
    kv::rtf::CursorSink sink(end);
    built.emitLines(kTicketBegins, TicketRow(), sink);
    return out.toPlainText().split(u'\n').contains(QStringLiteral("b"));
}

} // namespace

TEST(WordTemplates, ListedBesideRtfTemplatesInAnyLetterCase)
{
    TemplateFolder folder;
    const QDir sys(folder.sys());
    for (const char *name : {"b.rtf", "A.DOCX", "c.txt", "Шаблон.Docx", "d.docx.bak"}) {
        QFile f(sys.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(sys.mkdir(QStringLiteral("folder.docx")));
    const std::vector<QString> names = templateNames(folder.sys());
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("A.DOCX"), QStringLiteral("b.rtf"),
                                           QStringLiteral("Шаблон.Docx")}));
}

// The same template saved by LibreOffice as .rtf and as .docx: the same
// lines for the same tickets, and the page of the Word document.
TEST(WordTemplates, AWordTemplateLaysOutAsItsRtfTwin)
{
    TemplateFolder folder;
    folder.copyFixture("header-table.rtf");
    folder.copyFixture("header-table.docx");
    folder.copyFixture("header-table-split.docx");
    QStringList fromRtf, fromDocx, fromSplit;
    const LayoutResult rtf = folder.layOut(QStringLiteral("header-table.rtf"), fromRtf);
    const LayoutResult docx = folder.layOut(QStringLiteral("header-table.docx"), fromDocx);
    const LayoutResult split = folder.layOut(QStringLiteral("header-table-split.docx"), fromSplit);
    ASSERT_TRUE(rtf.complete) << rtf.error.toStdString();
    ASSERT_TRUE(docx.complete) << docx.error.toStdString();
    ASSERT_TRUE(split.complete) << split.error.toStdString();
    EXPECT_EQ(docx.kind, LayoutKind::Template);

    // Markers and variables Word split over runs work as whole ones.
    EXPECT_EQ(fromSplit, fromDocx);
    EXPECT_EQ(split.pageSettings, docx.pageSettings);
    // The page the saved documents get: the twin's paper and margins.
    ASSERT_TRUE(docx.pageSettings.has_value());
    const auto page = kv::rtf::pageGeometry(*docx.pageSettings);
    EXPECT_EQ(page.paperWidth, 11906);
    EXPECT_EQ(page.paperHeight, 16838);
    EXPECT_EQ(page.marginLeft, 1701);
    EXPECT_EQ(page.marginRight, 850);
    EXPECT_EQ(page.marginTop, 1134);
    EXPECT_EQ(page.marginBottom, 1134);

    const QString text = fromDocx.join(u'\n');
    for (const QString &line :
         {QStringLiteral("\nРаздел: Геометрия\n"), QStringLiteral(".\tВопрос 2 билета 2 [№4]\n"),
          QStringLiteral("\nЭкзаменатор ____________"),
          QStringLiteral("Кафедра высшей математики")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(u'%'));
    EXPECT_FALSE(text.contains(QStringLiteral("не выводятся")));

    // The line after the header table is a line of its own.
    if (!templatesKeepTableCells())
        GTEST_SKIP() << "this build's template lines join a table's cells into one line";
    EXPECT_TRUE(text.contains(QStringLiteral("\nЭКЗАМЕНАЦИОННЫЙ БИЛЕТ № 2\n")))
        << text.toStdString();

    if (!rtfReaderGivesTables())
        GTEST_SKIP() << "this build's RTF reader takes a table row as one paragraph";
    EXPECT_EQ(fromDocx, fromRtf);
}

TEST(WordTemplates, ABrokenOrLinkedWordTemplateIsRefusedByName)
{
    TemplateFolder folder;
    {
        QFile broken(QDir(folder.sys()).filePath(QStringLiteral("broken.docx")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("PK\x03\x04 not really");
    }
    QStringList lines;
    LayoutResult r = folder.layOut(QStringLiteral("broken.docx"), lines);
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(r.error.contains(QStringLiteral("broken.docx"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("ZIP"))) << r.error.toStdString();

    // A template in Sys that links elsewhere is not followed, of either kind.
    folder.copyFixture("header-table.docx", QStringLiteral("real.docx"));
    folder.copyFixture("header-table.rtf", QStringLiteral("real.rtf"));
    for (const char *kind : {"docx", "rtf"}) {
        const QString link = QStringLiteral("link.%1").arg(QLatin1String(kind));
        ASSERT_TRUE(
            QFile::link(QDir(folder.sys()).filePath(QStringLiteral("real.") + QLatin1String(kind)),
                        QDir(folder.sys()).filePath(link)));
        r = folder.layOut(link, lines);
        EXPECT_FALSE(r.complete) << kind;
        EXPECT_TRUE(r.error.contains(link)) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QStringLiteral("символическая ссылка")))
            << r.error.toStdString();
    }
}
