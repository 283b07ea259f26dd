/*
 * Reads the program's tables through read-only store::Table views, each a local Table opened by
 * path for one call. Every field a reader needs is looked up by name before any record is read. A
 * table that lacks one therefore fails with a StoreError naming the file before any callback runs.
 */
#include "BaseRecords.h"

#include "core/base/Schema.h"
#include "platform/store/Table.h"

namespace kv::base {
namespace {

// Opens `path` for reading only.
void openForReading(store::Table &table, const std::string &path)
{
    table.setFileName(path);
    table.setReadOnly(true);
    table.open();
}

// A negative index is taken to mean the field is absent, and it becomes a StoreError naming
// `shownName`.
int requiredField(const store::Table &table, const std::string &shownName, const std::string &name)
{
    const int index = table.fieldIndex(name);
    if (index < 0)
        throw store::StoreError("В таблице " + shownName + " нет поля " + name);
    return index;
}

} // namespace

std::vector<StoredQuestion> readQuestions(const std::string &path)
{
    store::Table table;
    openForReading(table, path);
    const int npor = requiredField(table, path, field::kRunningNumber);
    const int group = requiredField(table, path, field::kGroup);
    const int line = requiredField(table, path, field::kQuestionLine);
    const int memo = requiredField(table, path, field::kQuestionText);
    // An empty stored text counts as missing, so a blank VOPROS or VOPRMEMO becomes nullopt rather
    // than an empty string.
    auto text = [](const store::Table::StoredRecord &record,
                   int column) -> std::optional<std::string> {
        std::string value = record.text(column);
        if (value.empty())
            return std::nullopt;
        return value;
    };
    std::vector<StoredQuestion> questions;
    // Reserving by recordCount only saves reallocations; one entry is still pushed for each record
    // that readStored delivers.
    questions.reserve(std::size_t(table.recordCount()));
    table.readStored([&](const store::Table::StoredRecord &record) {
        questions.push_back(
            {record.integer(npor), record.integer(group), text(record, line), text(record, memo)});
    });
    return questions;
}

int countRecords(const std::string &path)
{
    store::Table table;
    openForReading(table, path);
    return table.recordCount();
}

void readFieldValues(const std::string &path, const std::string &shownName,
                     const std::vector<std::string> &fields,
                     const std::function<void(const std::vector<std::string> &values)> &record)
{
    store::Table table;
    openForReading(table, path);
    std::vector<int> columns;
    std::vector<bool> text;
    for (const std::string &name : fields) {
        columns.push_back(requiredField(table, shownName, name));
        text.push_back(field::isText(name));
    }
    // One vector is reused for every record and is overwritten by the next one, so `record` must
    // copy whatever it keeps.
    std::vector<std::string> values(fields.size());
    table.readStored([&](const store::Table::StoredRecord &stored) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (text[i]) {
                stored.text(columns[i], values[i]);
            } else {
                const auto n = stored.integer(columns[i]);
                // A stored NGRUPPY of 7 gives "7", and a blank one gives "".
                values[i] = n ? std::to_string(*n) : std::string();
            }
        }
        record(values);
    });
}

} // namespace kv::base
