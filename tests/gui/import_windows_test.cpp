// The question and group-name import windows and the group chooser, driven
// as a user drives them in a temporary working folder with the base tables.
#include "GuiTestSupport.h"
#include "core/base/BaseTables.h"
#include "core/import/DocumentList.h"
#include "gui/MessageService.h"
#include "gui/app/AppWindows.h"
#include "gui/app/MainWindow.h"
#include "platform/text/Cp1251.h"
#include "widgets/DBGrid.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using namespace kv::gui;
using kv::test::child;

namespace {

struct QuestionRow
{
    std::int64_t npor = 0, group = 0;
    std::string vopros, voprmemo;
};

struct GroupRow
{
    std::int64_t group = 0;
    std::string name;
};

std::string cp(const char *utf8)
{
    return kv::text::toCp1251(QString::fromUtf8(utf8));
}

// Fixture for the import windows: each test starts in a fresh working folder that holds empty base
// tables, and it builds the windows only when start() is called. This lets a test write its
// records straight into the tables first, so that the windows open on them.
class ImportWindowsTest : public kv::test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Every test begins in the folder "work"; tests that loop over cases call freshFolder
        // again, once for each case, so records from one case never reach the next.
        freshFolder(QStringLiteral("work"));
    }

    // Makes a new working folder with empty tables and a Base folder current
    // (closing the windows first).
    void freshFolder(const QString &name)
    {
        // The windows are destroyed before the current folder changes, so the tables they hold
        // open belong to the old folder and close with them.
        windows.reset();
        // An ASSERT in a void helper returns only from freshFolder; the test itself goes on.
        ASSERT_TRUE(QDir(dir.path()).mkpath(name + QStringLiteral("/Base")));
        // Table file names are relative, so making this folder current is what points every later
        // table, addQuestion and here() at it.
        QDir::setCurrent(dir.filePath(name));
        kv::base::createMissingBaseTables(QDir::currentPath());
    }
    // Resolves a relative path against the folder made current by the latest freshFolder call.
    static QString here(const QString &relative) { return QDir::current().filePath(relative); }
    void TearDown() override
    {
        // The windows go before the base teardown so that their tables close while the test folder
        // still exists.
        windows.reset();
        WindowTest::TearDown();
    }

    // Appends one question record through a table of its own, with no window involved; VOPRMEMO is
    // left unset. The record is written on post(), and the table closes when it goes out of scope.
    void addQuestion(std::int64_t npor, std::int64_t group, const std::string &text)
    {
        kv::store::Table t;
        t.setFileName(kv::base::kQuestionsFile);
        t.open();
        t.append();
        t.setIntegerField("NPOR", npor);
        t.setIntegerField("NGRUPPY", group);
        t.setTextField("VOPROS", text);
        t.post();
    }
    // Appends one group record the same way; the name must already be in the table's byte
    // encoding, so tests pass cp(...) for Cyrillic names.
    void addGroup(std::int64_t group, const std::string &name)
    {
        kv::store::Table t;
        t.setFileName(kv::base::kGroupsFile);
        t.open();
        t.append();
        t.setIntegerField("NGRUPPY", group);
        t.setTextField("NAMEGRUPPA", name);
        t.post();
    }

    // Reads every question back in file order. An integer field with no value comes back as -1, so
    // an unset number is told apart from a stored 0.
    static std::vector<QuestionRow> questions()
    {
        kv::store::Table t;
        t.setFileName(kv::base::kQuestionsFile);
        t.open();
        std::vector<QuestionRow> rows;
        for (t.first(); !t.eof(); t.next())
            rows.push_back({t.integerField("NPOR").value_or(-1),
                            t.integerField("NGRUPPY").value_or(-1), t.textField("VOPROS"),
                            t.textField("VOPRMEMO")});
        return rows;
    }
    // Reads every group back in file order, with -1 for a missing number, as questions() does.
    static std::vector<GroupRow> groups()
    {
        kv::store::Table t;
        t.setFileName(kv::base::kGroupsFile);
        t.open();
        std::vector<GroupRow> rows;
        for (t.first(); !t.eof(); t.next())
            rows.push_back({t.integerField("NGRUPPY").value_or(-1), t.textField("NAMEGRUPPA")});
        return rows;
    }

    // Starts the program's windows (after the test put its records in place).
    void start()
    {
        // Builds all windows at once; their table views see only the records that exist at this
        // moment, which is why tests add records before calling this.
        windows = AppWindows::create();
        // Opening the windows must raise no message; a message here would also throw off the
        // message counts the tests check later.
        ASSERT_TRUE(MessageService::shown().isEmpty());
    }
    // These accessors dereference windows unchecked, so start() must have run first.
    MainWindow &form() { return *windows->mainWindow; }
    QuestionImportDialog &form2() { return *windows->questionImportDialog; }
    GroupNameImportDialog &form4() { return *windows->groupNameImportDialog; }

    // Types text as from the keyboard (letters outside ASCII included).
    static void typeText(QWidget *widget, const QString &text)
    {
        // ASCII characters go through keyClick. Any other character is sent as a key event with
        // Key_unknown and the character as its text, so the widget sees a typed letter; for
        // example, the "б" typed into the digit field reaches the field's filter and is turned
        // away.
        for (QChar ch : text) {
            if (ch.unicode() < 128)
                QTest::keyClick(widget, ch.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
        }
    }

    // Types the lines into the editor, Enter between them.
    static void typeLines(QPlainTextEdit *memo, const QStringList &lines)
    {
        // Focus is set first so that the key events go to the editor.
        memo->setFocus();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Return goes only between lines, so there is no trailing empty line: {"Q1", "", "Q2"}
            // gives "Q1\n\nQ2".
            if (i > 0)
                QTest::keyClick(memo, Qt::Key_Return);
            typeText(memo, lines[i]);
        }
    }

    // Runs `inside` once the modal window opened by `open` is showing; the
    // window is closed afterwards if `inside` left it open.
    static void whileModal(QDialog *window, const std::function<void()> &open,
                           const std::function<void()> &inside)
    {
        // The zero-delay timer is queued before open(); it fires only once open() runs an event
        // loop, which the modal exec does. If open() returns without showing the window modally,
        // `ran` stays false and the expectation below fails.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            // The window must be the active modal widget, not merely visible, for `inside` to run.
            ran = QApplication::activeModalWidget() == window;
            if (ran)
                inside();
            // reject() ends the modal loop, so open() returns even when `inside` left the window
            // showing.
            if (window->isVisible())
                window->reject();
        });
        open();
        EXPECT_TRUE(ran) << "the window was not shown modally";
    }

    // Owns all windows of the program; it is reset before every folder change and at teardown.
    std::unique_ptr<AppWindows> windows;
};

