// The main window: start-up and shutdown steps in a temporary working folder,
// tabs, menu and the windows it shows, driven as a user drives them.
#include "GuiTestSupport.h"
#include "core/base/BaseTables.h"
#include "gui/MessageService.h"
#include "gui/app/AppWindows.h"
#include "gui/app/MainWindow.h"
#include "platform/text/Cp1251.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupComboBox.h"
#include "widgets/DBMemo.h"
#include "widgets/DBNavigator.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace kv::gui;
using kv::test::child;
using kv::widgets::NavButton;

namespace {

// A temporary working folder made current for the test, with the tables
// unless told otherwise, and scripted message boxes.
class MainWindowTest : public kv::test::WindowTest
{
};

// Title expected on the message box whenever opening is stopped. It is used both when a table file
// is missing and when another window already holds the base, so both tests compare against one
// value.
QString stopTitle()
{
    return QStringLiteral("Квиртон");
}

// Opens a window over a complete set of tables and checks the state it must reach without raising
// any box: caption, folder, base file name, first tab, which views are open or filtered, settings
// read, and every editor locked.
TEST_F(MainWindowTest, StartsWithTablesOpenCaptionAndLockedEditors)
{
    makeTables();
    MainWindow form;
    // The list of recorded boxes stays empty only if no step of the opening reported an error.
    EXPECT_TRUE(MessageService::shown().isEmpty());
    EXPECT_EQ(form.windowTitle(), "Квиртон v1.3");
    // The program folder is the current path, which the fixture has made the temporary folder. It
    // is compared as std::string.
    EXPECT_EQ(form.programFolder(), QDir::currentPath().toStdString());
    EXPECT_EQ(form.baseFileName(), "default.txb");
    EXPECT_EQ(child<QTabWidget>(form, "tabs")->currentWidget(),
              child<QWidget>(form, "questionsTab"));
    EXPECT_TRUE(form.views().questions.isOpen());
    EXPECT_TRUE(form.views().groups.isOpen());
    EXPECT_TRUE(form.views().tickets.isOpen());
    EXPECT_TRUE(form.views().groupQuestions.isOpen());
    // groupNames is the only view here left closed after start-up, yet it is already read-only
    // before anything opens it.
    EXPECT_FALSE(form.views().groupNames.isOpen());
    EXPECT_TRUE(form.views().groupNames.readOnly());
    // The two dependent views start filtered, so they show only the rows that belong to the
    // current ticket or group.
    EXPECT_TRUE(form.views().tickets.filtered());
    EXPECT_TRUE(form.views().groupQuestions.filtered());
    // Settings are read only after the whole opening succeeds; the missing-table test below
    // expects this to stay false.
    EXPECT_TRUE(form.settingsRead());
    EXPECT_TRUE(child<kv::widgets::DBMemo>(form, "questionTextEdit")->locked());
    EXPECT_TRUE(child<kv::widgets::DBLookupComboBox>(form, "questionGroupCombo")->locked());
    EXPECT_TRUE(child<kv::widgets::DBEdit>(form, "groupNumberEdit")->locked());
    EXPECT_TRUE(child<kv::widgets::DBMemo>(form, "groupNameEdit")->locked());
    // Group numbers are capped at three characters in the editor.
    EXPECT_EQ(child<kv::widgets::DBEdit>(form, "groupNumberEdit")->maxLength(), 3);
    EXPECT_EQ(form.statusText(), "");
}

#ifdef KV_CLI_EXECUTABLE
// The window holds the base alone for its life: a command in another process
// is refused and changes nothing, a second window says so and opens no
// table; once the window is closed the command runs.
TEST_F(MainWindowTest, TheWindowHoldsTheBaseAloneForItsLife)
{
    // Three questions to begin with: the window appends one (3 + 1 = 4), and the later import adds
    // two, giving the 6 checked at the end.
    makeTables();
    addQuestions(3);
    QFile list(dir.filePath("more.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Two CRLF-terminated lines; the final count of 6 expects exactly these two records to be
    // added.
    list.write("Q4\r\nQ5\r\n");
    list.close();
    // Runs the command-line program in a separate process, with -C pointing at the temporary
    // folder. It returns the exit code together with the error output, so a failed expectation can
    // print the reason.
    auto importMore = [&] {
        QProcess p;
        p.start(QStringLiteral(KV_CLI_EXECUTABLE),
                {"-C", dir.path(), "import-questions", dir.filePath("more.txt")});
        // Waits up to 60 seconds. The exit code is read whether or not the wait succeeded.
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    {
        // The window lives only inside this block; its destruction at the closing brace must
        // release the base before the second import.
        MainWindow form;
        ASSERT_TRUE(form.views().questions.isOpen());
        const auto [code, err] = importMore();
        // Exit code 1 together with the message below means the command was refused while the
        // window held the base.
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(err.contains("База открыта в окне программы")) << err.toStdString();

        // A second window in the same process is also refused: none of its views open, settings
        // stay unread, and exactly one box is raised.
        MainWindow second;
        EXPECT_FALSE(second.views().questions.isOpen());
        EXPECT_FALSE(second.settingsRead());
        ASSERT_EQ(MessageService::shown().size(), 1);
        EXPECT_EQ(MessageService::shown()[0].title, stopTitle());
        EXPECT_TRUE(MessageService::shown()[0].text.contains("База открыта в окне программы"));

        // The first window goes on changing the base.
        form.views().questions.append();
        form.views().questions.setTextField("VOPROS", "Q4");
        form.views().questions.post();
        EXPECT_EQ(form.views().questions.recordCount(), 4);
    }
    // Same command as before, now run after the window has been destroyed; this time it must
    // succeed with exit code 0.
    const auto [code, err] = importMore();
    EXPECT_EQ(code, 0) << err.toStdString();
    kv::store::Table t;
    t.setFileName(kv::base::kQuestionsFile);
    t.open();
    // 4 records written by the window plus 2 imported make 6, which also proves the window's
    // posted record survived its shutdown.
    EXPECT_EQ(t.recordCount(), 6);
}
#endif

TEST_F(MainWindowTest, TabsAndGridColumnsInOrder)
{
    makeTables();
    MainWindow form;
    const QStringList captions = {"Вопросы",           "Группы",           "Просмотр групп",
                                  "Генерация билетов", "Просмотр билетов", "Печать билетов"};
    const QList<QWidget *> pages = {
        child<QWidget>(form, "questionsTab"), child<QWidget>(form, "groupsTab"),
        child<QWidget>(form, "groupView"),    child<QWidget>(form, "generationTab"),
        child<QWidget>(form, "ticketView"),   child<QWidget>(form, "printTab")};
    ASSERT_EQ(child<QTabWidget>(form, "tabs")->count(), 6);
    // Caption and page are checked at every index, so moving a page or renaming a tab breaks the
    // test.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(child<QTabWidget>(form, "tabs")->tabText(i), captions[i]);
        EXPECT_EQ(child<QTabWidget>(form, "tabs")->widget(i), pages[i]);
    }
    // Collects the horizontal header texts of a grid's model, in column order.
    const auto headers = [](kv::widgets::DBGrid *g) {
        QStringList h;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            h << g->model()->headerData(c, Qt::Horizontal).toString();
        return h;
    };
    EXPECT_EQ(headers(child<kv::widgets::DBGrid>(form, "questionsGrid")),
              QStringList({"№п/п", "№ гр.", "Текст вопроса"}));
    EXPECT_EQ(headers(child<kv::widgets::DBGrid>(form, "groupsGrid")),
              QStringList({"№ группы", "Название группы"}));
    EXPECT_EQ(headers(child<kv::widgets::DBGrid>(form, "ticketViewGrid")),
              QStringList({"№Бл.", "№В.в Бл.", "№п/п", "№ гр.", "Текст вопроса"}));
    EXPECT_EQ(headers(child<kv::widgets::DBGrid>(form, "groupViewGrid")),
              QStringList({"№п/п", "№ гр.", "Текст вопроса"}));
    // The viewing grids hide the navigator buttons that would change records; Refresh stays
    // available.
    EXPECT_FALSE(child<kv::widgets::DBNavigator>(form, "ticketViewNavigator")
                     ->isButtonVisible(NavButton::Insert));
    EXPECT_FALSE(child<kv::widgets::DBNavigator>(form, "groupViewNavigator")
                     ->isButtonVisible(NavButton::Delete));
    EXPECT_TRUE(child<kv::widgets::DBNavigator>(form, "groupViewNavigator")
                    ->isButtonVisible(NavButton::Refresh));
}

TEST_F(MainWindowTest, MenuItemsCaptionsShortcutsAndTicks)
{
    makeTables();
    MainWindow form;
    struct Item
    {
        const char *name, *caption, *shortcut;
    };
    // An item caption of "-" means a separator is expected. An empty shortcut string becomes an
    // empty QKeySequence, so such an item must have no shortcut at all.
    const auto check = [&](QMenu *menu, const char *title, std::vector<Item> items) {
        EXPECT_EQ(menu->title(), QString::fromUtf8(title));
        const QList<QAction *> actions = menu->actions();
        // An ASSERT inside this void lambda leaves only the lambda, so the next menu is still
        // checked after a count mismatch.
        ASSERT_EQ(actions.size(), qsizetype(items.size())) << title;
        for (std::size_t i = 0; i < items.size(); ++i) {
            QAction *a = actions[qsizetype(i)];
            if (std::string(items[i].caption) == "-")
                EXPECT_TRUE(a->isSeparator()) << items[i].name;
            else
                EXPECT_EQ(a->text(), QString::fromUtf8(items[i].caption));
            // The shortcut is compared for separators too; they are expected to carry none.
            EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(items[i].shortcut)))
                << items[i].name;
        }
    };
    const QList<QAction *> top = form.menuBar()->actions();
    // Exactly three top-level menus, in this order.
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->menu(), child<QMenu>(form, "fileMenu"));
    EXPECT_EQ(top[1]->menu(), child<QMenu>(form, "settingsMenu"));
    EXPECT_EQ(top[2]->menu(), child<QMenu>(form, "helpMenu"));
    check(child<QMenu>(form, "fileMenu"), "&Файл",
          {{"importQuestionListAction", "Загрузить вопросы...", ""},
           {"importGroupNamesAction", "Загрузить названия групп...", ""},
           {"importQuestionsAction", "Импорт вопросов…", ""},
           {"exportQuestionsAction", "Экспорт вопросов…", ""},
           {"packSeparator", "-", ""},
           {"packTablesAction", "Упаковать базы", ""},
           {"baseFileSeparator", "-", ""},
           {"openBaseAction", "Открыть базу вопросов...", "Ctrl+O"},
           {"saveBaseAction", "Сохранить базу вопросов...", "Ctrl+S"},
           {"exitSeparator", "-", ""},
           {"exitAction", "Выход", ""}});
    check(child<QMenu>(form, "settingsMenu"), "&Настройка",
          {{"confirmDeleteAction", "&Подтверждение удаления", ""},
           {"renumberOnDeleteAction", "Пересчет №п/п при удалении", ""},
           {"deleteAllSeparator", "-", ""},
           {"deleteAllAction", "Удалить все вопросы и группы", ""}});
    check(child<QMenu>(form, "helpMenu"), "&Справка",
          {{"helpAction", "Справка...", "F1"},
           {"logAction", "Журнал...", ""},
           {"aboutSeparator", "-", ""},
           {"aboutAction", "О программе...", ""}});
    // Both settings items are checkable and start ticked.
    EXPECT_TRUE(child<QAction>(form, "confirmDeleteAction")->isCheckable() &&
                child<QAction>(form, "confirmDeleteAction")->isChecked());
    EXPECT_TRUE(child<QAction>(form, "renumberOnDeleteAction")->isCheckable() &&
                child<QAction>(form, "renumberOnDeleteAction")->isChecked());
    // The log item exists in the Help menu but is hidden.
    EXPECT_FALSE(child<QAction>(form, "logAction")->isVisible());
}

