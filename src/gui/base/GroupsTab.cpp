/*
 * Builds the "Группы" tab on the groups view: a grid of numbers and names, a navigator, a
 * three-digit number field and a name memo, both editors bound to the view and locked until an
 * edit starts. The constructor hooks the same insert, edit, post, cancel and close steps into the
 * groups view and the group-names lookup view, so a group added through either gets its number
 * from nextGroupNumber in beforeInsert and is stored by storeNewGroup in afterInsert, with
 * m_newNumber carrying the number between the two. saveEdit runs on save: it checks the number and
 * the name, and only then writes both fields.
 */
#include "GroupsTab.h"
#include "gui/WidgetHelpers.h"

#include "BaseViews.h"

#include "core/base/Numbering.h"
#include "core/base/Schema.h"
#include "platform/text/Cp1251.h"
#include "platform/text/TextHelpers.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/DBNavigator.h"
#include "widgets/DigitKeyFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <stdexcept>

namespace kv::gui {

using kv::store::Table;
using kv::widgets::FieldKind;
namespace field = kv::base::field;

namespace {

// A group name on one line, from the editor's text: every line break
// becomes ¶. A ¶ already in the name stays a ¶, so that the name never holds
// a line break.
std::string groupNameLine(const QString &text)
{
    // Each CR becomes the ¶ byte and each LF is dropped, so the CR LF pair that editorBytes gives
    // for a break leaves one ¶: "a\r\nb" becomes "a¶b".
    std::string out;
    for (const char c : RecordEditingTab::editorBytes(text)) {
        if (c == '\r')
            out += '\xB6';
        else if (c != '\n')
            out += c;
    }
    // The joined line goes through cutToFieldWidth before it is returned and stored in the name
    // field.
    return kv::text::cutToFieldWidth(out);
}

} // namespace

GroupsTab::GroupsTab(BaseViews &views, QWidget *parent)
    : RecordEditingTab(views.groups, "Группа редактируется и не сохранена. Сохранить изменения?",
                       parent),
      m_groups(views.groups)
{
    setObjectName(QStringLiteral("groupsTab"));
    auto *layout = new QVBoxLayout(this);

    auto *grid = new kv::widgets::DBGrid(this);
    grid->setObjectName(QStringLiteral("groupsGrid"));
    grid->setColumns({{field::kGroup, u("№ группы"), FieldKind::Integer},
                      {field::kGroupName, u("Название группы"), FieldKind::Text}});
    layout->addWidget(grid, 3);

    auto *bar = new QHBoxLayout;
    auto *navigator = new kv::widgets::DBNavigator(this);
    navigator->setObjectName(QStringLiteral("groupsNavigator"));
    bar->addWidget(navigator);
    bar->addSpacing(16);
    bar->addWidget(new QLabel(u("№ группы"), this));
    m_numberEdit = new kv::widgets::DBEdit(this);
    m_numberEdit->setObjectName(QStringLiteral("groupNumberEdit"));
    // The field holds the group number as an integer, takes at most three characters and digits
    // only, and stays locked until an edit starts.
    m_numberEdit->setField(&m_groups, field::kGroup, FieldKind::Integer);
    m_numberEdit->setMaxLength(3);
    m_numberEdit->setFixedWidth(60);
    m_numberEdit->setLocked(true);
    kv::widgets::DigitKeyFilter::install(m_numberEdit);
    bar->addWidget(m_numberEdit);
    bar->addStretch(1);
    layout->addLayout(bar);
    bindList(grid, navigator, true);

    m_nameEdit = new kv::widgets::DBMemo(this);
    m_nameEdit->setObjectName(QStringLiteral("groupNameEdit"));
    m_nameEdit->setField(&m_groups, field::kGroupName);
    m_nameEdit->setLocked(true);
    layout->addWidget(m_nameEdit, 1);

    // The group steps serve the editing view and the lookup view alike.
    for (Table *view : {&views.groups, &views.groupNames}) {
        // The next number is taken from t, the view being inserted into, and kept in m_newNumber
        // until afterInsert stores the record.
        view->beforeInsert = [this](Table &t) {
            insertStarting();
            m_newNumber = kv::base::nextGroupNumber(t);
            // Both editors are made writable here on an insert in either view.
            m_numberEdit->setReadOnly(false);
            m_nameEdit->setReadOnly(false);
        };
        view->afterInsert = [this](Table &t) {
            kv::base::storeNewGroup(t, m_newNumber);
            rememberUserRecord(t);
        };
        view->afterEdit = [this](Table &) { editStarted(); };
        view->afterPost = [this](Table &t) { editEnded(t); };
        // A cancel ends the edit through the same editEnded step as a post.
        view->afterCancel = view->afterPost;
        view->afterClose = [this](Table &) {
            viewClosed();
            setEditorsEditable(false);
        };
        // Deleting a group has no follow-up step; any hook set earlier on either view is cleared.
        view->afterDelete = nullptr;
    }

    // Text reaching an unlocked editor while the view edits is the user's.
    watchTyping(m_nameEdit);
    // textEdited is emitted only for user input, not for setText, so loading a record into the
    // field does not mark the edit as typed.
    connect(m_numberEdit, &QLineEdit::textEdited, this, &GroupsTab::markTyped);
}

QWidget *GroupsTab::textEditor() const
{
    return m_nameEdit;
}

void GroupsTab::lockEditors(bool locked)
{
    m_numberEdit->setLocked(locked);
    m_nameEdit->setLocked(locked);
}

// A failed check throws, so the save stops before either field is written: a number that
// parseInteger rejects raises an error quoting the text, and a declined warning about unstorable
// characters raises CommandDeclined.
void GroupsTab::saveEdit()
{
    const QString number = m_numberEdit->text();
    const std::optional<std::int64_t> value = kv::text::parseInteger(number.toStdString());
    if (!value)
        throw std::runtime_error(QString::fromUtf8("\"%1\" не является допустимым целым числом")
                                     .arg(number)
                                     .toStdString());
    const QString name = m_nameEdit->toPlainText();
    if (!acceptUnconvertible(name))
        throw kv::widgets::CommandDeclined{};
    // The name is written as one line, built from the memo's text by groupNameLine.
    m_groups.setIntegerField(field::kGroup, *value);
    m_groups.setTextField(field::kGroupName, groupNameLine(name));
    setEditorsEditable(false);
}

} // namespace kv::gui
