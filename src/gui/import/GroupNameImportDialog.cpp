#include "GroupNameImportDialog.h"

#include "core/import/Imports.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"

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
    if (!mainWindow)
        return;
    std::vector<std::string> lines;
    if (!takeLines(lines))
        return;
    std::vector<std::string> warnings;
    const bool done = runGuarded([&] {
        ImportWorkGuard guard(mainWindow->groups);
        warnings = kv::import::importGroupNames(mainWindow->groups, lines).warnings;
    });
    if (!done)
        return;
    showImportWarnings(warnings, this);
    accept();
    mainWindow->tabs->setCurrentWidget(mainWindow->groupsTab);
}

} // namespace kv::gui