TEST_F(MainWindowTest, AMissingTableStopsTheOpeningAndLaterTablesStayClosed)
{
    makeTables();
    // Removing one table file makes the opening sequence fail at that table.
    ASSERT_TRUE(QFile::remove(dir.filePath("Sys/Bilety.DBF")));
    MainWindow form;
    // A single box: opening stops at the first failure instead of reporting each table.
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, stopTitle());
    EXPECT_TRUE(MessageService::shown()[0].text.contains("Bilety.DBF"));
    // The views opened before the failing table stay open; the ones after it are never opened.
    EXPECT_TRUE(form.views().questions.isOpen());
    EXPECT_TRUE(form.views().groups.isOpen());
    EXPECT_FALSE(form.views().tickets.isOpen());
    EXPECT_FALSE(form.views().groupQuestions.isOpen());
    EXPECT_FALSE(form.settingsRead());
}

TEST_F(MainWindowTest, ShowingATabRefreshesItsTable)
{
    makeTables();
    MainWindow form;
    // Leaves the questions tab first, so that coming back to it is a real change of tab.
    child<QTabWidget>(form, "tabs")->setCurrentWidget(child<QWidget>(form, "groupView"));
    // Rows written now are not yet seen by the window's grids.
    addQuestions(3); // through another view of the file
    EXPECT_EQ(child<kv::widgets::DBGrid>(form, "questionsGrid")->model()->rowCount(), 0);
    // Clicks the centre of the first tab, as a user would, rather than setting the tab directly.
    QTest::mouseClick(child<QTabWidget>(form, "tabs")->tabBar(), Qt::LeftButton, {},
                      child<QTabWidget>(form, "tabs")->tabBar()->tabRect(0).center());
    EXPECT_EQ(child<QTabWidget>(form, "tabs")->currentWidget(),
              child<QWidget>(form, "questionsTab"));
    // Showing the tab has reread its table: 0 rows become 3.
    EXPECT_EQ(child<kv::widgets::DBGrid>(form, "questionsGrid")->model()->rowCount(), 3);
    EXPECT_EQ(form.views().groupQuestions.recordCount(), 0); // not shown again yet
    // Returning to the group view refreshes its table in the same way, so its grid also shows the
    // 3 new rows.
    child<QTabWidget>(form, "tabs")->setCurrentWidget(child<QWidget>(form, "groupView"));
    EXPECT_EQ(child<kv::widgets::DBGrid>(form, "groupViewGrid")->model()->rowCount(), 3);
}

