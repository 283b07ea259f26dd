#pragma once
// What the two editing tabs ("Вопросы", "Группы") share: a list over one
// table view with its navigator, editors that are locked unless a record is
// edited, the edit-mode line of the status bar, a record started by the user
// that is taken back when nothing was typed into it, and the question about
// typed text when the program closes.

#include "platform/store/Table.h"

#include <QWidget>

#include <optional>
#include <string>

class QPlainTextEdit;

namespace kv::widgets {
class DBGrid;
class DBNavigator;
enum class NavButton;
} // namespace kv::widgets

namespace kv::gui {

class RecordEditingTab : public QWidget
{
    Q_OBJECT
public:
    // The editors unlocked (a record is edited) or locked. While a walk holds
    // the bound controls back (an import, a renumbering), the lock is
    // restyled once, when the walk lets them go.
    void setEditorsEditable(bool editable);
    // "Удалить запись?" before a delete.
    void setConfirmDelete(bool confirm);
    // The tab is shown: the list is read again (a view that could not be
    // opened at start-up is left alone; the start-up reported it).
    void refreshList();

    // Before the window closes: typed text is saved, dropped or keeps the
    // window open, as the user answers. False: the window stays.
    bool resolvePendingEditBeforeClose();
    // The program ends without the window being closed first (the desktop
    // session ends): OK saves the typed text, Cancel drops it.
    void savePendingEditOnExit();

    // An editor's text as the program's 8-bit text with CR LF line breaks.
    static std::string editorBytes(const QString &text);

signals:
    // The status line's text: "режим РЕДАКТИРОВАНИЯ" while a record is edited.
    void statusChanged(const QString &text);

protected:
    RecordEditingTab(kv::store::Table &view, const char *unsavedQuestion, QWidget *parent);

    // Locks (or unlocks) the tab's editors.
    virtual void lockEditors(bool locked) = 0;
    // Hands the editors' texts to the record being edited; throws
    // CommandDeclined when the user declines, or an error.
    virtual void saveEdit() = 0;
    // The editor that takes the keyboard when an edit starts from the list.
    virtual QWidget *textEditor() const = 0;

    // Binds the list and the navigator to the view; `insertUnlocks`: the
    // navigator's "+" unlocks the editors before the insert runs.
    void bindList(kv::widgets::DBGrid *grid, kv::widgets::DBNavigator *navigator,
                  bool insertUnlocks);
    // The shared steps of the view's edit events.
    void editStarted();
    void editEnded(kv::store::Table &view);
    void viewClosed();
    // Before and after an insert: the record the user started is remembered
    // until its first edit ends.
    void insertStarting() { m_newRecord = -1; }
    void rememberUserRecord(kv::store::Table &view);
    // Marks the record as typed into while the view edits.
    void markTyped();
    // Text reaching `editor` while it is unlocked marks the record as typed into.
    void watchTyping(QPlainTextEdit *editor);

    // Names the characters Windows-1251 cannot hold: true when the user goes
    // on (they become '?'), or when there are none.
    bool acceptUnconvertible(const QString &text);

    kv::store::Table &m_view;
    kv::widgets::DBGrid *m_grid = nullptr;
    kv::widgets::DBNavigator *m_navigator = nullptr;
    bool m_typed = false;                 // the user changed the record through the editors
    bool m_droppingUntypedRecord = false; // an untyped new record is being taken back

private:
    void beforeNavigation(kv::widgets::NavButton button, bool insertUnlocks);
    void editOnDoubleClick();
    void applyPendingLock();
    void dropUntypedNewRecord(kv::store::Table &view);

    const char *m_unsavedQuestion;
    bool m_userInserts = false;            // the user asks for the insert about to run
    kv::store::Bookmark m_newRecord = -1;  // the user's new record (-1: none)
    std::optional<bool> m_pendingEditable; // restyled when the controls come back
};

} // namespace kv::gui
