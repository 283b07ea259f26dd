// Editing questions and groups and browsing the filtered views, driven
// through the main window's controls with scripted message boxes.
#include "GuiTestSupport.h"
#include "core/base/BaseTables.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"
#include "platform/dbf/NewTableFile.h"
#include "platform/text/Cp1251.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupComboBox.h"
#include "widgets/DBMemo.h"
#include "widgets/DBNavigator.h"
#include "widgets/UpDown.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace kv::gui;
using kv::test::child;
using kv::widgets::NavButton;

namespace {

// One record to append: npor goes to NPOR and is used only for questions, group goes to NGRUPPY,
// and text goes to VOPROS or NAMEGRUPPA.
struct Row
{
    int npor;
    int group;
    std::string text;
};

// Every test starts from tables made in SetUp. The window lives in form, so a test can destroy it
// at a chosen moment and read the files afterwards.
class EditingTest : public kv::test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        makeTables();
    }
    void TearDown() override
    {
        // The window is destroyed before the base teardown runs, so its closing work happens while
        // the test's folder is still set up.
        form.reset();
        WindowTest::TearDown();
    }

    // Opens the table file, then appends and posts one record per row. With groups set, NPOR is
    // left unset and the text goes to NAMEGRUPPA.
    static void addRecords(const char *file, const std::vector<Row> &rows, bool groups = false)
    {
        kv::store::Table t;
        t.setFileName(file);
        t.open();
        for (const Row &r : rows) {
            t.append();
            if (!groups)
                t.setIntegerField("NPOR", r.npor);
            t.setIntegerField("NGRUPPY", r.group);
            t.setTextField(groups ? "NAMEGRUPPA" : "VOPROS", r.text);
            t.post();
        }
    }
    static void addQuestions(const std::vector<Row> &rows)
    {
        addRecords(kv::base::kQuestionsFile, rows);
    }
    // For example, a count of 3 gives {1,1,"Q1"}, {2,1,"Q2"}, {3,1,"Q3"}: numbers in order, all in
    // group 1.
    static std::vector<Row> numbered(int count)
    {
        std::vector<Row> rows;
        for (int i = 1; i <= count; ++i)
            rows.push_back({i, 1, "Q" + std::to_string(i)});
        return rows;
    }

    // The assignment builds the new window before the old one is released. Tests that reopen call
    // form.reset() first, so only one window holds the base at a time.
    MainWindow &open()
    {
        form = std::make_unique<MainWindow>();
        form->show();
        return *form;
    }

    // Reads by row index over all records, without moving the current row; an empty value reads as
    // -1.
    static std::vector<std::int64_t> column(kv::store::Table &t, const char *field)
    {
        std::vector<std::int64_t> out;
        const int f = t.fieldIndex(field);
        for (int r = 0; r < t.recordCount(); ++r)
            out.push_back(t.integerAt(r, f).value_or(-1));
        return out;
    }

    static void click(kv::widgets::DBNavigator *n, NavButton b)
    {
        QTest::mouseClick(n->button(b), Qt::LeftButton);
    }

    // A newline goes as the Return key, so editors insert a line break rather than a bare
    // character.
    static void type(QWidget *w, const QString &text)
    {
        // Any character, Cyrillic included, as a key press carrying its text.
        w->setFocus();
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(w, Qt::Key_Return);
                continue;
            }
            // A key code of 0 with the character as text lets characters that have no key code
            // reach the widget.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }

    // Owns the window opened by open(); reset() closes and destroys it.
    std::unique_ptr<MainWindow> form;
};

// The status text the window shows while a record is being edited.
const QString kEditing = QStringLiteral("режим РЕДАКТИРОВАНИЯ");

// --- questions ---------------------------------------------------------------------------

