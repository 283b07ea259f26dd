/*
 * A row of ten tool buttons that drives a store Table. Each click runs the matching Table call,
 * and every button's enabled state is recomputed from the table's open, read-only, editing,
 * current-row and record-count values. setTable wires the table's stateChanged, currentChanged and
 * rowsReset signals to updateButtons, and clickButton calls updateButtons again after each
 * command, so the bar follows changes made elsewhere as well as its own. A command first passes
 * the optional beforeAction hook and, for Delete, an optional confirmation; a CommandDeclined
 * thrown there ends it quietly. kButtons, indexed by the NavButton value, supplies each button's
 * object name, glyph and hint.
 */
#include "DBNavigator.h"

#include "UiHooks.h"
#include "platform/store/Table.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace kv::widgets {

namespace {
// Fixed text for one button: name becomes the object name after the "nb" prefix, glyph is the
// button's text, and hint is both its tooltip and its accessible name.
struct ButtonInfo
{
    const char *name;
    const char *glyph;
    const char *hint;
};

// Entries must stay in NavButton order because indexOf just casts the enumerator;
// NavButton::Delete is 5 and so picks the sixth entry. A new button needs an enumerator, an entry
// here and a new kNavButtonCount.
constexpr std::array<ButtonInfo, kNavButtonCount> kButtons{{
    {"First", "|◀", "Перейти на первую запись"},
    {"Prior", "◀", "Перейти на предыдущую запись"},
    {"Next", "▶", "Перейти на следующую запись"},
    {"Last", "▶|", "Перейти на последнюю запись"},
    {"Insert", "+", "Добавить запись"},
    {"Delete", "−", "УДАЛИТЬ запись"},
    {"Edit", "▲", "Редактировать запись"},
    {"Post", "✔", "Сохранить изменения"},
    {"Cancel", "✘", "Отменить изменения"},
    {"Refresh", "↻", "Обновить данные"},
}};

int indexOf(NavButton b)
{
    // Relies on the enumerators keeping their default values 0 to 9; there is no range check.
    return static_cast<int>(b);
}
} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    // Zero margins and spacing make the buttons sit flush as one bar.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kNavButtonCount; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("nb") + QLatin1String(kButtons[i].name));
        b->setText(QString::fromUtf8(kButtons[i].glyph));
        b->setToolTip(QString::fromUtf8(kButtons[i].hint));
        b->setAccessibleName(QString::fromUtf8(kButtons[i].hint));
        // Only the height is fixed here; the width waits until every button has its text.
        b->setFixedHeight(25);
        // With NoFocus, clicking a button leaves keyboard focus on whatever widget had it.
        b->setFocusPolicy(Qt::NoFocus);
        const auto which = static_cast<NavButton>(i);
        // which is captured by value, so each lambda keeps its own button; clicks take the same
        // clickButton path as calls from code.
        connect(b, &QToolButton::clicked, this, [this, which] { clickButton(which); });
        layout->addWidget(b);
        // Slot i holds the button for enumerator i, which every later lookup through indexOf
        // depends on.
        m_buttons[i] = b;
    }
    // Equal buttons, wide enough for the widest glyph in this font.
    int width = 28;
    // sizeHint is read only after all glyphs are set. If the widest hint is 34, every button
    // becomes 34 wide; below 28 the floor of 28 applies.
    for (QToolButton *b : m_buttons)
        width = std::max(width, b->sizeHint().width());
    for (QToolButton *b : m_buttons)
        b->setFixedWidth(width);
    // There is no table yet, so this disables every button.
    updateButtons();
}

QString DBNavigator::hint(NavButton button)
{
    return QString::fromUtf8(kButtons[indexOf(button)].hint);
}

QToolButton *DBNavigator::button(NavButton button) const
{
    return m_buttons[indexOf(button)];
}

