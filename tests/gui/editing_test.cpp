// Editing questions and groups and browsing the filtered views, driven
// through the main window's controls with scripted message boxes.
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
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace kv::gui;
using kv::widgets::NavButton;

namespace {

struct Row
{
    int npor;
    int group;
    std::string text;
};

class EditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(dir.path());
        kv::base::createMissingBaseTables(dir.path());
    }
    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(oldCurrent);
    }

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
    static std::vector<Row> numbered(int count)
    {
        std::vector<Row> rows;
        for (int i = 1; i <= count; ++i)
            rows.push_back({i, 1, "Q" + std::to_string(i)});
        return rows;
    }

    MainWindow &open()
    {
        form = std::make_unique<MainWindow>();
        form->show();
        return *form;
    }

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

    static void type(QWidget *w, const QString &text)
    {
        // Any character, Cyrillic included, as a key press carrying its text.
        w->setFocus();
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(w, Qt::Key_Return);
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }

    QTemporaryDir dir;
    QString oldCurrent;
    ScriptedMessages messages;
    std::unique_ptr<MainWindow> form;
};

const QString kEditing = QStringLiteral("режим РЕДАКТИРОВАНИЯ");

// --- questions ---------------------------------------------------------------------------

TEST_F(EditingTest, NewQuestionContinuesTheLastQuestionAndACancelledOneIsTakenBack)
{
    struct Case
    {
        const char *name;
        std::vector<Row> rows;
        int npor, group;
    };
    const std::vector<Case> cases = {
        {"empty table", {}, 1, 1},
        {"last of group 3 numbered 17", {{40, 5, "a"}, {17, 3, "b"}}, 18, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        QFile::remove(QDir(dir.path()).filePath("Sys/Voprosy.DBF"));
        QFile::remove(QDir(dir.path()).filePath("Sys/Voprosy.DBT"));
        kv::base::createMissingBaseTables(dir.path());
        addQuestions(c.rows);
        MainWindow &f = open();
        click(f.questionsNavigator, NavButton::Insert);
        EXPECT_EQ(f.questions.state(), kv::store::TableState::Edit);
        EXPECT_EQ(f.statusText(), kEditing);
        EXPECT_FALSE(f.questionTextEdit->locked());
        EXPECT_FALSE(f.questionGroupCombo->locked());
        // Stored at once with its numbers.
        ASSERT_EQ(f.questions.recordCount(), int(c.rows.size()) + 1);
        EXPECT_EQ(f.questions.integerField("NPOR"), c.npor);
        EXPECT_EQ(f.questions.integerField("NGRUPPY"), c.group);
        EXPECT_EQ(f.questions.textField("VOPRMEMO"), "");
        click(f.questionsNavigator, NavButton::Cancel);
        EXPECT_EQ(f.statusText(), "");
        EXPECT_TRUE(f.questionTextEdit->locked());
        EXPECT_EQ(f.questions.recordCount(), int(c.rows.size()));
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
    for (const bool groups : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(groups ? "group: " : "question: ") + c.name);
            form.reset();
            for (const char *file : {"Sys/Voprosy.DBF", "Sys/Voprosy.DBT", "Sys/Gruppy.dbf"})
                QFile::remove(QDir(dir.path()).filePath(QLatin1String(file)));
            kv::base::createMissingBaseTables(dir.path());
            addQuestions(numbered(2));
            addRecords(kv::base::kGroupsFile, {{0, 1, "g1"}, {0, 2, "g2"}}, true);
            MainWindow &f = open();
            f.tabs->setCurrentWidget(groups ? f.groupsTab : f.questionsTab);
            kv::widgets::DBNavigator *nav = groups ? f.groupsNavigator : f.questionsNavigator;
            click(nav, NavButton::Insert);
            switch (c.then) {
            case Then::InsertAgain:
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
                type(groups ? f.groupNameEdit : f.questionTextEdit, QStringLiteral("Текст"));
                [[fallthrough]];
            case Then::MoveAway:
                click(nav, NavButton::First);
                break;
            case Then::Close:
                EXPECT_TRUE(f.close());
                break;
            }
            EXPECT_TRUE(MessageService::shown().isEmpty());
            form.reset();
            kv::store::Table t;
            t.setFileName(groups ? kv::base::kGroupsFile : kv::base::kQuestionsFile);
            t.open();
            EXPECT_EQ(t.recordCount(), 2 + c.added);
        }
    }
}
TEST_F(EditingTest, DeletingRenumbersOnlyWhenTheOptionIsTicked)
{
    addQuestions(numbered(10));
    MainWindow &f = open();
    f.confirmDeleteAction->trigger(); // no confirmation
    f.questions.moveTo(4);
    click(f.questionsNavigator, NavButton::Delete);
    EXPECT_EQ(column(f.questions, "NPOR"), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(f.questions.textField("VOPROS"), "Q6"); // the next question stays current
    EXPECT_EQ(f.questions.textAt(4, f.questions.fieldIndex("VOPROS")), "Q6");
    EXPECT_EQ(f.statusText(), "");
    EXPECT_TRUE(f.questionTextEdit->locked());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    f.renumberOnDeleteAction->trigger();
    f.questions.moveTo(4);
    click(f.questionsNavigator, NavButton::Delete);
    EXPECT_EQ(column(f.questions, "NPOR"), (std::vector<std::int64_t>{1, 2, 3, 4, 6, 7, 8, 9}));
    click(f.questionsNavigator, NavButton::Insert);
    EXPECT_EQ(f.questions.integerField("NPOR"), 10);
}

TEST_F(EditingTest, DeletingTheOnlyQuestionWithRenumberingLeavesAnEmptyTable)
{
    addQuestions(numbered(1));
    MainWindow &f = open();
    click(f.questionsNavigator, NavButton::Delete); // scripted OK to "Удалить запись?"
    EXPECT_EQ(f.questions.recordCount(), 0);
}

TEST_F(EditingTest, RenumberButtonGivesNaturalOrderNumbers)
{
    addQuestions({{5, 2, "a"}, {5, 1, "b"}, {9, 1, "c"}, {2, 3, "d"}});
    MainWindow &f = open();
    f.questions.moveTo(2);
    QTest::mouseClick(f.questionsNavigator->button(NavButton::Edit), Qt::LeftButton);
    ASSERT_FALSE(f.questionTextEdit->locked());
    QTest::mouseClick(f.renumberButton, Qt::LeftButton);
    // The walk's edits and posts end with the editors locked again.
    EXPECT_TRUE(f.questionTextEdit->locked());
    EXPECT_TRUE(f.questionGroupCombo->locked());
    EXPECT_EQ(f.statusText(), "");
    EXPECT_EQ(column(f.questions, "NPOR"), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(column(f.questions, "NGRUPPY"), (std::vector<std::int64_t>{2, 1, 1, 3}));
    EXPECT_EQ(f.questions.textField("VOPROS"), "c");
    EXPECT_EQ(f.questionsGrid->model()->rowCount(), 4); // the list is attached again
}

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
    f.questions.moveTo(3);
    QTest::mouseClick(f.renumberButton, Qt::LeftButton);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, "Квиртон");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(f.questions.isEditing());
    EXPECT_EQ(f.questions.currentRow(), 3);
    EXPECT_EQ(f.questionsGrid->model()->rowCount(), 12);
    EXPECT_EQ(column(f.questions, "NPOR"),
              (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1, 1}));
}

