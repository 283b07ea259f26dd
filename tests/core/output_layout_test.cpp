// Ticket output: the plain layout, the template engine, template lookup and
// saving, over real tables in a temporary working folder.
#include "common/FixtureFiles.h"
#include "core/base/BaseTables.h"
#include "core/base/GroupLookup.h"
#include "core/output/TicketFile.h"
#include "core/output/TicketLayout.h"
#include "core/output/TicketTemplate.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <csignal>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace kv::output;

// Converts text to the Windows-1251 bytes that the table text fields hold.
std::string cp(const QString &text)
{
    return kv::text::toCp1251(text);
}

struct Ticket
{
    // Left empty to make a record without a ticket number, which the bad-record test uses to stop
    // a layout.
    std::optional<int> ticket;
    int question;
    int group;
    int running;
    QString text;
};

// A working folder with the three tables; tickets and groups as given.
class OutputFolder
{
public:
    // Creates the base tables in a temporary folder. The tickets table is opened only inside the
    // add and layout helpers, and the groups table is only read for name lookups.
    OutputFolder()
    {
        kv::base::createMissingBaseTables(m_dir.path());
        m_tickets.setFileName(path(kv::base::kTicketsFile));
        m_groups.setFileName(path(kv::base::kGroupsFile));
        m_groups.setReadOnly(true);
    }

    std::string path(const char *relative) const
    {
        return QDir(m_dir.path()).filePath(QString::fromLatin1(relative)).toStdString();
    }
    QString sys() const { return QDir(m_dir.path()).filePath(QStringLiteral("Sys")); }
    QString file(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    void addTickets(const std::vector<Ticket> &rows)
    {
        // The table is opened and closed around the appends, so later layouts open it afresh and
        // see every record.
        m_tickets.open();
        for (const Ticket &r : rows) {
            m_tickets.append();
            // Without a ticket number, NBILETA is left unset on the record.
            if (r.ticket)
                m_tickets.setIntegerField("NBILETA", *r.ticket);
            m_tickets.setIntegerField("NVOPROSA", r.question);
            m_tickets.setIntegerField("NGRUPPY", r.group);
            m_tickets.setIntegerField("NPOR", r.running);
            m_tickets.setTextField("VOPRMEMO", cp(r.text));
            m_tickets.post();
        }
        m_tickets.close();
    }

    void addGroups(const std::vector<std::pair<int, QString>> &groups)
    {
        // Writes to the groups file through a table of its own, separate from the read-only
        // m_groups used for lookups.
        kv::store::Table t;
        t.setFileName(path(kv::base::kGroupsFile));
        t.open();
        for (const auto &[number, name] : groups) {
            t.append();
            t.setIntegerField("NGRUPPY", number);
            t.setTextField("NAMEGRUPPA", cp(name));
            t.post();
        }
    }

    void writeTemplate(const QString &name, const QByteArray &rtf) const
    {
        QFile f(QDir(sys()).filePath(name));
        // The Sys folder must already exist, because the open is asserted.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf);
    }

    // The tickets view as the window holds it: filtered to one ticket.
    LayoutResult layOut(QTextDocument &out, const LayoutOptions &options)
    {
        // The filter would narrow the view to ticket 1, yet the tests get every ticket. The layout
        // works past the filter, and the check after it shows the filter is on again afterwards.
        m_tickets.setFilter("NBILETA=1");
        m_tickets.setFiltered(true);
        m_tickets.open();
        LayoutResult r = layOutTickets(m_tickets, out, options, sys(), [this](std::int64_t g) {
            // Counts group-name lookups, so a test can check how often each group was looked up.
            ++lookups;
            return kv::base::lookupGroupName(m_groups, g);
        });
        EXPECT_TRUE(m_tickets.filtered());
        m_tickets.close();
        return r;
    }

    // All tickets, unfiltered, into `out`: a document or a sink.
    template <class Output> LayoutResult layOutAll(Output &out, const LayoutOptions &options)
    {
        m_tickets.open();
        LayoutResult r = layOutTickets(m_tickets, out, options, sys(), [this](std::int64_t g) {
            return kv::base::lookupGroupName(m_groups, g);
        });
        m_tickets.close();
        return r;
    }

    int lookups = 0;

private:
    QTemporaryDir m_dir;
    kv::store::Table m_tickets;
    kv::store::Table m_groups;
};

// The paragraphs of a document as text; the area's final empty one left out.
QStringList paragraphs(const QTextDocument &doc)
{
    QStringList list;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        list << b.text();
    // A laid-out document ends in an empty block. Dropping it lets expectations list only the real
    // paragraphs.
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

QTextBlock blockAt(const QTextDocument &doc, int index)
{
    return doc.findBlockByNumber(index);
}

const QString Q = QStringLiteral("Что такое угол?");

// --- plain layout -------------------------------------------------------------

TEST(PlainLayout, HeadingsAndQuestionLines)
{
    OutputFolder folder;
    // Records are laid out in table order, and a new heading starts whenever the ticket number
    // changes, even when ticket 1 comes back. The CRLF in the second text splits it into two
    // paragraphs.
    folder.addTickets({{1, 1, 3, 7, Q},
                       {1, 2, 4, 9, QStringLiteral("Решите:\r\nx + 1 = 2")},
                       {2, 1, 3, 8, QStringLiteral("Б")},
                       {1, 1, 5, 2, QStringLiteral("В")}});
    QTextDocument out;
    const LayoutResult r = folder.layOut(out, {});
    EXPECT_EQ(r.kind, LayoutKind::Plain);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.records, 4);
    // A plain layout reports empty page settings, not none.
    EXPECT_EQ(r.pageSettings, std::optional<std::string>(""));
    // Each ticket opens with an empty line, its heading and an empty line. Two empty lines
    // separate tickets, and a continuation line gets no number.
    const QStringList expected = {QString(),
                                  QStringLiteral("БИЛЕТ №1"),
                                  QString(),
                                  QStringLiteral("1.\tЧто такое угол?"),
                                  QStringLiteral("2.\tРешите:"),
                                  QStringLiteral("x + 1 = 2"),
                                  QString(),
                                  QString(),
                                  QStringLiteral("БИЛЕТ №2"),
                                  QString(),
                                  QStringLiteral("1.\tБ"),
                                  QString(),
                                  QString(),
                                  QStringLiteral("БИЛЕТ №1"),
                                  QString(),
                                  QStringLiteral("1.\tВ")};
    EXPECT_EQ(paragraphs(out), expected);
    EXPECT_EQ(out.blockCount(), expected.size() + 1); // the final empty line

    // These indexes are the heading and empty paragraphs: centred, with no margin.
    for (int i : {0, 1, 2, 6, 7, 8, 9}) {
        EXPECT_EQ(blockAt(out, i).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  Qt::AlignHCenter)
            << i;
        EXPECT_EQ(blockAt(out, i).blockFormat().leftMargin(), 0) << i;
    }
    // Question paragraphs and their continuation lines have a 19-point hanging indent, so "n."
    // sits at the margin and the tab reaches 19.
    for (int i : {3, 4, 5, 10}) {
        const QTextBlockFormat f = blockAt(out, i).blockFormat();
        EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft) << i;
        EXPECT_EQ(f.leftMargin(), 19) << i;  // the first line starts at the margin,
        EXPECT_EQ(f.textIndent(), -19) << i; // later ones 19 points further in
    }
}