TEST_F(MainWindowTest, DeleteConfirmationOptionReachesAllNavigators)
{
    makeTables();
    addQuestions(3);
    MainWindow form;
    // The window is shown so that mouse clicks reach the navigator buttons.
    form.show();
    const auto confirmations = [&] {
        return std::vector<bool>{
            child<kv::widgets::DBNavigator>(form, "questionsNavigator")->confirmDelete(),
            child<kv::widgets::DBNavigator>(form, "groupsNavigator")->confirmDelete(),
            child<kv::widgets::DBNavigator>(form, "ticketViewNavigator")->confirmDelete(),
            child<kv::widgets::DBNavigator>(form, "groupViewNavigator")->confirmDelete()};
    };
    EXPECT_EQ(confirmations(), std::vector<bool>(4, true));

    // The next box is answered with Cancel.
    MessageService::queueAnswer(MessageAnswer::Cancel);
    QTest::mouseClick(
        child<kv::widgets::DBNavigator>(form, "questionsNavigator")->button(NavButton::Delete),
        Qt::LeftButton);
    // One OK/Cancel box is raised, and cancelling it leaves all 3 records.
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].text, "Удалить запись?");
    EXPECT_EQ(MessageService::shown()[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(form.views().questions.recordCount(), 3);

    // Unticking the menu item turns confirmation off on all four navigators at once.
    child<QAction>(form, "confirmDeleteAction")->trigger();
    EXPECT_FALSE(child<QAction>(form, "confirmDeleteAction")->isChecked());
    EXPECT_EQ(confirmations(), std::vector<bool>(4, false));
    QTest::mouseClick(
        child<kv::widgets::DBNavigator>(form, "questionsNavigator")->button(NavButton::Delete),
        Qt::LeftButton);
    // With confirmation off, no new box appears and the delete goes through: 3 records become 2.
    EXPECT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(form.views().questions.recordCount(), 2);

    child<QAction>(form, "confirmDeleteAction")->trigger();
    EXPECT_EQ(confirmations(), std::vector<bool>(4, true));
    // The renumbering item toggles the same way, from its default of ticked to unticked.
    child<QAction>(form, "renumberOnDeleteAction")->trigger();
    EXPECT_FALSE(child<QAction>(form, "renumberOnDeleteAction")->isChecked());
}

TEST_F(MainWindowTest, MenusShowTheSecondaryWindows)
{
    makeTables();
    // The windows object owns the main window and the other windows; the reference below stays
    // valid only while it lives.
    std::unique_ptr<AppWindows> windows = AppWindows::create();
    MainWindow &form = *windows->mainWindow;
    // Before the main window is shown, none of the secondary windows is visible.
    for (QWidget *w : std::initializer_list<QWidget *>{
             form.questionImportDialog, form.aboutDialog, form.groupNameImportDialog,
             windows->groupChooserDialog.get(), form.helpWindow, form.similarityWindow,
             windows->statusHistoryWindow.get(), form.logWindow})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    form.show();

    // Modal ones: the menu call returns only after the window is closed.
    const auto expectModal = [&](QAction *item, QWidget *window) {
        bool wasModal = false;
        QTimer::singleShot(0, [&] {
            wasModal = QApplication::activeModalWidget() == window;
            window->close();
        });
        item->trigger();
        EXPECT_TRUE(wasModal) << window->objectName().toStdString();
        EXPECT_FALSE(window->isVisible());
    };
    expectModal(child<QAction>(form, "importQuestionListAction"), form.questionImportDialog);
    expectModal(child<QAction>(form, "importGroupNamesAction"), form.groupNameImportDialog);
    expectModal(child<QAction>(form, "aboutAction"), form.aboutDialog);

    // Help opens without blocking: it is still visible after trigger() returns, and it is not
    // modal.
    child<QAction>(form, "helpAction")->trigger();
    EXPECT_TRUE(form.helpWindow->isVisible());
    EXPECT_FALSE(form.helpWindow->isModal());
    // The similarity window is opened by a button on the form, not by a menu item.
    QTest::mouseClick(child<QPushButton>(form, "similarityButton"), Qt::LeftButton);
    EXPECT_TRUE(form.similarityWindow->isVisible());
    EXPECT_EQ(form.similarityWindow->windowTitle(), "Анализ совпадения вопросов");
}

TEST_F(MainWindowTest, ShutdownClosesTablesAndDropsAPendingEdit)
{
    makeTables();
    addQuestions(1);
    {
        MainWindow form;
        // The edit is started and a field changed but never posted, so closing the window must
        // discard it.
        form.views().questions.edit();
        form.views().questions.setTextField("VOPROS", "changed");
    }
    kv::store::Table t;
    t.setFileName(kv::base::kQuestionsFile);
    t.setExclusive(true); // nobody holds the file any more
    t.open();
    // The stored text is still the one written before the edit, so the pending change was dropped
    // rather than saved.
    EXPECT_EQ(t.textField("VOPROS"), "Q1");
}

} // namespace