// --- question import ------------------------------------------------------------------

TEST_F(ImportWindowsTest, QuestionWindowLayout)
{
    // Checks the window as first built: box unticked, group field disabled and empty, choose
    // button disabled, list empty.
    start();
    QuestionImportDialog &w = form2();
    EXPECT_EQ(w.windowTitle(), "Загрузка вопросов в базу");
    EXPECT_GE(w.width(), 700);
    EXPECT_GE(w.height(), 500);
    EXPECT_EQ(w.openFileAction->text(), "&Открыть файл");
    EXPECT_EQ(w.saveFileAction->text(), "&Сохранить файл");
    EXPECT_EQ(w.loadAction->text(), "&Загрузить в базу");
    EXPECT_EQ(w.optionsBox->title(), " Параметры загрузки в базу ");
    EXPECT_EQ(w.assignGroupCheck->text(), "Присвоить группу №");
    EXPECT_FALSE(w.assignGroupCheck->isChecked());
    EXPECT_FALSE(w.groupNumberEdit->isEnabled());
    EXPECT_TRUE(w.groupNumberEdit->text().isEmpty());
    EXPECT_FALSE(w.chooseGroupButton->isEnabled());
    EXPECT_EQ(w.captionLabel->text(),
              "Текст вопросов. Каждая строка является текстом одного вопроса. "
              "Если строка пуста, то группа +1");
    EXPECT_TRUE(w.captionLabel->font().bold());
    // At the window's usual size the whole instruction shows.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // When heightForWidth fits within the label's height at its actual width, the wrapped
    // instruction shows without being cut off.
    EXPECT_LE(w.captionLabel->heightForWidth(w.captionLabel->width()), w.captionLabel->height());
    EXPECT_GE(w.captionLabel->width(), w.captionLabel->minimumSizeHint().width());
    EXPECT_EQ(w.listEdit->font().family(), "Times New Roman");
    EXPECT_EQ(w.listEdit->font().pixelSize(), 20);
    EXPECT_EQ(w.listEdit->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(w.listEdit->tabChangesFocus());
    EXPECT_TRUE(w.listEdit->toPlainText().isEmpty());
}

// The last question has NPOR 10 and group 3; the list is Q1, Q2, empty, Q3,
// two empty lines, Q4 — imported from the menu of the main window.
TEST_F(ImportWindowsTest, QuestionWorkedExampleWithAndWithoutAssignedGroup)
{
    // One run of the worked example: whether a group is assigned, the expected groups of the four
    // new questions, and the group field's text afterwards.
    struct Case
    {
        bool assign;
        std::vector<std::int64_t> groups;
        QString edit1After;
    };
    // Each empty line raises the group by 1. Without a set group the count starts at the last
    // question's group, 3: Q1 and Q2 go to 3, one empty line gives 4 for Q3, two give 6 for Q4.
    // With 7 set: 7, 7, 8, 10, and the field ends at 10, the last group used.
    for (const Case &c :
         {Case{false, {3, 3, 4, 6}, QString()}, Case{true, {7, 7, 8, 10}, QStringLiteral("10")}}) {
        SCOPED_TRACE(c.assign);
        // Each case gets its own folder, so the questions of the first case don't shift the
        // numbers of the second.
        freshFolder(c.assign ? QStringLiteral("assigned") : QStringLiteral("counted"));
        // The last NPOR is 10, so the four new questions are numbered 11 to 14.
        addQuestion(9, 2, "old 1");
        addQuestion(10, 3, "old 2");
        start();
        QuestionImportDialog &w = form2();
        // The generation tab is made current so the test can see the import switch to the
        // questions tab.
        child<QTabWidget>(form(), "tabs")
            ->setCurrentWidget(child<QWidget>(form(), "generationTab"));
        whileModal(
            &w, [&] { child<QAction>(form(), "importQuestionListAction")->trigger(); },
            [&] {
                typeLines(w.listEdit, {"Q1", "Q2", "", "Q3", "", "", "Q4"});
                if (c.assign) {
                    // A click at x = 5, halfway down, lands on the box's indicator and ticks it.
                    QTest::mouseClick(w.assignGroupCheck, Qt::LeftButton, {},
                                      QPoint(5, w.assignGroupCheck->height() / 2));
                    // Ticking fills in "1"; selecting all before typing makes "7" replace it.
                    w.groupNumberEdit->selectAll();
                    QTest::keyClicks(w.groupNumberEdit, "7");
                }
                // The queued Cancel answers the question about groups without a record, which
                // comes after the questions are stored.
                MessageService::queueAnswer(MessageAnswer::Cancel);
                w.loadAction->trigger();
            });
        // The groups have no record: the import says so (and is told no).
        ASSERT_EQ(MessageService::shown().size(), 1);
        EXPECT_TRUE(MessageService::shown()[0].text.startsWith("Вопросы загружены в группы"));
        // Cancel means no group records are made.
        EXPECT_TRUE(groups().empty());
        MessageService::clearShown();
        // A finished import closes the window and brings up the questions tab.
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(child<QTabWidget>(form(), "tabs")->currentWidget(),
                  child<QWidget>(form(), "questionsTab"));
        EXPECT_EQ(w.groupNumberEdit->text(), c.edit1After);
        const auto rows = questions();
        // Two old rows plus four new ones; the new ones are at indices 2 to 5.
        ASSERT_EQ(rows.size(), 6u);
        const char *texts[] = {"Q1", "Q2", "Q3", "Q4"};
        for (int i = 0; i < 4; ++i) {
            const QuestionRow &r = rows[std::size_t(i) + 2];
            EXPECT_EQ(r.npor, 11 + i);
            EXPECT_EQ(r.group, c.groups[std::size_t(i)]);
            EXPECT_EQ(r.vopros, texts[i]);
            // VOPRMEMO holds the same text as VOPROS.
            EXPECT_EQ(r.voprmemo, texts[i]);
        }
        // The main window's view is refreshed to the six records, and its controls are enabled
        // again.
        EXPECT_EQ(form().views().questions.recordCount(), 6);
        EXPECT_FALSE(form().views().questions.controlsDisabled());
        // No busy cursor stays set after the import.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// Lines are kept with their leading blanks. A line longer than 254 characters is cut to 251
// characters plus "...", 254 in all; a 254-character line is stored whole.
TEST_F(ImportWindowsTest, QuestionLinesStoredUncutUnlessTooLong)
{
    start();
    QuestionImportDialog &w = form2();
    w.show();
    const QString longLine = QString(300, QLatin1Char('x'));
    const QString exact = QString(254, QLatin1Char('y'));
    // A leading empty line raises the group of an empty base from 1 to 2; a
    // line of blanks and a tab counts as empty.
    w.listEdit->setPlainText(QStringLiteral("\n   leading blanks\n") + longLine + "\n" + exact +
                             QStringLiteral("\n \t \nодин¶два"));
    // loadAction is triggered directly, with no modal loop; the window was shown with show() only.
    w.loadAction->trigger();
    const auto rows = questions();
    ASSERT_EQ(rows.size(), 4u);
    const std::string cut = std::string(251, 'x') + "...";
    const std::vector<QuestionRow> expected = {
        {1, 2, "   leading blanks", "   leading blanks"},
        {2, 2, cut, cut},
        {3, 2, std::string(254, 'y'), std::string(254, 'y')},
        {4, 3, cp("один¶два"), cp("один¶два")},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].npor, expected[i].npor);
        EXPECT_EQ(rows[i].group, expected[i].group);
        EXPECT_EQ(rows[i].vopros, expected[i].vopros);
        EXPECT_EQ(rows[i].voprmemo, expected[i].voprmemo);
    }
    // The window keeps its text for the next opening.
    EXPECT_TRUE(w.listEdit->toPlainText().startsWith("\n   leading"));
}

// An empty list stores nothing, yet the window still closes and switches the main window to the
// tab of its table. The same holds for both windows.
TEST_F(ImportWindowsTest, EmptyListImportsNothingAndShowsTheTab)
{
    addQuestion(1, 1, "old");
    start();
    // A tab other than the questions tab is made current first, so the switch can be seen.
    child<QTabWidget>(form(), "tabs")->setCurrentWidget(child<QWidget>(form(), "groupView"));
    form2().show();
    form2().loadAction->trigger();
    EXPECT_FALSE(form2().isVisible());
    EXPECT_EQ(child<QTabWidget>(form(), "tabs")->currentWidget(),
              child<QWidget>(form(), "questionsTab"));
    EXPECT_EQ(questions().size(), 1u);

    form4().show();
    form4().loadAction->trigger();
    EXPECT_FALSE(form4().isVisible());
    EXPECT_EQ(child<QTabWidget>(form(), "tabs")->currentWidget(),
              child<QWidget>(form(), "groupsTab"));
    EXPECT_TRUE(groups().empty());
}

// The group field accepts digits only, is enabled together with the choose button while the box is
// ticked, and keeps its text when the box is unticked and ticked again.
TEST_F(ImportWindowsTest, GroupFieldTakesDigitsOnlyAndFollowsTheBox)
{
    start();
    QuestionImportDialog &w = form2();
    w.show();
    const QPoint box(5, w.assignGroupCheck->height() / 2);
    QTest::mouseClick(w.assignGroupCheck, Qt::LeftButton, {}, box);
    EXPECT_TRUE(w.groupNumberEdit->isEnabled());
    EXPECT_TRUE(w.chooseGroupButton->isEnabled());
    EXPECT_EQ(w.groupNumberEdit->text(), "1");

    w.groupNumberEdit->setFocus();
    // The cursor goes to the end of the "1" that ticking filled in, so typed digits are appended:
    // "2a" then "б5" leave "125", with both letters turned away.
    w.groupNumberEdit->end(false);
    typeText(w.groupNumberEdit, QStringLiteral("2a"));
    typeText(w.groupNumberEdit, QStringLiteral("б5"));
    EXPECT_EQ(w.groupNumberEdit->text(), "125");
    QTest::keyClick(w.groupNumberEdit, Qt::Key_Backspace);
    EXPECT_EQ(w.groupNumberEdit->text(), "12");

    QTest::mouseClick(w.assignGroupCheck, Qt::LeftButton, {}, box);
    EXPECT_FALSE(w.groupNumberEdit->isEnabled());
    EXPECT_FALSE(w.chooseGroupButton->isEnabled());
    EXPECT_EQ(w.groupNumberEdit->text(), "12");
    // Ticking again keeps a number that is there.
    QTest::mouseClick(w.assignGroupCheck, Qt::LeftButton, {}, box);
    EXPECT_EQ(w.groupNumberEdit->text(), "12");

    // Emptied by the user: the import starts at group 1 and shows it.
    w.groupNumberEdit->clear();
    w.listEdit->setPlainText("A\n\nB");
    w.loadAction->trigger();
    const auto rows = questions();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].group, 1);
    EXPECT_EQ(rows[1].group, 2);
    EXPECT_EQ(w.groupNumberEdit->text(), "2");
    // The box and field stay as they were for the next opening.
    EXPECT_TRUE(w.assignGroupCheck->isChecked());
    EXPECT_TRUE(w.groupNumberEdit->isEnabled());
}