TEST(PlainLayout, BracketOptions)
{
    struct Case
    {
        bool group, running;
        const char16_t *line;
    };
    const Case cases[] = {
        {false, false, u"2.\tЧто такое угол?"},
        {true, false, u"2.\tЧто такое угол?  [гр.4]"},
        {false, true, u"2.\tЧто такое угол?  [впр. №17]"},
        {true, true, u"2.\tЧто такое угол?  [гр.4, впр. №17]"},
    };
    OutputFolder folder;
    folder.addTickets({{3, 2, 4, 17, Q}});
    // Paragraph 3 is the first question line. The options add a bracket after two spaces, with the
    // group, the running number or both.
    for (const Case &c : cases) {
        LayoutOptions options;
        options.groupNumbers = c.group;
        options.runningNumbers = c.running;
        QTextDocument out;
        folder.layOut(out, options);
        EXPECT_EQ(paragraphs(out).value(3), QString::fromUtf16(c.line));
    }
}

TEST(PlainLayout, TicketZeroFirstAndSliderBounds)
{
    OutputFolder folder;
    // Ticket 0 gets no heading, so the output starts straight at its question line.
    folder.addTickets({{0, 1, 1, 1, QStringLiteral("А")}, {5, 1, 1, 2, QStringLiteral("Б")}});
    // The last slider position is limited to what leaves the A4 page of a
    // plain layout a line of text: 21 × 8 + 19 points.
    for (const auto &[indent, hanging] : {std::pair{0, 19.0}, std::pair{80, 187.0}}) {
        LayoutOptions options;
        options.indent = indent;
        QTextDocument out;
        // The slider value 80 is cut to 21, the largest that fits the page, and the result reports
        // the indent actually used.
        EXPECT_EQ(folder.layOut(out, options).indent, indent == 0 ? 0 : 21);
        EXPECT_EQ(paragraphs(out), (QStringList{QStringLiteral("1.\tА"),
                                                {},
                                                {},
                                                QStringLiteral("БИЛЕТ №5"),
                                                {},
                                                QStringLiteral("1.\tБ")}));
        EXPECT_EQ(blockAt(out, 0).blockFormat().leftMargin(), hanging);
        EXPECT_EQ(blockAt(out, 0).blockFormat().textIndent(), -hanging);
    }
}

TEST(PlainLayout, EmptyTableGivesEmptyOutputAndClearsPageSettings)
{
    OutputFolder folder;
    QTextDocument out;
    out.setPlainText(QStringLiteral("прежний текст"));
    const LayoutResult r = folder.layOut(out, {});
    EXPECT_TRUE(out.toPlainText().isEmpty());
    EXPECT_EQ(r.pageSettings, std::optional<std::string>(""));
}

TEST(PlainLayout, StartIndentShiftsEveryParagraphAndKeepsTheHangingIndent)
{
    OutputFolder folder;
    folder.addTickets({{1, 1, 1, 1, Q}});
    QTextDocument out;
    folder.layOut(out, {});
    // Slider 5 puts every paragraph's first line at 40 points (5 × 8). Question paragraphs keep
    // their −19 text indent, so their left margin grows to 59.
    setStartIndent(out, 5);
    const QTextBlockFormat heading = blockAt(out, 1).blockFormat();
    const QTextBlockFormat question = blockAt(out, 3).blockFormat();
    EXPECT_EQ(heading.leftMargin() + heading.textIndent(), 40);
    EXPECT_EQ(question.leftMargin() + question.textIndent(), 40); // first line
    EXPECT_EQ(question.textIndent(), -19);                        // hanging indent kept
    // Slider 0 puts the question margin back at the bare hanging indent of 19.
    setStartIndent(out, 0);
    EXPECT_EQ(blockAt(out, 3).blockFormat().leftMargin(), 19);
}

