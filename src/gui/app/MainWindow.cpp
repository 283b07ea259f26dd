/*
 * Hosts the menu, six tabs and a two-part status line of the program's main window. The
 * constructor builds the menu and the tabs and then runs start-up. Start-up decides how the
 * current folder's base may be used, locks the base, opens the tables and loads the settings. It
 * then enables only the actions and tabs that this use allows. The destructor runs the shutdown
 * once: it saves pending edits, saves the settings (only when they were read and the base may be
 * changed) and closes every table. Closing the window quits the application.
 */
#include "MainWindow.h"
#include "gui/WidgetHelpers.h"

#include "core/app/ProjectInfo.h"
#include "core/app/Settings.h"
#include "core/base/BaseTables.h"
#include "core/base/Schema.h"
#include "core/generator/RandomSource.h"
#include "gui/MessageService.h"
#include "gui/base/BrowsingPage.h"
#include "gui/base/GroupsTab.h"
#include "gui/base/QuestionsTab.h"
#include "gui/generation/GenerationTab.h"
#include "gui/output/PrintTab.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>

#include <ctime>
#include <stdexcept>

namespace kv::gui {

using kv::widgets::FieldKind;
namespace field = kv::base::field;

namespace {

// Shows a window that does not block this one, in front.
void bringUp(QWidget *window)
{
    // A null window is ignored.
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(u(kv::app::kProgramCaption));
    MessageService::installWidgetHooks();

    // The menu and the tabs must exist before start-up, which switches their actions and tabs on
    // or off.
    buildMenu();
    buildTabs();

    // The left label stretches and shows status text in red. The permanent label on the right
    // stays hidden until applyBaseUse finds the base not fully usable.
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setStyleSheet(QStringLiteral("color: red;"));
    statusBar()->addWidget(m_statusLabel, 1);
    m_baseUseLabel = new QLabel(this);
    m_baseUseLabel->setObjectName(QStringLiteral("baseUseLabel"));
    m_baseUseLabel->setVisible(false);
    statusBar()->addPermanentWidget(m_baseUseLabel);
    statusBar()->setSizeGripEnabled(true);

    // Never smaller than every tab needs to show all its captions whole (also
    // told to the window manager); client area 979 × 624 below the menu,
    // centred on the screen.
    setMinimumSize(minimumSizeHint());
    // The menu bar's height is added so that the area below it is 624 high. For example, a
    // 21-pixel menu bar gives a 645-pixel window.
    resize(979, 624 + menuBar()->sizeHint().height());
    // Without a primary screen, the window system chooses the position.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    startUp();
}

MainWindow::~MainWindow()
{
    // shutDown returns at once on a second call, because m_destroyed is set first.
    shutDown();
}

// --- start-up and shutdown ---------------------------------------------------------

void MainWindow::startUp()
{
    // What the base of the working folder allows: a folder that cannot be
    // used at all is named with the reason, and the window opens no table.
    QString why;
    m_baseUse = kv::app::baseUseOfFolder(QDir::currentPath(), &why);
    if (m_baseUse == kv::app::BaseUse::None)
        MessageService::showError(why, this);

    m_programFolder = QDir::currentPath().toStdString();
    m_baseFileName = "default.txb";
    m_generationTab->setWorkingFolder(QString::fromStdString(m_programFolder));
    m_printTab->setWorkingFolder(QString::fromStdString(m_programFolder));
    // Random draws are seeded from the current time at each start-up.
    kv::generator::seedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
    m_tabs->setCurrentWidget(m_questionsTab);
    // openTables may lower m_baseUse to None when the lock fails, so applyBaseUse must come after
    // it to show the final state.
    openTables(m_baseUse);
    applyBaseUse();
}

void MainWindow::openTables(kv::app::BaseUse use)
{
    // With no use there is no lock, no table and no settings load. m_settingsRead stays false, so
    // shutdown writes no settings.
    if (use == kv::app::BaseUse::None)
        return;
    const bool readOnly = use == kv::app::BaseUse::Read;
    // The base is held for the window's whole life: alone when it changes
    // the base, shared with other readers when it only reads it. When another
    // window or a command holds it, this window says so, opens no table and
    // offers no command that needs the base. A table that cannot be opened
    // ends the start-up here; the window is still shown with empty lists.
    if (!runGuarded([this, readOnly] {
            try {
                // Read access is shared with other readers; Window access is exclusive. A busy
                // base is rethrown with added advice, and runGuarded reports the combined message.
                m_baseLock = kv::base::BaseLock::acquire(QDir::currentPath(),
                                                         readOnly ? kv::base::BaseAccess::Read
                                                                  : kv::base::BaseAccess::Window);
            } catch (const kv::base::BaseBusy &e) {
                throw std::runtime_error(std::string(e.what()) +
                                         " Это окно не открывает базу: закройте его и "
                                         "откройте программу снова, когда база освободится.");
            }
        })) {
        // The lock failed, so the window works as if the folder had no usable base.
        m_baseUse = kv::app::BaseUse::None;
        return;
    }
    for (kv::store::Table *t : m_views.openedAtStartUp()) {
        t->setReadOnly(readOnly);
        // A table that fails to open stops the loop. The tables opened before it stay open, and
        // settings are not loaded, so they are not saved at exit either.
        if (!runGuarded([t] { t->open(); }))
            return;
    }

    // The record editors start locked after the tables open.
    m_questionsTab->setEditorsEditable(false);
    m_groupsTab->setEditorsEditable(false);

    loadSettings();
}

void MainWindow::applyBaseUse()
{
    using kv::app::BaseUse;
    // Change enables both action sets; Read enables only the reading set; None enables neither.
    const bool changes = m_baseUse == BaseUse::Change;
    const bool reads = m_baseUse != BaseUse::None;
    for (QAction *a : m_changingActions)
        a->setEnabled(changes);
    for (QAction *a : m_readingActions)
        a->setEnabled(reads);
    // The views opened read-only keep their navigators to moving; what
    // else changes the base is switched off here.
    m_questionsTab->setChangesAllowed(changes);
    m_generationTab->setEnabled(changes);
    // The generation tab needs Change, and every other tab needs at least Read.
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->widget(i) != m_generationTab)
            m_tabs->widget(i)->setEnabled(reads);
    }
    if (changes)
        m_baseUseLabel->clear();
    else if (reads)
        m_baseUseLabel->setText(u("База только для чтения: изменить её нельзя, настройки не будут "
                                  "сохранены"));
    else
        m_baseUseLabel->setText(u("База вопросов не открыта: команды, которым она нужна, "
                                  "недоступны"));
    // The label is shown for Read and None and hidden for Change.
    m_baseUseLabel->setVisible(!changes);
    showCaption();
}