// --- failures --------------------------------------------------------------------------

TEST_F(ImportWindowsTest, PastedNonNumberInGroupFieldStopsBeforeAnyRecord)
{
    // One existing question shows that a failed import leaves the table as it was.
    addQuestion(1, 1, "old");
    start();
    QuestionImportDialog &w = form2();
    w.show();
    QTest::mouseClick(w.assignGroupCheck, Qt::LeftButton, {},
                      QPoint(5, w.assignGroupCheck->height() / 2));
    // setText goes past the key filter, so the field can hold non-digits; the import must then
    // reject it by name.
    w.groupNumberEdit->setText("12ab"); // pasted text is not filtered
    w.listEdit->setPlainText("A\nB");
    w.loadAction->trigger();
    // The error comes before any record is written; the window stays open, and the cursor and the
    // view's controls are back.
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, "Квиртон");
    EXPECT_TRUE(MessageService::shown()[0].text.contains("12ab"));
    EXPECT_EQ(questions().size(), 1u);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(form().views().questions.controlsDisabled());
}

// A failing line in the middle: nothing of the import stays, not the earlier
// lines and not the record of the failing line, even when the view's insert
// steps stored it at once; the window stays open and the cursor and the list are back. The view
// here stores a new record on insert as the editing window's steps do.
TEST_F(ImportWindowsTest, FailureMidwayStoresNothingAndRestoresTheWindow)
{
    // Groups 1, 2 and 99999999999 are stored in that file order; the group-name import numbers on
    // from the last of these.
    for (int g = 1; g <= 2; ++g)
        addGroup(g, "G");
    addGroup(99999999999, "widest"); // the next number does not fit the field
    start();
    bool deleteStepRan = false;
    for (kv::store::Table *t : {&form().views().questions, &form().views().groups}) {
        // This hook stores each inserted record at once and reopens it for editing, so the failing
        // import has records on disk that it must take back.
        t->afterInsert = [](kv::store::Table &table) {
            table.post();
            table.edit();
        };
        // The flag shows whether taking the import back went through the view's delete step; the
        // checks expect that it did not.
        t->afterDelete = [&](kv::store::Table &) { deleteStepRan = true; };
    }
    // The shared checks after a failure: one error titled as the program, then cleared; the window
    // still showing; no busy cursor; controls enabled; nothing left in editing; no delete step
    // run.
    const auto checkRestored = [&](QDialog &w, kv::store::Table &table) {
        ASSERT_EQ(MessageService::shown().size(), 1);
        EXPECT_EQ(MessageService::shown()[0].title, "Квиртон");
        MessageService::clearShown();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(table.controlsDisabled());
        EXPECT_FALSE(table.isEditing());
        EXPECT_FALSE(deleteStepRan);
    };

    // The group number outgrows a whole number after the first question.
    QuestionImportDialog &w = form2();
    w.show();
    QTest::mouseClick(w.assignGroupCheck, Qt::LeftButton, {},
                      QPoint(5, w.assignGroupCheck->height() / 2));
    // 2147483647 is the largest signed 32-bit value. "A" gets this group, and the empty line would
    // raise it past that limit, so the import fails when it reaches "B", with "A" already stored.
    w.groupNumberEdit->setText("2147483647");
    w.listEdit->setPlainText("A\n\nB\nC");
    w.loadAction->trigger();
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_TRUE(MessageService::shown()[0].text.contains("Ничего не загружено"));
    checkRestored(w, form().views().questions);
    // The import is all or nothing: the question of the first line is gone.
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(form().views().questions.recordCount(), 0);
    EXPECT_EQ(child<kv::widgets::DBGrid>(form(), "questionsGrid")->model()->rowCount(), 0);

    GroupNameImportDialog &w4 = form4();
    w4.show();
    // A single name is enough: its number would follow 99999999999 and does not fit the field.
    w4.listEdit->setPlainText("X");
    w4.loadAction->trigger();
    checkRestored(w4, form().views().groups);
    // Only the three records put in place before remain, on disk and in the grid.
    EXPECT_EQ(groups().size(), 3u);
    EXPECT_EQ(child<kv::widgets::DBGrid>(form(), "groupsGrid")->model()->rowCount(), 3);
}