// --- template engine -------------------------------------------------------------

// A template of plain lines, Windows-1251 text.
QByteArray rtfOf(const QStringList &lines)
{
    // The header declares code page 1251 and a Cyrillic font, so escaped bytes read back as the
    // same Windows-1251 text.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Times New Roman;}}\n";
    for (const QString &line : lines) {
        rtf += "\\pard ";
        for (const char c : cp(line)) {
            const auto byte = static_cast<unsigned char>(c);
            // Only bytes from 0x80 up and the three RTF specials are escaped. All of them are at
            // least 0x10, so the hex always has two digits.
            if (byte >= 0x80 || c == '{' || c == '}' || c == '\\')
                rtf += QByteArray("\\'") + QByteArray::number(byte, 16);
            else
                rtf += c;
        }
        rtf += "\\par\n";
    }
    return rtf + "}";
}

// Marks every boundary with a line showing the values it is filled with.
const QStringList kBoundaryTemplate = {
    QStringLiteral("#&NVOPROSA#QE %NBILETA%/%NGRUPPY%/%NVOPROSA%"),
    QStringLiteral("#NBILETA#TB %NBILETA%"),
    QStringLiteral("#&NGRUPPY#GE %NBILETA%/%NGRUPPY%"),
    QStringLiteral("#NGRUPPY#GB %NGRUPPY% %NAMEGRUPPA%"),
    QStringLiteral("#NVOPROSA#QB %NVOPROSA% %NVOPROSAGRUPPY% %NPOR%"),
    QStringLiteral("#&NBILETA#TE %NBILETA%"),
    QStringLiteral("Строка без метки %NBILETA%"),
};

TEST(TemplateLayout, BoundariesInMarkerOrder)
{
    OutputFolder folder;
    folder.addGroups({{1, QStringLiteral("Алгебра")}, {2, QStringLiteral("Геометрия")}});
    // Ticket 1: groups 1, 2, 1 (the group comes back); ticket 2 begins with
    // the group ticket 1 ended with.
    folder.addTickets({{1, 1, 1, 11, QStringLiteral("а")},
                       {1, 2, 2, 12, QStringLiteral("б")},
                       {1, 3, 1, 13, QStringLiteral("в")},
                       {2, 1, 1, 14, QStringLiteral("г")},
                       {2, 2, 1, 15, QStringLiteral("д")}});
    // The unmarked last template line appears nowhere in the expected output: only lines that
    // start with a marker are emitted.
    folder.writeTemplate(QStringLiteral("t.rtf"), rtfOf(kBoundaryTemplate));
    LayoutOptions options;
    options.useTemplate = true;
    // Surrounding blanks in the template name are ignored.
    options.templateName = " t.rtf\t";
    QTextDocument out;
    const LayoutResult r = folder.layOut(out, options);
    ASSERT_TRUE(r.complete) << r.error.toStdString();
    EXPECT_EQ(r.kind, LayoutKind::Template);
    EXPECT_EQ(r.pageSettings, std::optional<std::string>(""));
    EXPECT_EQ(folder.lookups, 2); // each group looked up once
    // Worked line: "QB 3 1 13" is the third question, first in its group, running number 13.
    // Closing lines for a change take the values of the record that begins.
    const QStringList expected = {
        // first record: the three beginnings
        QStringLiteral("TB 1"), QStringLiteral("GB 1 Алгебра"), QStringLiteral("QB 1 1 11"),
        // question 2, group 2: closers filled with the new record's values
        QStringLiteral("QE 1/2/2"), QStringLiteral("GE 1/2"), QStringLiteral("GB 2 Геометрия"),
        QStringLiteral("QB 2 1 12"),
        // group 1 again: its position starts at 1
        QStringLiteral("QE 1/1/3"), QStringLiteral("GE 1/1"), QStringLiteral("GB 1 Алгебра"),
        QStringLiteral("QB 3 1 13"),
        // ticket 2 with the same group: the run is closed and opened again
        QStringLiteral("QE 2/1/1"), QStringLiteral("GE 2/1"), QStringLiteral("TE 2"),
        QStringLiteral("TB 2"), QStringLiteral("GB 1 Алгебра"), QStringLiteral("QB 1 1 14"),
        QStringLiteral("QE 2/1/2"), QStringLiteral("QB 2 2 15"),
        // the end closes with the last record's values
        QStringLiteral("QE 2/1/2"), QStringLiteral("GE 2/1"), QStringLiteral("TE 2")};
    EXPECT_EQ(paragraphs(out), expected);
}