void MainWindow::showCaption()
{
    QString caption = u(kv::app::kProgramCaption);
    if (m_baseFileShown)
        caption += u(",  файл: ") + QString::fromStdString(m_baseFileName);
    // The caption gains the file name when m_baseFileShown is set, then a note for a read-only or
    // unopened base.
    if (m_baseUse == kv::app::BaseUse::Read)
        caption += u(" — только чтение");
    else if (m_baseUse == kv::app::BaseUse::None)
        caption += u(" — база не открыта");
    setWindowTitle(caption);
}

QString MainWindow::saveFolder(const QString &preferred) const
{
    // A base that may not be changed sends saves to the home folder.
    return m_baseUse == kv::app::BaseUse::Change ? preferred : QDir::homePath();
}

void MainWindow::shutDown()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Pending edits are saved before the tables close below, because closing drops them.
    m_questionsTab->savePendingEditOnExit();
    m_groupsTab->savePendingEditOnExit();
    // Without settings read at start-up the controls hold design values;
    // writing them would replace the user's stored settings. A base that is
    // only read keeps its settings as they are.
    if (m_settingsRead && m_baseUse == kv::app::BaseUse::Change)
        runGuarded([this] { saveSettings(); });
    // Closing drops a pending edit.
    for (kv::store::Table *t : m_views.all())
        runGuarded([t] { t->close(); });
}

