#pragma once
// Rewriting the program's three tables while holding them alone: packing
// (records marked deleted are dropped for good) and emptying.

namespace kv::store {
class Table;
}

namespace kv::base {

// Opens the questions, groups and tickets views for exclusive use, empties
// the questions and groups when `emptyQuestionsAndGroups`, packs the three
// in one replacement (a failure, or the machine stopping, leaves either the
// old three tables or the new ones) and closes the views again, shared as
// before, whatever happened. A table that another view or program holds
// stops the work before anything is written. Throws store::StoreError or
// dbf::DbfError.
void rewriteBaseTables(kv::store::Table &questions, kv::store::Table &groups,
                       kv::store::Table &tickets, bool emptyQuestionsAndGroups);

} // namespace kv::base
