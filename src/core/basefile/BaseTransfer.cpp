#include "BaseTransfer.h"

#include "BaseFile.h"
#include "BaseText.h"
#include "core/base/BaseTables.h"
#include "core/base/Schema.h"
#include "platform/dbf/DbfTypes.h"
#include "platform/dbf/NewTableFile.h"
#include "platform/store/Table.h"
#include "platform/text/TextHelpers.h"

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kv::basefile {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Sets the filter of a view aside for a walk and puts it back afterwards,
// with the record that was current.
class FilterAside
{
public:
    explicit FilterAside(store::Table &table) : m_table(table), m_active(table.filtered())
    {
        if (!m_active)
            return;
        m_bookmark = m_table.bookmark();
        m_table.setFiltered(false);
    }
    ~FilterAside()
    {
        if (!m_active)
            return;
        try {
            m_table.setFiltered(true);
            if (m_bookmark >= 0)
                m_table.gotoBookmark(m_bookmark);
        } catch (...) {
        }
    }
    FilterAside(const FilterAside &) = delete;
    FilterAside &operator=(const FilterAside &) = delete;

private:
    store::Table &m_table;
    bool m_active;
    store::Bookmark m_bookmark = -1;
};

int requiredField(const store::Table &table, const char *name)
{
    const int index = table.fieldIndex(name);
    if (index < 0)
        throw store::StoreError("В таблице " + table.fileName() + " нет поля " + name);
    return index;
}

std::int64_t numberAt(const store::Table &table, int row, int field)
{
    return table.integerAt(row, field).value_or(0);
}

// Walks every record of a view in natural order, its filter set aside:
// `reserve(count)` first, then `each(row, text)` with the text of memo or
// text field `textField` of each row (the same string, used again).
template <typename Reserve, typename Each>
void walkRows(store::Table &table, int textField, Reserve &&reserve, Each &&each)
{
    FilterAside aside(table);
    const int count = table.recordCount();
    reserve(static_cast<std::size_t>(count));
    std::string text;
    for (int row = 0; row < count; ++row) {
        table.textAt(row, textField, text);
        each(row, std::string_view(text));
    }
}

// The three walks hand each record to `each` with its numbers and text.
template <typename Reserve, typename Each>
void walkGroups(store::Table &table, Reserve &&reserve, Each &&each)
{
    const int number = requiredField(table, kv::base::field::kGroup);
    const int name = requiredField(table, kv::base::field::kGroupName);
    walkRows(table, name, reserve,
             [&](int row, std::string_view text) { each(numberAt(table, row, number), text); });
}

template <typename Reserve, typename Each>
void walkQuestions(store::Table &table, Reserve &&reserve, Each &&each)
{
    const int npor = requiredField(table, kv::base::field::kRunningNumber);
    const int group = requiredField(table, kv::base::field::kGroup);
    const int memo = requiredField(table, kv::base::field::kQuestionText);
    walkRows(table, memo, reserve, [&](int row, std::string_view text) {
        each(numberAt(table, row, npor), numberAt(table, row, group), text);
    });
}

template <typename Reserve, typename Each>
void walkTickets(store::Table &table, Reserve &&reserve, Each &&each)
{
    const int ticket = requiredField(table, kv::base::field::kTicket);
    const int position = requiredField(table, kv::base::field::kPlace);
    const int npor = requiredField(table, kv::base::field::kRunningNumber);
    const int group = requiredField(table, kv::base::field::kGroup);
    const int memo = requiredField(table, kv::base::field::kQuestionText);
    walkRows(table, memo, reserve, [&](int row, std::string_view text) {
        each(numberAt(table, row, ticket), numberAt(table, row, position),
             numberAt(table, row, npor), numberAt(table, row, group), text);
    });
}

// Opens read-only views over the three stored tables of `folder`:
// questions, groups, tickets.
bool openBaseViews(const QString &folder, std::array<store::Table, 3> &views, QString *error)
{
    const std::array<const char *, 3> names{base::kQuestionsFile, base::kGroupsFile,
                                            base::kTicketsFile};
    try {
        for (std::size_t i = 0; i < views.size(); ++i) {
            views[i].setFileName(base::tablePath(folder, names[i]));
            views[i].setReadOnly(true);
            views[i].open();
        }
    } catch (const std::exception &e) {
        setError(error, QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

// The fields of a table being written that take a value, in field order,
// found once by their exact names: every field of a name gets its value
// (a table made elsewhere may hold one twice), fields not named stay blank.
template <typename Source> class FieldPlan
{
public:
    FieldPlan(const std::vector<dbf::FieldDef> &fields,
              std::initializer_list<std::pair<const char *, Source>> named)
    {
        for (std::size_t i = 0; i < fields.size(); ++i)
            for (const auto &[name, source] : named)
                if (fields[i].name == name)
                    m_slots.push_back({i, source});
    }
    // Calls `set(field, source)` for every field that takes a value.
    template <typename Set> void forEach(Set &&set) const
    {
        for (const auto &slot : m_slots)
            set(slot.field, slot.source);
    }

private:
    struct Slot
    {
        std::size_t field;
        Source source;
    };
    std::vector<Slot> m_slots;
};

// Writes records into the three new tables: questions, groups, tickets.
class BaseTableWriter
{
public:
    BaseTableWriter(dbf::NewTableFile &questions, dbf::NewTableFile &groups,
                    dbf::NewTableFile &tickets)
        : m_questions(questions), m_groups(groups), m_tickets(tickets),
          m_groupPlan(groups.fields(),
                      {{kv::base::field::kGroup, Number}, {kv::base::field::kGroupName, Name}}),
          m_questionPlan(questions.fields(), {{kv::base::field::kRunningNumber, Number},
                                              {kv::base::field::kGroup, Group},
                                              {kv::base::field::kQuestionLine, Line},
                                              {kv::base::field::kQuestionText, Text},
                                              {kv::base::field::kDifficulty, Zero},
                                              {kv::base::field::kWeight, Zero}}),
          m_ticketPlan(tickets.fields(), {{kv::base::field::kTicket, Ticket},
                                          {kv::base::field::kPlace, Place},
                                          {kv::base::field::kRunningNumber, Number},
                                          {kv::base::field::kGroup, Group},
                                          {kv::base::field::kQuestionLine, Line},
                                          {kv::base::field::kQuestionText, Text}})
    {
    }

    void addGroup(std::int64_t number, std::string_view name)
    {
        Values v;
        v.number = number;
        v.text = name;
        add(m_groups, m_groupPlan, v);
    }
    void addQuestion(std::int64_t number, std::int64_t group, std::string_view fullText)
    {
        Values v;
        v.number = number;
        v.group = group;
        v.text = fullText;
        add(m_questions, m_questionPlan, v);
    }
    void addTicket(std::int64_t ticket, std::int64_t place, std::int64_t question,
                   std::int64_t group, std::string_view fullText)
    {
        Values v;
        v.ticket = ticket;
        v.place = place;
        v.number = question;
        v.group = group;
        v.text = fullText;
        add(m_tickets, m_ticketPlan, v);
    }

private:
    enum Source { Number, Group, Ticket, Place, Line, Text, Name, Zero };
    struct Values
    {
        std::int64_t number = 0, group = 0, ticket = 0, place = 0;
        std::string_view text;
    };

    void add(dbf::NewTableFile &file, const FieldPlan<Source> &plan, const Values &v)
    {
        char *record = file.beginRecord();
        plan.forEach([&](std::size_t field, Source source) {
            switch (source) {
            case Number:
                return file.setNumber(record, field, v.number);
            case Group:
                return file.setNumber(record, field, v.group);
            case Ticket:
                return file.setNumber(record, field, v.ticket);
            case Place:
                return file.setNumber(record, field, v.place);
            case Zero:
                return file.setNumber(record, field, 0);
            case Line:
                return file.setText(record, field, text::makeQuestionLine(v.text, m_line));
            case Text:
                return file.setText(record, field, v.text);
            case Name:
                return file.setText(record, field, text::cutToFieldWidth(v.text));
            }
        });
    }

    dbf::NewTableFile &m_questions, &m_groups, &m_tickets;
    const FieldPlan<Source> m_groupPlan, m_questionPlan, m_ticketPlan;
    text::QuestionLineBuffer m_line;
};

// Replaces the three tables of `folder` by what `fill(writer)` writes.
template <typename Fill> bool replaceTables(const QString &folder, Fill &&fill, QString *error)
{
    const std::array<const char *, 3> names{base::kQuestionsFile, base::kGroupsFile,
                                            base::kTicketsFile};
    try {
        // Holding the old tables exclusively keeps every other view out.
        std::array<store::Table, 3> views;
        std::array<std::unique_ptr<dbf::NewTableFile>, 3> files;
        for (std::size_t i = 0; i < views.size(); ++i) {
            views[i].setFileName(base::tablePath(folder, names[i]));
            views[i].setExclusive(true);
            views[i].openToHold();
            files[i] = std::make_unique<dbf::NewTableFile>(views[i].fileName(), names[i],
                                                           views[i].fields());
        }
        BaseTableWriter writer(*files[0], *files[1], *files[2]);
        fill(writer);
        for (auto &file : files) {
            file->prepare();
            file->lockExclusive();
        }
        // Nothing has been touched so far; the three tables take their
        // places together.
        dbf::NewTableFile::commitTogether({files[0].get(), files[1].get(), files[2].get()});
        for (auto &view : views)
            view.close();
    } catch (const std::exception &e) {
        setError(error, QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

// Hands the records of a checked base file to a table writer, each text
// decoded into a string used again.
class TableSink : public BaseTextReader::Sink
{
public:
    explicit TableSink(BaseTableWriter &writer) : m_writer(writer) {}
    void group(std::string_view line) override
    {
        decodeGroupName(line, m_text);
        m_writer.addGroup(++m_groups, m_text);
    }
    void question(std::int64_t group, std::string_view field) override
    {
        decodeFullText(field, m_text);
        m_writer.addQuestion(++m_questions, group, m_text);
    }
    void ticket(const std::array<std::int64_t, 4> &n, std::string_view field) override
    {
        decodeFullText(field, m_text);
        m_writer.addTicket(n[0], n[1], n[2], n[3], m_text);
    }

private:
    BaseTableWriter &m_writer;
    std::string m_text;
    std::int64_t m_groups = 0, m_questions = 0;
};

} // namespace

bool collectBaseData(store::Table &questions, store::Table &groups, store::Table &tickets,
                     BaseData &base, QString *error)
{
    BaseData collected;
    const auto reserveIn = [](auto &list) { return [&list](std::size_t n) { list.reserve(n); }; };
    try {
        walkGroups(groups, reserveIn(collected.groups),
                   [&](std::int64_t number, std::string_view name) {
                       collected.groups.push_back({number, std::string(name)});
                   });
        walkQuestions(questions, reserveIn(collected.questions),
                      [&](std::int64_t number, std::int64_t group, std::string_view text) {
                          collected.questions.push_back({number, group, std::string(text)});
                      });
        walkTickets(
            tickets, reserveIn(collected.tickets),
            [&](std::int64_t ticket, std::int64_t position, std::int64_t question,
                std::int64_t group, std::string_view text) {
                collected.tickets.push_back({ticket, position, question, group, std::string(text)});
            });
    } catch (const std::exception &e) {
        setError(error, QString::fromStdString(e.what()));
        return false;
    }
    base = std::move(collected);
    return true;
}

bool collectBaseData(const QString &folder, BaseData &base, QString *error)
{
    std::array<store::Table, 3> views;
    if (!openBaseViews(folder, views, error))
        return false;
    return collectBaseData(views[0], views[1], views[2], base, error);
}

bool replaceBaseTables(const QString &folder, const BaseData &base, QString *error)
{
    return replaceTables(
        folder,
        [&](BaseTableWriter &writer) {
            for (const auto &g : base.groups)
                writer.addGroup(g.number, g.name);
            for (const auto &q : base.questions)
                writer.addQuestion(q.number, q.group, q.fullText);
            for (const auto &t : base.tickets)
                writer.addTicket(t.ticket, t.position, t.question, t.group, t.fullText);
        },
        error);
}

bool replaceBaseTables(const QString &folder, const BaseFileText &file, QString *error)
{
    return replaceTables(
        folder,
        [&](BaseTableWriter &writer) {
            TableSink sink(writer);
            BaseTextReader reader;
            // The file was checked when it was read.
            if (!reader.read(file.bytes(), sink, true))
                throw std::runtime_error(reader.errorString().toStdString());
        },
        error);
}

bool saveBaseFile(const QString &folder, const QString &path, QString *error)
{
    std::array<store::Table, 3> views;
    if (!openBaseViews(folder, views, error))
        return false;
    // The text is made while the tables are walked, with no copy of the
    // base in between: as writeBaseText(collectBaseData(...)) makes it.
    // Room for texts of the usual length; longer ones take more as they come.
    BaseTextWriter text(std::size_t(views[0].recordCount() + views[2].recordCount()) * 128 +
                        std::size_t(views[1].recordCount()) * 64);
    const auto noRoom = [](std::size_t) {};
    try {
        walkGroups(views[1], noRoom,
                   [&](std::int64_t, std::string_view name) { text.addGroup(name); });
        walkQuestions(views[0], noRoom,
                      [&](std::int64_t, std::int64_t group, std::string_view fullText) {
                          text.addQuestion(group, fullText);
                      });
        walkTickets(views[2], noRoom,
                    [&](std::int64_t ticket, std::int64_t position, std::int64_t question,
                        std::int64_t group, std::string_view fullText) {
                        text.addTicket(ticket, position, question, group, fullText);
                    });
    } catch (const std::exception &e) {
        setError(error, QString::fromStdString(e.what()));
        return false;
    }
    return replaceFile(path, text.finish(), error);
}

bool loadBaseFile(const QString &folder, const QString &path, QString *error)
{
    text::FileBytes bytes;
    if (!readWholeFile(path, bytes, error))
        return false;
    // One reading: the new tables are written while the lines are taken
    // apart. A line that cannot be read stops it before anything is swapped
    // in, and the new files are dropped.
    BaseTextReader reader;
    bool badLine = false;   // the reading stopped at a line of the file
    bool readWhole = false; // every line was taken apart
    QString tableError;
    const bool replaced = replaceTables(
        folder,
        [&](BaseTableWriter &writer) {
            TableSink sink(writer);
            badLine = !reader.read(bytes, sink);
            if (badLine)
                throw std::runtime_error(reader.errorString().toStdString());
            readWhole = true;
        },
        &tableError);
    if (replaced)
        return true;
    // A file with a bad line is refused for that line even when the tables
    // failed first (held elsewhere, no room on the disk): the tables may
    // have stopped the reading before it came to the line.
    if (!badLine && !readWhole)
        badLine = !reader.check(bytes);
    setError(error, badLine ? baseFileLineError(path, reader) : tableError);
    return false;
}

} // namespace kv::basefile
