/*
 * Builds one browsing page over a single filtered view. A number field with a step control picks a
 * value of the setup's filter field. The grid, the navigator and the read-only text show the
 * matching records, and a locked combo shows the group name looked up in the groups view. Each
 * change to the number text runs applyFilter, which keeps at most three digits and either filters
 * the view on that number or, when the field is empty, switches filtering off. The count label
 * exists only when the setup asks for counts.
 */
#include "BrowsingPage.h"
#include "gui/WidgetHelpers.h"

#include "core/base/Schema.h"
#include "gui/MessageService.h"
#include "platform/store/Table.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupComboBox.h"
#include "widgets/DBMemo.h"
#include "widgets/DBNavigator.h"
#include "widgets/DigitKeyFilter.h"
#include "widgets/UpDown.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace kv::gui {

using kv::widgets::NavButton;
namespace field = kv::base::field;

namespace {

// Child names are the page name followed by a suffix: page "p" with part "Grid" gives "pGrid".
QString childName(const char *page, const char *part)
{
    return QString::fromLatin1(page) + QString::fromLatin1(part);
}

// The count follows the keys released in the number field.
class KeyReleaseWatch : public QObject
{
public:
    KeyReleaseWatch(QObject *parent, std::function<void()> onRelease)
        : QObject(parent), m_onRelease(std::move(onRelease))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease)
            m_onRelease();
        // Returning false lets the key still reach the field; the watch only observes.
        return false;
    }

private:
    std::function<void()> m_onRelease;
};

} // namespace

BrowsingPage::BrowsingPage(const Setup &setup, kv::store::Table &view, kv::store::Table &groups,
                           QWidget *parent)
    : QWidget(parent), m_view(view), m_filterField(setup.filterField)
{
    setObjectName(QString::fromLatin1(setup.name));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QGridLayout;
    top->addWidget(new QLabel(u(setup.numberCaption), this), 0, 0);
    m_numberEdit = new QLineEdit(u("1"), this);
    m_numberEdit->setObjectName(childName(setup.name, "NumberEdit"));
    m_numberEdit->setFixedWidth(60);
    kv::widgets::DigitKeyFilter::install(m_numberEdit);
    // The step control stands right beside its field.
    m_stepper = new kv::widgets::UpDown(this);
    m_stepper->setObjectName(childName(setup.name, "NumberStepper"));
    m_stepper->setAssociate(m_numberEdit);
    // The range 1..999 matches the three digits that applyFilter keeps.
    m_stepper->setMinimum(1);
    m_stepper->setMaximum(999);
    m_stepper->setPosition(1);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(0);
    pair->addWidget(m_numberEdit);
    pair->addWidget(m_stepper);
    pair->addStretch(1);
    top->addLayout(pair, 1, 0);
    auto *showAll = new QPushButton(u("Показать все"), this);
    showAll->setObjectName(childName(setup.name, "ShowAllButton"));
    showAll->setToolTip(u(setup.showAllHint));
    connect(showAll, &QPushButton::clicked, this, &BrowsingPage::showAll);
    top->addWidget(showAll, 1, 1);
    int column = 2;
    if (setup.counts) {
        m_countLabel = new QLabel(u("Всего вопросов показано - 0"), this);
        m_countLabel->setObjectName(childName(setup.name, "CountLabel"));
        m_countLabel->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
        top->addWidget(m_countLabel, 1, column++);
    }
    auto *groupCombo = new kv::widgets::DBLookupComboBox(this);
    groupCombo->setObjectName(childName(setup.name, "GroupCombo"));
    groupCombo->setField(&m_view, field::kGroup);
    groupCombo->setListSource(&groups, field::kGroup, field::kGroupName);
    groupCombo->setLocked(true);
    top->addWidget(groupCombo, 1, column);
    top->setColumnStretch(column, 1);
    layout->addLayout(top);

    auto *grid = new kv::widgets::DBGrid(this);
    grid->setObjectName(childName(setup.name, "Grid"));
    grid->setColumns(setup.columns);
    grid->setTable(&m_view);
    // With stretch 3 for the grid, 2 for the text and 0 for the navigator, the grid gets 3/5 of
    // the spare height.
    layout->addWidget(grid, 3);

    m_navigator = new kv::widgets::DBNavigator(this);
    m_navigator->setObjectName(childName(setup.name, "Navigator"));
    m_navigator->setTable(&m_view);
    m_navigator->setVisibleButtons(
        {NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last, NavButton::Refresh});
    layout->addWidget(m_navigator, 0, Qt::AlignLeft);

    auto *text = new kv::widgets::DBMemo(this);
    text->setObjectName(childName(setup.name, "TextView"));
    text->setField(&m_view, field::kQuestionText);
    text->setReadOnly(true);
    layout->addWidget(text, 2);

    // After "Показать все" the step control may stand at 0; a step brings its
    // lower bound back to 1.
    connect(m_stepper, &kv::widgets::UpDown::stepped, this, [this] {
        if (m_stepper->position() > 0)
            m_stepper->setMinimum(1);
    });
    // Connected after the field got its starting "1", so building the page does not filter the
    // view; the first filter comes with the first edit.
    connect(m_numberEdit, &QLineEdit::textChanged, this, &BrowsingPage::applyFilter);
    // The watch is parented to the field, which owns it; it exists only on pages with a count.
    if (m_countLabel)
        m_numberEdit->installEventFilter(
            new KeyReleaseWatch(m_numberEdit, [this] { refreshCount(); }));
}

void BrowsingPage::refreshList()
{
    // A closed view is left alone.
    if (m_view.isOpen())
        runGuarded([this] { m_view.refresh(); });
}

void BrowsingPage::setConfirmDelete(bool confirm)
{
    m_navigator->setConfirmDelete(confirm);
}

void BrowsingPage::refreshCount()
{
    if (!m_countLabel)
        return;
    // Stays 0 when the view is closed or reading the count fails.
    int count = 0;
    runGuarded([this, &count] {
        if (m_view.isOpen())
            count = m_view.recordCount();
    });
    m_countLabel->setText(u("Всего вопросов показано - ") + QString::number(count));
}

void BrowsingPage::applyFilter()
{
    QString digits;
    for (const QChar c : m_numberEdit->text()) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits != m_numberEdit->text())
        m_numberEdit->setText(digits); // runs this step again on the cleaned text
    if (digits.isEmpty()) {
        // No refreshCount here; typing is covered by the key-release watch, and showAll refreshes
        // on its own.
        runGuarded([this] { m_view.setFiltered(false); });
        return;
    }
    // A fourth digit typed after three pushes the first one out.
    if (digits.size() > 3) {
        // For example, "1234" becomes "234". Setting the text re-enters this method with "234", so
        // the inner call sets the filter, and this call then sets the same one again.
        digits = digits.mid(1, 3);
        m_numberEdit->setText(digits);
    }
    runGuarded([&] {
        // Digits pass through as typed: for field F, "007" gives "F=007".
        m_view.setFilter(std::string(m_filterField) + "=" + digits.toStdString());
        m_view.setFiltered(true);
    });
    refreshCount();
}

void BrowsingPage::showAll()
{
    // The first write makes the second a change even on an empty field.
    m_numberEdit->setText(QStringLiteral("1"));
    m_numberEdit->setText(QString());
    // Lowered to 0 so the control can stand at 0 beside the empty field; the first step brings the
    // minimum back to 1.
    m_stepper->setMinimum(0);
    m_stepper->setPosition(0);
    // The empty text has already switched filtering off through applyFilter, so this counts every
    // record of the view.
    refreshCount();
}

} // namespace kv::gui