void DBNavigator::setTable(kv::store::Table *table)
{
    // Drops all links from the old table to this widget, so it stops refreshing the buttons.
    // m_table is a QPointer and reads null once its table is destroyed.
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    if (m_table) {
        connect(m_table, &kv::store::Table::stateChanged, this, &DBNavigator::updateButtons);
        connect(m_table, &kv::store::Table::currentChanged, this, &DBNavigator::updateButtons);
        connect(m_table, &kv::store::Table::rowsReset, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

void DBNavigator::setVisibleButtons(std::initializer_list<NavButton> buttons)
{
    // Hides every button first, so a button missing from the list ends hidden. The layout keeps
    // its fixed order whatever order the list uses, and duplicates do no harm.
    for (QToolButton *b : m_buttons)
        b->setVisible(false);
    for (NavButton b : buttons)
        m_buttons[indexOf(b)]->setVisible(true);
}

bool DBNavigator::isButtonVisible(NavButton button) const
{
    // isHidden reports the button's own flag, so the answer holds even while the navigator itself
    // is not shown.
    return !m_buttons[indexOf(button)]->isHidden();
}

void DBNavigator::updateButtons()
{
    // These defaults apply with no table or a closed one: every flag is false and empty is true,
    // so all ten buttons end disabled.
    bool active = false, canModify = false, editing = false, up = false, down = false, empty = true;
    if (m_table && m_table->isOpen()) {
        active = true;
        canModify = !m_table->readOnly();
        editing = m_table->isEditing();
        guarded([&] {
            // Example with 5 records: row 0 gives up false and down true; row 4 gives up true and
            // down false; row -1 (no current record) gives both false.
            const int count = m_table->recordCount();
            const int row = m_table->currentRow();
            empty = count <= 0;
            up = row > 0;
            down = row >= 0 && row < count - 1;
        });
    }
    // Rules applied below: Delete also needs a record, Edit only when not already editing, Post
    // and Cancel only while editing, and Refresh whenever the table is open, even read-only.
    const auto set = [this](NavButton b, bool on) { m_buttons[indexOf(b)]->setEnabled(on); };
    set(NavButton::First, up);
    set(NavButton::Prior, up);
    set(NavButton::Next, down);
    set(NavButton::Last, down);
    set(NavButton::Insert, canModify);
    set(NavButton::Delete, canModify && !empty);
    set(NavButton::Edit, canModify && !editing);
    set(NavButton::Post, canModify && editing);
    set(NavButton::Cancel, canModify && editing);
    set(NavButton::Refresh, active);
}

void DBNavigator::clickButton(NavButton button)
{
    guarded([&] {
        try {
            // CommandDeclined is caught inside the guarded call and never leaves it; any other
            // exception from the hook or the table passes out to guarded.
            runCommand(button);
        } catch (const CommandDeclined &) {
        }
    });
    // Runs even after a declined or failed command, so the buttons match whatever state the table
    // was left in.
    updateButtons();
}

void DBNavigator::runCommand(NavButton button)
{
    // With no table, the hook is not called either.
    if (!m_table)
        return;
    if (beforeAction)
        beforeAction(button);
    kv::store::Table &t = *m_table;
    switch (button) {
    case NavButton::First:
        t.first();
        break;
    case NavButton::Prior:
        t.prior();
        break;
    case NavButton::Next:
        t.next();
        break;
    case NavButton::Last:
        t.last();
        break;
    case NavButton::Insert:
        t.insert();
        break;
    case NavButton::Delete:
        // With confirmation off the record is removed at once; otherwise it is removed only when
        // confirm returns true.
        if (!m_confirmDelete ||
            confirm(QStringLiteral("Подтверждение"), QStringLiteral("Удалить запись?")))
            t.remove();
        break;
    case NavButton::Edit:
        t.edit();
        break;
    case NavButton::Post:
        t.post();
        break;
    case NavButton::Cancel:
        t.cancel();
        break;
    case NavButton::Refresh:
        t.refresh();
        break;
    }
}

} // namespace kv::widgets
