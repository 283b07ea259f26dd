/*
 * Loads each line of the list editor as a group name into the groups view given by setTarget, on
 * top of the shared list-import window.
 */
#include "GroupNameImportDialog.h"

#include "core/import/Imports.h"
#include "gui/MessageService.h"
#include "gui/base/BaseViews.h"

#include <QTabWidget>

namespace kv::gui {

GroupNameImportDialog::GroupNameImportDialog(QWidget *parent)
    : ListImportDialog(parent, QStringLiteral("groupNameImportDialog"),
                       QStringLiteral("Загрузка названий групп"),
                       QStringLiteral("Текст названий групп. Каждая строка является названием "
                                      "группы вопросов"))
{
    finishLayout();
}

void GroupNameImportDialog::loadIntoBase()
{
    if (!m_views)
        return;
    std::vector<std::string> lines;
    if (!takeLines(lines))
        return;
    std::vector<std::string> warnings;
    const bool done = runGuarded([&] {
        // Lives only for the import call, so the wait cursor and the detached grids are restored
        // however the call ends.
        ImportWorkGuard guard(m_views->groups);
        warnings = kv::import::importGroupNames(m_views->groups, lines).warnings;
    });
    if (done)
        loaded(warnings);
}

} // namespace kv::gui