TEST_F(EditingTest, RenumberingAnEmptyTableAddsNothing)
{
    MainWindow &f = open();
    QTest::mouseClick(f.renumberButton, Qt::LeftButton);
    EXPECT_EQ(f.questions.recordCount(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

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
        click(f.questionsNavigator, NavButton::Edit);
        f.questionTextEdit->selectAll();
        type(f.questionTextEdit, c.typed);
        click(f.questionsNavigator, NavButton::Post);
        EXPECT_FALSE(f.questions.isEditing());
        EXPECT_TRUE(f.questionTextEdit->locked());
        EXPECT_EQ(f.statusText(), "");
        f.questions.refresh();
        EXPECT_EQ(f.questions.textField("VOPROS"), c.line);
        QString memo = c.typed;
        memo.replace('\n', "\r\n");
        EXPECT_EQ(f.questions.textField("VOPRMEMO"), kv::text::toCp1251(memo));
    }
}

TEST_F(EditingTest, RefreshStoresTheTextButKeepsTheOldLine)
{
    addQuestions(numbered(1));
    MainWindow &f = open();
    QTest::mouseDClick(f.questionsGrid->viewport(), Qt::LeftButton, {},
                       f.questionsGrid->visualRect(f.questionsGrid->model()->index(0, 2)).center());
    ASSERT_EQ(f.statusText(), kEditing);
    type(f.questionTextEdit, "new text");
    click(f.questionsNavigator, NavButton::Refresh);
    EXPECT_TRUE(f.questionTextEdit->locked());
    EXPECT_EQ(f.questions.textField("VOPRMEMO"), "new text");
    EXPECT_EQ(f.questions.textField("VOPROS"), "Q1");
}

TEST_F(EditingTest, CharactersTheCodePageCannotHoldAreNamedBeforeSaving)
{
    addQuestions(numbered(1));
    MainWindow &f = open();
    click(f.questionsNavigator, NavButton::Edit);
    type(f.questionTextEdit, QStringLiteral("x\u03B1y"));

    MessageService::queueAnswer(MessageAnswer::Cancel);
    click(f.questionsNavigator, NavButton::Post);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, "ВНИМАНИЕ");
    EXPECT_TRUE(MessageService::shown()[0].text.contains(QChar(0x03B1)));
    EXPECT_TRUE(f.questions.isEditing());
    EXPECT_FALSE(f.questionTextEdit->locked());
    EXPECT_EQ(f.questionTextEdit->toPlainText(), QStringLiteral("x\u03B1y")); // still there to fix

    click(f.questionsNavigator, NavButton::Post); // scripted OK
    EXPECT_FALSE(f.questions.isEditing());
    EXPECT_EQ(f.questions.textField("VOPRMEMO"), "x?y");
    EXPECT_EQ(f.questions.textField("VOPROS"), "x?y");
}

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
            kv::base::createMissingBaseTables(dir.path());
            addQuestions({{1, 1, "old"}});
            addRecords(kv::base::kGroupsFile, {{0, 1, "old"}}, true);
            MainWindow &f = open();
            f.tabs->setCurrentWidget(groups ? f.groupsTab : f.questionsTab);
            kv::widgets::DBMemo *memo = groups ? f.groupNameEdit : f.questionTextEdit;
            kv::store::Table &view = groups ? f.groups : f.questions;
            click(groups ? f.groupsNavigator : f.questionsNavigator, NavButton::Edit);
            memo->selectAll();
            type(memo, QStringLiteral("typed"));
            MessageService::queueAnswer(c.answer);
            // The menu's "Выход" closes as the window's close button does.
            f.exitAction->trigger();
            ASSERT_EQ(MessageService::shown().size(), 1);
            EXPECT_EQ(MessageService::shown()[0].buttons, MessageButtons::SaveDiscardCancel);
            EXPECT_EQ(f.isVisible(), !c.closes);
            if (!c.closes) {
                // Back in the window with the edit and its text as they were.
                EXPECT_TRUE(view.isEditing());
                EXPECT_EQ(memo->toPlainText(), "typed");
                EXPECT_EQ(f.statusText(), kEditing);
            }
            form.reset(); // a closed window asks nothing more
            EXPECT_EQ(MessageService::shown().size(), c.closes ? 1 : 2);

            kv::store::Table t;
            t.setFileName(groups ? kv::base::kGroupsFile : kv::base::kQuestionsFile);
            t.open();
            ASSERT_EQ(t.recordCount(), 1);
            EXPECT_EQ(t.textField(groups ? "NAMEGRUPPA" : "VOPROS"),
                      c.closes ? c.stored : "typed"); // the final OK/Cancel saved it
        }
    }
}

