#include "TicketLayout.h"

#include "IndentLimit.h"
#include "TemplateFile.h"
#include "TicketTemplate.h"

#include "core/base/BaseTables.h"
#include "core/base/GroupLookup.h"
#include "core/base/Schema.h"
#include "platform/dbf/FileLookup.h"
#include "platform/rtf/ParagraphKeeps.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/TextSink.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"
#include "platform/text/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kv::output {
namespace {

const std::string &cp1251(const char16_t *text, std::string &cache)
{
    if (cache.empty())
        cache = kv::text::toCp1251(QString::fromUtf16(text));
    return cache;
}

// A number field as the table layer shows it: plain decimal, empty when null.
std::string numberText(const kv::store::Table &table, const char *field)
{
    const auto value = table.integerField(field);
    return value ? std::to_string(*value) : std::string();
}

std::int32_t parseNumber(const std::string &text, const char *field)
{
    const auto value = kv::text::parseInteger(text);
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        throw std::runtime_error("Поле " + std::string(field) +
                                 " билета не содержит целого числа: \"" +
                                 kv::text::fromCp1251(text).toStdString() + "\"");
    return std::int32_t(*value);
}

// Appends `text` at the end of the document as new paragraphs in `format`:
// each CR LF, CR or LF and the end of the text end a paragraph. The text
// has the plain character format, as an empty document starts with.
void appendLines(kv::rtf::TextSink &end, const QString &text, const QTextBlockFormat &format)
{
    const QTextCharFormat plain;
    end.setBlockFormat(format);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            continue;
        if (i > start)
            end.insertText(text.mid(start, i - start), plain);
        end.insertBlock(format, plain);
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}

// Sits between a layout and its output and marks the tickets in the
// paragraph formats: the first paragraph of each ticket carries
// kTicketStartProperty, every paragraph keeps its lines together and keeps
// with the next one but for the last of its ticket, so that word processors
// and the program's own pagination keep a ticket on one page. Whether a
// paragraph is the last of its ticket shows only when the next one has begun,
// so the current paragraph and the one before it are held back, and so is a
// table until it shows whether its ticket goes on after it (a header table
// keeps with the rest of its ticket, a table that ends it does not); the
// output gets the same calls otherwise.
class TicketMarks : public kv::rtf::TextSink
{
public:
    TicketMarks(kv::rtf::TextSink &output, TicketsPerSheet perSheet)
        : m_output(output), m_perSheet(perSheet)
    {
    }

    // The paragraph now begun (still empty) is the first of a new ticket.
    void beginTicket()
    {
        if (m_tables > 0) {
            m_markInTable = true;
            return;
        }
        releaseTable(false);
        m_current.startsTicket = true;
    }

    void setBlockFormat(const QTextBlockFormat &format) override
    {
        m_touched = true;
        if (m_tables > 0) {
            hold([this, f = tableFormat(format)](bool keep) {
                m_output.setBlockFormat(kept(f, keep));
            });
            return;
        }
        m_current.format = format;
    }

    void insertText(const QString &text, const QTextCharFormat &format) override
    {
        m_touched = true;
        if (m_tables > 0) {
            hold([this, text, format](bool) { m_output.insertText(text, format); });
            return;
        }
        releaseTable(true);
        kv::rtf::forEachParagraphPiece(
            text,
            [&](QStringView piece) { m_current.pieces.emplace_back(piece.toString(), format); },
            [&] { insertBlock(m_current.format, format); });
    }

    void insertBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat) override
    {
        m_touched = true;
        if (m_tables > 0) {
            hold([this, f = tableFormat(format), charFormat](bool keep) {
                m_output.insertBlock(kept(f, keep), charFormat);
            });
            return;
        }
        releaseTable(true);
        if (m_pending)
            flush(*m_pending, &m_current);
        m_pending = std::move(m_current);
        m_current = Paragraph();
        m_current.format = format;
        m_current.charFormat = charFormat;
        m_current.openedByBlock = true;
    }

