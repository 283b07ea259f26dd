/*
 * Reopens the groups view filtered on NGRUPPY and reads the name from its first matching record,
 * leaving the view closed.
 */
#include "GroupLookup.h"

#include "core/base/Schema.h"
#include "platform/store/Table.h"

namespace kv::base {

std::string lookupGroupName(kv::store::Table &groupsView, std::int64_t group)
{
    groupsView.close();
    groupsView.setFilter("NGRUPPY = " + std::to_string(group));
    groupsView.setFiltered(true);
    groupsView.open();
    std::string name;
    if (groupsView.recordCount() > 0)
        name = groupsView.textField(field::kGroupName);
    groupsView.close();
    return name;
}

} // namespace kv::base