// Characters that Windows-1251 cannot hold are named before anything is stored. Cancel stops the
// import; OK goes on with each of them stored as '?'.
TEST_F(ImportWindowsTest, UnconvertibleCharactersAreNamedBeforeTheImport)
{
    start();
    QuestionImportDialog &w = form2();
    w.show();
    w.listEdit->setPlainText(QStringLiteral("Вопрос ✓ один\nВопрос два €"));

    // Answers are used in the order the questions come, so each queued answer is matched to the
    // next message.
    MessageService::queueAnswer(MessageAnswer::Cancel);
    w.loadAction->trigger();
    ASSERT_EQ(MessageService::shown().size(), 1);
    const ShownMessage m = MessageService::shown()[0];
    EXPECT_EQ(m.buttons, MessageButtons::OkCancel);
    EXPECT_TRUE(m.text.contains(QStringLiteral("✓")));
    // The euro sign does convert, so the message names only the check mark.
    EXPECT_FALSE(m.text.contains(QStringLiteral("€"))); // Windows-1251 holds the euro sign
    EXPECT_TRUE(questions().empty());
    EXPECT_TRUE(w.isVisible());

    // OK answers the character question; Cancel answers the question about group 1, which has no
    // record. That makes three messages in all, the first one included.
    MessageService::queueAnswer(MessageAnswer::Ok);
    MessageService::queueAnswer(MessageAnswer::Cancel); // no record for group 1
    w.loadAction->trigger();
    ASSERT_EQ(MessageService::shown().size(), 3);
    const auto rows = questions();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].vopros, cp("Вопрос ? один"));
    EXPECT_EQ(rows[1].vopros, cp("Вопрос два €"));
    // This time the import completed, so the window closed.
    EXPECT_FALSE(w.isVisible());

    // The group-name window asks the same.
    form4().show();
    form4().listEdit->setPlainText(QStringLiteral("Группа ✓"));
    MessageService::queueAnswer(MessageAnswer::Cancel);
    form4().loadAction->trigger();
    // A fourth message, answered Cancel, leaves the groups table empty and the window open.
    EXPECT_EQ(MessageService::shown().size(), 4);
    EXPECT_TRUE(groups().empty());
    EXPECT_TRUE(form4().isVisible());
}

