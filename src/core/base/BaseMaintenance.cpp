/*
 * Turns the three views exclusive, opens them, rewrites them together, and then closes them and
 * sets them back to shared, whether the rewrite succeeded or failed.
 */
#include "BaseMaintenance.h"

#include "platform/store/Table.h"

#include <array>

namespace kv::base {

void rewriteBaseTables(kv::store::Table &questions, kv::store::Table &groups,
                       kv::store::Table &tickets, bool emptyQuestionsAndGroups)
{
    const std::array<kv::store::Table *, 3> tables{&questions, &groups, &tickets};
    const auto closeAll = [&] {
        for (kv::store::Table *t : tables) {
            t->close();
            t->setExclusive(false);
        }
    };
    try {
        for (kv::store::Table *t : tables) {
            t->setExclusive(true);
            t->open();
        }
        kv::store::Table::rewriteTogether(
            {&questions, &groups, &tickets},
            {emptyQuestionsAndGroups, emptyQuestionsAndGroups, false});
    } catch (...) {
        // The views go back to shared before the error is thrown on, so a failed rewrite leaves
        // none of them held alone.
        closeAll();
        throw;
    }
    closeAll();
}

} // namespace kv::base