TEST_F(MainWindowTest, AtItsSmallestEveryCaptionOfEveryTabShowsWhole)
{
    makeTables();
    addQuestions(3);
    MainWindow f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Asking for a size below the minimum leaves the window at exactly its minimum.
    f.resize(300, 200);
    EXPECT_EQ(f.size(), f.minimumSize());
    // The minimum width is at least the layout's own minimum hint, so nothing is squeezed below
    // the hint.
    EXPECT_GE(f.minimumWidth(), f.minimumSizeHint().width());
    for (int i = 0; i < child<QTabWidget>(f, "tabs")->count(); ++i) {
        child<QTabWidget>(f, "tabs")->setCurrentIndex(i);
        // Lets the newly shown tab lay itself out before any sizes are read.
        QApplication::processEvents();
        for (QWidget *w :
             child<QTabWidget>(f, "tabs")->currentWidget()->findChildren<QWidget *>()) {
            // Only visible buttons and labels carry captions, so only they are measured.
            if (!w->isVisible() ||
                !(qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w)))
                continue;
            // Puts the widget's object name in any failure reported below.
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_GE(w->width(), w->minimumSizeHint().width());
            EXPECT_GE(w->height(), w->minimumSizeHint().height());
        }
    }
}

TEST(ApplicationTest, QtsOwnButtonsAndDialogsSpeakRussian)
{
    // The program's application set-up installs Qt's Russian translation.
    setUpApplication(*qApp);
    // A button box with four standard buttons, whose texts come from Qt itself rather than from
    // the program.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save |
                         QDialogButtonBox::Discard);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Отмена");
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), "Сохранить");
    // The file dialog's label comes from Qt's catalogue too, so the installed translation must
    // also cover the Qt dialogs.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), "&Имя файла:");
}