// --- group chooser ---------------------------------------------------------------------

TEST_F(ImportWindowsTest, ChooserPutsThePickedGroupIntoTheField)
{
    // The groups are stored in the order 2, 4, 0; the grid lists them in that order, so row 1 is
    // group 4 and row 2 is group 0.
    addGroup(2, cp("Алгебра"));
    addGroup(4, cp("Геометрия"));
    addGroup(0, cp("Без номера"));
    start();
    QuestionImportDialog &w = form2();
    GroupChooserDialog &chooser = *windows->groupChooserDialog;
    w.show();
    QTest::mouseClick(w.assignGroupCheck, Qt::LeftButton, {},
                      QPoint(5, w.assignGroupCheck->height() / 2));
    EXPECT_EQ(w.groupNumberEdit->text(), "1");

    // A single click selects the row; the double click then picks it and closes the chooser.
    const auto pickRow = [&](int row) {
        kv::widgets::DBGrid *grid = chooser.groupsGrid;
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };

    whileModal(
        &chooser, [&] { QTest::mouseClick(w.chooseGroupButton, Qt::LeftButton); },
        [&] {
            // The chooser opens its table when shown and closes it when done, so each opening
            // lists the groups as they are at that moment.
            EXPECT_TRUE(chooser.groups.isOpen());
            ASSERT_EQ(chooser.groupsGrid->model()->rowCount(), 3);
            const auto *model = chooser.groupsGrid->model();
            EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "№ группы");
            EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Название группы");
            // Rows fit their letters ("р", "у" reach below the line), and
            // the titles are in the rows' font.
            kv::widgets::DBGrid *grid = chooser.groupsGrid;
            // Each row is at least as tall as the font's height.
            EXPECT_GE(grid->rowHeight(0), grid->fontMetrics().height());
            EXPECT_EQ(grid->horizontalHeader()->font(), grid->font());
            pickRow(1);
        });
    EXPECT_EQ(w.groupNumberEdit->text(), "4");
    EXPECT_FALSE(chooser.groups.isOpen());

    // Closed with the window's close button: unchanged.
    whileModal(
        &chooser, [&] { QTest::mouseClick(w.chooseGroupButton, Qt::LeftButton); },
        [&] { chooser.close(); });
    EXPECT_EQ(w.groupNumberEdit->text(), "4");

    // A row numbered 0 is no choice; a group added meanwhile is listed.
    addGroup(7, cp("Физика"));
    whileModal(
        &chooser, [&] { QTest::mouseClick(w.chooseGroupButton, Qt::LeftButton); },
        [&] {
            EXPECT_EQ(chooser.groupsGrid->model()->rowCount(), 4);
            // Row 2 is group 0, which is not taken, so the field keeps "4"; the group 7 added
            // meanwhile appears as row 3.
            pickRow(2);
        });
    EXPECT_EQ(w.groupNumberEdit->text(), "4");
    whileModal(
        &chooser, [&] { QTest::mouseClick(w.chooseGroupButton, Qt::LeftButton); },
        [&] { pickRow(3); });
    EXPECT_EQ(w.groupNumberEdit->text(), "7");
}