// The questions tab is asked first. The groups tab is asked only if the questions tab lets the
// close go on, and a refusal from either keeps the window open.
void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program, whatever else is open,
    // unless the user goes back to an unsaved edit.
    if (!m_destroyed && (!m_questionsTab->resolvePendingEditBeforeClose() ||
                         !m_groupsTab->resolvePendingEditBeforeClose())) {
        event->ignore();
        return;
    }
    event->accept();
    // The application does not quit when its last window closes, so the main window ends the event
    // loop itself, even with help or analysis windows still open.
    QCoreApplication::quit();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The printed tickets are repainted at the new size when the print tab exists.
    if (m_printTab)
        m_printTab->repaintTickets();
}

void MainWindow::setStatusText(const QString &text)
{
    // A report shown over the line would hide this text.
    statusBar()->clearMessage();
    m_statusLabel->setText(text);
}

QString MainWindow::statusText() const
{
    return m_statusLabel->text();
}

void MainWindow::setProgressDelay(int ms)
{
    // Both the generation and the print runs take the same delay before showing progress.
    m_generationTab->setProgressDelay(ms);
    m_printTab->setProgressDelay(ms);
}

void MainWindow::setSimilarityPercent(std::function<std::optional<int>()> percent)
{
    m_generationTab->setSimilarityPercent(std::move(percent));
}

void MainWindow::showQuestionsTab()
{
    m_tabs->setCurrentWidget(m_questionsTab);
}

void MainWindow::showGroupsTab()
{
    m_tabs->setCurrentWidget(m_groupsTab);
}

// --- settings --------------------------------------------------------------------------

QString MainWindow::settingsPath() const
{
    return kv::app::settingsFilePath(QString::fromStdString(m_programFolder));
}

void MainWindow::loadSettings()
{
    // Each value runs its control's change or click step (see Settings.h).
    const kv::app::ProgramSettings s = kv::app::loadSettingsFile(settingsPath());
    // m_settingsRead is set only after both tabs have taken their values. shutDown relies on it
    // before writing the settings back.
    m_generationTab->applySettings(s);
    m_printTab->applySettings(s);
    m_settingsRead = true;
}

void MainWindow::saveSettings()
{
    kv::app::ProgramSettings s;
    m_generationTab->writeSettings(s);
    m_printTab->writeSettings(s);
    QString error;
    // A failed write shows the error text returned by saveSettingsFile.
    if (!kv::app::saveSettingsFile(settingsPath(), s, &error))
        MessageService::showError(error, this);
}

// --- menu ------------------------------------------------------------------------------

