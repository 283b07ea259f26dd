#include "MainWindow.h"

#include "gui/generation/FairDrawPanel.h"

#include "core/app/ProjectInfo.h"
#include "core/base/BaseTables.h"
#include "core/generator/RandomSource.h"
#include "core/output/TicketLayout.h"
#include "gui/MessageService.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupComboBox.h"
#include "widgets/DBMemo.h"
#include "widgets/DBNavigator.h"
#include "widgets/DigitKeyFilter.h"
#include "widgets/DropDownComboBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <ctime>
#include <stdexcept>

namespace kv::gui {

using kv::widgets::DBEdit;
using kv::widgets::DBGrid;
using kv::widgets::DBLookupComboBox;
using kv::widgets::DBMemo;
using kv::widgets::DBNavigator;
using kv::widgets::DigitKeyFilter;
using kv::widgets::DropDownComboBox;
using kv::widgets::FieldKind;
using kv::widgets::GridColumn;
using kv::widgets::NavButton;

namespace {
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}
} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(u(kv::app::kProgramCaption));
    MessageService::installWidgetHooks();

    setUpTables();
    connect(&questions, &kv::store::Table::stateChanged, this,
            &MainWindow::applyPendingEditorLocks);
    connect(&groups, &kv::store::Table::stateChanged, this, &MainWindow::applyPendingEditorLocks);
    buildMenu();
    buildTabs();
    setUpGenerationTab();
    setUpPrintTab();
    setUpEditing();

    statusLabel = named(new QLabel(this), "statusLabel");
    statusLabel->setStyleSheet(QStringLiteral("color: red;"));
    statusBar()->addWidget(statusLabel, 1);
    statusBar()->setSizeGripEnabled(true);

    // Never smaller than every tab needs to show all its captions whole (also
    // told to the window manager); client area 979 × 624 below the menu,
    // centred on the screen.
    setMinimumSize(minimumSizeHint());
    resize(979, 624 + menuBar()->sizeHint().height());
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    startUp();
}

MainWindow::~MainWindow()
{
    shutDown();
}

// --- tables ----------------------------------------------------------------------------

void MainWindow::setUpTables()
{
    questions.setObjectName(QStringLiteral("questions"));
    questions.setFileName(kv::base::kQuestionsFile);
    groups.setObjectName(QStringLiteral("groups"));
    groups.setFileName(kv::base::kGroupsFile);
    tickets.setObjectName(QStringLiteral("tickets"));
    tickets.setFileName(kv::base::kTicketsFile);
    tickets.setFilter("");
    tickets.setFiltered(true);
    groupQuestions.setObjectName(QStringLiteral("groupQuestions"));
    groupQuestions.setFileName(kv::base::kQuestionsFile);
    groupQuestions.setFilter("");
    groupQuestions.setFiltered(true);
    groupNames.setObjectName(QStringLiteral("groupNames"));
    groupNames.setFileName(kv::base::kGroupsFile);
    groupNames.setReadOnly(true);
    groupNames.setFilter("");
    groupNames.setFiltered(true);
}

// --- start-up and shutdown ---------------------------------------------------------

