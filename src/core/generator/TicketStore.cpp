/*
 * Rewrites the tickets table from a list of places. The table is opened exclusively and each of
 * its fields is mapped to the place member it takes. Every place is then appended, in order, as
 * one record of a new file, which is locked and committed last.
 */
#include "TicketStore.h"

#include "core/base/Schema.h"
#include "platform/dbf/NewTableFile.h"
#include "platform/store/Table.h"

#include <array>

namespace kv::generator {

void storeTickets(const std::string &path, const std::vector<TicketPlace> &places)
{
    // Held alone from here to the swap: a view that has the tickets open
    // makes this fail before anything is written.
    store::Table held;
    held.setFileName(path);
    held.setExclusive(true);
    held.open();

    enum Source { None, Ticket, Place, Number, Group, Line, Memo };
    static constexpr std::array<std::pair<const char *, Source>, 6> kWritten{
        {{kv::base::field::kTicket, Ticket},
         {kv::base::field::kPlace, Place},
         {kv::base::field::kRunningNumber, Number},
         {kv::base::field::kGroup, Group},
         {kv::base::field::kQuestionLine, Line},
         {kv::base::field::kQuestionText, Memo}}};
    const std::vector<dbf::FieldDef> fields = held.fields();
    // Fields other than the six written ones stay None and get an empty value in every record.
    std::vector<Source> sources(fields.size(), None);
    for (const auto &[name, source] : kWritten) {
        const int index = held.fieldIndex(name);
        // A missing field fails here, before the new file is created.
        if (index < 0)
            throw store::StoreError("В таблице " + path + " нет поля " + name);
        sources[std::size_t(index)] = source;
    }

    dbf::NewTableFile file(path, path, fields);
    // Reused for every record: the switch reassigns each slot, so no value carries over from the
    // previous place.
    std::vector<dbf::FieldValue> values(fields.size());
    for (const TicketPlace &entry : places) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            switch (sources[i]) {
            case None:
                values[i] = std::monostate{};
                break;
            case Ticket:
                values[i] = std::int64_t{entry.ticket};
                break;
            case Place:
                values[i] = std::int64_t{entry.place};
                break;
            case Number:
                values[i] = std::int64_t{entry.runningNumber};
                break;
            case Group:
                values[i] = std::int64_t{entry.group};
                break;
            case Line:
                values[i] = entry.line;
                break;
            case Memo:
                values[i] = entry.text;
                break;
            }
        }
        file.appendRecord(values);
    }
    // All records are appended first, so an exception before commit leaves the previous set in
    // place.
    file.lockExclusive();
    file.commit();
}

} // namespace kv::generator