TEST(TemplateLayout, WorkedExampleOnEveryFixtureTemplate)
{
    struct Case
    {
        const char *program;
        bool groupEndLine; // pandoc lost the space after #&NGRUPPY#
    };
    for (const Case c : {Case{"libreoffice", true}, Case{"abiword", true}, Case{"pandoc", false}}) {
        // exampleTemplate gives a fixture path relative to the fixtures folder, which the layout
        // must render to the same lines.
        const std::string file = kv::test::exampleTemplate(c.program);
        SCOPED_TRACE(file);
        OutputFolder folder;
        folder.addGroups({{1, QStringLiteral("Алгебра")}, {2, QStringLiteral("Геометрия")}});
        folder.addTickets({{1, 1, 1, 1, QStringLiteral("Первый")},
                           {1, 2, 1, 2, QStringLiteral("Второй")},
                           {1, 3, 2, 3, QStringLiteral("Третий")}});
        QFile fixture(QStringLiteral(KV_FIXTURES_DIR "/") + QString::fromStdString(file));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        folder.writeTemplate(QStringLiteral("Шаблон.rtf"), fixture.readAll());
        LayoutOptions options;
        options.useTemplate = true;
        // The template name is passed in Windows-1251, as the window stores it.
        options.templateName = cp(QStringLiteral("Шаблон.rtf"));
        QTextDocument out;
        const LayoutResult r = folder.layOut(out, options);
        ASSERT_TRUE(r.complete) << r.error.toStdString();
        QStringList expected = {QStringLiteral("Билет № 1"), QStringLiteral("Алгебра"),
                                QStringLiteral("1. Первый"), QStringLiteral("2. Второй")};
        if (c.groupEndLine)
            expected << QStringLiteral(" ");
        expected << QStringLiteral("Геометрия") << QStringLiteral("1. Третий");
        if (c.groupEndLine)
            expected << QStringLiteral(" ");
        EXPECT_EQ(paragraphs(out), expected);
    }
}

TEST(TemplateLayout, VariablesInValuesAndTexts)
{
    OutputFolder folder;
    folder.addGroups({{1, QStringLiteral("Алгебра")}});
    // The first text holds variable names, and the second spans two lines.
    folder.addTickets({{1, 1, 1, 5, QStringLiteral("%NAMEGRUPPA% и %VOPRMEMO%")},
                       {1, 2, 9, 6, QStringLiteral("Строка 1\r\nСтрока 2")}});
    folder.writeTemplate(
        QStringLiteral("t.rtf"),
        rtfOf({QStringLiteral("#NVOPROSA#%NPOR%-%NPOR%: %VOPRMEMO% #NBILETA#"),
               QStringLiteral(" #NVOPROSA#marker not at the start"), QStringLiteral("#NVOPROSA#"),
               QStringLiteral("#NGRUPPY#[%NAMEGRUPPA%]")}));
    LayoutOptions options;
    options.useTemplate = true;
    options.templateName = "t.rtf";
    QTextDocument out;
    ASSERT_TRUE(folder.layOut(out, options).complete);
    // Lines come out in boundary order, group before question, whatever their order in the
    // template. A line with a marker not at its start, or a bare marker, gives nothing. Variables
    // are replaced one name after another, so %NAMEGRUPPA% inside the text is filled, while
    // %VOPRMEMO% inside it is not, because that name was already done.
    EXPECT_EQ(paragraphs(out), (QStringList{
                                   QStringLiteral("[Алгебра]"),
                                   QStringLiteral("5-5: Алгебра и %VOPRMEMO% #NBILETA#"),
                                   QStringLiteral("[]"), // group 9 has no record
                                   QStringLiteral("6-6: Строка 1"),
                                   QStringLiteral("Строка 2 #NBILETA#"),
                               }));
}

TEST(TemplateLayout, LineWithManyVariablesFilledAsOneReplacementAfterAnother)
{
    // A line of a few hundred variables in three formats, some split across
    // formats, some run together, with values that hold variable names: the
    // line must come out as replacing every occurrence of each variable in
    // turn, left to right, each value in the format of its variable's first
    // character (0 plain, 1 bold, 2 italic).
    const QStringList names = {"%NBILETA%",  "%NGRUPPY%",    "%NVOPROSA%",      "%NPOR%",
                               "%VOPRMEMO%", "%NAMEGRUPPA%", "%NVOPROSAGRUPPY%"};
    // Indexes match names. values[4] and values[5] become the question text and the group name, so
    // the values hold variable names and a stray percent sign.
    const QStringList values = {
        "1", "3", "2", "5", "%NAMEGRUPPA%/%VOPRMEMO%/%NPOR%%", "%NVOPROSAGRUPPY%!", "1"};
    // The whole line follows a question-begin marker, so it is emitted once for the one record.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard #NVOPROSA#";
    QString text;
    std::vector<int> formats;
    // Appends a piece to the RTF in the given format and mirrors it into the expected text, with
    // one format entry for each character.
    auto add = [&](const QString &piece, int format) {
        static const char *groups[] = {"{", "{\\b ", "{\\i "};
        rtf += groups[format] + piece.toLatin1() + "}";
        text += piece;
        formats.insert(formats.end(), std::size_t(piece.size()), format);
    };
    for (int i = 0; i < 300; ++i) {
        const QString name = names[i % names.size()];
        // Every fifth name is split after three characters into two different formats. The value
        // must take the format of the first part.
        if (i % 5 == 0) { // the name split across two formats
            add(name.left(3), i % 3);
            add(name.mid(3), (i + 1) % 3);
        } else {
            add(name, i % 3);
        }
        if (i % 4 == 0)
            add(QStringLiteral("NPOR%x "), 0); // "%NPOR%NPOR%": one variable
    }
    rtf += "\\par}";
    // Builds the expected line by replacing each name in turn, left to right. at skips past the
    // inserted value, so a value is not searched again for the same name, but later names are
    // still found inside it.
    for (int v = 0; v < names.size(); ++v) {
        qsizetype at = 0;
        while ((at = text.indexOf(names[v], at)) >= 0) {
            // The replacement value takes the format of the variable's first character.
            const int format = formats[std::size_t(at)];
            text.replace(at, names[v].size(), values[v]);
            formats.erase(formats.begin() + at, formats.begin() + at + names[v].size());
            formats.insert(formats.begin() + at, std::size_t(values[v].size()), format);
            at += values[v].size();
        }
    }

    OutputFolder folder;
    folder.addGroups({{3, values[5]}});
    // Ticket 1, question 2, group 3, running number 5. It is the only question in its group, so
    // its position is 1, matching values.
    folder.addTickets({{1, 2, 3, 5, values[4]}});
    folder.writeTemplate(QStringLiteral("t.rtf"), rtf);
    LayoutOptions options;
    options.useTemplate = true;
    options.templateName = "t.rtf";
    QTextDocument out;
    ASSERT_TRUE(folder.layOut(out, options).complete);
    ASSERT_EQ(paragraphs(out), QStringList{text});
    const QTextBlock block = blockAt(out, 0);
    for (int i = 0; i < text.size(); ++i) {
        QTextCursor c(block);
        // A cursor reports the format of the character before its position, hence the + 1.
        c.setPosition(block.position() + i + 1);
        const int format = c.charFormat().fontWeight() == QFont::Bold ? 1
                           : c.charFormat().fontItalic()              ? 2
                                                                      : 0;
        ASSERT_EQ(format, formats[std::size_t(i)]) << "character " << i;
    }
}