// --- group-name import -----------------------------------------------------------------

// An import that puts questions into groups without a record says so and
// offers records without a name for every missing number up to the highest
// group used; the group-name window then names them first.
TEST_F(ImportWindowsTest, QuestionsInGroupsWithoutARecordOfferUnnamedRecords)
{
    // Both answers are tried, each in its own folder. Only group 1 has a record. Q1 goes to group
    // 1, one empty line gives 2 for Q2, two give 4 for Q3. The message names 2 and 4 and offers
    // records for every number from 2 up to 4, 3 included.
    for (const MessageAnswer answer : {MessageAnswer::Cancel, MessageAnswer::Ok}) {
        const bool made = answer == MessageAnswer::Ok;
        SCOPED_TRACE(made);
        freshFolder(made ? QStringLiteral("made") : QStringLiteral("declined"));
        // Messages left over from the previous iteration are cleared, so the count of one holds
        // for each case.
        MessageService::clearShown();
        addGroup(1, cp("Алгебра"));
        start();
        QuestionImportDialog &w = form2();
        whileModal(
            &w, [&] { child<QAction>(form(), "importQuestionListAction")->trigger(); },
            [&] {
                typeLines(w.listEdit, {"Q1", "", "Q2", "", "", "Q3"});
                MessageService::queueAnswer(answer);
                w.loadAction->trigger();
            });
        ASSERT_EQ(MessageService::shown().size(), 1);
        EXPECT_EQ(MessageService::shown()[0].title, "ВНИМАНИЕ");
        EXPECT_EQ(MessageService::shown()[0].buttons, MessageButtons::OkCancel);
        EXPECT_EQ(MessageService::shown()[0].text,
                  "Вопросы загружены в группы 2, 4, для которых нет записи в таблице групп: "
                  "количества вопросов из групп учитывают только группы, записанные в таблице "
                  "групп.\nСоздать записи групп 2–4 без названия?");
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(questions().size(), 3u);
        std::vector<std::int64_t> numbers;
        for (const GroupRow &g : groups()) {
            numbers.push_back(g.group);
            EXPECT_EQ(g.name, g.group == 1 ? cp("Алгебра") : std::string()) << g.group;
        }
        // OK adds records 2, 3 and 4 with empty names after group 1; Cancel leaves only group 1.
        EXPECT_EQ(numbers,
                  made ? (std::vector<std::int64_t>{1, 2, 3, 4}) : (std::vector<std::int64_t>{1}));
        EXPECT_EQ(form().views().groups.recordCount(), int(numbers.size()));
    }

    // This runs on the folder of the OK case, where groups 2 to 4 are unnamed. The names fill
    // those first, in number order, skipping the empty line; "Биология" has none left and gets the
    // new number 5. No message is shown.
    MessageService::clearShown();
    GroupNameImportDialog &names = form4();
    whileModal(
        &names, [&] { child<QAction>(form(), "importGroupNamesAction")->trigger(); },
        [&] {
            typeLines(names.listEdit, {"Геометрия", "Физика", "", "Химия", "Биология"});
            names.loadAction->trigger();
        });
    EXPECT_TRUE(MessageService::shown().isEmpty());
    std::vector<std::string> stored;
    for (const GroupRow &g : groups())
        stored.push_back(std::to_string(g.group) + " " + g.name);
    EXPECT_EQ(stored, (std::vector<std::string>{"1 " + cp("Алгебра"), "2 " + cp("Геометрия"),
                                                "3 " + cp("Физика"), "4 " + cp("Химия"),
                                                "5 " + cp("Биология")}));
}

