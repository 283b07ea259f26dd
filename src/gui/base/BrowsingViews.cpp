// The browsing views "Просмотр групп" (questions of one group, groupQuestions) and
// "Просмотр билетов" (questions of one ticket, tickets): a number field with a
// step control sets the view's filter; "Показать все" lifts it.

#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"
#include "widgets/UpDown.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace kv::gui {

using kv::widgets::UpDown;

namespace {

// Puts the step control to the right of its field, in the field's cell.
void placeBeside(QLineEdit *field, UpDown *upDown)
{
    QWidget *page = field->parentWidget();
    for (QGridLayout *grid : page->findChildren<QGridLayout *>()) {
        const int index = grid->indexOf(field);
        if (index < 0)
            continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        grid->removeWidget(field);
        auto *pair = new QHBoxLayout;
        pair->setSpacing(0);
        pair->addWidget(field);
        pair->addWidget(upDown);
        pair->addStretch(1);
        grid->addLayout(pair, row, column, rowSpan, columnSpan);
        return;
    }
}

// The count label follows the keys released in the group view's field.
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
        return false;
    }

private:
    std::function<void()> m_onRelease;
};

} // namespace

void MainWindow::setUpBrowsing()
{
    const auto makeUpDown = [](QLineEdit *field, const char *name) {
        auto *upDown = new UpDown(field->parentWidget());
        upDown->setObjectName(QLatin1String(name));
        upDown->setAssociate(field);
        upDown->setMinimum(1);
        upDown->setMaximum(999);
        upDown->setPosition(1);
        placeBeside(field, upDown);
        return upDown;
    };
    groupViewNumberStepper = makeUpDown(groupViewNumberEdit, "groupViewNumberStepper");
    ticketViewNumberStepper = makeUpDown(ticketViewNumberEdit, "ticketViewNumberStepper");
    connect(groupViewNumberStepper, &UpDown::stepped, this, &MainWindow::groupViewNumberStepped);
    connect(ticketViewNumberStepper, &UpDown::stepped, this, &MainWindow::ticketViewNumberStepped);

    connect(groupViewNumberEdit, &QLineEdit::textChanged, this,
            [this] { applyViewFilter(groupViewNumberEdit); });
    connect(ticketViewNumberEdit, &QLineEdit::textChanged, this,
            [this] { applyViewFilter(ticketViewNumberEdit); });
    groupViewNumberEdit->installEventFilter(
        new KeyReleaseWatch(groupViewNumberEdit, [this] { refreshGroupViewCount(); }));
}

void MainWindow::refreshGroupViewCount()
{
    int count = 0;
    runGuarded([this, &count] {
        if (groupQuestions.isOpen())
            count = groupQuestions.recordCount();
    });
    groupViewCountLabel->setText(QString::fromUtf8("Всего вопросов показано - ") +
                                 QString::number(count));
}

void MainWindow::applyViewFilter(QLineEdit *field)
{
    const bool groupView = field == groupViewNumberEdit;
    kv::store::Table &view = groupView ? groupQuestions : tickets;
    const char *prefix = groupView ? "NGRUPPY=" : "NBILETA=";

    QString digits;
    for (const QChar c : field->text()) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits != field->text())
        field->setText(digits); // runs this step again on the cleaned text
    if (digits.isEmpty()) {
        runGuarded([&view] { view.setFiltered(false); });
        return;
    }
    // A fourth digit typed after three pushes the first one out.
    if (digits.size() > 3) {
        digits = digits.mid(1, 3);
        field->setText(digits);
    }
    runGuarded([&] {
        view.setFilter(prefix + digits.toStdString());
        view.setFiltered(true);
    });
    if (groupView)
        refreshGroupViewCount();
}

void MainWindow::showAllInView(QLineEdit *field)
{
    UpDown *upDown =
        field == groupViewNumberEdit ? groupViewNumberStepper : ticketViewNumberStepper;
    // The first write makes the second a change even on an empty field.
    field->setText(QStringLiteral("1"));
    field->setText(QString());
    upDown->setMinimum(0);
    upDown->setPosition(0);
    if (field == groupViewNumberEdit)
        refreshGroupViewCount();
}

void MainWindow::showAllGroups()
{
    showAllInView(groupViewNumberEdit);
}

void MainWindow::showAllTickets()
{
    showAllInView(ticketViewNumberEdit);
}

// After "Показать все" the step control may stand at 0; a step brings its
// lower bound back to 1.
void MainWindow::groupViewNumberStepped()
{
    if (groupViewNumberStepper->position() > 0)
        groupViewNumberStepper->setMinimum(1);
}

void MainWindow::ticketViewNumberStepped()
{
    if (ticketViewNumberStepper->position() > 0)
        ticketViewNumberStepper->setMinimum(1);
}

} // namespace kv::gui