TEST_F(EditingTest, NewQuestionContinuesTheLastQuestionAndACancelledOneIsTakenBack)
{
    // The records loaded first, and the NPOR and NGRUPPY the inserted record must get.
    struct Case
    {
        const char *name;
        std::vector<Row> rows;
        int npor, group;
    };
    // With {40,5} then {17,3}, the new record follows the last record and not the largest number:
    // NPOR 17+1 = 18 in group 3. An empty table starts at 1 in group 1.
    const std::vector<Case> cases = {
        {"empty table", {}, 1, 1},
        {"last of group 3 numbered 17", {{40, 5, "a"}, {17, 3, "b"}}, 18, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        // The question table and its memo file are removed so that makeTables creates them empty
        // for this case.
        QFile::remove(QDir(dir.path()).filePath("Sys/Voprosy.DBF"));
        QFile::remove(QDir(dir.path()).filePath("Sys/Voprosy.DBT"));
        makeTables();
        addQuestions(c.rows);
        MainWindow &f = open();
        click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"), NavButton::Insert);
        // Insert leaves the view in Edit state, because the new record has already been appended.
        EXPECT_EQ(f.views().questions.state(), kv::store::TableState::Edit);
        EXPECT_EQ(f.statusText(), kEditing);
        EXPECT_FALSE(child<kv::widgets::DBMemo>(f, "questionTextEdit")->locked());
        EXPECT_FALSE(child<kv::widgets::DBLookupComboBox>(f, "questionGroupCombo")->locked());
        // Stored at once with its numbers.
        ASSERT_EQ(f.views().questions.recordCount(), int(c.rows.size()) + 1);
        EXPECT_EQ(f.views().questions.integerField("NPOR"), c.npor);
        EXPECT_EQ(f.views().questions.integerField("NGRUPPY"), c.group);
        EXPECT_EQ(f.views().questions.textField("VOPRMEMO"), "");
        // Cancel takes back the record that insert stored, so the count returns to the preloaded
        // number.
        click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"), NavButton::Cancel);
        EXPECT_EQ(f.statusText(), "");
        EXPECT_TRUE(child<kv::widgets::DBMemo>(f, "questionTextEdit")->locked());
        EXPECT_EQ(f.views().questions.recordCount(), int(c.rows.size()));
    }
}

TEST_F(EditingTest, ClicksAloneLeaveNoEmptyRecord)
{
    // Each way a new question or group can be left without typing, and one
    // with typed text that stays.
    enum class Then { InsertAgain, Cancel, Save, MoveAway, Close, TypeAndMoveAway };
    struct Case
    {
        const char *name;
        Then then;
        int added; // records added to the two of the base
    };
    const Case cases[] = {
        {"double click on +", Then::InsertAgain, 0},
        {"+ then cancel", Then::Cancel, 0},
        {"+ then save", Then::Save, 0},
        {"+ then another record", Then::MoveAway, 0},
        {"+ then close", Then::Close, 0},
        {"typed, then another", Then::TypeAndMoveAway, 1},
    };
    // Each case runs once on the questions tab and once on the groups tab, each with its own
    // navigator and editor.
    for (const bool groups : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(groups ? "group: " : "question: ") + c.name);
            form.reset();
            // Removes the question files and the group file, so each case starts with exactly two
            // questions and two groups.
            for (const char *file : {"Sys/Voprosy.DBF", "Sys/Voprosy.DBT", "Sys/Gruppy.dbf"})
                QFile::remove(QDir(dir.path()).filePath(QLatin1String(file)));
            makeTables();
            addQuestions(numbered(2));
            addRecords(kv::base::kGroupsFile, {{0, 1, "g1"}, {0, 2, "g2"}}, true);
            MainWindow &f = open();
            child<QTabWidget>(f, "tabs")->setCurrentWidget(
                groups ? child<QWidget>(f, "groupsTab") : child<QWidget>(f, "questionsTab"));
            kv::widgets::DBNavigator *nav =
                groups ? child<kv::widgets::DBNavigator>(f, "groupsNavigator")
                       : child<kv::widgets::DBNavigator>(f, "questionsNavigator");
            click(nav, NavButton::Insert);
            switch (c.then) {
            case Then::InsertAgain:
                // Together with the first click this makes three inserts, and none of them may
                // leave a record behind.
                click(nav, NavButton::Insert);
                click(nav, NavButton::Insert);
                break;
            case Then::Cancel:
                click(nav, NavButton::Cancel);
                break;
            case Then::Save:
                click(nav, NavButton::Post);
                break;
            case Then::TypeAndMoveAway:
                type(groups ? child<kv::widgets::DBMemo>(f, "groupNameEdit")
                            : child<kv::widgets::DBMemo>(f, "questionTextEdit"),
                     QStringLiteral("Текст"));
                // Typed text makes the record worth keeping, so moving away then stores it and
                // added is 1.
                [[fallthrough]];
            case Then::MoveAway:
                click(nav, NavButton::First);
                break;
            case Then::Close:
                // Closing must not be refused or asked about, since nothing was typed.
                EXPECT_TRUE(f.close());
                break;
            }
            EXPECT_TRUE(MessageService::shown().isEmpty());
            // The window is destroyed before the file is read, so whatever it still held has
            // already been kept or dropped.
            form.reset();
            kv::store::Table t;
            t.setFileName(groups ? kv::base::kGroupsFile : kv::base::kQuestionsFile);
            t.open();
            // Counts from the file on disk, not from the window's view.
            EXPECT_EQ(t.recordCount(), 2 + c.added);
        }
    }
}
TEST_F(EditingTest, DeletingRenumbersOnlyWhenTheOptionIsTicked)
{
    addQuestions(numbered(10));
    MainWindow &f = open();
    child<QAction>(f, "confirmDeleteAction")->trigger(); // no confirmation
    // Row 4 counting from zero holds Q5, numbered 5. With the option ticked as it starts, the
    // delete closes the gap, so the numbers are 1 to 9.
    f.views().questions.moveTo(4);
    click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"), NavButton::Delete);
    EXPECT_EQ(column(f.views().questions, "NPOR"),
              (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The row after the deleted one, Q6, becomes current, and now carries number 5.
    EXPECT_EQ(f.views().questions.textField("VOPROS"), "Q6"); // the next question stays current
    EXPECT_EQ(f.views().questions.textAt(4, f.views().questions.fieldIndex("VOPROS")), "Q6");
    EXPECT_EQ(f.statusText(), "");
    EXPECT_TRUE(child<kv::widgets::DBMemo>(f, "questionTextEdit")->locked());
    // No busy cursor is left behind once the renumbering walk ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Triggering the action unticks the option. Deleting row 4 again removes Q6, number 5, and
    // leaves the gap between 4 and 6.
    child<QAction>(f, "renumberOnDeleteAction")->trigger();
    f.views().questions.moveTo(4);
    click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"), NavButton::Delete);
    EXPECT_EQ(column(f.views().questions, "NPOR"),
              (std::vector<std::int64_t>{1, 2, 3, 4, 6, 7, 8, 9}));
    click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"), NavButton::Insert);
    // A new question follows the last record, number 9, so it gets 10 even with the gap.
    EXPECT_EQ(f.views().questions.integerField("NPOR"), 10);
}

TEST_F(EditingTest, DeletingTheOnlyQuestionWithRenumberingLeavesAnEmptyTable)
{
    addQuestions(numbered(1));
    MainWindow &f = open();
    click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"),
          NavButton::Delete); // scripted OK to "Удалить запись?"
    EXPECT_EQ(f.views().questions.recordCount(), 0);
}

// Numbers follow the stored order of the records, whatever they held before: 5,5,9,2 become
// 1,2,3,4. The groups stay 2,1,1,3.
TEST_F(EditingTest, RenumberButtonGivesNaturalOrderNumbers)
{
    addQuestions({{5, 2, "a"}, {5, 1, "b"}, {9, 1, "c"}, {2, 3, "d"}});
    MainWindow &f = open();
    // Row 2 is "c", which must still be current after the walk, with an edit open on it
    // beforehand.
    f.views().questions.moveTo(2);
    QTest::mouseClick(
        child<kv::widgets::DBNavigator>(f, "questionsNavigator")->button(NavButton::Edit),
        Qt::LeftButton);
    ASSERT_FALSE(child<kv::widgets::DBMemo>(f, "questionTextEdit")->locked());
    QTest::mouseClick(child<QPushButton>(f, "renumberButton"), Qt::LeftButton);
    // The walk's edits and posts end with the editors locked again.
    EXPECT_TRUE(child<kv::widgets::DBMemo>(f, "questionTextEdit")->locked());
    EXPECT_TRUE(child<kv::widgets::DBLookupComboBox>(f, "questionGroupCombo")->locked());
    EXPECT_EQ(f.statusText(), "");
    EXPECT_EQ(column(f.views().questions, "NPOR"), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(column(f.views().questions, "NGRUPPY"), (std::vector<std::int64_t>{2, 1, 1, 3}));
    EXPECT_EQ(f.views().questions.textField("VOPROS"), "c");
    EXPECT_EQ(child<kv::widgets::DBGrid>(f, "questionsGrid")->model()->rowCount(),
              4); // the list is attached again
}

// With NPOR one digit wide, the walk writes 1 to 9 and fails on the tenth record. It stops there
// and leaves rows 9 to 11 at 1, as the expected column shows.
TEST_F(EditingTest, AFailedRenumberingRestoresTheListAndCursorAndIsReported)
{
    // A questions table whose NPOR holds one digit: the walk fails at 10.
    const QDir sys(QDir(dir.path()).filePath("Sys"));
    for (const QString &name : sys.entryList({"voprosy.*"}, QDir::Files))
        ASSERT_TRUE(QFile::remove(sys.filePath(name)));
    std::vector<kv::dbf::FieldDef> fields = kv::base::questionFields();
    fields[0] = kv::dbf::numericField("NPOR", 1);
    kv::dbf::createTableIfMissing(kv::base::kQuestionsFile, fields);
    addQuestions(std::vector<Row>(12, Row{1, 1, "q"}));
    MainWindow &f = open();
    // Row 3 is current before the walk, and the failure must put it back there.
    f.views().questions.moveTo(3);
    QTest::mouseClick(child<QPushButton>(f, "renumberButton"), Qt::LeftButton);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, "Квиртон");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(f.views().questions.isEditing());
    EXPECT_EQ(f.views().questions.currentRow(), 3);
    EXPECT_EQ(child<kv::widgets::DBGrid>(f, "questionsGrid")->model()->rowCount(), 12);
    EXPECT_EQ(column(f.views().questions, "NPOR"),
              (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1, 1}));
}