// Five named groups exist. New names get numbers from 6, and the empty line and the line of blanks
// add nothing.
TEST_F(ImportWindowsTest, GroupNameWorkedExampleFromTheMenu)
{
    for (int g = 1; g <= 5; ++g)
        addGroup(g, "G" + std::to_string(g));
    start();
    GroupNameImportDialog &w = form4();
    EXPECT_EQ(w.windowTitle(), "Загрузка названий групп");
    EXPECT_EQ(w.captionLabel->text(),
              "Текст названий групп. Каждая строка является названием группы вопросов");
    whileModal(
        &w, [&] { child<QAction>(form(), "importGroupNamesAction")->trigger(); },
        [&] {
            typeLines(w.listEdit, {"Алгебра", "", "Геометрия", "   "});
            w.loadAction->trigger();
        });
    EXPECT_TRUE(MessageService::shown().isEmpty());
    // After the import the groups tab is current.
    EXPECT_EQ(child<QTabWidget>(form(), "tabs")->currentWidget(),
              child<QWidget>(form(), "groupsTab"));
    const auto rows = groups();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[5].group, 6);
    EXPECT_EQ(rows[5].name, cp("Алгебра"));
    EXPECT_EQ(rows[6].group, 7);
    EXPECT_EQ(rows[6].name, cp("Геометрия"));
    EXPECT_EQ(form().views().groups.recordCount(), 7);
}

