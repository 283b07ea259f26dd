#include "RecordEditingTab.h"

#include "gui/MessageService.h"
#include "platform/text/Cp1251.h"
#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"

#include <QPlainTextEdit>

#include <utility>

namespace kv::gui {

using kv::store::Table;
using kv::widgets::NavButton;

namespace {
const char *const kEditModeStatus = "режим РЕДАКТИРОВАНИЯ";
}

RecordEditingTab::RecordEditingTab(Table &view, const char *unsavedQuestion, QWidget *parent)
    : QWidget(parent), m_view(view), m_unsavedQuestion(unsavedQuestion)
{
    connect(&m_view, &Table::stateChanged, this, &RecordEditingTab::applyPendingLock);
}

void RecordEditingTab::bindList(kv::widgets::DBGrid *grid, kv::widgets::DBNavigator *navigator,
                                bool insertUnlocks)
{
    m_grid = grid;
    m_navigator = navigator;
    m_grid->setTable(&m_view);
    m_navigator->setTable(&m_view);
    m_navigator->beforeAction = [this, insertUnlocks](NavButton b) {
        beforeNavigation(b, insertUnlocks);
    };
    connect(m_grid, &kv::widgets::DBGrid::recordDoubleClicked, this,
            &RecordEditingTab::editOnDoubleClick);
}

std::string RecordEditingTab::editorBytes(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return kv::text::toCp1251(t);
}

void RecordEditingTab::setEditorsEditable(bool editable)
{
    if (m_view.controlsDisabled()) {
        m_pendingEditable = editable;
        return;
    }
    m_pendingEditable.reset();
    lockEditors(!editable);
}

void RecordEditingTab::applyPendingLock()
{
    if (m_pendingEditable && !m_view.controlsDisabled())
        setEditorsEditable(*m_pendingEditable);
}

void RecordEditingTab::setConfirmDelete(bool confirm)
{
    m_navigator->setConfirmDelete(confirm);
}

void RecordEditingTab::refreshList()
{
    if (m_view.isOpen())
        runGuarded([this] { m_view.refresh(); });
}

void RecordEditingTab::beforeNavigation(NavButton button, bool insertUnlocks)
{
    m_userInserts = button == NavButton::Insert;
    switch (button) {
    case NavButton::Insert:
        if (insertUnlocks)
            setEditorsEditable(true);
        break;
    case NavButton::Edit:
        setEditorsEditable(true);
        break;
    case NavButton::Post:
        saveEdit();
        break;
    case NavButton::Cancel:
    case NavButton::Refresh:
        setEditorsEditable(false);
        break;
    default:
        break;
    }
}

void RecordEditingTab::editOnDoubleClick()
{
    // A base that is only read is browsed, never edited.
    if (!m_view.isOpen() || m_view.readOnly())
        return;
    if (!m_view.isEditing()) {
        m_userInserts = m_view.recordCount() == 0; // an empty list starts a new record
        runGuarded([this] { m_view.edit(); });
        m_userInserts = false;
    }
    // What the user types next goes into the record's text, not the list.
    if (m_view.isEditing())
        textEditor()->setFocus(Qt::OtherFocusReason);
}

void RecordEditingTab::editStarted()
{
    m_typed = false;
    emit statusChanged(QString::fromUtf8(kEditModeStatus));
    setEditorsEditable(true);
}

void RecordEditingTab::editEnded(Table &view)
{
    emit statusChanged(QString());
    setEditorsEditable(false);
    if (&view == &m_view)
        dropUntypedNewRecord(view);
    m_typed = false;
}

void RecordEditingTab::viewClosed()
{
    m_typed = false;
    emit statusChanged(QString());
}

void RecordEditingTab::rememberUserRecord(Table &view)
{
    if (&view == &m_view && std::exchange(m_userInserts, false))
        m_newRecord = view.bookmark();
}

void RecordEditingTab::markTyped()
{
    if (m_view.isEditing())
        m_typed = true;
}

void RecordEditingTab::watchTyping(QPlainTextEdit *editor)
{
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
        if (!editor->isReadOnly())
            markTyped();
    });
}

void RecordEditingTab::dropUntypedNewRecord(Table &view)
{
    // A record is stored as soon as "+" is pressed (or a double click starts
    // an empty list), so that it has its numbers at once; one whose first
    // edit ends with nothing typed into it (cancelled, saved as it was, left
    // for another record, or another "+") is taken back, so that clicks
    // alone leave no empty record behind.
    const kv::store::Bookmark mark = std::exchange(m_newRecord, -1);
    if (mark < 0 || m_typed || view.isEditing() || view.bookmark() != mark)
        return;
    m_droppingUntypedRecord = true;
    runGuarded([&view] { view.remove(); });
    m_droppingUntypedRecord = false;
}

bool RecordEditingTab::acceptUnconvertible(const QString &text)
{
    const QString lost = kv::text::unconvertibleCharacters(text);
    if (lost.isEmpty())
        return true;
    const QString message =
        QString::fromUtf8("Эти знаки нельзя сохранить в базе: %1\n"
                          "Вместо каждого из них будет записан знак \"?\". Сохранить?")
            .arg(lost);
    return MessageService::show(QString::fromUtf8("ВНИМАНИЕ"), message, MessageButtons::OkCancel,
                                MessageIcon::Warning, this) == MessageAnswer::Ok;
}

bool RecordEditingTab::resolvePendingEditBeforeClose()
{
    // Typed text is never dropped without a word: the user saves it, drops
    // it, or goes back to the window (Cancel, Escape), where nothing changed.
    if (!m_view.isOpen() || !m_view.isEditing())
        return true;
    if (!m_typed) {
        // Nothing typed: the edit ends as moving away ends it (a new record
        // made by clicks alone is taken back).
        return runGuarded([this] { m_view.cancel(); });
    }
    switch (MessageService::show(QString::fromUtf8("ВНИМАНИЕ"),
                                 QString::fromUtf8(m_unsavedQuestion),
                                 MessageButtons::SaveDiscardCancel, MessageIcon::Question, this)) {
    case MessageAnswer::Ok:
        try {
            saveEdit();
            m_view.post();
        } catch (const kv::widgets::CommandDeclined &) {
            return false;
        } catch (const std::exception &e) {
            MessageService::showError(e, this);
            return false;
        }
        return true;
    case MessageAnswer::Discard:
        // Dropped as if never typed: a new record goes as well.
        m_typed = false;
        return runGuarded([this] { m_view.cancel(); });
    case MessageAnswer::Cancel:
        return false;
    }
    return false;
}

void RecordEditingTab::savePendingEditOnExit()
{
    if (!m_view.isOpen() || !m_view.isEditing())
        return;
    if (!m_typed || !MessageService::confirm(QString::fromUtf8("ВНИМАНИЕ"),
                                             QString::fromUtf8(m_unsavedQuestion), this)) {
        m_typed = false;
        runGuarded([this] { m_view.cancel(); });
        return;
    }
    try {
        saveEdit();
        m_view.post();
    } catch (const kv::widgets::CommandDeclined &) {
    } catch (const std::exception &e) {
        MessageService::showError(e, this);
    }
}

} // namespace kv::gui
