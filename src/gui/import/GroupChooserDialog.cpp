/*
 * A modal pick list over the groups file whose exec() result is the chosen group number plus 10.
 * The constructor binds a read-only table view to a two-column grid. showEvent opens that view
 * each time the window appears and hideEvent closes it, so every showing reads the file afresh. A
 * double click on a grid row runs chooseCurrentGroup, which reads the current record's group
 * number and ends the dialog with it.
 */
#include "GroupChooserDialog.h"

#include "core/base/BaseTables.h"
#include "gui/MessageService.h"
#include "widgets/DBGrid.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <limits>

namespace kv::gui {

GroupChooserDialog::GroupChooserDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("groupChooserDialog"));
    setWindowTitle(QStringLiteral("Выберите номер группы"));
    resize(500, 400);

    groups.setObjectName(QStringLiteral("groups"));
    groups.setFileName(kv::base::kGroupsFile);
    groups.setReadOnly(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    groupsGrid = new kv::widgets::DBGrid(this);
    groupsGrid->setObjectName(QStringLiteral("groupsGrid"));
    groupsGrid->setColumns(
        {{"NGRUPPY", QStringLiteral("№ группы"), kv::widgets::FieldKind::Integer},
         {"NAMEGRUPPA", QStringLiteral("Название группы"), kv::widgets::FieldKind::Text}});
    groupsGrid->setRowSelect(true);
    // The usual font, a little larger for a list read at a glance.
    QFont gridFont = groupsGrid->font();
    // Scaled rather than set, so the enlargement follows the platform's point size; e.g. 9 pt
    // becomes 11.25 pt.
    gridFont.setPointSizeF(gridFont.pointSizeF() * 1.25);
    groupsGrid->setFont(gridFont);
    groupsGrid->setTable(&groups);
    layout->addWidget(groupsGrid, 1);
    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    layout->addWidget(statusBar);

    connect(groupsGrid, &kv::widgets::DBGrid::recordDoubleClicked, this,
            &GroupChooserDialog::chooseCurrentGroup);

    // Centred on the available area of the primary screen, which excludes task bars; with no
    // primary screen the window keeps Qt's placement.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void GroupChooserDialog::chooseCurrentGroup()
{
    std::optional<std::int64_t> group;
    // The group stays empty when the view failed to open or holds no rows, so the double click
    // then ends with Rejected.
    if (groups.isOpen() && groups.recordCount() > 0)
        group = groups.integerField("NGRUPPY");
    // Numbers of 0 and below give no choice; one too large for a result too.
    if (group && *group > 0 && *group <= std::numeric_limits<int>::max() - 10)
        done(int(*group) + 10);
    else
        done(QDialog::Rejected);
}

void GroupChooserDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The isOpen check keeps a repeated show from reopening the view; a failed open goes through
    // runGuarded and leaves the grid empty.
    if (!groups.isOpen())
        runGuarded([this] { groups.open(); });
}

void GroupChooserDialog::hideEvent(QHideEvent *event)
{
    // Closed on every hide so the next showEvent finds it closed and opens it again.
    groups.close();
    QDialog::hideEvent(event);
}

} // namespace kv::gui