// New groups are numbered on from the last group in file order, not the highest. For existing
// groups 12 then 9 the new ones are 10 and 11. Empty lines are skipped, and names are cut as
// question lines are: 300 characters become 251 plus "...".
TEST_F(ImportWindowsTest, GroupNamesNumberedOnFromTheLastGroupInFileOrder)
{
    struct Case
    {
        std::vector<std::int64_t> existing;
        QString text;
        std::vector<GroupRow> added;
    };
    const std::string cut = std::string(251, 'n') + "...";
    const std::vector<Case> cases = {
        {{}, "A\nB\nC", {{1, "A"}, {2, "B"}, {3, "C"}}},
        {{12, 9}, "\nA\n\n\nB\n", {{10, "A"}, {11, "B"}}},
        {{},
         QStringLiteral("  lead\n") + QString(300, QLatin1Char('n')) + QLatin1Char('\n') +
             QString(254, QLatin1Char('m')),
         {{1, "  lead"}, {2, cut}, {3, std::string(254, 'm')}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        // The folder name comes from the case's index, so each case starts on empty tables.
        freshFolder(QStringLiteral("case%1").arg(&c - cases.data()));
        for (std::int64_t g : c.existing)
            addGroup(g, "old");
        start();
        form4().show();
        form4().listEdit->setPlainText(c.text);
        form4().loadAction->trigger();
        const auto rows = groups();
        ASSERT_EQ(rows.size(), c.existing.size() + c.added.size());
        for (std::size_t i = 0; i < c.added.size(); ++i) {
            EXPECT_EQ(rows[c.existing.size() + i].group, c.added[i].group);
            EXPECT_EQ(rows[c.existing.size() + i].name, c.added[i].name);
        }
    }
}

// --- list files ------------------------------------------------------------------------

// UTF-8 without a mark, as editors on Linux write it, reads right in both
// windows; a Windows-1251 list as before.
TEST_F(ImportWindowsTest, ListFilesWithoutAMarkReadAsUtf8OrWindows1251)
{
    start();
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    for (const Case &c :
         {Case{"utf8.txt", QStringLiteral("Законы Ньютона\nЗакон Ома\n").toUtf8()},
          Case{"cp1251.txt", QByteArray::fromStdString(cp("Законы Ньютона\r\nЗакон Ома\r\n"))}}) {
        SCOPED_TRACE(c.name);
        const QString path = here(QStringLiteral("Base/") + QString::fromLatin1(c.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        // Both windows share the ListImportDialog members, so one loop checks the open path of
        // each.
        for (ListImportDialog *window : {static_cast<ListImportDialog *>(&form2()),
                                         static_cast<ListImportDialog *>(&form4())}) {
            window->listEdit->clear();
            // The queued name answers the file dialog that openFileAction raises.
            MessageService::queueFileName(path);
            window->openFileAction->trigger();
            EXPECT_EQ(window->listEdit->toPlainText(), QStringLiteral("Законы Ньютона\nЗакон Ома"));
        }
    }
    EXPECT_TRUE(MessageService::shown().isEmpty());
}

// A UTF-8 file with a byte-order mark reads with the mark removed and the check mark kept. The
// open dialog has no title, starts in Base, uses the shared list filter and adds "txt" by default.
TEST_F(ImportWindowsTest, ListFilesOpenAndSaveThroughTheDialogs)
{
    start();
    QuestionImportDialog &w = form2();
    w.show();
    const QString utf8Path = here("Base/utf8.txt");
    {
        QFile f(utf8Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" + QStringLiteral("Первый\nВторой ✓\n").toUtf8());
    }
    MessageService::queueFileName(utf8Path);
    w.openFileAction->trigger();
    EXPECT_EQ(w.listEdit->toPlainText(), QStringLiteral("Первый\nВторой ✓"));
    ASSERT_EQ(MessageService::fileDialogs().size(), 1);
    const FileDialogRequest open = MessageService::fileDialogs()[0];
    EXPECT_TRUE(open.title.isEmpty());
    EXPECT_EQ(QDir(open.folder), QDir(here("Base")));
    EXPECT_EQ(open.filter, kv::import::listFileDialogFilter());
    EXPECT_EQ(open.defaultSuffix, "txt");

    // Cancelled, or a file that cannot be read: the list stays.
    w.openFileAction->trigger();
    MessageService::queueFileName(here("Base/missing.txt"));
    w.openFileAction->trigger();
    EXPECT_EQ(w.listEdit->toPlainText(), QStringLiteral("Первый\nВторой ✓"));
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, "Квиртон");
    EXPECT_TRUE(MessageService::shown()[0].text.contains("missing.txt"));
    MessageService::clearShown();

    // Saving: the ✓ cannot be written; Cancel writes nothing, OK writes '?'.
    const QString outPath = here("Base/out.txt");
    MessageService::queueFileName(here("Base/out.txt"));
    MessageService::queueAnswer(MessageAnswer::Cancel);
    w.saveFileAction->trigger();
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_TRUE(MessageService::shown()[0].text.contains(QStringLiteral("✓")));
    EXPECT_FALSE(QFile::exists(outPath));

    MessageService::queueFileName(here("Base/out.txt"));
    MessageService::queueAnswer(MessageAnswer::Ok);
    w.saveFileAction->trigger();
    const FileDialogRequest save = MessageService::fileDialogs().back();
    // The save dialog uses a filter string of its own, not the open dialog's list filter.
    EXPECT_EQ(save.filter, "Текст (*.txt )|*.txt|Все (*.*)|*.*");
    QFile f(outPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), cp("Первый\r\nВторой ?\r\n"));
    f.close();

    // The group-name window reads and replaces a file the same way.
    form4().show();
    form4().listEdit->setPlainText(QStringLiteral("Алгебра\n\nГеометрия"));
    MessageService::queueFileName(outPath);
    form4().saveFileAction->trigger();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), cp("Алгебра\r\n\r\nГеометрия\r\n"));
    f.close();
    form4().listEdit->clear();
    MessageService::queueFileName(outPath);
    form4().openFileAction->trigger();
    EXPECT_EQ(form4().listEdit->toPlainText(), QStringLiteral("Алгебра\n\nГеометрия"));
}

} // namespace
