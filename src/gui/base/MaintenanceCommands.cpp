// "Упаковать базы" (menu "&Файл") and "Удалить все вопросы и группы" (menu
// "&Настройка"): both rewrite the table files while holding them alone.

#include "ViewsSetAside.h"

#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"

#include <array>

namespace kv::gui {

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

bool ask(MainWindow &form, const char *title, const char *text)
{
    return MessageService::show(u(title), u(text), MessageButtons::OkCancel, MessageIcon::None,
                                &form) == MessageAnswer::Ok;
}

const char *const kClearTitle = "ВНИМАНИЕ !!! УДАЛЕНИЕ ВСЕХ ВОПРОСОВ И ГРУПП";

// Closes every view, opens the questions, groups and tickets tables for
// exclusive use, empties the questions and groups when asked, packs the
// three (all in one replacement) and opens every view again for shared use. A table that another
// view or program holds stops the work at that step; the views are opened
// again all the same and the error is shown.
void rewriteTables(MainWindow &form, bool emptyQuestionsAndGroups)
{
    WaitCursor wait;
    ViewsSetAside aside(
        {&form.questions, &form.groups, &form.tickets, &form.groupQuestions, &form.groupNames});
    const std::array<kv::store::Table *, 3> tables{&form.questions, &form.groups, &form.tickets};
    runGuarded([&] {
        for (kv::store::Table *t : tables) {
            t->setExclusive(true);
            t->open();
        }
        // The three files are replaced together: a failure, or the machine
        // stopping, leaves either the old base or the new one.
        kv::store::Table::rewriteTogether(
            {&form.questions, &form.groups, &form.tickets},
            {emptyQuestionsAndGroups, emptyQuestionsAndGroups, false});
    });
    for (kv::store::Table *t : tables) {
        t->close();
        t->setExclusive(false);
    }
    aside.reopen();
}

} // namespace

void MainWindow::packTables()
{
    if (!ask(*this, "ВНИМАНИЕ !!!", "Упаковать базы?"))
        return;
    rewriteTables(*this, false);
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
    rewriteTables(*this, true);
}

} // namespace kv::gui