void MainWindow::buildMenu()
{
    QStyle *st = style();
    // The helpers give each menu, action and separator an object name so it can be found by name.
    const auto menu = [this](const char *name, const char *caption) {
        QMenu *m = menuBar()->addMenu(u(caption));
        m->setObjectName(QLatin1String(name));
        return m;
    };
    const auto item = [this](QMenu *m, const char *name, const char *caption,
                             void (MainWindow::*slot)()) {
        QAction *a = m->addAction(u(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    const auto separator = [](QMenu *m, const char *name) {
        m->addSeparator()->setObjectName(QLatin1String(name));
    };

    QMenu *file = menu("fileMenu", "&Файл");
    // Actions in m_changingActions work only with Change; those in m_readingActions with Read or
    // Change. Exit, help, log, about and the two settings switches are in neither set and stay
    // enabled.
    m_changingActions = {
        item(file, "importQuestionListAction", "Загрузить вопросы...",
             &MainWindow::importQuestionList),
        item(file, "importGroupNamesAction", "Загрузить названия групп...",
             &MainWindow::importGroupNames),
        item(file, "importQuestionsAction", "Импорт вопросов…", &MainWindow::importQuestions)};
    m_readingActions = {
        item(file, "exportQuestionsAction", "Экспорт вопросов…", &MainWindow::exportQuestions)};
    separator(file, "packSeparator");
    m_changingActions << item(file, "packTablesAction", "Упаковать базы", &MainWindow::packTables);
    separator(file, "baseFileSeparator");
    // Opening a base counts as changing and saving as reading, so a read-only base can still be
    // saved but not replaced.
    QAction *open = item(file, "openBaseAction", "Открыть базу вопросов...", &MainWindow::openBase);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    m_changingActions << open;
    QAction *save =
        item(file, "saveBaseAction", "Сохранить базу вопросов...", &MainWindow::saveBase);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    m_readingActions << save;
    separator(file, "exitSeparator");
    item(file, "exitAction", "Выход", &MainWindow::exitProgram)
        ->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));

    QMenu *settings = menu("settingsMenu", "&Настройка");
    QAction *confirm = settings->addAction(u("&Подтверждение удаления"));
    confirm->setObjectName(QStringLiteral("confirmDeleteAction"));
    confirm->setCheckable(true);
    // Both switches are set before they are connected, so the tabs are not told of these initial
    // values.
    confirm->setChecked(true);
    connect(confirm, &QAction::toggled, this, &MainWindow::confirmDeleteToggled);
    QAction *renumber = settings->addAction(u("Пересчет №п/п при удалении"));
    renumber->setObjectName(QStringLiteral("renumberOnDeleteAction"));
    renumber->setCheckable(true);
    renumber->setChecked(true);
    connect(renumber, &QAction::toggled, this,
            [this](bool on) { m_questionsTab->setRenumberOnDelete(on); });
    separator(settings, "deleteAllSeparator");
    QAction *deleteAll = item(settings, "deleteAllAction", "Удалить все вопросы и группы",
                              &MainWindow::deleteAllQuestionsAndGroups);
    deleteAll->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    m_changingActions << deleteAll;

    QMenu *help = menu("helpMenu", "&Справка");
    QAction *helpItem = item(help, "helpAction", "Справка...", &MainWindow::showHelp);
    helpItem->setShortcut(QKeySequence(Qt::Key_F1));
    helpItem->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));
    m_logAction = item(help, "logAction", "Журнал...", &MainWindow::showLog);
    // The log item exists but stays hidden.
    m_logAction->setVisible(false);
    separator(help, "aboutSeparator");
    item(help, "aboutAction", "О программе...", &MainWindow::showAbout)
        ->setIcon(st->standardIcon(QStyle::SP_MessageBoxInformation));
}

void MainWindow::importQuestionList()
{
    // Each dialog runs modally; a pointer that is not a QDialog, or null, does nothing.
    if (auto *dialog = qobject_cast<QDialog *>(questionImportDialog))
        dialog->exec();
}

void MainWindow::importGroupNames()
{
    if (auto *dialog = qobject_cast<QDialog *>(groupNameImportDialog))
        dialog->exec();
}

void MainWindow::showAbout()
{
    if (auto *dialog = qobject_cast<QDialog *>(aboutDialog))
        dialog->exec();
}

void MainWindow::showHelp()
{
    bringUp(helpWindow);
}

void MainWindow::showLog()
{
    // Unlike bringUp, the log window is raised without being activated.
    if (logWindow) {
        logWindow->show();
        logWindow->raise();
    }
}

void MainWindow::showSimilarity()
{
    bringUp(similarityWindow);
}

void MainWindow::exitProgram()
{
    // As the window's close button: an unsaved edit is asked about first.
    close();
}

void MainWindow::confirmDeleteToggled(bool confirm)
{
    // The delete-confirmation switch reaches the two editing tabs and both browsing pages.
    m_questionsTab->setConfirmDelete(confirm);
    m_groupsTab->setConfirmDelete(confirm);
    m_ticketViewPage->setConfirmDelete(confirm);
    m_groupViewPage->setConfirmDelete(confirm);
}

// --- tabs ------------------------------------------------------------------------------