TEST_F(EditingTest, ClosingWithoutTypingAsksNothing)
{
    addQuestions(numbered(1));
    MainWindow &f = open();
    click(f.questionsNavigator, NavButton::Insert);
    form.reset();
    EXPECT_TRUE(MessageService::shown().isEmpty());
}

// --- groups ------------------------------------------------------------------------------

TEST_F(EditingTest, NewGroupContinuesTheLastGroupInNaturalOrder)
{
    addRecords(kv::base::kGroupsFile, {{0, 20, "big"}, {0, 7, "last"}}, true);
    MainWindow &f = open();
    f.tabs->setCurrentWidget(f.groupsTab);
    click(f.groupsNavigator, NavButton::Insert);
    EXPECT_EQ(f.statusText(), kEditing);
    EXPECT_FALSE(f.groupNumberEdit->locked());
    EXPECT_EQ(f.groupNumberEdit->text(), "8");
    ASSERT_EQ(f.groups.recordCount(), 3);
    EXPECT_EQ(f.groups.integerField("NGRUPPY"), 8);
    EXPECT_EQ(f.groups.textField("NAMEGRUPPA"), "");
    click(f.groupsNavigator, NavButton::Cancel);
    EXPECT_TRUE(f.groupNameEdit->locked());
    EXPECT_EQ(f.groups.recordCount(), 2);
}