    void beginTable(const QTextTableFormat &format) override
    {
        m_touched = true;
        if (m_tables++ == 0) {
            releaseTable(true);
            // The table takes the place of the current (empty) paragraph and
            // carries its ticket mark to its first paragraph.
            if (m_pending)
                flush(*m_pending, &m_current);
            m_pending.reset();
            if (m_current.openedByBlock)
                m_output.insertBlock(m_current.format, m_current.charFormat);
            m_markInTable = m_current.startsTicket;
            m_current = Paragraph();
        }
        hold([this, format](bool) { m_output.beginTable(format); });
    }
    void beginTableRow() override
    {
        hold([this](bool) { m_output.beginTableRow(); });
    }
    void beginTableCell(const QTextTableCellFormat &format) override
    {
        hold([this, format](bool) { m_output.beginTableCell(format); });
    }
    void endTable() override
    {
        hold([this](bool) { m_output.endTable(); });
        if (m_tables > 0 && --m_tables == 0) {
            // The text goes on in a paragraph the output has begun itself.
            m_current = Paragraph();
            m_markInTable = false;
        }
    }

    // Hands on what is held back; the last paragraph ends its ticket.
    void finish()
    {
        if (!m_touched)
            return;
        releaseTable(false);
        if (m_pending)
            flush(*m_pending, &m_current);
        m_pending.reset();
        flush(m_current, nullptr);
        m_current = Paragraph();
        m_touched = false;
    }

private:
    struct Paragraph
    {
        QTextBlockFormat format;
        QTextCharFormat charFormat; // of its end, as it was begun
        std::vector<std::pair<QString, QTextCharFormat>> pieces;
        bool startsTicket = false;
        bool openedByBlock = false; // begun by insertBlock, not yet in the output
    };

    QTextBlockFormat marked(QTextBlockFormat format, bool startsTicket)
    {
        if (!startsTicket)
            return format;
        format.setProperty(kTicketStartProperty, true);
        // A page break before the first ticket would only leave a blank page.
        QTextFormat::PageBreakFlags policy = format.pageBreakPolicy();
        if (m_tickets == 0)
            policy.setFlag(QTextFormat::PageBreak_AlwaysBefore, false);
        else if (m_perSheet == TicketsPerSheet::One)
            policy.setFlag(QTextFormat::PageBreak_AlwaysBefore, true);
        format.setPageBreakPolicy(policy);
        ++m_tickets;
        return format;
    }

    // A call of the table being laid out or held back; `keep`: whether its
    // paragraphs keep with what follows the table.
    using HeldCall = std::function<void(bool keep)>;

    void hold(HeldCall call) { m_heldTable.push_back(std::move(call)); }

    // Hands on the table held back, if any, its paragraphs kept with the
    // next one when `goesOn` (the ticket's text goes on after it).
    void releaseTable(bool goesOn)
    {
        if (m_tables > 0)
            return;
        std::vector<HeldCall> calls;
        calls.swap(m_heldTable);
        for (const HeldCall &call : calls)
            call(goesOn);
    }

    static QTextBlockFormat kept(QTextBlockFormat format, bool keep)
    {
        if (keep) {
            format.setProperty(kv::rtf::kKeepWithNextProperty, true);
            format.setProperty(kv::rtf::kKeepLinesTogetherProperty, true);
        }
        return format;
    }

    QTextBlockFormat tableFormat(const QTextBlockFormat &format)
    {
        const bool starts = m_markInTable;
        m_markInTable = false;
        return marked(format, starts);
    }

    // Writes `paragraph` to the output; `next` is the paragraph after it, or
    // none when it is the last.
    void flush(Paragraph &paragraph, Paragraph *next)
    {
        QTextBlockFormat format = marked(paragraph.format, paragraph.startsTicket);
        format.setProperty(kv::rtf::kKeepLinesTogetherProperty, true);
        if (next && !next->startsTicket)
            format.setProperty(kv::rtf::kKeepWithNextProperty, true);
        else
            format.clearProperty(kv::rtf::kKeepWithNextProperty);
        if (paragraph.openedByBlock)
            m_output.insertBlock(format, paragraph.charFormat);
        else
            m_output.setBlockFormat(format);
        for (const auto &[text, charFormat] : paragraph.pieces)
            m_output.insertText(text, charFormat);
        paragraph.pieces.clear();
    }

