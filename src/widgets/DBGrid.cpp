/*
 * Shows a kv::store::Table in a read-only QTableView through its own model and keeps the table's
 * current row and the view's current row in step, both ways. syncToTable follows the table after
 * its signals, after a model reset, and after a change of columns. onCurrentRowChanged moves the
 * table when the user picks a row and then follows the table again. m_syncing stops each side's
 * change from echoing back into the other.
 */
#include "DBGrid.h"

#include "UiHooks.h"
#include "platform/store/Table.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>

namespace kv::widgets {

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    setModel(&m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRowSelect(true);
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    // Row height follows the font: its height plus 6 pixels, renewed in changeEvent.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DBGrid::onCurrentRowChanged);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &DBGrid::syncToTable);
}

void DBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        // The column titles in the same font as the rows.
        horizontalHeader()->setFont(font());
    }
}

void DBGrid::setRowSelect(bool rowSelect)
{
    setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows
                                   : QAbstractItemView::SelectItems);
}

void DBGrid::setTable(kv::store::Table *table)
{
    // Signals from the table shown before no longer reach this grid.
    if (m_model.table())
        disconnect(m_model.table(), nullptr, this, nullptr);
    m_model.setTable(table);
    if (table) {
        connect(table, &kv::store::Table::currentChanged, this, &DBGrid::syncToTable);
        connect(table, &kv::store::Table::stateChanged, this, &DBGrid::syncToTable);
    }
    syncToTable();
}

void DBGrid::setColumns(std::vector<GridColumn> columns)
{
    m_model.setColumns(std::move(columns));
    // Every column but the last is fitted to its contents; the last one stretches to the grid's
    // width.
    for (int c = 0; c + 1 < m_model.columnCount(); ++c)
        resizeColumnToContents(c);
    syncToTable();
}

void DBGrid::syncToTable()
{
    kv::store::Table *t = m_model.table();
    if (m_syncing || m_model.detached())
        return;
    int row = -1;
    if (t && t->isOpen())
        guarded([&] { row = t->currentRow(); });
    // A table row that the model does not show clears the selection instead.
    if (row >= m_model.rowCount())
        row = -1;
    const QModelIndex cur = currentIndex();
    if (row < 0) {
        if (cur.isValid()) {
            m_syncing = true;
            selectionModel()->clear();
            m_syncing = false;
        }
        return;
    }
    // Already in place, so the selection is not changed and no currentRowChanged follows.
    if (cur.isValid() && cur.row() == row && selectionModel()->isSelected(cur))
        return;
    m_syncing = true;
    // The column of the current cell is kept, so moving between rows leaves the cursor in its
    // column.
    const QModelIndex target = m_model.index(row, cur.isValid() ? cur.column() : 0);
    // In row mode the whole row is selected; otherwise only the cell is.
    const auto flags = QItemSelectionModel::ClearAndSelect |
                       (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows
                                                          : QItemSelectionModel::NoUpdate);
    selectionModel()->setCurrentIndex(target, flags);
    scrollTo(target);
    m_syncing = false;
}

void DBGrid::onCurrentRowChanged(const QModelIndex &current, const QModelIndex &)
{
    if (m_syncing || !current.isValid())
        return;
    kv::store::Table *t = m_model.table();
    if (!t || !t->isOpen())
        return;
    // Set while the table moves, so that signals from the table make syncToTable return at once
    // instead of moving the view midway.
    m_syncing = true;
    guarded([&] {
        if (t->currentRow() != current.row())
            t->moveTo(current.row());
    });
    m_syncing = false;
    // The view may have refused or ended elsewhere (a failed post): follow it.
    syncToTable();
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Emitted after the base handling, and only for the left button.
    if (event->button() == Qt::LeftButton)
        emit recordDoubleClicked();
}

} // namespace kv::widgets