TEST_F(EditingTest, DoubleClickOnAnEmptyGroupListStartsGroupOne)
{
    MainWindow &f = open();
    f.tabs->setCurrentWidget(f.groupsTab);
    QTest::mouseDClick(f.groupsGrid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(f.groups.recordCount(), 1);
    EXPECT_EQ(f.groups.integerField("NGRUPPY"), 1);
    EXPECT_TRUE(f.groups.isEditing());
    EXPECT_EQ(f.statusText(), kEditing);
    EXPECT_FALSE(f.groupNameEdit->locked());
}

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
        click(f.groupsNavigator, NavButton::Edit);
        f.groupNameEdit->selectAll();
        type(f.groupNameEdit, c.typed);
        click(f.groupsNavigator, NavButton::Post);
        EXPECT_FALSE(f.groups.isEditing());
        f.groups.refresh();
        EXPECT_EQ(kv::text::fromCp1251(f.groups.textField("NAMEGRUPPA")), c.stored);
        // Shown again and saved unchanged, the name stays the same.
        click(f.groupsNavigator, NavButton::Edit);
        click(f.groupsNavigator, NavButton::Post);
        EXPECT_EQ(kv::text::fromCp1251(f.groups.textField("NAMEGRUPPA")), c.stored);
    }
}

TEST_F(EditingTest, GroupNumberFieldTakesDigitsAndRefusesANonNumber)
{
    addRecords(kv::base::kGroupsFile, {{0, 1, "g"}}, true);
    MainWindow &f = open();
    click(f.groupsNavigator, NavButton::Edit);
    f.groupNumberEdit->selectAll();
    type(f.groupNumberEdit, "4x56");
    EXPECT_EQ(f.groupNumberEdit->text(), "456");
    type(f.groupNumberEdit, "7"); // a fourth digit does not fit
    EXPECT_EQ(f.groupNumberEdit->text(), "456");
    click(f.groupsNavigator, NavButton::Post);
    EXPECT_EQ(f.groups.integerField("NGRUPPY"), 456);

    click(f.groupsNavigator, NavButton::Edit);
    f.groupNumberEdit->selectAll();
    QApplication::clipboard()->setText("1a");
    QTest::keyClick(f.groupNumberEdit, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(f.groupNumberEdit->text(), "1a");
    click(f.groupsNavigator, NavButton::Post);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, "Квиртон");
    EXPECT_TRUE(MessageService::shown()[0].text.contains("1a"));
    EXPECT_TRUE(f.groups.isEditing());
    EXPECT_FALSE(f.groupNumberEdit->locked());
    EXPECT_EQ(f.statusText(), kEditing);
    f.groups.cancel();
    f.groups.refresh();
    EXPECT_EQ(f.groups.integerField("NGRUPPY"), 456);
}

// --- browsing views --------------------------------------------------------------------