    kv::rtf::TextSink &m_output;
    TicketsPerSheet m_perSheet;
    Paragraph m_current;
    std::optional<Paragraph> m_pending;
    int m_tables = 0;
    std::vector<HeldCall> m_heldTable;
    bool m_markInTable = false;
    bool m_touched = false;
    int m_tickets = 0;
};

class PlainLayout
{
public:
    PlainLayout(TicketMarks &end, const LayoutOptions &options) : m_end(end), m_options(options)
    {
        m_heading.setAlignment(Qt::AlignHCenter);
        const double hanging = hangingIndentPoints(options.indent) * options.unitsPerPoint;
        m_question.setAlignment(Qt::AlignLeft);
        m_question.setLeftMargin(hanging);
        m_question.setTextIndent(-hanging);
        m_question.setTabPositions({QTextOption::Tab(hanging, QTextOption::LeftTab)});
    }

    void add(const kv::store::Table &tickets, bool first)
    {
        const std::int64_t ticket = tickets.integerField(kv::base::field::kTicket).value_or(0);
        if (ticket != m_lastTicket) {
            m_lastTicket = ticket;
            m_end.beginTicket();
            const QString heading = QString::fromUtf16(first ? u"\nБИЛЕТ №" : u"\n\nБИЛЕТ №") +
                                    QString::number(ticket) + u'\n';
            appendLines(m_end, heading, m_heading);
        }
        const std::string line =
            questionLine(numberText(tickets, kv::base::field::kPlace),
                         tickets.textField(kv::base::field::kQuestionText),
                         numberText(tickets, kv::base::field::kGroup),
                         numberText(tickets, kv::base::field::kRunningNumber), m_options);
        appendLines(m_end, kv::text::fromCp1251(line), m_question);
    }

private:
    TicketMarks &m_end;
    const LayoutOptions &m_options;
    QTextBlockFormat m_heading;
    QTextBlockFormat m_question;
    std::int64_t m_lastTicket = 0;
};

class TemplateLayout
{
public:
    TemplateLayout(TicketMarks &end, const TicketTemplate &ticketTemplate,
                   const GroupNameLookup &groupName)
        : m_marks(end), m_template(ticketTemplate), m_groupName(groupName), m_output(end)
    {
        m_row.reset();
    }
    // A layout cut short leaves no table of the template open.
    ~TemplateLayout()
    {
        try {
            m_template.close(m_output);
        } catch (...) {
        }
    }
    TemplateLayout(const TemplateLayout &) = delete;
    TemplateLayout &operator=(const TemplateLayout &) = delete;

    void add(const kv::store::Table &tickets, bool first)
    {
        TicketRow &r = m_row;
        r.ticketText = numberText(tickets, kv::base::field::kTicket);
        r.ticket = parseNumber(r.ticketText, kv::base::field::kTicket);
        r.groupText = numberText(tickets, kv::base::field::kGroup);
        r.group = parseNumber(r.groupText, kv::base::field::kGroup);
        r.questionText = numberText(tickets, kv::base::field::kPlace);
        r.question = parseNumber(r.questionText, kv::base::field::kPlace);
        r.runningNumberText = numberText(tickets, kv::base::field::kRunningNumber);
        r.questionBody = tickets.textField(kv::base::field::kQuestionText);
        r.groupName = groupNameOf(r.group);

        if (r.group == r.previousGroup && r.ticket == r.previousTicket)
            ++r.groupPosition;
        else
            r.groupPosition = 1;
        r.groupPositionText = std::to_string(r.groupPosition);

        const bool ticketChanges = r.ticket != r.previousTicket;
        const bool groupChanges = r.group != r.previousGroup || ticketChanges;
        const bool questionChanges = r.question != r.previousQuestion || ticketChanges;
        if (!first) {
            if (questionChanges)
                emitMarker(kQuestionEnds);
            if (groupChanges)
                emitMarker(kGroupEnds);
            if (ticketChanges)
                emitMarker(kTicketEnds);
        }
        if (first || ticketChanges) {
            m_marks.beginTicket();
            emitMarker(kTicketBegins);
        }
        if (first || groupChanges)
            emitMarker(kGroupBegins);
        if (first || questionChanges)
            emitMarker(kQuestionBegins);

        r.previousTicket = r.ticket;
        r.previousGroup = r.group;
        r.previousQuestion = r.question;
    }