// With no records, the walk must neither append a record nor leave the busy cursor set.
TEST_F(EditingTest, RenumberingAnEmptyTableAddsNothing)
{
    MainWindow &f = open();
    QTest::mouseClick(child<QPushButton>(f, "renumberButton"), Qt::LeftButton);
    EXPECT_EQ(f.views().questions.recordCount(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// VOPROS takes at most 254 characters. 254 are kept as typed, while 255 or more become the first
// 251 characters plus "...", which is also 254. A line break becomes a space in the line, and the
// memo keeps it as CRLF.
TEST_F(EditingTest, SavingDerivesTheQuestionLineFromTheTypedText)
{
    struct Case
    {
        QString typed;
        std::string line;
    };
    const std::vector<Case> cases = {
        {QString(254, 'a'), std::string(254, 'a')},
        {QString(255, 'b'), std::string(251, 'b') + "..."},
        {QString(300, 'c'), std::string(251, 'c') + "..."},
        {QStringLiteral("Первая\nвторая"), kv::text::toCp1251(QStringLiteral("Первая вторая"))},
    };
    addQuestions(numbered(1));
    MainWindow &f = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"), NavButton::Edit);
        // Selecting all first makes the typing replace the earlier case's text.
        child<kv::widgets::DBMemo>(f, "questionTextEdit")->selectAll();
        type(child<kv::widgets::DBMemo>(f, "questionTextEdit"), c.typed);
        click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"), NavButton::Post);
        EXPECT_FALSE(f.views().questions.isEditing());
        EXPECT_TRUE(child<kv::widgets::DBMemo>(f, "questionTextEdit")->locked());
        EXPECT_EQ(f.statusText(), "");
        // Rereads the record so the values checked are the ones stored, not those held by the
        // editor.
        f.views().questions.refresh();
        EXPECT_EQ(f.views().questions.textField("VOPROS"), c.line);
        QString memo = c.typed;
        memo.replace('\n', "\r\n");
        EXPECT_EQ(f.views().questions.textField("VOPRMEMO"), kv::text::toCp1251(memo));
    }
}

// Column 2 of the first row is double-clicked to start the edit. Refresh stores the memo, but
// VOPROS keeps Q1, because the line is derived only when the record is posted.
TEST_F(EditingTest, RefreshStoresTheTextButKeepsTheOldLine)
{
    addQuestions(numbered(1));
    MainWindow &f = open();
    QTest::mouseDClick(
        child<kv::widgets::DBGrid>(f, "questionsGrid")->viewport(), Qt::LeftButton, {},
        child<kv::widgets::DBGrid>(f, "questionsGrid")
            ->visualRect(child<kv::widgets::DBGrid>(f, "questionsGrid")->model()->index(0, 2))
            .center());
    ASSERT_EQ(f.statusText(), kEditing);
    type(child<kv::widgets::DBMemo>(f, "questionTextEdit"), "new text");
    click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"), NavButton::Refresh);
    EXPECT_TRUE(child<kv::widgets::DBMemo>(f, "questionTextEdit")->locked());
    EXPECT_EQ(f.views().questions.textField("VOPRMEMO"), "new text");
    EXPECT_EQ(f.views().questions.textField("VOPROS"), "Q1");
}

// A double click on a record starts its edit with the keyboard in the
// record's text: what the user types next arrives there.
TEST_F(EditingTest, ADoubleClickPutsTheKeyboardInTheRecordsText)
{
    // The window must be active for focus to land in it, and the test checks where the typed keys
    // arrive.
    addQuestions(numbered(2));
    addRecords(kv::base::kGroupsFile, {{0, 1, "g"}}, true);
    MainWindow &f = open();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    struct Case
    {
        const char *tab, *grid, *editor;
    };
    for (const Case &c : {Case{"questionsTab", "questionsGrid", "questionTextEdit"},
                          Case{"groupsTab", "groupsGrid", "groupNameEdit"}}) {
        SCOPED_TRACE(c.tab);
        child<QTabWidget>(f, "tabs")->setCurrentWidget(child<QWidget>(f, c.tab));
        auto *grid = child<kv::widgets::DBGrid>(f, c.grid);
        grid->setFocus();
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                           grid->visualRect(grid->model()->index(0, 1)).center());
        ASSERT_EQ(f.statusText(), kEditing);
        auto *editor = child<kv::widgets::DBMemo>(f, c.editor);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Keys go to whichever widget has focus, and the checks below confirm that it is the
        // record's editor.
        QTest::keyClicks(QApplication::focusWidget(), "typed");
        EXPECT_EQ(QApplication::focusWidget(), editor);
        EXPECT_TRUE(editor->toPlainText().contains("typed")) << editor->toPlainText().toStdString();
    }
}

// Alpha has no CP1251 code. The first post shows a warning, answered Cancel, and keeps the edit
// open. The second post is accepted, and the alpha is stored as '?' in both the memo and the line.
TEST_F(EditingTest, CharactersTheCodePageCannotHoldAreNamedBeforeSaving)
{
    addQuestions(numbered(1));
    MainWindow &f = open();
    click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"), NavButton::Edit);
    type(child<kv::widgets::DBMemo>(f, "questionTextEdit"), QStringLiteral("x\u03B1y"));

    MessageService::queueAnswer(MessageAnswer::Cancel);
    click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"), NavButton::Post);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, "ВНИМАНИЕ");
    EXPECT_TRUE(MessageService::shown()[0].text.contains(QChar(0x03B1)));
    EXPECT_TRUE(f.views().questions.isEditing());
    EXPECT_FALSE(child<kv::widgets::DBMemo>(f, "questionTextEdit")->locked());
    EXPECT_EQ(child<kv::widgets::DBMemo>(f, "questionTextEdit")->toPlainText(),
              QStringLiteral("x\u03B1y")); // still there to fix

    click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"), NavButton::Post); // scripted OK
    EXPECT_FALSE(f.views().questions.isEditing());
    EXPECT_EQ(f.views().questions.textField("VOPRMEMO"), "x?y");
    EXPECT_EQ(f.views().questions.textField("VOPROS"), "x?y");
}

// Cancel keeps the window open with the edit intact. Discard closes it and leaves "old" on disk.
// Ok closes it and saves "typed".
TEST_F(EditingTest, ClosingWithATypedEditSavesDropsOrGoesBack)
{
    struct Case
    {
        MessageAnswer answer;
        bool closes;
        const char *stored; // the text on disk afterwards
    };
    const Case cases[] = {{MessageAnswer::Cancel, false, "old"},
                          {MessageAnswer::Discard, true, "old"},
                          {MessageAnswer::Ok, true, "typed"}};
    for (const bool groups : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(groups ? "group " : "question ") +
                         std::to_string(int(c.answer)));
            form.reset();
            MessageService::clearShown();
            for (const char *file : {"Sys/Voprosy.DBF", "Sys/Voprosy.DBT", "Sys/Gruppy.dbf"})
                QFile::remove(QDir(dir.path()).filePath(QLatin1String(file)));
            makeTables();
            addQuestions({{1, 1, "old"}});
            addRecords(kv::base::kGroupsFile, {{0, 1, "old"}}, true);
            MainWindow &f = open();
            child<QTabWidget>(f, "tabs")->setCurrentWidget(
                groups ? child<QWidget>(f, "groupsTab") : child<QWidget>(f, "questionsTab"));
            kv::widgets::DBMemo *memo = groups ? child<kv::widgets::DBMemo>(f, "groupNameEdit")
                                               : child<kv::widgets::DBMemo>(f, "questionTextEdit");
            kv::store::Table &view = groups ? f.views().groups : f.views().questions;
            click(groups ? child<kv::widgets::DBNavigator>(f, "groupsNavigator")
                         : child<kv::widgets::DBNavigator>(f, "questionsNavigator"),
                  NavButton::Edit);
            memo->selectAll();
            type(memo, QStringLiteral("typed"));
            // The queued answer goes to the save, discard or cancel question that closing raises
            // over the typed edit.
            MessageService::queueAnswer(c.answer);
            // The menu's "Выход" closes as the window's close button does.
            child<QAction>(f, "exitAction")->trigger();
            ASSERT_EQ(MessageService::shown().size(), 1);
            EXPECT_EQ(MessageService::shown()[0].buttons, MessageButtons::SaveDiscardCancel);
            EXPECT_EQ(f.isVisible(), !c.closes);
            if (!c.closes) {
                // Back in the window with the edit and its text as they were.
                EXPECT_TRUE(view.isEditing());
                EXPECT_EQ(memo->toPlainText(), "typed");
                EXPECT_EQ(f.statusText(), kEditing);
            }
            // When the first answer was Cancel, the edit is still open, so destroying the window
            // asks a second time.
            form.reset(); // a closed window asks nothing more
            EXPECT_EQ(MessageService::shown().size(), c.closes ? 1 : 2);

            kv::store::Table t;
            t.setFileName(groups ? kv::base::kGroupsFile : kv::base::kQuestionsFile);
            t.open();
            // Each case still has exactly one record, since an edit never adds one.
            ASSERT_EQ(t.recordCount(), 1);
            EXPECT_EQ(t.textField(groups ? "NAMEGRUPPA" : "VOPROS"),
                      c.closes ? c.stored : "typed"); // the final OK/Cancel saved it
        }
    }
}