TEST(TemplateLayout, ValuesTakeTheFormatOfTheVariableAndTheLineKeepsItsParagraph)
{
    OutputFolder folder;
    folder.addTickets({{1, 1, 1, 5, QStringLiteral("один\r\nдва")}});
    // "%VOPRMEMO%" begins bold and ends plain; the line is centred.
    folder.writeTemplate(QStringLiteral("t.rtf"),
                         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\li400 "
                         "#NVOPROSA#{\\i x}{\\b %VOPR}MEMO%y\\par}");
    LayoutOptions options;
    options.useTemplate = true;
    options.templateName = "T.RTF"; // letter case of the name does not matter
    QTextDocument out;
    ASSERT_TRUE(folder.layOut(out, options).complete);
    // The two-line value splits the paragraph. Text before the variable stays on the first line,
    // and text after it moves to the second.
    ASSERT_EQ(paragraphs(out), (QStringList{QStringLiteral("xодин"), QStringLiteral("дваy")}));
    for (int i : {0, 1}) {
        const QTextBlockFormat f = blockAt(out, i).blockFormat();
        EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        EXPECT_EQ(f.leftMargin(), 20);
    }
    auto formatAt = [&](int block, int offset) {
        QTextCursor c(blockAt(out, block));
        c.setPosition(blockAt(out, block).position() + offset + 1);
        return c.charFormat();
    };
    // Each lookup reads one character's format, with the offset counted within its paragraph.
    EXPECT_TRUE(formatAt(0, 0).fontItalic());            // "x"
    EXPECT_EQ(formatAt(0, 1).fontWeight(), QFont::Bold); // "один"
    EXPECT_EQ(formatAt(1, 2).fontWeight(), QFont::Bold); // "два"
    EXPECT_NE(formatAt(1, 3).fontWeight(), QFont::Bold); // "y"
}