void MainWindow::startUp()
{
    // 1. Keyboard layouts: recorded only; the text controls take any input.
    russianLayout = {"00000419"};
    englishLayout = {"00000409"};

    // 2. The record store is built in; what it needs is a Sys folder here
    //    that can be read and written.
    if (!kv::base::canWorkInFolder(QDir::currentPath())) {
        const QString text = u("В системе не установлен BDE. Скачать можно тут: ") +
                             u(kv::app::kDocumentationUrl) + u("\n") + u("Перейти?");
        const MessageAnswer answer = MessageService::show(
            u("Внимание!"), text, MessageButtons::OkCancel, MessageIcon::Stop, this);
        if (answer == MessageAnswer::Ok) {
            MessageService::openUrl(QUrl(u(kv::app::kDocumentationUrl)));
            m_terminateRequested = true;
            QCoreApplication::quit();
            return;
        }
    }

    // 3.–6.
    programFolder = QDir::currentPath().toStdString();
    baseFileName = "default.txb";
    kv::generator::SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
    tabs->setCurrentWidget(questionsTab);

    // 7. The base is held alone for the window's whole life. When another
    //    window or a command holds it, this window says so and opens no table.
    //    A table that cannot be opened ends the start-up here; the window is
    //    still shown with empty lists.
    if (!runGuarded([this] {
            try {
                m_baseLock =
                    kv::base::BaseLock::acquire(QDir::currentPath(), kv::base::BaseAccess::Window);
            } catch (const kv::base::BaseBusy &e) {
                throw std::runtime_error(std::string(e.what()) +
                                         " Это окно не открывает базу: закройте его и "
                                         "откройте программу снова, когда база освободится.");
            }
        }))
        return;
    for (kv::store::Table *t : {&questions, &groups, &tickets, &groupQuestions}) {
        if (!runGuarded([t] { t->open(); }))
            return;
    }

    // 8.
    setQuestionEditorsEditable(false);
    setGroupEditorsEditable(false);

    // 9.
    loadSettings();
}