// An insert with no typing is dropped quietly when the window is destroyed.
TEST_F(EditingTest, ClosingWithoutTypingAsksNothing)
{
    addQuestions(numbered(1));
    MainWindow &f = open();
    click(child<kv::widgets::DBNavigator>(f, "questionsNavigator"), NavButton::Insert);
    form.reset();
    EXPECT_TRUE(MessageService::shown().isEmpty());
}

// --- groups ------------------------------------------------------------------------------

TEST_F(EditingTest, NewGroupContinuesTheLastGroupInNaturalOrder)
{
    // The groups are 20 then 7, so the new group follows the last record and is 8, not 21.
    addRecords(kv::base::kGroupsFile, {{0, 20, "big"}, {0, 7, "last"}}, true);
    MainWindow &f = open();
    child<QTabWidget>(f, "tabs")->setCurrentWidget(child<QWidget>(f, "groupsTab"));
    click(child<kv::widgets::DBNavigator>(f, "groupsNavigator"), NavButton::Insert);
    EXPECT_EQ(f.statusText(), kEditing);
    EXPECT_FALSE(child<kv::widgets::DBEdit>(f, "groupNumberEdit")->locked());
    EXPECT_EQ(child<kv::widgets::DBEdit>(f, "groupNumberEdit")->text(), "8");
    ASSERT_EQ(f.views().groups.recordCount(), 3);
    EXPECT_EQ(f.views().groups.integerField("NGRUPPY"), 8);
    EXPECT_EQ(f.views().groups.textField("NAMEGRUPPA"), "");
    click(child<kv::widgets::DBNavigator>(f, "groupsNavigator"), NavButton::Cancel);
    EXPECT_TRUE(child<kv::widgets::DBMemo>(f, "groupNameEdit")->locked());
    EXPECT_EQ(f.views().groups.recordCount(), 2);
}