TEST(TemplateLayout, MissingTemplatesAndNamesWithFolders)
{
    OutputFolder folder;
    folder.addTickets({{1, 1, 1, 1, Q}});
    // A real file one folder up is still refused: the name must stay in Sys.
    QFile outside(folder.file(QStringLiteral("x.rtf")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(rtfOf({QStringLiteral("#NBILETA#X")}));
    outside.close();
    for (const char *name : {"nothing.rtf", "../x.rtf", "./../x.rtf", "..\\x.rtf", ".."}) {
        LayoutOptions options;
        options.useTemplate = true;
        options.templateName = name;
        QTextDocument out;
        out.setPlainText(QStringLiteral("прежний текст"));
        const LayoutResult r = folder.layOut(out, options);
        EXPECT_EQ(r.kind, LayoutKind::MissingTemplate) << name;
        EXPECT_FALSE(r.pageSettings.has_value()) << name;
        // A missing template gives no page settings and clears the earlier text.
        EXPECT_TRUE(out.toPlainText().isEmpty()) << name;
    }
    // A ticked template box with an empty name gives the plain layout.
    LayoutOptions options;
    options.useTemplate = true;
    options.templateName = " \t";
    QTextDocument out;
    EXPECT_EQ(folder.layOut(out, options).kind, LayoutKind::Plain);
}

TEST(TemplateLayout, PageSettingsAndFixtureFormats)
{
    OutputFolder folder;
    folder.addGroups({{1, QStringLiteral("Алгебра")}});
    folder.addTickets({{1, 1, 1, 4, QStringLiteral("Вопрос")}});
    for (const char *file : {"word2003-page-settings.rtf", "wordpad-cp1251.rtf"}) {
        QFile fixture(QStringLiteral(KV_FIXTURES_DIR "/templates/") + QLatin1String(file));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        folder.writeTemplate(QLatin1String(file), fixture.readAll());
    }
    LayoutOptions options;
    options.useTemplate = true;
    options.templateName = "word2003-page-settings.rtf";
    QTextDocument out;
    LayoutResult r = folder.layOut(out, options);
    ASSERT_TRUE(r.complete);
    // Page words from the template's header are carried over unchanged.
    EXPECT_EQ(r.pageSettings,
              std::optional<std::string>(
                  "\\paperw11906\\paperh16838\\margl1701\\margr850\\margt1134\\margb1134"));
    EXPECT_EQ(paragraphs(out),
              (QStringList{QStringLiteral("БИЛЕТ № 1"), QStringLiteral(" "),
                           QStringLiteral("1.\tВопрос [Алгебра, №4]"), QStringLiteral(" "),
                           QStringLiteral("Экзаменатор ________")}));
    EXPECT_EQ(blockAt(out, 4).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    options.templateName = "wordpad-cp1251.rtf";
    r = folder.layOut(out, options);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.pageSettings, std::optional<std::string>(""));
    EXPECT_EQ(paragraphs(out), (QStringList{QStringLiteral("Экзаменационный билет № 1"),
                                            QStringLiteral("по дисциплине «Математика»"),
                                            QStringLiteral(" "), QStringLiteral("Раздел: Алгебра"),
                                            QStringLiteral("1. Вопрос"), QStringLiteral(" "),
                                            QStringLiteral("Заведующий кафедрой ____________")}));
    const QTextBlockFormat question = blockAt(out, 4).blockFormat();
    // \li360 is 360 twips, which gives 18 points.
    EXPECT_EQ(question.leftMargin(), 18); // \li360
    EXPECT_EQ(question.textIndent(), -18);
}

TEST(TemplateLayout, BadRecordEndsTheLayoutAndKeepsWhatWasLaidOut)
{
    OutputFolder folder;
    // The second record has no ticket number.
    folder.addTickets(
        {{1, 1, 1, 1, QStringLiteral("А")}, {std::nullopt, 2, 1, 2, QStringLiteral("Б")}});
    folder.writeTemplate(QStringLiteral("t.rtf"), rtfOf({QStringLiteral("#NVOPROSA#%VOPRMEMO%")}));
    LayoutOptions options;
    options.useTemplate = true;
    options.templateName = "t.rtf";
    QTextDocument out;
    const LayoutResult r = folder.layOut(out, options); // also checks the filter is back on
    EXPECT_FALSE(r.complete);
    EXPECT_FALSE(r.error.isEmpty());
    // Only the first record's line stays. The layout reports an error and is not complete.
    EXPECT_EQ(paragraphs(out), QStringList{QStringLiteral("А")});
}

// --- template list and saving ---------------------------------------------------

TEST(TicketTemplates, ListOfRtfFilesInSys)
{
    OutputFolder folder;
    const QDir sys(folder.sys());
    for (const char *name : {"b.rtf", "A.RTF", "c.txt", "Шаблон.Rtf"}) {
        QFile f(sys.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder named like a template is neither listed nor found.
    ASSERT_TRUE(sys.mkdir(QStringLiteral("folder.rtf")));
    // Only .rtf names are listed, whatever the letter case of the extension.
    EXPECT_EQ(templateNames(folder.sys()),
              (std::vector<QString>{QStringLiteral("A.RTF"), QStringLiteral("b.rtf"),
                                    QStringLiteral("Шаблон.Rtf")}));
    EXPECT_TRUE(templateNames(folder.file(QStringLiteral("missing"))).empty());
    EXPECT_FALSE(templatePath(folder.sys(), "folder.rtf").has_value());
}

TEST(TicketFile, SavedFileCarriesPageSettingsAndReadsBack)
{
    OutputFolder folder;
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("БИЛЕТ №1\n1.\tВопрос"));
    const QByteArray plain = ticketsRtf(doc, "");
    EXPECT_TRUE(plain.startsWith("{\\rtf1\\"));
    // Settings made only of blanks add nothing to the file.
    EXPECT_EQ(ticketsRtf(doc, " \r\n"), plain); // blanks only: not inserted
    // The settings go right after "{\rtf1", which is six characters, so mid(6) is the rest of the
    // plain file.
    EXPECT_EQ(ticketsRtf(doc, "\\paperw100 "), "{\\rtf1\\paperw100 " + plain.mid(6));

    const QString path = folder.file(QStringLiteral("out.rtf"));
    QString error;
    // The file is saved, then read back with the RTF reader and compared as plain text.
    ASSERT_TRUE(saveTicketsRtf(doc, "\\paperw100 ", path, &error)) << error.toStdString();
    QTextDocument back;
    ASSERT_TRUE(kv::rtf::RtfReader().readFile(path, &back));
    EXPECT_EQ(back.toPlainText().trimmed(), doc.toPlainText());
}

TEST(TicketFile, FailedSaveLeavesTheOldFileWhole)
{
    OutputFolder folder;
    const QString path = folder.file(QStringLiteral("old.rtf"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("новое"));

    // Files may not grow beyond 16 bytes while saving: the write fails as on
    // a full disk, whatever the user's privileges.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{16, limit.rlim_max};
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process. The old handler is kept so it can be restored.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved = saveTicketsRtf(doc, "", path, &error);
    // The limit is restored before anything else is checked, so that later writes work.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old content");
    // Besides the old file keeping its content, no other file is left in the folder.
    EXPECT_EQ(QDir(folder.file(QString())).entryList(QDir::Files),
              QStringList{QStringLiteral("old.rtf")});
}

// --- layouts written as they go -----------------------------------------------

// A template of random lines: markers (and near misses), variables whole and
// split, character and paragraph formats, line breaks, frame marks a
// document ends paragraphs at, characters outside Windows-1251.
QByteArray randomTemplate(std::mt19937 &random)
{
    // The last marker, with its inner space, is a near miss that must not count as a marker.
    static const char *const markers[] = {"#NBILETA#",  "#NGRUPPY#",  "#NVOPROSA#", "#&NVOPROSA#",
                                          "#&NGRUPPY#", "#&NBILETA#", "# NBILETA#"};
    // "%NPO" and "R%" are a variable split over two pieces, and the lone "%" never completes one.
    static const char *const variables[] = {
        "%NBILETA%",    "%NGRUPPY%",        "%NVOPROSA%", "%NPOR%", "%VOPRMEMO%",
        "%NAMEGRUPPA%", "%NVOPROSAGRUPPY%", "%NPO",       "R%",     "%"};
    static const char *const words[] = {"\\b ",          "\\b0 ",    "\\i ",         "\\ul ",
                                        "\\ulnone ",     "\\fs20 ",  "\\fs32 ",      "\\f1 ",
                                        "\\f0 ",         "\\cf1 ",   "\\cf0 ",       "\\super ",
                                        "\\nosupersub ", "\\plain ", "\\highlight2 "};
    static const char *const texts[] = {"\\'c1\\'e8\\'eb\\'e5\\'f2",
                                        " ",
                                        "abc",
                                        "\\u1046?",
                                        "\\u-560?",
                                        "\\u-559?",
                                        "\\u9731?",
                                        "\\~",
                                        "\\tab ",
                                        "\\{",
                                        "\\\\",
                                        "\\line ",
                                        "\\emdash ",
                                        "\\u55357?\\u56832?"};
    static const char *const paragraphs[] = {"\\pard ",
                                             "\\pard\\qc ",
                                             "\\pard\\qr\\li720 ",
                                             "\\pard\\fi-360\\li360 ",
                                             "\\pard\\sb120\\sa60 ",
                                             "\\qj ",
                                             ""};
    // Picks one entry of a list uniformly, using the shared generator.
    const auto pick = [&](const auto &list) {
        return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(random)];
    };
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    // Declares the fonts f0 and f1 and the colours 1 and 2 that the formatting words refer to.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Times New Roman;}"
                     "{\\f1\\fcharset204 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;"
                     "\\red0\\green0\\blue255;}";
    // Half of the templates carry page words, so both page-settings results are exercised.
    if (chance(0.5))
        rtf += "\\paperw11906\\paperh16838\\margl1701\\gutter0 ";
    const int lines = std::uniform_int_distribution<int>(1, 12)(random);
    for (int line = 0; line < lines; ++line) {
        // About 15 % of lines become a two-cell table row.
        if (chance(0.15)) {
            // A table row: markers in its first cell or in others, cells of
            // several paragraphs.
            rtf += "\\trowd\\clbrdrb\\brdrs\\cellx2000\\clbrdrt\\brdrdash\\cellx5000\\pard\\intbl ";
            for (int cell = 0; cell < 2; ++cell) {
                if (chance(0.5))
                    rtf += pick(markers);
                rtf += QByteArray(pick(texts)) + pick(variables);
                if (chance(0.4))
                    rtf +=
                        QByteArray("\\par ") + (chance(0.5) ? pick(markers) : "") + pick(variables);
                rtf += "\\cell ";
            }
            // Without \pard after \row, the next paragraph keeps the row's paragraph properties.
            rtf += chance(0.7) ? "\\row\\pard " : "\\row ";
            continue;
        }
        rtf += pick(paragraphs);
        if (chance(0.9))
            rtf += pick(markers);
        const int pieces = std::uniform_int_distribution<int>(0, 8)(random);
        for (int piece = 0; piece < pieces; ++piece) {
            const double kind = std::uniform_real_distribution<double>(0, 1)(random);
            if (kind < 0.35)
                rtf += pick(variables);
            else if (kind < 0.6)
                rtf += pick(words);
            else if (kind < 0.65)
                rtf += QByteArray("{") + pick(words) + pick(texts) + pick(variables) + "}";
            else if (kind < 0.72)
                rtf += QByteArray("\\line ") + (chance(0.6) ? pick(markers) : "");
            else
                rtf += pick(texts);
        }
        // One line in ten ends in a line break instead of \par, so the next line's words join the
        // same paragraph.
        rtf += chance(0.9) ? "\\par\n" : "\\line ";
    }
    return rtf + "}";
}

// Tickets with multi-line, empty and odd texts, and named groups.
void addVariedTickets(OutputFolder &folder)
{
    // Group names and texts hold braces, backslashes and variable names that must survive
    // escaping. Group 3 has no record, one text is empty, and a bare CR and a bare LF also split
    // lines.
    folder.addGroups({{1, QStringLiteral("Алгебра {1}")}, {2, QStringLiteral("%NBILETA% \\ 2")}});
    folder.addTickets({{1, 1, 1, 11, QStringLiteral("Первый\r\nвторой абзац")},
                       {1, 2, 2, 12, QString()},
                       {1, 3, 2, 13, QStringLiteral("%NPOR% и %VOPRMEMO% {скобки} \\ «»")},
                       {2, 1, 1, 14, QStringLiteral("строка\rещё\nи ещё")},
                       {2, 2, 3, 15, QStringLiteral("Группа без названия")}});
}

// The RTF of a layout written as it goes, as it is saved.
QByteArray streamedRtf(OutputFolder &folder, const LayoutOptions &options, LayoutResult &result)
{
    // The writer uses the output font that the compared document is given, so both produce the
    // same font table.
    kv::rtf::RtfStreamWriter writer(outputFont());
    result = folder.layOutAll(writer, options);
    const kv::rtf::RtfStreamWriter::Parts parts = writer.finish();
    // The page settings are inserted into the head, as a saved document gets them.
    return kv::rtf::insertPageSettings(parts.head, result.pageSettings.value_or("")) + parts.body +
           parts.tail;
}

// The file of a layout written as it goes holds the bytes of saving the laid
// out document, for plain layouts and for random templates.
TEST(StreamedLayout, SameBytesAsSavingTheDocument)
{
    OutputFolder folder;
    addVariedTickets(folder);
    // A fixed seed makes the 120 rounds the same on every run.
    std::mt19937 random(17);
    for (int round = 0; round < 120; ++round) {
        LayoutOptions options;
        // Rounds 0 and 1 test plain layouts, with no options and then with both brackets and
        // indent 5. Every later round uses a new random template.
        if (round < 2) {
            options.groupNumbers = options.runningNumbers = round == 1;
            options.indent = round * 5;
        } else {
            folder.writeTemplate(QStringLiteral("t.rtf"), randomTemplate(random));
            options.useTemplate = true;
            options.templateName = "t.rtf";
        }
        QTextDocument document;
        // The same font the writer was given, so differences come only from the layout.
        document.setDefaultFont(outputFont());
        const LayoutResult expected = folder.layOutAll(document, options);
        ASSERT_TRUE(expected.complete) << expected.error.toStdString();
        LayoutResult streamed;
        const QByteArray rtf = streamedRtf(folder, options, streamed);
        ASSERT_TRUE(streamed.complete);
        EXPECT_EQ(streamed.records, expected.records);
        // The streamed file must match byte for byte the saved document with the same page
        // settings.
        ASSERT_EQ(rtf, ticketsRtf(document, expected.pageSettings.value_or("")))
            << "round " << round;
    }
}

// A document as its paragraphs hold it: format, format of the end, runs.
struct Paragraph
{
    QTextBlockFormat format;
    QTextCharFormat end;
    std::vector<std::pair<QTextCharFormat, QString>> runs;
    // The defaulted comparison compares the block format, the end format and every run.
    bool operator==(const Paragraph &) const = default;
};

std::vector<Paragraph> paragraphsOf(const QTextDocument &document)
{
    std::vector<Paragraph> list;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        Paragraph p{b.blockFormat(), b.charFormat(), {}};
        for (auto it = b.begin(); !it.atEnd(); ++it)
            p.runs.emplace_back(it.fragment().charFormat(), it.fragment().text());
        list.push_back(std::move(p));
    }
    return list;
}

// The template's lines are taken while it is read as they would be from the
// document the reader makes of it: the same lines emit the same paragraphs.
TEST(StreamedLayout, TemplateLinesAsTheDocumentHoldsThem)
{
    // An empty document's paragraph has the plain character format; the
    // lines of a template's first paragraph end in it.
    EXPECT_EQ(QTextDocument().begin().charFormat(), QTextCharFormat());
    TicketRow row;
    // runningNumberText holds a variable name, so replacement order and escaping also show in the
    // compared paragraphs.
    row.ticketText = "7";
    row.questionText = "2";
    row.runningNumberText = "%NAMEGRUPPA%";
    row.questionBody = cp(QStringLiteral("Текст\r\nна двух строках"));
    row.groupName = cp(QStringLiteral("Раздел"));
    row.groupText = "3";
    row.groupPositionText = "1";
    std::mt19937 random(29);
    for (int round = 0; round < 150; ++round) {
        const QByteArray rtf = randomTemplate(random);
        TicketTemplate::Builder direct;
        // One builder is fed by the reader directly. The other is replayed from the document the
        // reader builds.
        ASSERT_TRUE(kv::rtf::RtfReader().read(rtf, direct));
        QTextDocument read;
        ASSERT_TRUE(kv::rtf::RtfReader().read(rtf, &read));
        // The document given to a builder paragraph by paragraph.
        TicketTemplate::Builder replayed;
        // Every paragraph but the first starts with insertBlock, then its runs, then its block
        // format. This is the order in which the document holds them.
        for (QTextBlock b = read.begin(); b.isValid(); b = b.next()) {
            if (b != read.begin())
                replayed.insertBlock(b.blockFormat(), b.charFormat());
            for (auto it = b.begin(); !it.atEnd(); ++it)
                replayed.insertText(it.fragment().text(), it.fragment().charFormat());
            replayed.setBlockFormat(b.blockFormat());
        }
        const TicketTemplate taken = direct.take();
        const TicketTemplate expected = replayed.take();
        // Every boundary's lines are compared, so a difference in any marked line fails the round.
        for (const std::string_view marker : {kTicketBegins, kGroupBegins, kQuestionBegins,
                                              kQuestionEnds, kGroupEnds, kTicketEnds}) {
            QTextDocument got, want;
            QTextCursor gotEnd(&got), wantEnd(&want);
            kv::rtf::CursorSink gotSink(gotEnd), wantSink(wantEnd);
            taken.emitLines(marker, row, gotSink);
            expected.emitLines(marker, row, wantSink);
            ASSERT_TRUE(paragraphsOf(got) == paragraphsOf(want))
                << "round " << round << ", " << marker << ": " << got.toPlainText().toStdString()
                << " / " << want.toPlainText().toStdString();
        }
    }
}

} // namespace
