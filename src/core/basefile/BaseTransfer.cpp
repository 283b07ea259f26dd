#include "BaseTransfer.h"

#include "BaseFile.h"
#include "core/base/BaseTables.h"
#include "core/base/Schema.h"
#include "platform/dbf/DbfTypes.h"
#include "platform/dbf/NewTableFile.h"
#include "platform/store/Table.h"
#include "platform/text/TextHelpers.h"

#include <array>
#include <memory>
#include <optional>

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

void collectGroups(store::Table &table, std::vector<BaseGroup> &out)
{
    FilterAside aside(table);
    const int number = requiredField(table, kv::base::field::kGroup);
    const int name = requiredField(table, kv::base::field::kGroupName);
    const int count = table.recordCount();
    out.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        out.push_back({numberAt(table, row, number), table.textAt(row, name)});
}

void collectQuestions(store::Table &table, std::vector<BaseQuestion> &out)
{
    FilterAside aside(table);
    const int npor = requiredField(table, kv::base::field::kRunningNumber);
    const int group = requiredField(table, kv::base::field::kGroup);
    const int memo = requiredField(table, kv::base::field::kQuestionText);
    const int count = table.recordCount();
    out.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        out.push_back(
            {numberAt(table, row, npor), numberAt(table, row, group), table.textAt(row, memo)});
}

void collectTickets(store::Table &table, std::vector<BaseTicket> &out)
{
    FilterAside aside(table);
    const int ticket = requiredField(table, kv::base::field::kTicket);
    const int position = requiredField(table, kv::base::field::kPlace);
    const int npor = requiredField(table, kv::base::field::kRunningNumber);
    const int group = requiredField(table, kv::base::field::kGroup);
    const int memo = requiredField(table, kv::base::field::kQuestionText);
    const int count = table.recordCount();
    out.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        out.push_back({numberAt(table, row, ticket), numberAt(table, row, position),
                       numberAt(table, row, npor), numberAt(table, row, group),
                       table.textAt(row, memo)});
}

// One record in the field order of the table being written; fields the
// record does not name stay empty.
class RecordBuilder
{
public:
    explicit RecordBuilder(const std::vector<dbf::FieldDef> &fields) : m_fields(fields)
    {
        m_values.resize(fields.size());
    }
    RecordBuilder &set(std::string_view name, dbf::FieldValue value)
    {
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].name == name)
                m_values[i] = std::move(value);
        return *this;
    }
    const std::vector<dbf::FieldValue> &values() const { return m_values; }
    void clear() { std::fill(m_values.begin(), m_values.end(), dbf::FieldValue()); }

private:
    const std::vector<dbf::FieldDef> &m_fields;
    std::vector<dbf::FieldValue> m_values;
};

void fillGroups(dbf::NewTableFile &file, const std::vector<BaseGroup> &groups)
{
    RecordBuilder record(file.fields());
    for (const auto &g : groups) {
        record.clear();
        record.set(kv::base::field::kGroup, g.number)
            .set(kv::base::field::kGroupName, text::cutToFieldWidth(g.name));
        file.appendRecord(record.values());
    }
}

void fillQuestions(dbf::NewTableFile &file, const std::vector<BaseQuestion> &questions)
{
    RecordBuilder record(file.fields());
    for (const auto &q : questions) {
        record.clear();
        record.set(kv::base::field::kRunningNumber, q.number)
            .set(kv::base::field::kGroup, q.group)
            .set(kv::base::field::kQuestionLine, text::makeQuestionLine(q.fullText))
            .set(kv::base::field::kQuestionText, q.fullText)
            .set(kv::base::field::kDifficulty, std::int64_t{0})
            .set(kv::base::field::kWeight, std::int64_t{0});
        file.appendRecord(record.values());
    }
}

void fillTickets(dbf::NewTableFile &file, const std::vector<BaseTicket> &tickets)
{
    RecordBuilder record(file.fields());
    for (const auto &t : tickets) {
        record.clear();
        record.set(kv::base::field::kTicket, t.ticket)
            .set(kv::base::field::kPlace, t.position)
            .set(kv::base::field::kRunningNumber, t.question)
            .set(kv::base::field::kGroup, t.group)
            .set(kv::base::field::kQuestionLine, text::makeQuestionLine(t.fullText))
            .set(kv::base::field::kQuestionText, t.fullText);
        file.appendRecord(record.values());
    }
}

} // namespace

bool collectBaseData(store::Table &questions, store::Table &groups, store::Table &tickets,
                     BaseData &base, QString *error)
{
    BaseData collected;
    try {
        collectGroups(groups, collected.groups);
        collectQuestions(questions, collected.questions);
        collectTickets(tickets, collected.tickets);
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
    return collectBaseData(views[0], views[1], views[2], base, error);
}

bool replaceBaseTables(const QString &folder, const BaseData &base, QString *error)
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
            views[i].open();
            files[i] = std::make_unique<dbf::NewTableFile>(views[i].fileName(), names[i],
                                                           views[i].fields());
        }
        fillQuestions(*files[0], base.questions);
        fillGroups(*files[1], base.groups);
        fillTickets(*files[2], base.tickets);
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

bool saveBaseFile(const QString &folder, const QString &path, QString *error)
{
    BaseData base;
    if (!collectBaseData(folder, base, error))
        return false;
    BaseFileWriter writer;
    if (!writer.write(path, base)) {
        setError(error, writer.errorString());
        return false;
    }
    return true;
}

bool loadBaseFile(const QString &folder, const QString &path, QString *error)
{
    BaseFileReader reader;
    if (!reader.read(path)) {
        setError(error, reader.errorString());
        return false;
    }
    return replaceBaseTables(folder, reader.data(), error);
}

} // namespace kv::basefile