// The point (20,20) has no row under it in an empty list, and the double click still starts a new
// record, group 1.
TEST_F(EditingTest, DoubleClickOnAnEmptyGroupListStartsGroupOne)
{
    MainWindow &f = open();
    child<QTabWidget>(f, "tabs")->setCurrentWidget(child<QWidget>(f, "groupsTab"));
    QTest::mouseDClick(child<kv::widgets::DBGrid>(f, "groupsGrid")->viewport(), Qt::LeftButton, {},
                       QPoint(20, 20));
    EXPECT_EQ(f.views().groups.recordCount(), 1);
    EXPECT_EQ(f.views().groups.integerField("NGRUPPY"), 1);
    EXPECT_TRUE(f.views().groups.isEditing());
    EXPECT_EQ(f.statusText(), kEditing);
    EXPECT_FALSE(child<kv::widgets::DBMemo>(f, "groupNameEdit")->locked());
}

// A line break is stored as ¶ and an existing ¶ is kept. Names longer than 254 characters become
// the first 251 plus "...". Editing the name and posting it again leaves it unchanged.
TEST_F(EditingTest, GroupNameIsStoredOnOneLine)
{
    struct Case
    {
        QString typed;
        QString stored;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Алгебра\nГеометрия"), QStringLiteral("Алгебра¶Геометрия")},
        {QStringLiteral("Уже¶с меткой\nи строкой"), QStringLiteral("Уже¶с меткой¶и строкой")},
        {QString(300, 'n'), QString(251, 'n') + "..."},
    };
    addRecords(kv::base::kGroupsFile, {{0, 1, "g"}}, true);
    MainWindow &f = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        click(child<kv::widgets::DBNavigator>(f, "groupsNavigator"), NavButton::Edit);
        child<kv::widgets::DBMemo>(f, "groupNameEdit")->selectAll();
        type(child<kv::widgets::DBMemo>(f, "groupNameEdit"), c.typed);
        click(child<kv::widgets::DBNavigator>(f, "groupsNavigator"), NavButton::Post);
        EXPECT_FALSE(f.views().groups.isEditing());
        f.views().groups.refresh();
        EXPECT_EQ(kv::text::fromCp1251(f.views().groups.textField("NAMEGRUPPA")), c.stored);
        // Shown again and saved unchanged, the name stays the same.
        click(child<kv::widgets::DBNavigator>(f, "groupsNavigator"), NavButton::Edit);
        click(child<kv::widgets::DBNavigator>(f, "groupsNavigator"), NavButton::Post);
        EXPECT_EQ(kv::text::fromCp1251(f.views().groups.textField("NAMEGRUPPA")), c.stored);
    }
}

