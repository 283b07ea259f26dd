/*
 * Builds a read-only, unwrapped text view that fills the whole dialog with no margins, loads the
 * stored lines into it from the constructor and writes the text back from the destructor. The
 * folder is captured once by loadHistory, and saveHistory uses that same folder, so loading has to
 * run before any save.
 */
#include "StatusHistoryWindow.h"

#include "core/app/StatusHistory.h"
#include "gui/MessageService.h"

#include <QDir>
#include <QPalette>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kv::gui {

StatusHistoryWindow::StatusHistoryWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("statusHistoryWindow"));
    setWindowTitle(QStringLiteral("Все сообщения статусной строки"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(600, 400);
    setMinimumSize(200, 100);

    historyEdit = new QPlainTextEdit(this);
    historyEdit->setObjectName(QStringLiteral("historyEdit"));
    historyEdit->setReadOnly(true);
    historyEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    historyEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    historyEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = historyEdit->palette();
    palette.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    historyEdit->setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(historyEdit);

    loadHistory();
}

StatusHistoryWindow::~StatusHistoryWindow()
{
    // Whatever the edit holds when the window is destroyed is what gets written back.
    saveHistory();
}

void StatusHistoryWindow::loadHistory()
{
    // Recorded once, at creation; saveHistory reuses it even if the process's current folder
    // changes later.
    m_folder = QDir::currentPath();
    runGuarded([this] { historyEdit->setPlainText(kv::app::loadStatusHistory(m_folder)); });
}

void StatusHistoryWindow::saveHistory()
{
    runGuarded([this] { kv::app::saveStatusHistory(m_folder, historyEdit->toPlainText()); });
}

} // namespace kv::gui