    // Closes the last question, group run and ticket with the last record's
    // values.
    void finish()
    {
        emitMarker(kQuestionEnds);
        emitMarker(kGroupEnds);
        emitMarker(kTicketEnds);
    }

private:
    void emitMarker(std::string_view marker) { m_template.emitLines(marker, m_row, m_output); }

    // The group table does not change during a layout: each group is looked
    // up once.
    const std::string &groupNameOf(std::int32_t group)
    {
        auto it = m_names.find(group);
        if (it == m_names.end())
            it = m_names.emplace(group, m_groupName ? m_groupName(group) : std::string()).first;
        return it->second;
    }

    TicketMarks &m_marks;
    const TicketTemplate &m_template;
    const GroupNameLookup &m_groupName;
    std::map<std::int32_t, std::string> m_names;
    TicketRow m_row;
    TicketTemplate::Output m_output;
};

// Walks the tickets in stored order, asking the record count at each step.
template <class Layout>
void walk(kv::store::Table &tickets, Layout &layout, const LayoutProgress &progress,
          LayoutResult &result)
{
    tickets.first();
    for (int i = 0; i < tickets.recordCount(); ++i) {
        layout.add(tickets, i == 0);
        ++result.records;
        tickets.next();
        if (progress && !progress(i + 1, tickets.recordCount())) {
            result.complete = false;
            return;
        }
    }
}

} // namespace

QFont outputFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    return font;
}

std::string questionLine(const std::string &questionNumber, const std::string &text,
                         const std::string &group, const std::string &runningNumber,
                         const LayoutOptions &options)
{
    static std::string groupLabel, runningLabel;
    std::string line = questionNumber + ".\t" + text;
    if (options.groupNumbers || options.runningNumbers)
        line += "  [";
    if (options.groupNumbers)
        line += cp1251(u"гр.", groupLabel) + group;
    if (options.groupNumbers && options.runningNumbers)
        line += ", ";
    if (options.runningNumbers)
        line += cp1251(u"впр. №", runningLabel) + runningNumber;
    if (options.groupNumbers || options.runningNumbers)
        line += "]";
    return line;
}

double screenUnitsPerPoint()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // As the text layout converts point sizes: whole dots per inch.
    return screen ? std::round(screen->logicalDotsPerInchY()) / 72.0 : 1.0;
}

void setStartIndent(QTextDocument &document, int indent, double unitsPerPoint)
{
    const double start = startIndentPoints(indent) * unitsPerPoint;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        // A table's cells keep their paragraphs as the template has them.
        if (cursor.currentTable())
            continue;
        QTextBlockFormat format = block.blockFormat();
        // The first line starts at the start indent; later lines keep their
        // offset from it.
        format.setLeftMargin(std::max(0.0, start - format.textIndent()));
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
}

std::vector<QString> templateNames(const QString &sysFolder)
{
    std::vector<QString> names;
    const QDir folder(sysFolder);
    if (!folder.exists())
        return names;
    const QStringList found =
        folder.entryList(templateFilePatterns(), QDir::Files | QDir::Hidden | QDir::System,
                         QDir::Name | QDir::IgnoreCase);
    names.assign(found.begin(), found.end());
    return names;
}

std::optional<QString> templatePath(const QString &sysFolder, const std::string &name)
{
    const QString trimmed = kv::text::fromCp1251(kv::text::trim(name));
    if (trimmed.isEmpty() || trimmed == u"." || trimmed == u".." || trimmed.contains(u'/') ||
        trimmed.contains(u'\\'))
        return std::nullopt;
    const auto found = kv::dbf::findFileNoCase(QDir(sysFolder).filePath(trimmed).toStdString());
    if (!found)
        return std::nullopt;
    return QString::fromStdString(*found);
}