// Typed keys let only digits through, up to three of them, so "4x56" gives "456" and a fourth
// digit is refused. A pasted "1a" gets past that filter but is refused on post, with a message,
// and the edit stays open.
TEST_F(EditingTest, GroupNumberFieldTakesDigitsAndRefusesANonNumber)
{
    addRecords(kv::base::kGroupsFile, {{0, 1, "g"}}, true);
    MainWindow &f = open();
    click(child<kv::widgets::DBNavigator>(f, "groupsNavigator"), NavButton::Edit);
    child<kv::widgets::DBEdit>(f, "groupNumberEdit")->selectAll();
    type(child<kv::widgets::DBEdit>(f, "groupNumberEdit"), "4x56");
    EXPECT_EQ(child<kv::widgets::DBEdit>(f, "groupNumberEdit")->text(), "456");
    type(child<kv::widgets::DBEdit>(f, "groupNumberEdit"), "7"); // a fourth digit does not fit
    EXPECT_EQ(child<kv::widgets::DBEdit>(f, "groupNumberEdit")->text(), "456");
    click(child<kv::widgets::DBNavigator>(f, "groupsNavigator"), NavButton::Post);
    EXPECT_EQ(f.views().groups.integerField("NGRUPPY"), 456);

    click(child<kv::widgets::DBNavigator>(f, "groupsNavigator"), NavButton::Edit);
    child<kv::widgets::DBEdit>(f, "groupNumberEdit")->selectAll();
    QApplication::clipboard()->setText("1a");
    QTest::keyClick(child<kv::widgets::DBEdit>(f, "groupNumberEdit"), Qt::Key_V,
                    Qt::ControlModifier);
    ASSERT_EQ(child<kv::widgets::DBEdit>(f, "groupNumberEdit")->text(), "1a");
    click(child<kv::widgets::DBNavigator>(f, "groupsNavigator"), NavButton::Post);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, "Квиртон");
    EXPECT_TRUE(MessageService::shown()[0].text.contains("1a"));
    EXPECT_TRUE(f.views().groups.isEditing());
    EXPECT_FALSE(child<kv::widgets::DBEdit>(f, "groupNumberEdit")->locked());
    EXPECT_EQ(f.statusText(), kEditing);
    // Cancelling and rereading shows that the refused value was never stored, so 456 remains.
    f.views().groups.cancel();
    f.views().groups.refresh();
    EXPECT_EQ(f.views().groups.integerField("NGRUPPY"), 456);
}