TEST_F(EditingTest, GroupViewFieldFiltersAndCounts)
{
    addQuestions({{1, 1, "a"}, {2, 12, "b"}, {3, 123, "c"}, {4, 234, "d"}, {5, 234, "e"}});
    MainWindow &f = open();
    f.tabs->setCurrentWidget(f.groupViewTab);
    EXPECT_EQ(f.groupQuestions.recordCount(), 5); // not filtered until the field changes

    f.groupViewNumberEdit->clear();
    type(f.groupViewNumberEdit, "1234");
    EXPECT_EQ(f.groupViewNumberEdit->text(), "234");
    EXPECT_EQ(f.groupQuestions.filter(), "NGRUPPY=234");
    EXPECT_EQ(f.groupQuestions.recordCount(), 2);
    EXPECT_EQ(f.groupViewCountLabel->text(), "Всего вопросов показано - 2");

    f.groupViewNumberEdit->selectAll();
    QApplication::clipboard()->setText("12ab3");
    QTest::keyClick(f.groupViewNumberEdit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.groupViewNumberEdit->text(), "123");
    EXPECT_EQ(f.groupQuestions.recordCount(), 1);

    type(f.groupViewNumberEdit, "9"); // 1239 -> 239: no questions
    EXPECT_EQ(f.groupViewNumberEdit->text(), "239");
    EXPECT_EQ(f.groupQuestions.recordCount(), 0);
    EXPECT_EQ(f.groupViewCountLabel->text(), "Всего вопросов показано - 0");

    for (int i = 0; i < 3; ++i)
        QTest::keyClick(f.groupViewNumberEdit, Qt::Key_Backspace);
    EXPECT_EQ(f.groupViewNumberEdit->text(), "");
    EXPECT_FALSE(f.groupQuestions.filtered());
    EXPECT_EQ(f.groupViewCountLabel->text(), "Всего вопросов показано - 5");

    // Emptied without a key: the filter goes, the label stays.
    type(f.groupViewNumberEdit, "12");
    f.groupViewNumberEdit->clear();
    EXPECT_EQ(f.groupQuestions.recordCount(), 5);
    EXPECT_EQ(f.groupViewCountLabel->text(), "Всего вопросов показано - 1");
}

TEST_F(EditingTest, ShowAllAndTheStepControlBounds)
{
    addQuestions({{1, 1, "a"}, {2, 2, "b"}});
    MainWindow &f = open();
    ASSERT_NE(f.groupViewNumberStepper, nullptr);
    f.groupViewNumberEdit->setText("2");
    ASSERT_EQ(f.groupQuestions.recordCount(), 1);

    QTest::mouseClick(f.showAllGroupsButton, Qt::LeftButton);
    EXPECT_EQ(f.groupViewNumberEdit->text(), "");
    EXPECT_FALSE(f.groupQuestions.filtered());
    EXPECT_EQ(f.groupViewCountLabel->text(), "Всего вопросов показано - 2");
    EXPECT_EQ(f.groupViewNumberStepper->position(), 0);
    QTest::mouseClick(f.groupViewNumberStepper->upButton(), Qt::LeftButton);
    EXPECT_EQ(f.groupViewNumberEdit->text(), "1");
    EXPECT_EQ(f.groupQuestions.recordCount(), 1);
    QTest::mouseClick(f.groupViewNumberStepper->downButton(), Qt::LeftButton);
    EXPECT_EQ(f.groupViewNumberEdit->text(), "1"); // the lower bound is 1 again

    f.groupViewNumberEdit->setText("999");
    QTest::mouseClick(f.groupViewNumberStepper->upButton(), Qt::LeftButton);
    EXPECT_EQ(f.groupViewNumberEdit->text(), "999");
    QTest::mouseClick(f.groupViewNumberStepper->downButton(), Qt::LeftButton);
    EXPECT_EQ(f.groupViewNumberEdit->text(), "998");
}

TEST_F(EditingTest, TicketViewFiltersOnTheTicketNumber)
{
    {
        kv::store::Table t;
        t.setFileName(kv::base::kTicketsFile);
        t.open();
        for (int b : {1, 1, 2}) {
            t.append();
            t.setIntegerField("NBILETA", b);
            t.post();
        }
    }
    MainWindow &f = open();
    f.tabs->setCurrentWidget(f.ticketViewTab);
    EXPECT_EQ(f.tickets.recordCount(), 3);
    QTest::mouseClick(f.ticketViewNumberStepper->upButton(), Qt::LeftButton);
    EXPECT_EQ(f.ticketViewNumberEdit->text(), "2");
    EXPECT_EQ(f.tickets.filter(), "NBILETA=2");
    EXPECT_EQ(f.tickets.recordCount(), 1);
    f.ticketViewNumberEdit->setText("0");
    EXPECT_EQ(f.tickets.recordCount(), 0);
    QTest::mouseClick(f.showAllTicketsButton, Qt::LeftButton);
    EXPECT_EQ(f.ticketViewNumberEdit->text(), "");
    EXPECT_EQ(f.tickets.recordCount(), 3);
    EXPECT_FALSE(f.tickets.filtered()); // only the flag goes; the text stays
    EXPECT_EQ(f.tickets.filter(), "NBILETA=1");
}

} // namespace
