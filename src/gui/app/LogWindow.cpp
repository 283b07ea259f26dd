/*
 * Logs operations in a dialog whose tree list has three columns: the row number, the operation and
 * the line. Changes to the model's rows renumber the first column. An event filter on the list's
 * viewport turns each row's texts into its tooltip. Saving writes one TAB-separated line per
 * complete row to Log.txt, either on the button or, when the keep-log box is ticked, in the
 * destructor.
 */
#include "LogWindow.h"

#include "core/import/TextList.h"
#include "gui/MessageService.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QStringList>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv::gui {

namespace {

QPushButton *boldButton(const QString &caption, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    // Without auto-default, a button does not become the dialog's default on focus, so Enter does
    // not press it.
    button->setAutoDefault(false);
    return button;
}

// A sub-item exists when its column was given a text (an empty one included).
bool hasSubItem(const QTreeWidgetItem *item, int column)
{
    // A column set to "" stores a valid empty string and counts. A column never set holds an
    // invalid QVariant and does not.
    return item->data(column, Qt::DisplayRole).isValid();
}

} // namespace

LogWindow::LogWindow(const QString &logFolder, QWidget *parent)
    : QDialog(parent),
      m_logFolder(logFolder.isEmpty() ? QCoreApplication::applicationDirPath() : logFolder)
{
    setObjectName(QStringLiteral("logWindow"));
    setWindowTitle(QStringLiteral("Журнал"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    resize(952, 523);
    setFont(QFont(QStringLiteral("Tahoma")));

    keepLogCheck = new QCheckBox(QStringLiteral("Вести  журнал"), this);
    keepLogCheck->setObjectName(QStringLiteral("keepLogCheck"));
    keepLogCheck->setChecked(false);
    saveButton =
        boldButton(QStringLiteral("Сохранить журнал в файл \"Log.txt\""), "saveButton", this);

    entriesList = new QTreeWidget(this);
    entriesList->setObjectName(QStringLiteral("entriesList"));
    entriesList->setRootIsDecorated(false);
    entriesList->setSelectionBehavior(QAbstractItemView::SelectRows);
    entriesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    entriesList->setColumnCount(3);
    entriesList->setHeaderLabels({QString(), QStringLiteral("Операция"), QStringLiteral("Строка")});
    entriesList->header()->setStretchLastSection(true);
    entriesList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    entriesList->setColumnWidth(0, 65);
    // Tooltip events go to the viewport, not to the tree widget, so the filter sits there.
    entriesList->viewport()->installEventFilter(this);
    QAbstractItemModel *model = entriesList->model();
    // Inserting, removing or moving rows renumbers every row. Clearing the list empties it and
    // leaves nothing to number.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { numberRows(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { numberRows(); });
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] { numberRows(); });

    clearButton = boldButton(QStringLiteral("Очистить"), "clearButton", this);
    okButton = boldButton(QStringLiteral("Закрыть"), "okButton", this);

    auto *top = new QHBoxLayout;
    top->addWidget(keepLogCheck);
    top->addWidget(saveButton);
    top->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(clearButton);
    bottom->addWidget(okButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(entriesList, 1);
    layout->addLayout(bottom);

    connect(saveButton, &QPushButton::clicked, this, &LogWindow::saveLogClicked);
    connect(clearButton, &QPushButton::clicked, this, &LogWindow::clearEntries);
    // Esc closes the dialog as "Закрыть" does.
    connect(okButton, &QPushButton::clicked, this, &LogWindow::okClicked);
}

LogWindow::~LogWindow()
{
    if (keepLogCheck->isChecked())
        runGuarded([this] { saveLog(); });
}

QString LogWindow::logFilePath() const
{
    return m_logFolder + QStringLiteral("/Log.txt");
}

QString LogWindow::entryHint(const QTreeWidgetItem *item)
{
    QStringList parts;
    // Only the operation and line columns count. For example, operation "Open" with a line never
    // set gives "Open", and both set give "Open\nline".
    for (int column = 1; column <= 2; ++column)
        if (hasSubItem(item, column))
            parts << item->text(column);
    return parts.join(QLatin1Char('\n'));
}

void LogWindow::numberRows()
{
    for (int row = 0; row < entriesList->topLevelItemCount(); ++row) {
        const QString number = QString::number(row + 1);
        QTreeWidgetItem *item = entriesList->topLevelItem(row);
        // Rows whose number is already right are not rewritten.
        if (item->text(0) != number)
            item->setText(0, number);
    }
}

bool LogWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == entriesList->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const QTreeWidgetItem *item = entriesList->itemAt(help->pos())) {
            const QString tip = entryHint(item);
            if (!tip.isEmpty()) {
                QToolTip::showText(help->globalPos(), tip, entriesList->viewport());
                return true;
            }
        }
        // With no row under the cursor, or a row with no sub-items, any tooltip is hidden and the
        // event is consumed, so the list shows no tip of its own.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void LogWindow::clearEntries()
{
    entriesList->clear();
}

void LogWindow::okClicked()
{
    close();
}

void LogWindow::saveLogClicked()
{
    runGuarded([this] { saveLog(); });
}

void LogWindow::saveLog()
{
    QStringList lines;
    for (int row = 0; row < entriesList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = entriesList->topLevelItem(row);
        // A row lacking either sub-item is left out of the file.
        if (!hasSubItem(item, 1) || !hasSubItem(item, 2))
            continue;
        lines << item->text(1) + QLatin1Char('\t') + item->text(2);
    }
    // Every line holds a TAB, so none is empty and the list writer's line
    // ends match the lines one for one.
    kv::import::writeTextListFile(logFilePath(), lines.join(QLatin1Char('\n')));
}

} // namespace kv::gui