// --- browsing views --------------------------------------------------------------------

TEST_F(EditingTest, GroupViewFieldFiltersAndCounts)
{
    // The groups are 1, 12, 123, 234 and 234, so a filter on 234 matches two questions and one on
    // 123 matches one.
    addQuestions({{1, 1, "a"}, {2, 12, "b"}, {3, 123, "c"}, {4, 234, "d"}, {5, 234, "e"}});
    MainWindow &f = open();
    child<QTabWidget>(f, "tabs")->setCurrentWidget(child<QWidget>(f, "groupView"));
    EXPECT_EQ(f.views().groupQuestions.recordCount(), 5); // not filtered until the field changes

    child<QLineEdit>(f, "groupViewNumberEdit")->clear();
    // The field keeps the last three digits typed, so "1234" ends as "234".
    type(child<QLineEdit>(f, "groupViewNumberEdit"), "1234");
    EXPECT_EQ(child<QLineEdit>(f, "groupViewNumberEdit")->text(), "234");
    EXPECT_EQ(f.views().groupQuestions.filter(), "NGRUPPY=234");
    EXPECT_EQ(f.views().groupQuestions.recordCount(), 2);
    EXPECT_EQ(child<QLabel>(f, "groupViewCountLabel")->text(), "Всего вопросов показано - 2");

    child<QLineEdit>(f, "groupViewNumberEdit")->selectAll();
    QApplication::clipboard()->setText("12ab3");
    QTest::keyClick(child<QLineEdit>(f, "groupViewNumberEdit"), Qt::Key_V, Qt::ControlModifier);
    // Letters in the pasted text are dropped, leaving "123".
    EXPECT_EQ(child<QLineEdit>(f, "groupViewNumberEdit")->text(), "123");
    EXPECT_EQ(f.views().groupQuestions.recordCount(), 1);

    type(child<QLineEdit>(f, "groupViewNumberEdit"), "9"); // 1239 -> 239: no questions
    EXPECT_EQ(child<QLineEdit>(f, "groupViewNumberEdit")->text(), "239");
    EXPECT_EQ(f.views().groupQuestions.recordCount(), 0);
    EXPECT_EQ(child<QLabel>(f, "groupViewCountLabel")->text(), "Всего вопросов показано - 0");

    // Each backspace refilters, and the empty field removes the filter, so all 5 are counted.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(child<QLineEdit>(f, "groupViewNumberEdit"), Qt::Key_Backspace);
    EXPECT_EQ(child<QLineEdit>(f, "groupViewNumberEdit")->text(), "");
    EXPECT_FALSE(f.views().groupQuestions.filtered());
    EXPECT_EQ(child<QLabel>(f, "groupViewCountLabel")->text(), "Всего вопросов показано - 5");

    // Emptied without a key: the filter goes, the label stays.
    type(child<QLineEdit>(f, "groupViewNumberEdit"), "12");
    child<QLineEdit>(f, "groupViewNumberEdit")->clear();
    EXPECT_EQ(f.views().groupQuestions.recordCount(), 5);
    EXPECT_EQ(child<QLabel>(f, "groupViewCountLabel")->text(), "Всего вопросов показано - 1");
}

