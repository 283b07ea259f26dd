// "Упаковать базы" (menu "&Файл") and "Удалить все вопросы и группы" (menu
// "&Настройка"): both rewrite the table files while holding them alone.

#include "ViewsSetAside.h"
#include "gui/WidgetHelpers.h"

#include "core/base/BaseMaintenance.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"

namespace kv::gui {

namespace {

bool ask(MainWindow &form, const char *title, const char *text)
{
    return MessageService::show(u(title), u(text), MessageButtons::OkCancel, MessageIcon::None,
                                &form) == MessageAnswer::Ok;
}

const char *const kClearTitle = "ВНИМАНИЕ !!! УДАЛЕНИЕ ВСЕХ ВОПРОСОВ И ГРУПП";

} // namespace

// Closes every view, empties the questions and groups when asked and packs
// the three tables in one replacement, and opens every view again for shared
// use. A table that another view or program holds stops the work at that
// step; the views are opened again all the same and the error is shown.
void MainWindow::rewriteTables(bool emptyQuestionsAndGroups)
{
    WaitCursor wait;
    ViewsSetAside aside({&m_views.questions, &m_views.groups, &m_views.tickets,
                         &m_views.groupQuestions, &m_views.groupNames});
    runGuarded([&] {
        kv::base::rewriteBaseTables(m_views.questions, m_views.groups, m_views.tickets,
                                    emptyQuestionsAndGroups);
    });
    aside.reopen();
}

void MainWindow::packTables()
{
    if (!ask(*this, "ВНИМАНИЕ !!!", "Упаковать базы?"))
        return;
    rewriteTables(false);
}

void MainWindow::deleteAllQuestionsAndGroups()
{
    if (ask(*this, kClearTitle, "Перед удалением предварительно сохранить базу вопросов?")) {
        // A failed save stops the command before anything is deleted.
        WaitCursor wait;
        if (!runGuarded([this] { saveCurrentBase(); }))
            return;
    }
    if (!ask(*this, kClearTitle, "Произвести удаление?"))
        return;
    rewriteTables(true);
}

} // namespace kv::gui