void MainWindow::shutDown()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    savePendingEditsOnExit();
    // Without settings read at start-up the controls hold design values;
    // writing them would replace the user's stored settings.
    if (m_settingsRead)
        runGuarded([this] { saveSettings(); });
    // Closing drops a pending edit.
    for (kv::store::Table *t : {&questions, &groups, &groupNames, &tickets, &groupQuestions})
        runGuarded([t] { t->close(); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program, whatever else is open,
    // unless the user goes back to an unsaved edit.
    if (!m_destroyed && !resolvePendingEditsBeforeClose()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (ticketsView)
        ticketsView->viewport()->repaint();
}

void MainWindow::setStatusText(const QString &text)
{
    statusLabel->setText(text);
}

QString MainWindow::statusText() const
{
    return statusLabel->text();
}

void MainWindow::setQuestionEditorsEditable(bool editable)
{
    if (questions.controlsDisabled()) {
        m_pendingQuestionEditable = editable;
        return;
    }
    m_pendingQuestionEditable.reset();
    questionGroupCombo->setLocked(!editable);
    questionTextEdit->setLocked(!editable);
}

void MainWindow::setGroupEditorsEditable(bool editable)
{
    if (groups.controlsDisabled()) {
        m_pendingGroupEditable = editable;
        return;
    }
    m_pendingGroupEditable.reset();
    groupNumberEdit->setLocked(!editable);
    groupNameEdit->setLocked(!editable);
}

void MainWindow::applyPendingEditorLocks()
{
    if (m_pendingQuestionEditable && !questions.controlsDisabled())
        setQuestionEditorsEditable(*m_pendingQuestionEditable);
    if (m_pendingGroupEditable && !groups.controlsDisabled())
        setGroupEditorsEditable(*m_pendingGroupEditable);
}

// --- menu ------------------------------------------------------------------------------

void MainWindow::buildMenu()
{
    QStyle *st = style();
    const auto item = [this](QMenu *menu, const char *name, const char *caption,
                             void (MainWindow::*slot)()) {
        QAction *a = menu->addAction(u(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    const auto separator = [](QMenu *menu, const char *name) {
        QAction *a = menu->addSeparator();
        a->setObjectName(QLatin1String(name));
        return a;
    };

    fileMenu = named(menuBar()->addMenu(u("&Файл")), "fileMenu");
    importQuestionListAction = item(fileMenu, "importQuestionListAction", "Загрузить вопросы...",
                                    &MainWindow::importQuestionList);
    importGroupNamesAction = item(fileMenu, "importGroupNamesAction", "Загрузить названия групп...",
                                  &MainWindow::importGroupNames);
    importQuestionsAction =
        item(fileMenu, "importQuestionsAction", "Импорт вопросов…", &MainWindow::importQuestions);
    exportQuestionsAction =
        item(fileMenu, "exportQuestionsAction", "Экспорт вопросов…", &MainWindow::exportQuestions);
    packSeparator = separator(fileMenu, "packSeparator");
    packTablesAction =
        item(fileMenu, "packTablesAction", "Упаковать базы", &MainWindow::packTables);
    baseFileSeparator = separator(fileMenu, "baseFileSeparator");
    openBaseAction =
        item(fileMenu, "openBaseAction", "Открыть базу вопросов...", &MainWindow::openBase);
    openBaseAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    openBaseAction->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    saveBaseAction =
        item(fileMenu, "saveBaseAction", "Сохранить базу вопросов...", &MainWindow::saveBase);
    saveBaseAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveBaseAction->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    exitSeparator = separator(fileMenu, "exitSeparator");
    exitAction = item(fileMenu, "exitAction", "Выход", &MainWindow::exitProgram);
    exitAction->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));

    settingsMenu = named(menuBar()->addMenu(u("&Настройка")), "settingsMenu");
    confirmDeleteAction = item(settingsMenu, "confirmDeleteAction", "&Подтверждение удаления",
                               &MainWindow::confirmDeleteToggled);
    confirmDeleteAction->setCheckable(true);
    confirmDeleteAction->setChecked(true);
    renumberOnDeleteAction =
        item(settingsMenu, "renumberOnDeleteAction", "Пересчет №п/п при удалении",
             &MainWindow::renumberOnDeleteToggled);
    renumberOnDeleteAction->setCheckable(true);
    renumberOnDeleteAction->setChecked(true);
    deleteAllSeparator = separator(settingsMenu, "deleteAllSeparator");
    deleteAllAction = item(settingsMenu, "deleteAllAction", "Удалить все вопросы и группы",
                           &MainWindow::deleteAllQuestionsAndGroups);
    deleteAllAction->setIcon(st->standardIcon(QStyle::SP_TrashIcon));

    helpMenu = named(menuBar()->addMenu(u("&Справка")), "helpMenu");
    helpAction = item(helpMenu, "helpAction", "Справка...", &MainWindow::showHelp);
    helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    helpAction->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));
    logAction = item(helpMenu, "logAction", "Журнал...", &MainWindow::showLog);
    logAction->setVisible(false);
    aboutSeparator = separator(helpMenu, "aboutSeparator");
    aboutAction = item(helpMenu, "aboutAction", "О программе...", &MainWindow::showAbout);
    aboutAction->setIcon(st->standardIcon(QStyle::SP_MessageBoxInformation));
}

void MainWindow::importQuestionList()
{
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
    if (helpWindow) {
        helpWindow->show();
        helpWindow->raise();
        helpWindow->activateWindow();
    }
}

void MainWindow::showLog()
{
    if (logWindow) {
        logWindow->show();
        logWindow->raise();
    }
}

void MainWindow::showSimilarity()
{
    if (similarityWindow) {
        similarityWindow->show();
        similarityWindow->raise();
        similarityWindow->activateWindow();
    }
}

void MainWindow::exitProgram()
{
    // As the window's close button: an unsaved edit is asked about first.
    close();
}

void MainWindow::confirmDeleteToggled()
{
    // The action has toggled its tick already.
    const bool confirm = confirmDeleteAction->isChecked();
    for (DBNavigator *n :
         {questionsNavigator, groupsNavigator, ticketViewNavigator, groupViewNavigator})
        n->setConfirmDelete(confirm);
}

void MainWindow::renumberOnDeleteToggled()
{
    // The tick alone carries the option; the delete step of the questions
    // table reads it.
}

// --- tabs ------------------------------------------------------------------------------

void MainWindow::buildTabs()
{
    tabs = named(new QTabWidget(this), "tabs");
    tabs->setUsesScrollButtons(false);
    setCentralWidget(tabs);

    questionsTab = buildQuestionsTab();
    groupsTab = buildGroupsTab();
    groupViewTab = buildGroupViewTab();
    generationTab = buildGenerationTab();
    ticketViewTab = buildTicketViewTab();
    printTab = buildPrintTab();
    tabs->addTab(questionsTab, u("Вопросы"));
    tabs->addTab(groupsTab, u("Группы"));
    tabs->addTab(groupViewTab, u("Просмотр групп"));
    tabs->addTab(generationTab, u("Генерация билетов"));
    tabs->addTab(ticketViewTab, u("Просмотр билетов"));
    tabs->addTab(printTab, u("Печать билетов"));
    connect(tabs, &QTabWidget::currentChanged, this, &MainWindow::onTabChanged);
}

void MainWindow::onTabChanged(int index)
{
    QWidget *page = tabs->widget(index);
    if (page == questionsTab)
        questionsTabShown();
    else if (page == groupsTab)
        groupsTabShown();
    else if (page == groupViewTab)
        groupViewTabShown();
    else if (page == generationTab)
        generationTabShown();
    else if (page == ticketViewTab)
        ticketViewTabShown();
    else if (page == printTab)
        printTabShown();
}

// A table that could not be opened at start-up is left alone when its tab is
// shown: the start-up already reported it.
void MainWindow::questionsTabShown()
{
    if (questions.isOpen())
        runGuarded([this] { questions.refresh(); });
}

void MainWindow::groupsTabShown()
{
    if (groups.isOpen())
        runGuarded([this] { groups.refresh(); });
}

void MainWindow::groupViewTabShown()
{
    if (groupQuestions.isOpen())
        runGuarded([this] { groupQuestions.refresh(); });
}

void MainWindow::ticketViewTabShown() {}

void MainWindow::printTabShown() {}

static std::vector<GridColumn> questionColumns()
{
    return {{"NPOR", u("№п/п"), FieldKind::Integer},
            {"NGRUPPY", u("№ гр."), FieldKind::Integer},
            {"VOPROS", u("Текст вопроса"), FieldKind::Text}};
}

QWidget *MainWindow::buildQuestionsTab()
{
    auto *page = named(new QWidget, "questionsTab");
    auto *layout = new QVBoxLayout(page);

    questionsGrid = named(new DBGrid(page), "questionsGrid");
    questionsGrid->setColumns(questionColumns());
    questionsGrid->setTable(&questions);
    layout->addWidget(questionsGrid, 3);

    hiddenMemo = named(new QPlainTextEdit(page), "hiddenMemo");
    hiddenMemo->setVisible(false);

    auto *bar = new QHBoxLayout;
    questionsNavigator = named(new DBNavigator(page), "questionsNavigator");
    questionsNavigator->setTable(&questions);
    questionsNavigator->beforeAction = [this](NavButton b) { beforeQuestionsNavigation(b); };
    bar->addWidget(questionsNavigator);
    renumberButton = named(new QPushButton(u("Пересчет №п/п"), page), "renumberButton");
    connect(renumberButton, &QPushButton::clicked, this, &MainWindow::renumberQuestionsClicked);
    bar->addWidget(renumberButton);
    bar->addStretch(1);
    similarityButton =
        named(new QPushButton(u("Анализ совпадения вопросов"), page), "similarityButton");
    connect(similarityButton, &QPushButton::clicked, this, &MainWindow::showSimilarity);
    bar->addWidget(similarityButton);
    layout->addLayout(bar);

    layout->addWidget(label(u("Название группы"), page));
    questionGroupCombo = named(new DBLookupComboBox(page), "questionGroupCombo");
    questionGroupCombo->setField(&questions, "NGRUPPY");
    questionGroupCombo->setListSource(&groups, "NGRUPPY", "NAMEGRUPPA");
    layout->addWidget(questionGroupCombo);

    layout->addWidget(label(u("Полный текст вопроса"), page));
    questionTextEdit = named(new DBMemo(page), "questionTextEdit");
    questionTextEdit->setField(&questions, "VOPRMEMO");
    questionTextEdit->setLocked(true);
    layout->addWidget(questionTextEdit, 2);
    return page;
}

QWidget *MainWindow::buildGroupsTab()
{
    auto *page = named(new QWidget, "groupsTab");
    auto *layout = new QVBoxLayout(page);

    groupsGrid = named(new DBGrid(page), "groupsGrid");
    groupsGrid->setColumns({{"NGRUPPY", u("№ группы"), FieldKind::Integer},
                            {"NAMEGRUPPA", u("Название группы"), FieldKind::Text}});
    groupsGrid->setTable(&groups);
    layout->addWidget(groupsGrid, 3);

    auto *bar = new QHBoxLayout;
    groupsNavigator = named(new DBNavigator(page), "groupsNavigator");
    groupsNavigator->setTable(&groups);
    groupsNavigator->beforeAction = [this](NavButton b) { beforeGroupsNavigation(b); };
    bar->addWidget(groupsNavigator);
    bar->addSpacing(16);
    bar->addWidget(label(u("№ группы"), page));
    groupNumberEdit = named(new DBEdit(page), "groupNumberEdit");
    groupNumberEdit->setField(&groups, "NGRUPPY", FieldKind::Integer);
    groupNumberEdit->setMaxLength(3);
    groupNumberEdit->setFixedWidth(60);
    groupNumberEdit->setLocked(true);
    DigitKeyFilter::install(groupNumberEdit);
    bar->addWidget(groupNumberEdit);
    bar->addStretch(1);
    layout->addLayout(bar);

    groupNameEdit = named(new DBMemo(page), "groupNameEdit");
    groupNameEdit->setField(&groups, "NAMEGRUPPA");
    groupNameEdit->setLocked(true);
    layout->addWidget(groupNameEdit, 1);
    return page;
}

QWidget *MainWindow::buildGroupViewTab()
{
    auto *page = named(new QWidget, "groupViewTab");
    auto *layout = new QVBoxLayout(page);

    auto *top = new QGridLayout;
    top->addWidget(label(u("№ группы"), page), 0, 0);
    groupViewNumberEdit = named(new QLineEdit(u("1"), page), "groupViewNumberEdit");
    groupViewNumberEdit->setFixedWidth(60);
    DigitKeyFilter::install(groupViewNumberEdit);
    top->addWidget(groupViewNumberEdit, 1, 0);
    showAllGroupsButton = named(new QPushButton(u("Показать все"), page), "showAllGroupsButton");
    showAllGroupsButton->setToolTip(u("Показать все группы"));
    connect(showAllGroupsButton, &QPushButton::clicked, this, &MainWindow::showAllGroups);
    top->addWidget(showAllGroupsButton, 1, 1);
    groupViewCountLabel =
        named(new QLabel(u("Всего вопросов показано - 0"), page), "groupViewCountLabel");
    groupViewCountLabel->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    top->addWidget(groupViewCountLabel, 1, 2);
    groupViewNameCombo = named(new DBLookupComboBox(page), "groupViewNameCombo");
    groupViewNameCombo->setField(&groupQuestions, "NGRUPPY");
    groupViewNameCombo->setListSource(&groups, "NGRUPPY", "NAMEGRUPPA");
    groupViewNameCombo->setLocked(true);
    top->addWidget(groupViewNameCombo, 1, 3);
    top->setColumnStretch(3, 1);
    layout->addLayout(top);

    groupViewGrid = named(new DBGrid(page), "groupViewGrid");
    groupViewGrid->setColumns(questionColumns());
    groupViewGrid->setTable(&groupQuestions);
    layout->addWidget(groupViewGrid, 3);

    groupViewNavigator = named(new DBNavigator(page), "groupViewNavigator");
    groupViewNavigator->setTable(&groupQuestions);
    groupViewNavigator->setVisibleButtons(
        {NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last, NavButton::Refresh});
    layout->addWidget(groupViewNavigator, 0, Qt::AlignLeft);

    groupViewTextView = named(new DBMemo(page), "groupViewTextView");
    groupViewTextView->setField(&groupQuestions, "VOPRMEMO");
    groupViewTextView->setReadOnly(true);
    layout->addWidget(groupViewTextView, 2);
    return page;
}

QWidget *MainWindow::buildGenerationTab()
{
    auto *page = named(new QWidget, "generationTab");
    auto *layout = new QVBoxLayout(page);

    auto *counts = new QGridLayout;
    counts->addWidget(label(u("Количество билетов"), page), 0, 0);
    ticketCountEdit = named(new QLineEdit(u("16"), page), "ticketCountEdit");
    DigitKeyFilter::install(ticketCountEdit);
    counts->addWidget(ticketCountEdit, 1, 0);
    counts->addWidget(label(u("Количество вопросов в билете"), page), 2, 0);
    questionsPerTicketEdit = named(new QLineEdit(u("9"), page), "questionsPerTicketEdit");
    DigitKeyFilter::install(questionsPerTicketEdit);
    counts->addWidget(questionsPerTicketEdit, 3, 0);
    const auto counter = [page](const char *name, const char *text, bool right) {
        auto *l = named(new QLabel(u(text), page), name);
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
        if (right)
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    baseQuestionCountLabel = counter("baseQuestionCountLabel", "Всего вопросов в базе - 0", true);
    groupCountLabel = counter("groupCountLabel", "Групп - 0", false);
    ticketQuestionCountLabel =
        counter("ticketQuestionCountLabel", "Всего вопросов в билетах - 0", true);
    counts->addWidget(baseQuestionCountLabel, 1, 1);
    counts->addWidget(groupCountLabel, 1, 2);
    counts->addWidget(ticketQuestionCountLabel, 3, 1);
    counts->setColumnStretch(3, 1);
    // The counters stand apart, so that "... - 24" and "Групп - 3" never run together.
    counts->setHorizontalSpacing(fontMetrics().horizontalAdvance(QStringLiteral("MMM")));
    layout->addLayout(counts);

    auto *frame =
        named(new QGroupBox(u(" Параметры генерации билетов "), page), "generationOptions");
    auto *fl = new QVBoxLayout(frame);
    auto *rules = new QHBoxLayout;
    allowRepeatsCheck =
        named(new QCheckBox(u("Разрешить одинаковые вопросы в разных билетах"), frame),
              "allowRepeatsCheck");
    allowGroupRepeatsCheck =
        named(new QCheckBox(u("Разрешить более 1-го вопроса из группы в билете"), frame),
              "allowGroupRepeatsCheck");
    rules->addWidget(allowRepeatsCheck);
    rules->addWidget(allowGroupRepeatsCheck);
    rules->addStretch(1);
    fl->addLayout(rules);
    // Said next to the repeats box whenever the counts force it on.
    forcedRepeatsNote =
        named(new QLabel(u("Вопросов меньше, чем мест в билетах: повторы разрешены."), frame),
              "forcedRepeatsNote");
    forcedRepeatsNote->setStyleSheet(QStringLiteral("color: #a00000;"));
    forcedRepeatsNote->setVisible(false);
    fl->addWidget(forcedRepeatsNote);
    useGroupCountsCheck =
        named(new QCheckBox(
                  u("Задать кол. вопросов в билете из каждой группы (числа через пробел)"), frame),
              "useGroupCountsCheck");
    fl->addWidget(useGroupCountsCheck);
    groupCountsEdit = named(new QLineEdit(frame), "groupCountsEdit");
    groupCountsEdit->setEnabled(false);
    groupCountsEdit->setStyleSheet(QStringLiteral("QLineEdit:disabled { background: silver; }"));
    fl->addWidget(groupCountsEdit);
    orderQuestionsCheck =
        named(new QCheckBox(u("Упорядочить вопросы в билете "), frame), "orderQuestionsCheck");
    orderQuestionsCheck->setChecked(true);
    fl->addWidget(orderQuestionsCheck);
    orderBox = named(new QGroupBox(frame), "orderBox");
    auto *rl = new QHBoxLayout(orderBox);
    orderByNumberRadio = named(new QRadioButton(u("По № п/п"), orderBox), "orderByNumberRadio");
    orderByGroupRadio = named(new QRadioButton(u("По группе"), orderBox), "orderByGroupRadio");
    orderByNumberRadio->setChecked(true);
    rl->addWidget(orderByNumberRadio);
    rl->addWidget(orderByGroupRadio);
    rl->addStretch(1);
    fl->addWidget(orderBox);
    layout->addWidget(frame);
    fairDrawPanel = new FairDrawPanel(page);
    layout->addWidget(fairDrawPanel);

    auto *buttons = new QHBoxLayout;
    const QIcon ok = style()->standardIcon(QStyle::SP_DialogOkButton);
    generateButton = named(new QPushButton(ok, u("Генерировать"), page), "generateButton");
    generateAndShowButton =
        named(new QPushButton(ok, u("Сгенерировать и просмотреть"), page), "generateAndShowButton");
    connect(generateButton, &QPushButton::clicked, this, &MainWindow::generateTickets);
    connect(generateAndShowButton, &QPushButton::clicked, this, &MainWindow::generateAndShow);
    buttons->addWidget(generateButton);
    buttons->addWidget(generateAndShowButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return page;
}

QWidget *MainWindow::buildTicketViewTab()
{
    auto *page = named(new QWidget, "ticketViewTab");
    auto *layout = new QVBoxLayout(page);

    auto *top = new QGridLayout;
    top->addWidget(label(u("№ билета"), page), 0, 0);
    ticketViewNumberEdit = named(new QLineEdit(u("1"), page), "ticketViewNumberEdit");
    ticketViewNumberEdit->setFixedWidth(60);
    DigitKeyFilter::install(ticketViewNumberEdit);
    top->addWidget(ticketViewNumberEdit, 1, 0);
    showAllTicketsButton = named(new QPushButton(u("Показать все"), page), "showAllTicketsButton");
    showAllTicketsButton->setToolTip(u("Показать все билеты"));
    connect(showAllTicketsButton, &QPushButton::clicked, this, &MainWindow::showAllTickets);
    top->addWidget(showAllTicketsButton, 1, 1);
    ticketViewGroupCombo = named(new DBLookupComboBox(page), "ticketViewGroupCombo");
    ticketViewGroupCombo->setField(&tickets, "NGRUPPY");
    ticketViewGroupCombo->setListSource(&groups, "NGRUPPY", "NAMEGRUPPA");
    ticketViewGroupCombo->setLocked(true);
    top->addWidget(ticketViewGroupCombo, 1, 2);
    top->setColumnStretch(2, 1);
    layout->addLayout(top);

    ticketViewGrid = named(new DBGrid(page), "ticketViewGrid");
    ticketViewGrid->setColumns({{"NBILETA", u("№Бл."), FieldKind::Integer},
                                {"NVOPROSA", u("№В.в Бл."), FieldKind::Integer},
                                {"NPOR", u("№п/п"), FieldKind::Integer},
                                {"NGRUPPY", u("№ гр."), FieldKind::Integer},
                                {"VOPROS", u("Текст вопроса"), FieldKind::Text}});
    ticketViewGrid->setTable(&tickets);
    layout->addWidget(ticketViewGrid, 3);

    ticketViewNavigator = named(new DBNavigator(page), "ticketViewNavigator");
    ticketViewNavigator->setTable(&tickets);
    ticketViewNavigator->setVisibleButtons(
        {NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last, NavButton::Refresh});
    layout->addWidget(ticketViewNavigator, 0, Qt::AlignLeft);

    ticketViewTextView = named(new DBMemo(page), "ticketViewTextView");
    ticketViewTextView->setField(&tickets, "VOPRMEMO");
    ticketViewTextView->setReadOnly(true);
    layout->addWidget(ticketViewTextView, 2);
    return page;
}

QWidget *MainWindow::buildPrintTab()
{
    auto *page = named(new QWidget, "printTab");
    auto *layout = new QVBoxLayout(page);

    auto *options = new QGridLayout;
    layOutButton =
        named(new QPushButton(u("Получить билеты в текстовом виде"), page), "layOutButton");
    connect(layOutButton, &QPushButton::clicked, this, &MainWindow::layOutTickets);
    options->addWidget(layOutButton, 0, 0);
    groupNumberCheck =
        named(new QCheckBox(u("Указать в скобках номер группы"), page), "groupNumberCheck");
    questionNumberCheck = named(new QCheckBox(u("Указать в скобках общий номер вопроса"), page),
                                "questionNumberCheck");
    options->addWidget(groupNumberCheck, 0, 1);
    options->addWidget(questionNumberCheck, 1, 1);
    useTemplateCheck = named(
        new QCheckBox(u("Использовать шаблон (ДОЖДИТЕСЬ ЗАВЕРШЕНИЯ ПРИ ПОЛУЧЕНИИ БИЛЕТОВ)"), page),
        "useTemplateCheck");
    options->addWidget(useTemplateCheck, 2, 0, 1, 2);
    templateCombo = named(new DropDownComboBox(page), "templateCombo");
    templateCombo->setEditable(true);
    templateCombo->setInsertPolicy(QComboBox::InsertAlphabetically);
    options->addWidget(templateCombo, 3, 0, 1, 2);
    indentSlider = named(new QSlider(Qt::Horizontal, page), "indentSlider");
    indentSlider->setRange(0, 80);
    indentSlider->setValue(0);
    indentSlider->setTickPosition(QSlider::TicksAbove);
    indentSlider->setToolTip(u("Отступ"));
    options->addWidget(indentSlider, 4, 0, 1, 2);
    options->setColumnStretch(2, 1);
    layout->addLayout(options);

    ticketsView = named(new QTextEdit(page), "ticketsView");
    ticketsView->setLineWrapMode(QTextEdit::NoWrap);
    ticketsView->setTabChangesFocus(false);
    ticketsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ticketsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ticketsView->setFont(kv::output::OutputFont());
    layout->addWidget(ticketsView, 1);

    auto *buttons = new QHBoxLayout;
    printButton = named(new QPushButton(u("Печатать"), page), "printButton");
    saveAsButton = named(new QPushButton(u("Сохранить в файл"), page), "saveAsButton");
    saveAndOpenButton = named(new QPushButton(u("Сохранить и открыть"), page), "saveAndOpenButton");
    connect(printButton, &QPushButton::clicked, this, &MainWindow::print);
    connect(saveAsButton, &QPushButton::clicked, this, &MainWindow::saveAs);
    connect(saveAndOpenButton, &QPushButton::clicked, this, &MainWindow::saveAndOpen);
    buttons->addWidget(printButton);
    buttons->addWidget(saveAsButton);
    buttons->addWidget(saveAndOpenButton);
    savePdfButton = named(new QPushButton(u("Сохранить PDF…"), page), "savePdfButton");
    connect(savePdfButton, &QPushButton::clicked, this, &MainWindow::savePdf);
    buttons->addWidget(savePdfButton);
    sheetButton = named(new QPushButton(u("Ведомость билетов…"), page), "sheetButton");
    connect(sheetButton, &QPushButton::clicked, this, &MainWindow::saveExaminerSheet);
    buttons->addWidget(sheetButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return page;
}

} // namespace kv::gui