void MainWindow::buildTabs()
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    // Without scroll buttons every tab caption has to fit, which the minimum window size set in
    // the constructor relies on.
    m_tabs->setUsesScrollButtons(false);
    setCentralWidget(m_tabs);

    m_questionsTab = new QuestionsTab(m_views);
    m_groupsTab = new GroupsTab(m_views);
    m_groupViewPage = new BrowsingPage(
        {"groupView", "№ группы", "Показать все группы", field::kGroup, true, questionColumns()},
        m_views.groupQuestions, m_views.groups);
    m_generationTab = new GenerationTab(m_views);
    m_ticketViewPage =
        new BrowsingPage({"ticketView",
                          "№ билета",
                          "Показать все билеты",
                          field::kTicket,
                          false,
                          {{field::kTicket, u("№Бл."), FieldKind::Integer},
                           {field::kPlace, u("№В.в Бл."), FieldKind::Integer},
                           {field::kRunningNumber, u("№п/п"), FieldKind::Integer},
                           {field::kGroup, u("№ гр."), FieldKind::Integer},
                           {field::kQuestionLine, u("Текст вопроса"), FieldKind::Text}}},
                         m_views.tickets, m_views.groups);
    m_printTab = new PrintTab(m_views);
    m_tabs->addTab(m_questionsTab, u("Вопросы"));
    m_tabs->addTab(m_groupsTab, u("Группы"));
    m_tabs->addTab(m_groupViewPage, u("Просмотр групп"));
    m_tabs->addTab(m_generationTab, u("Генерация билетов"));
    m_tabs->addTab(m_ticketViewPage, u("Просмотр билетов"));
    m_tabs->addTab(m_printTab, u("Печать билетов"));
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::onTabChanged);

    for (RecordEditingTab *tab : {static_cast<RecordEditingTab *>(m_questionsTab),
                                  static_cast<RecordEditingTab *>(m_groupsTab)})
        connect(tab, &RecordEditingTab::statusChanged, this, &MainWindow::setStatusText);
    // The questions tab's request opens the similarity window without blocking this one.
    connect(m_questionsTab, &QuestionsTab::similarityRequested, this, &MainWindow::showSimilarity);
    // "Сгенерировать и просмотреть": showing the tab lays out what is new;
    // the tickets stored before stay as shown when the generation stored
    // none.
    connect(m_generationTab, &GenerationTab::showTicketsRequested, this, [this] {
        m_tabs->setCurrentWidget(m_printTab);
        // Switching first and then laying out leaves the tickets stored before as they were shown
        // when this generation stored none.
        m_printTab->layOutIfStale();
    });
    // A generation that stores tickets is re-emitted by the main window and also passed to the
    // print tab.
    connect(m_generationTab, &GenerationTab::ticketsStored, this, &MainWindow::ticketsStored);
    connect(m_generationTab, &GenerationTab::ticketsStored, m_printTab, &PrintTab::ticketsStored);
    // Reports of the print tab stand in the status line until the next one
    // or until a record is edited.
    connect(m_printTab, &PrintTab::statusReport, this,
            [this](const QString &text) { statusBar()->showMessage(text); });
    // Generate-and-show is disabled while the print tab lays out tickets and enabled again when it
    // stops.
    connect(m_printTab, &PrintTab::layoutRunning, this,
            [this](bool running) { m_generationTab->setGenerateAndShowEnabled(!running); });
}

void MainWindow::onTabChanged(int index)
{
    // Showing a tab refreshes its content; the ticket view page is not refreshed here.
    QWidget *page = m_tabs->widget(index);
    if (page == m_questionsTab)
        m_questionsTab->refreshList();
    else if (page == m_groupsTab)
        m_groupsTab->refreshList();
    else if (page == m_groupViewPage)
        m_groupViewPage->refreshList();
    else if (page == m_generationTab)
        m_generationTab->refreshCounts();
    else if (page == m_printTab)
        m_printTab->layOutIfStale();
}

} // namespace kv::gui