LayoutResult layOutTickets(kv::store::Table &tickets, kv::rtf::TextSink &output,
                           const LayoutOptions &options, const QString &sysFolder,
                           const GroupNameLookup &groupName, const LayoutProgress &progress)
{
    LayoutResult result;
    result.indent = options.indent;
    const bool wasFiltered = tickets.filtered();
    TicketMarks marked(output, options.perSheet);
    try {
        tickets.setFiltered(false);
        const bool useTemplate =
            options.useTemplate && !kv::text::trim(options.templateName).empty();
        if (!useTemplate) {
            result.kind = LayoutKind::Plain;
            result.pageSettings = std::string();
            // An indent past the page's right margin would leave no room
            // for the questions' text.
            LayoutOptions plain = options;
            plain.indent = usableIndent(options.indent, std::string(), options.perSheet);
            result.indent = plain.indent;
            PlainLayout layout(marked, plain);
            walk(tickets, layout, progress, result);
        } else if (const auto path = templatePath(sysFolder, options.templateName)) {
            result.kind = LayoutKind::Template;
            // The template's marker lines are taken as it is read; its bytes
            // are let go once its page settings are taken.
            const TicketTemplate ticketTemplate = [&] {
                TicketTemplate::Builder lines;
                result.pageSettings = readTemplateFile(*path, lines, options.unitsPerPoint);
                return lines.take();
            }();
            TemplateLayout layout(marked, ticketTemplate, groupName);
            walk(tickets, layout, progress, result);
            if (result.complete && result.records > 0)
                layout.finish();
        } else {
            result.kind = LayoutKind::MissingTemplate;
        }
    } catch (const std::exception &e) {
        result.complete = false;
        result.error = QString::fromUtf8(e.what());
    }
    // What was laid out stays, also after an error.
    marked.finish();
    try {
        tickets.setFiltered(wasFiltered);
    } catch (const std::exception &e) {
        if (result.error.isEmpty())
            result.error = QString::fromUtf8(e.what());
        result.complete = false;
    }
    return result;
}

LayoutResult layOutTickets(kv::store::Table &tickets, QTextDocument &output,
                           const LayoutOptions &options, const QString &sysFolder,
                           const GroupNameLookup &groupName, const LayoutProgress &progress)
{
    const bool undo = output.isUndoRedoEnabled();
    output.setUndoRedoEnabled(false);
    output.clear();
    QTextCursor end(&output);
    end.beginEditBlock();
    kv::rtf::CursorSink sink(end);
    const LayoutResult result =
        layOutTickets(tickets, sink, options, sysFolder, groupName, progress);
    end.endEditBlock();
    output.setUndoRedoEnabled(undo);
    return result;
}

namespace {

// The layout over the working folder `folder` into `output`, a document or a
// sink.
template <class Output>
LayoutResult layOutFolder(const QString &folder, Output &output, const LayoutOptions &options,
                          const LayoutProgress &progress)
{
    store::Table tickets;
    tickets.setFileName(base::tablePath(folder, base::kTicketsFile));
    tickets.setReadOnly(true);
    tickets.open();
    store::Table groups;
    groups.setFileName(base::tablePath(folder, base::kGroupsFile));
    groups.setReadOnly(true);
    const QString sysFolder = QDir(folder).filePath(QString::fromLatin1(base::kSysFolder));
    return layOutTickets(
        tickets, output, options, sysFolder,
        [&](std::int64_t group) { return base::lookupGroupName(groups, group); }, progress);
}

} // namespace

LayoutResult layOutStoredTickets(const QString &folder, kv::rtf::TextSink &output,
                                 const LayoutOptions &options, const LayoutProgress &progress)
{
    return layOutFolder(folder, output, options, progress);
}

LayoutResult layOutStoredTickets(const QString &folder, QTextDocument &output,
                                 const LayoutOptions &options, const LayoutProgress &progress)
{
    return layOutFolder(folder, output, options, progress);
}

} // namespace kv::output