// The show-all button empties the field and unfilters the view. The stepper stays between 1 and
// 999: down from 1 stays 1, up from 999 stays 999, and down from 999 gives 998.
TEST_F(EditingTest, ShowAllAndTheStepControlBounds)
{
    addQuestions({{1, 1, "a"}, {2, 2, "b"}});
    MainWindow &f = open();
    ASSERT_NE(child<kv::widgets::UpDown>(f, "groupViewNumberStepper"), nullptr);
    child<QLineEdit>(f, "groupViewNumberEdit")->setText("2");
    ASSERT_EQ(f.views().groupQuestions.recordCount(), 1);

    QTest::mouseClick(child<QPushButton>(f, "groupViewShowAllButton"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(f, "groupViewNumberEdit")->text(), "");
    EXPECT_FALSE(f.views().groupQuestions.filtered());
    EXPECT_EQ(child<QLabel>(f, "groupViewCountLabel")->text(), "Всего вопросов показано - 2");
    EXPECT_EQ(child<kv::widgets::UpDown>(f, "groupViewNumberStepper")->position(), 0);
    QTest::mouseClick(child<kv::widgets::UpDown>(f, "groupViewNumberStepper")->upButton(),
                      Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(f, "groupViewNumberEdit")->text(), "1");
    EXPECT_EQ(f.views().groupQuestions.recordCount(), 1);
    QTest::mouseClick(child<kv::widgets::UpDown>(f, "groupViewNumberStepper")->downButton(),
                      Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(f, "groupViewNumberEdit")->text(),
              "1"); // the lower bound is 1 again

    child<QLineEdit>(f, "groupViewNumberEdit")->setText("999");
    QTest::mouseClick(child<kv::widgets::UpDown>(f, "groupViewNumberStepper")->upButton(),
                      Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(f, "groupViewNumberEdit")->text(), "999");
    QTest::mouseClick(child<kv::widgets::UpDown>(f, "groupViewNumberStepper")->downButton(),
                      Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(f, "groupViewNumberEdit")->text(), "998");
}

TEST_F(EditingTest, TicketViewFiltersOnTheTicketNumber)
{
    {
        kv::store::Table t;
        t.setFileName(kv::base::kTicketsFile);
        t.open();
        // Three ticket records numbered 1, 1 and 2, so filtering on 2 leaves one record.
        for (int b : {1, 1, 2}) {
            t.append();
            t.setIntegerField("NBILETA", b);
            t.post();
        }
    }
    MainWindow &f = open();
    child<QTabWidget>(f, "tabs")->setCurrentWidget(child<QWidget>(f, "ticketView"));
    EXPECT_EQ(f.views().tickets.recordCount(), 3);
    QTest::mouseClick(child<kv::widgets::UpDown>(f, "ticketViewNumberStepper")->upButton(),
                      Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(f, "ticketViewNumberEdit")->text(), "2");
    EXPECT_EQ(f.views().tickets.filter(), "NBILETA=2");
    EXPECT_EQ(f.views().tickets.recordCount(), 1);
    // No ticket has number 0, so the view shows no records.
    child<QLineEdit>(f, "ticketViewNumberEdit")->setText("0");
    EXPECT_EQ(f.views().tickets.recordCount(), 0);
    QTest::mouseClick(child<QPushButton>(f, "ticketViewShowAllButton"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(f, "ticketViewNumberEdit")->text(), "");
    EXPECT_EQ(f.views().tickets.recordCount(), 3);
    EXPECT_FALSE(f.views().tickets.filtered()); // only the flag goes; the text stays
    EXPECT_EQ(f.views().tickets.filter(), "NBILETA=1");
}

} // namespace
