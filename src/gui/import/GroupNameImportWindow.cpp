/*
 * Loads each line of Memo1 as a group name into Table2 of Form1. After a successful load it shows
 * the warnings, accepts and switches PageControl1 to TabSheet2.
 */
#include "GroupNameImportWindow.h"

#include "core/import/Imports.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"

#include <QTabWidget>

namespace kv::gui {

TForm4::TForm4(QWidget *parent)
    : ListImportWindow(parent, QStringLiteral("TForm4"), QStringLiteral("Загрузка названий групп"),
                       QStringLiteral("Текст названий групп. Каждая строка является названием "
                                      "группы вопросов"))
{
    finishLayout();
}

void TForm4::N3_ZagrClick()
{
    if (!Form1)
        return;
    std::vector<std::string> lines;
    if (!takeLines(lines))
        return;
    std::vector<std::string> warnings;
    const bool done = runGuarded([&] {
        ImportWorkGuard guard(Form1->Table2);
        warnings = kv::import::importGroupNames(Form1->Table2, lines).warnings;
    });
    // On a failed import the window stays open and the tab stays as it was.
    if (!done)
        return;
    showImportWarnings(warnings, this);
    accept();
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
}

} // namespace kv::gui
