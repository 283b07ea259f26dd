// The generation tab driven as a user drives it: the count fields and the
// repeats box, the switches, a generation run from the window, and the
// settings restored at start-up and written at exit.
#include "GuiTestSupport.h"
#include "core/base/BaseTables.h"
#include "core/generator/RandomSource.h"
#include "gui/MessageService.h"
#include "gui/analysis/SimilarityWindow.h"
#include "gui/app/MainWindow.h"
#include "gui/app/StatusHistoryWindow.h"
#include "gui/generation/FairDrawPanel.h"
#include "platform/text/Cp1251.h"
#include "widgets/DropDownComboBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace kv::gui;
using kv::test::child;

namespace {

// Fixture for the generation-tab tests. Each test starts from the window-test base, fresh tables
// and a fixed generator seed, and builds its own questions and groups with the helpers below.
// Destroying the window from shownForm() is what writes Sys/sys.ini, so several tests close a
// scope before reading that file.
class GenerationTabTest : public kv::test::WindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the tables and the seed below are laid on top of its
        // state rather than replaced by it.
        WindowTest::SetUp();
        makeTables();
        // Seeding with a fixed value keeps each draw the same from run to run, so the tests can
        // name exact outcomes such as the ticket at which a group runs out.
        kv::generator::seedRandom(7);
    }

    // `count` questions in each group, in the order given.
    void addQuestions(const std::vector<std::pair<int, int>> &groupCounts)
    {
        // Question numbers run on across all groups, starting at 1. For example, {{1, 5}, {2, 15}}
        // gives numbers 1–5 in group 1 and 6–20 in group 2, twenty questions in all.
        kv::store::Table t;
        t.setFileName(kv::base::kQuestionsFile);
        t.open();
        int npor = 0;
        for (const auto &[group, count] : groupCounts) {
            for (int i = 0; i < count; ++i) {
                t.append();
                t.setIntegerField("NPOR", ++npor);
                t.setIntegerField("NGRUPPY", group);
                t.setTextField("VOPROS", "Q" + std::to_string(npor));
                // Each record is posted before the next append, so every question is stored even
                // if a later one fails.
                t.post();
            }
        }
    }

    // Adds groups 1 to `count` named G1, G2 and so on. A count of zero adds none, which leaves the
    // group table without records.
    void addGroups(int count)
    {
        kv::store::Table t;
        t.setFileName(kv::base::kGroupsFile);
        t.open();
        for (int g = 1; g <= count; ++g) {
            t.append();
            t.setIntegerField("NGRUPPY", g);
            t.setTextField("NAMEGRUPPA", "G" + std::to_string(g));
            t.post();
        }
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // A failed ASSERT inside this helper ends only the helper, not the calling test. The byte
        // count that write() returns is not checked.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // A missing or unreadable file reads as an empty array, so a later contains() or equality
        // check fails instead of throwing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Replaces the field's text by typing, as a user selects it and types.
    static void retype(QLineEdit *field, const char *text)
    {
        field->setFocus();
        // Selecting everything first makes the typed text replace the old value. Each key still
        // passes through the field's checks one at a time, so typing "12" sets the value to 1
        // before it reaches 12. The tests rely on these in-between values.
        field->selectAll();
        if (*text)
            QTest::keyClicks(field, text);
        else
            QTest::keyClick(field, Qt::Key_Backspace);
    }

    static std::unique_ptr<MainWindow> shownForm()
    {
        auto form = std::make_unique<MainWindow>();
        form->show();
        // The generation tab is made current before waiting for exposure, so its widgets have real
        // geometry and visibility when the test inspects them.
        child<QTabWidget>(*form, "tabs")->setCurrentWidget(child<QWidget>(*form, "generationTab"));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Ownership goes to the caller. The end of the caller's scope destroys the window, and the
        // tests treat that as the program's exit.
        return form;
    }

    static void click(QCheckBox *box)
    {
        // The click lands 4 pixels from the left edge at mid-height, near where the box draws its
        // indicator, and goes through the mouse as a user's click does.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }
};

TEST_F(GenerationTabTest, CountsForceRepeatsAndGiveTheBoxBackAsTheTeacherLeftIt)
{
    // 100 questions in one group and three group records. The defaults, 16 tickets of 9 questions,
    // give the 144 places counted below.
    addQuestions({{1, 100}});
    addGroups(3);
    auto form = shownForm();
    EXPECT_EQ(child<QLabel>(*form, "baseQuestionCountLabel")->text(),
              "Всего вопросов в базе - 100");
    EXPECT_EQ(child<QLabel>(*form, "groupCountLabel")->text(), "Групп - 3");
    EXPECT_EQ(child<QLabel>(*form, "ticketQuestionCountLabel")->text(),
              "Всего вопросов в билетах - 144");
    // The two counters on one line keep a visible gap between them.
    EXPECT_GE(child<QLabel>(*form, "groupCountLabel")->geometry().left() -
                  child<QLabel>(*form, "baseQuestionCountLabel")->geometry().right(),
              12);
    EXPECT_FALSE(child<QLabel>(*form, "forcedRepeatsNote")->isVisible());

    // Typing passes through "1" (1 × 9 = 9 places) and ends at 12 × 9 = 108. That is more than the
    // 100 questions, so the box is ticked and locked.
    retype(child<QLineEdit>(*form, "ticketCountEdit"), "12"); // 12 × 9 = 108 > 100
    EXPECT_EQ(child<QLineEdit>(*form, "ticketCountEdit")->text(), "12");
    EXPECT_TRUE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isEnabled());
    // The teacher is told why the box is ticked and locked.
    EXPECT_TRUE(child<QLabel>(*form, "forcedRepeatsNote")->isVisible());
    EXPECT_EQ(child<QLabel>(*form, "forcedRepeatsNote")->text(),
              "Вопросов меньше, чем мест в билетах: повторы разрешены.");
    EXPECT_EQ(child<QLabel>(*form, "ticketQuestionCountLabel")->text(),
              "Всего вопросов в билетах - 108");

    // 12 × 8 = 96 fits in 100 questions, so the lock is released and the box returns to the
    // teacher's unticked state.
    retype(child<QLineEdit>(*form, "questionsPerTicketEdit"),
           "8"); // 96: enabled again, and unticked as the teacher left it
    EXPECT_TRUE(child<QCheckBox>(*form, "allowRepeatsCheck")->isEnabled());
    EXPECT_FALSE(child<QLabel>(*form, "forcedRepeatsNote")->isVisible());
    EXPECT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
    EXPECT_EQ(child<QLabel>(*form, "ticketQuestionCountLabel")->text(),
              "Всего вопросов в билетах - 96");

    // The teacher's own tick survives the counts forcing it and releasing it.
    click(child<QCheckBox>(*form, "allowRepeatsCheck"));
    EXPECT_TRUE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
    retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "9");
    EXPECT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isEnabled());
    retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "8");
    EXPECT_TRUE(child<QCheckBox>(*form, "allowRepeatsCheck")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
    click(child<QCheckBox>(*form, "allowRepeatsCheck"));
    EXPECT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
    // None of these steps may raise a message box.
    EXPECT_TRUE(MessageService::shown().isEmpty());
}

// Typing a count passes through values that force repeats: once the counts
// no longer force them the box is the teacher's again, the draw keeps the
// rules, and the settings keep the teacher's own tick, not the forced one.
TEST_F(GenerationTabTest, ATickForcedWhileTypingIsNotKeptNorStored)
{
    // 30 questions across three groups. Group records exist, so the counts are not affected by
    // unrecorded groups.
    addQuestions({{1, 10}, {2, 10}, {3, 10}});
    addGroups(3);
    {
        auto form = shownForm();
        QCheckBox *box = child<QCheckBox>(*form, "allowRepeatsCheck");
        // 16 × 9 = 144 > 30 forces the box before the ticket count is typed.
        retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "9");
        retype(child<QLineEdit>(*form, "ticketCountEdit"), "10"); // "1", then "10": 90 > 30
        EXPECT_TRUE(box->isChecked());
        EXPECT_FALSE(box->isEnabled());
        // 10 × 3 = 30 equals the 30 questions, so the box is released unticked, and the run that
        // follows may not repeat a question.
        retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "3"); // 30: the rules can hold
        EXPECT_TRUE(box->isEnabled());
        EXPECT_FALSE(box->isChecked());
        QTest::mouseClick(child<QPushButton>(*form, "generateButton"), Qt::LeftButton);
        EXPECT_TRUE(MessageService::shown().isEmpty());
        std::set<std::int64_t> used;
        kv::store::Table &tickets = form->views().tickets;
        ASSERT_EQ(tickets.recordCount(), 30);
        // Every stored question number goes into a set. Thirty places with thirty distinct numbers
        // means no question was used twice.
        for (tickets.first(); !tickets.eof(); tickets.next())
            used.insert(tickets.integerField("NPOR").value_or(0));
        EXPECT_EQ(used.size(), 30u); // no question twice

        // Left forced at exit: the stored tick is the teacher's own (none).
        retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "9");
        ASSERT_TRUE(box->isChecked());
    }
    // The file is read after the inner scope has closed, that is, after the window wrote its
    // settings at exit.
    EXPECT_TRUE(readFile(QStringLiteral("Sys/sys.ini")).contains("CheckBox1=0\r\n"));
    {
        auto form = shownForm();
        QCheckBox *box = child<QCheckBox>(*form, "allowRepeatsCheck");
        // The restart reads 10 and 9 back from the settings file, and those counts force the box
        // again at start-up.
        EXPECT_TRUE(box->isChecked()); // 10 x 9 still forces it
        // 10 × 2 = 20 fits in 30, so the box goes back to the stored teacher value, which is
        // unticked.
        retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "2");
        EXPECT_FALSE(box->isChecked());
        // This tick is made while the box is free. The retype to 9 then forces and locks it, and
        // the teacher's tick is what is written at exit.
        click(box); // the teacher's own tick is stored, also while forced
        retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "9");
        ASSERT_FALSE(box->isEnabled());
    }
    EXPECT_TRUE(readFile(QStringLiteral("Sys/sys.ini")).contains("CheckBox1=1\r\n"));
}

TEST_F(GenerationTabTest, CountFieldsTakeDigitsOnlyAndAnEmptiedFieldBecomesZero)
{
    addQuestions({{1, 10}});
    auto form = shownForm();
    for (QLineEdit *field : {child<QLineEdit>(*form, "ticketCountEdit"),
                             child<QLineEdit>(*form, "questionsPerTicketEdit")}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Each text is typed at the end of the current value. Only digits may get in, so "x5" adds
        // just the 5 and the other four change nothing.
        for (const char *typed : {"a", "-", "+", " ", "x5"}) {
            field->setFocus();
            // end(false) moves the cursor to the end without selecting, so the typed keys append
            // instead of replacing.
            field->end(false);
            const QString before = field->text();
            QTest::keyClicks(field, typed);
            const QString expected = QString::fromLatin1(typed) == "x5" ? before + "5" : before;
            EXPECT_EQ(field->text(), expected) << typed;
        }
        // Emptying a field sets it to 0. Any product with a zero factor gives zero places, which
        // the total label shows.
        retype(field, "");
        EXPECT_EQ(field->text(), "0");
        EXPECT_EQ(child<QLabel>(*form, "ticketQuestionCountLabel")->text(),
                  "Всего вопросов в билетах - 0");
        // A nonzero count is put back, so the field holds a usable value again after this pass.
        retype(field, "3");
    }
    EXPECT_TRUE(MessageService::shown().isEmpty());
}

TEST_F(GenerationTabTest, PastedTextThatIsNoCountIsReportedAndChangesNothingElse)
{
    addQuestions({{1, 10}});
    auto form = shownForm();
    // "2" is checked as 2 × 9 = 18 > 10 and forces the box. "3" then gives 2 × 3 = 6, which fits.
    retype(child<QLineEdit>(*form, "ticketCountEdit"), "2");
    retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "3");
    ASSERT_EQ(child<QLabel>(*form, "ticketQuestionCountLabel")->text(),
              "Всего вопросов в билетах - 6");
    // Forced on while the counts were typed, and off again now.
    ASSERT_TRUE(child<QCheckBox>(*form, "allowRepeatsCheck")->isEnabled());
    ASSERT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());

    child<QLineEdit>(*form, "questionsPerTicketEdit")->setFocus();
    child<QLineEdit>(*form, "questionsPerTicketEdit")->end(false);
    // insert() puts in the whole text at once without key events, which is the path a paste takes.
    child<QLineEdit>(*form, "questionsPerTicketEdit")
        ->insert(QStringLiteral("ab")); // what a paste does
    // The rejected paste raises exactly one message. The total stays 6 and the box keeps its
    // state, so neither count was changed by it.
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, "Квиртон");
    EXPECT_EQ(child<QLabel>(*form, "ticketQuestionCountLabel")->text(),
              "Всего вопросов в билетах - 6");
    EXPECT_TRUE(child<QCheckBox>(*form, "allowRepeatsCheck")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
}

TEST_F(GenerationTabTest, SwitchesCascadeOneWayOnly)
{
    auto form = shownForm();
    // Starting state: per-group counts off, so their field is disabled, and ordering by question
    // number is selected.
    ASSERT_FALSE(child<QLineEdit>(*form, "groupCountsEdit")->isEnabled());
    ASSERT_TRUE(child<QRadioButton>(*form, "orderByNumberRadio")->isChecked());

    // Switching per-group counts on enables their field, ticks repeats within groups and selects
    // ordering by group.
    click(child<QCheckBox>(*form, "useGroupCountsCheck"));
    EXPECT_TRUE(child<QLineEdit>(*form, "groupCountsEdit")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(*form, "allowGroupRepeatsCheck")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*form, "orderByGroupRadio")->isChecked());

    // Switching it off only disables the field. The two settings it made stay as they are, which
    // is the one-way rule this test checks.
    click(child<QCheckBox>(*form, "useGroupCountsCheck"));
    EXPECT_FALSE(child<QLineEdit>(*form, "groupCountsEdit")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(*form, "allowGroupRepeatsCheck")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*form, "orderByGroupRadio")->isChecked());

    // Turning ordering off disables the whole order box but keeps the radio selection, so turning
    // it back on restores that choice.
    click(child<QCheckBox>(*form, "orderQuestionsCheck"));
    EXPECT_FALSE(child<QGroupBox>(*form, "orderBox")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(*form, "orderByGroupRadio")->isChecked());
    click(child<QCheckBox>(*form, "orderQuestionsCheck"));
    EXPECT_TRUE(child<QGroupBox>(*form, "orderBox")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(*form, "orderByGroupRadio")->isChecked());
}

TEST_F(GenerationTabTest, RunStoresTicketsShowsTheRelaxationAndClearsTheBoxAgain)
{
    // Group 1 runs out after five tickets of two questions.
    addQuestions({{1, 5}, {2, 15}});
    auto form = shownForm();
    // A filter set before the run shows whether the view is reopened with it afterwards.
    form->views().tickets.setFilter("NBILETA=1");
    // "1" gives 1 × 9 = 9, which fits. "10" gives 10 × 9 = 90 > 20 and forces the box. The next
    // retype to 2 gives 10 × 2 = 20, which fits all twenty questions.
    retype(child<QLineEdit>(*form, "ticketCountEdit"), "10");
    retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "2");
    // Forced on while the counts were typed, and off again now.
    ASSERT_TRUE(child<QCheckBox>(*form, "allowRepeatsCheck")->isEnabled());
    ASSERT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());

    std::vector<bool> repeatsBox;
    // Every toggle of the box during the run is recorded, so the test sees the ticking for the
    // relaxation as well as the untick that follows it.
    QObject::connect(child<QCheckBox>(*form, "allowRepeatsCheck"), &QCheckBox::toggled,
                     [&](bool checked) { repeatsBox.push_back(checked); });
    // The next message box is answered with Ok, so the relaxation message does not wait for input.
    MessageService::queueAnswer(MessageAnswer::Ok);
    QTest::mouseClick(child<QPushButton>(*form, "generateButton"), Qt::LeftButton);

    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, "ВНИМАНИЕ");
    EXPECT_EQ(MessageService::shown()[0].text,
              "Не могу выполнить, поэтому включаю повтор вопросов с билета №6");
    // The box was ticked when the run relaxed the rules at ticket 6 and unticked when the run
    // ended, leaving the teacher's setting as it was.
    EXPECT_EQ(repeatsBox, (std::vector<bool>{true, false}));
    EXPECT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
    // No wait cursor may stay overridden once the run is over.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The view is open again with its filter; the file holds all 20 places.
    ASSERT_TRUE(form->views().tickets.isOpen());
    EXPECT_EQ(form->views().tickets.filter(), "NBILETA=1");
    // Under the filter, ticket 1 shows its 2 places. Without the filter all 10 × 2 = 20 places are
    // there.
    EXPECT_EQ(form->views().tickets.recordCount(), 2);
    form->views().tickets.setFiltered(false);
    EXPECT_EQ(form->views().tickets.recordCount(), 20);
}

// Counts the progress windows that appear, and whether one is on the screen.
class ProgressWatch : public QObject
{
public:
    // Installing on qApp catches progress dialogs whatever their parent. The destructor removes
    // the filter, so no event reaches a destroyed watcher.
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    int shows = 0;

    // Returns the first visible progress dialog among the top-level widgets, or null when none is
    // on screen.
    static QProgressDialog *visibleDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched))
            ++shows;
        // Returning false lets each event go on to its receiver unchanged.
        return false;
    }
};

TEST_F(GenerationTabTest, ProgressWindowNeverCoversAMessageNorCountsTheTimeItWaits)
{
    // The relaxation message comes at ticket 6, long after the progress
    // window appeared (no delay) or long before it is due (a delay that the
    // time the user spends reading would exceed).
    addQuestions({{1, 5}, {2, 15}});
    // One delay before the progress window may appear, and whether it should have appeared at all
    // during the run.
    struct Case
    {
        int delayMs;
        bool progressExpected;
    };
    // A delay of 0 shows the progress window before ticket 6. With 250 ms, that delay has not
    // passed when the message comes, and the half second spent reading must not count toward it.
    for (const Case c : {Case{0, true}, Case{250, false}}) {
        SCOPED_TRACE(c.delayMs);
        auto form = shownForm();
        form->setProgressDelay(c.delayMs);
        retype(child<QLineEdit>(*form, "ticketCountEdit"), "10");
        retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "2");
        // Typing "10" forced the box (10 × 9 = 90 > 20), so this clears any tick left over before
        // the run needs the box free.
        if (child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked())
            click(child<QCheckBox>(*form, "allowRepeatsCheck"));
        ASSERT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
        // The watcher is made after the typing, so it counts only dialogs shown during the run.
        ProgressWatch watch;
        // -1 marks that the hook never ran. The expectations below then fail instead of passing by
        // chance.
        int showsBeforeMessage = -1;
        bool coveredWhileReading = false;
        MessageService::clearShown();
        // The hook runs while the message is up. It records the shows so far, then spends 500 ms
        // in ten 50 ms waits and checks each time whether a progress dialog is visible.
        MessageService::setScriptedHook([&](const ShownMessage &) {
            showsBeforeMessage = watch.shows;
            // The user reads the message for half a second.
            for (int i = 0; i < 10; ++i) {
                QTest::qWait(50);
                coveredWhileReading = coveredWhileReading || ProgressWatch::visibleDialog();
            }
        });
        QTest::mouseClick(child<QPushButton>(*form, "generateButton"), Qt::LeftButton);
        MessageService::setScriptedHook(nullptr);

        ASSERT_EQ(MessageService::shown().size(), 1);
        EXPECT_TRUE(MessageService::shown()[0].text.endsWith(QStringLiteral("№6")));
        EXPECT_FALSE(coveredWhileReading);
        if (c.progressExpected) {
            // With no delay, the dialog was shown once before the message, hidden while it was
            // read, and shown a second time afterwards.
            EXPECT_EQ(showsBeforeMessage, 1);
            EXPECT_EQ(watch.shows, 2); // back once the message is answered
        } else {
            EXPECT_EQ(watch.shows, 0);
        }
        EXPECT_EQ(ProgressWatch::visibleDialog(), nullptr);
        // The run still stores all 20 places after the message is answered.
        EXPECT_EQ(form->views().tickets.recordCount(), 20);
    }
}

TEST_F(GenerationTabTest, StoppingDuringTheLastTicketsMessageStoresNothing)
{
    // Group 3 runs out in the last ticket; the user presses "Прервать" while
    // the relaxation message waits.
    addQuestions({{1, 8}, {2, 8}, {3, 8}});
    addGroups(3);
    auto form = shownForm();
    // 2 × 3 = 6 places from 24 questions. This run succeeds, and its stored files are kept to
    // compare against after the stopped run.
    retype(child<QLineEdit>(*form, "ticketCountEdit"), "2");
    retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "3");
    QTest::mouseClick(child<QPushButton>(*form, "generateButton"), Qt::LeftButton);
    ASSERT_EQ(form->views().tickets.recordCount(), 6);
    const QByteArray storedTable = readFile(QStringLiteral("Sys/Bilety.DBF"));
    const QByteArray storedMemo = readFile(QStringLiteral("Sys/Bilety.DBT"));

    // With no delay, the progress dialog, and its stop button, already exists when the message at
    // ticket 3 comes.
    form->setProgressDelay(0);
    retype(child<QLineEdit>(*form, "ticketCountEdit"), "3");
    retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "7");
    click(child<QCheckBox>(*form, "useGroupCountsCheck"));
    child<QLineEdit>(*form, "groupCountsEdit")->setFocus();
    // Counts of 2, 2 and 3 per group add up to the 7 questions per ticket. At 3 per ticket, group
    // 3's 8 questions run out during ticket 3.
    QTest::keyClicks(child<QLineEdit>(*form, "groupCountsEdit"), "2 2 3");
    ASSERT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
    MessageService::clearShown();
    // The hook acts only on the message for ticket 3. It presses the progress dialog's stop button
    // while that message is up, as a user would.
    MessageService::setScriptedHook([](const ShownMessage &m) {
        if (!m.text.endsWith(QStringLiteral("№3")))
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QProgressDialog *>(w))
                for (QPushButton *b : d->findChildren<QPushButton *>())
                    if (b->text() == QStringLiteral("Прервать"))
                        b->click();
    });
    QTest::mouseClick(child<QPushButton>(*form, "generateButton"), Qt::LeftButton);
    MessageService::setScriptedHook(nullptr);

    // The relaxation message, then the one reporting the stop. No other message appears.
    ASSERT_EQ(MessageService::shown().size(), 2);
    EXPECT_EQ(MessageService::shown()[0].text,
              "Не могу выполнить, поэтому включаю повтор вопросов с билета №3");
    EXPECT_EQ(MessageService::shown()[1].text,
              "Генерация билетов прервана. Сохранённые билеты не изменены.");
    EXPECT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
    // Both stored files are byte for byte the ones from the first run, and the view still holds
    // its 6 places.
    EXPECT_EQ(readFile(QStringLiteral("Sys/Bilety.DBF")), storedTable);
    EXPECT_EQ(readFile(QStringLiteral("Sys/Bilety.DBT")), storedMemo);
    EXPECT_EQ(form->views().tickets.recordCount(), 6);
}

// Questions in groups without a record: the tab names the groups while
// per-group counts are in force, and the sum error says what it counted.
TEST_F(GenerationTabTest, GroupsWithoutARecordAreNamedAndTheSumErrorSaysWhatItCounted)
{
    addQuestions({{1, 10}, {2, 10}, {3, 10}});
    auto form = shownForm();
    // The note stays hidden until per-group counts are switched on.
    QLabel *note = child<QLabel>(*form, "unrecordedGroupsNote");
    EXPECT_FALSE(note->isVisible());
    retype(child<QLineEdit>(*form, "ticketCountEdit"), "1");
    retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "7");
    click(child<QCheckBox>(*form, "useGroupCountsCheck"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "Группы 1–3 есть у вопросов, но их нет в таблице групп: в сумму "
                            "количеств вопросов из групп они не входят.");
    child<QLineEdit>(*form, "groupCountsEdit")->setFocus();
    // These counts sum to 7 over groups 1 to 3, but no group has a record, so none is counted and
    // the run refuses with the sum error.
    QTest::keyClicks(child<QLineEdit>(*form, "groupCountsEdit"), "2 2 3");
    QTest::mouseClick(child<QPushButton>(*form, "generateButton"), Qt::LeftButton);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].text,
              "Ошибка! Кол. вопросов в билете > суммы заданного кол. из групп\n"
              "Не учтена ни одна группа: в таблице групп нет записей.");

    // With records for two of them the third is still named, and the sum
    // error lists the two it counted.
    addGroups(2);
    // Switching to another tab and back is what makes the tab read the group table again after
    // addGroups.
    child<QTabWidget>(*form, "tabs")->setCurrentIndex(0);
    child<QTabWidget>(*form, "tabs")->setCurrentWidget(child<QWidget>(*form, "generationTab"));
    EXPECT_EQ(note->text(), "Группа 3 есть у вопросов, но её нет в таблице групп: в сумму "
                            "количеств вопросов из групп она не входит.");
    MessageService::clearShown();
    QTest::mouseClick(child<QPushButton>(*form, "generateButton"), Qt::LeftButton);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].text,
              "Ошибка! Кол. вопросов в билете > суммы заданного кол. из групп\n"
              "Учтены группы 1, 2 (записей в таблице групп: 2), сумма 4.");
    click(child<QCheckBox>(*form, "useGroupCountsCheck"));
    // Switching per-group counts off hides the note again.
    EXPECT_FALSE(note->isVisible());
}

TEST_F(GenerationTabTest, RefusedRunsLeaveTheStoredTicketsAndNameTheirReason)
{
    addQuestions({{1, 10}, {2, 10}, {3, 10}});
    addGroups(3);
    auto form = shownForm();
    // 3 × 2 = 6 places stored by the successful first run. The refused runs below must leave them.
    retype(child<QLineEdit>(*form, "ticketCountEdit"), "3");
    retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "2");
    // "Сгенерировать и просмотреть" generates first.
    QTest::mouseClick(child<QPushButton>(*form, "generateAndShowButton"), Qt::LeftButton);
    ASSERT_TRUE(MessageService::shown().isEmpty());
    ASSERT_EQ(form->views().tickets.recordCount(), 6);

    click(child<QCheckBox>(*form, "useGroupCountsCheck"));
    retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "7");
    struct Case
    {
        const char *counts;
        const char *title;
        const char *text;
    };
    // Counts summing to 4 are refused before any drawing. The comma form ends in the generation
    // error, under its own title.
    for (const Case &c :
         {Case{"2 2", "Квиртон", "Ошибка! Кол. вопросов в билете > суммы заданного кол. из групп"},
          Case{"2,2,3", "ОШИБКА !!!", "Ошибка генерации билетов"}}) {
        SCOPED_TRACE(c.counts);
        MessageService::clearShown();
        child<QLineEdit>(*form, "groupCountsEdit")->setFocus();
        // Selecting all first makes each case replace the previous counts.
        child<QLineEdit>(*form, "groupCountsEdit")->selectAll();
        QTest::keyClicks(child<QLineEdit>(*form, "groupCountsEdit"), c.counts);
        QTest::mouseClick(child<QPushButton>(*form, "generateButton"), Qt::LeftButton);
        ASSERT_EQ(MessageService::shown().size(), 1);
        EXPECT_EQ(MessageService::shown()[0].title, c.title);
        EXPECT_TRUE(MessageService::shown()[0].text.startsWith(c.text))
            << MessageService::shown()[0].text.toStdString();
        // After either refusal, the view is open, still holds the 6 stored places, and the cursor
        // is restored.
        EXPECT_TRUE(form->views().tickets.isOpen());
        EXPECT_EQ(form->views().tickets.recordCount(), 6);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(GenerationTabTest, FirstStartShowsDefaultsAndExitWritesTheKeysInOrder)
{
    {
        auto form = shownForm();
        // Start-up without a settings file shows 16 tickets of 9 questions and ordering by number.
        EXPECT_EQ(child<QLineEdit>(*form, "ticketCountEdit")->text(), "16");
        EXPECT_EQ(child<QLineEdit>(*form, "questionsPerTicketEdit")->text(), "9");
        EXPECT_TRUE(child<QCheckBox>(*form, "orderQuestionsCheck")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(*form, "orderByNumberRadio")->isChecked());
        retype(child<QLineEdit>(*form, "ticketCountEdit"), "20");
        click(child<QCheckBox>(*form, "useGroupCountsCheck"));
        // Per-group counts are switched on first, which enables this field and, through the
        // cascade, selects ordering by group. The file records that as RadioGroup1=1.
        QTest::keyClicks(child<QLineEdit>(*form, "groupCountsEdit"), "2 1");
        click(child<QCheckBox>(*form, "questionNumberCheck"));
        child<kv::widgets::DropDownComboBox>(*form, "templateCombo")
            ->setCurrentText(QStringLiteral("шаблон.rtf"));
    }
    EXPECT_TRUE(MessageService::shown().isEmpty());
    // The file must match in full: section, key order, CRLF line endings and the template name
    // encoded in Cp1251.
    const QByteArray expected =
        "[MAIN]\r\n"
        "EditKB=20\r\n"
        "EditKVB=9\r\n"
        "EditKV=2 1\r\n"
        "CheckBox1=0\r\n" // forced by 20 × 9 > 0 questions, but not the teacher's tick
        "CheckBox2=1\r\n"
        "CheckBox3=1\r\n"
        "CheckBox4=1\r\n"
        "CheckBox5=0\r\n"
        "CheckBox6=1\r\n"
        "CheckBoxSh=0\r\n"
        "ComboBoxSh=" +
        QByteArray::fromStdString(kv::text::toCp1251(QStringLiteral("шаблон.rtf"))) +
        "\r\n"
        "RadioGroup1=1\r\n";
    EXPECT_EQ(readFile(QStringLiteral("Sys/sys.ini")), expected);
}

TEST_F(GenerationTabTest, StoredSettingsAreRestoredWithTheirCascades)
{
    addQuestions({{1, 50}});
    // Another letter case than the program's own name of the file.
    writeFile(QStringLiteral("Sys/SYS.INI"),
              "[MAIN]\r\nEditKB=10\r\nEditKVB=\r\nCheckBox1=0\r\nCheckBox2=0\r\nCheckBox3=0\r\n"
              "CheckBox5=1\r\nCheckBox6=1\r\nCheckBoxSh=1\r\nComboBoxSh=t.rtf\r\n"
              "RadioGroup1=0\r\n");
    auto form = shownForm();
    EXPECT_EQ(child<QLineEdit>(*form, "ticketCountEdit")->text(), "10");
    // An empty stored count shows as 0, as an emptied field does.
    EXPECT_EQ(child<QLineEdit>(*form, "questionsPerTicketEdit")->text(), "0");
    EXPECT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*form, "orderQuestionsCheck")->isChecked());
    EXPECT_FALSE(child<QGroupBox>(*form, "orderBox")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(*form, "allowGroupRepeatsCheck")
                    ->isChecked()); // ticked by the per-group switch
    EXPECT_TRUE(child<QLineEdit>(*form, "groupCountsEdit")->isEnabled());
    EXPECT_TRUE(
        child<QRadioButton>(*form, "orderByNumberRadio")->isChecked()); // the stored index wins
    EXPECT_FALSE(child<QCheckBox>(*form, "questionNumberCheck")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*form, "groupNumberCheck")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*form, "useTemplateCheck")->isChecked());
    EXPECT_EQ(child<kv::widgets::DropDownComboBox>(*form, "templateCombo")->currentText(), "t.rtf");
    EXPECT_TRUE(MessageService::shown().isEmpty());
}

TEST_F(GenerationTabTest, RadioIndexIsLimitedAndStoredMinusOneMeansNone)
{
    struct Case
    {
        const char *stored;
        bool npor, group;
        const char *written;
    };
    // Index 5 is limited to the last button (1), -3 becomes -1 with no button selected, and text
    // that is no number gives 0. Each case shows the value written back at exit.
    for (const Case &c :
         {Case{"5", false, true, "RadioGroup1=1"}, Case{"-3", false, false, "RadioGroup1=-1"},
          Case{"yes", true, false, "RadioGroup1=0"}}) {
        SCOPED_TRACE(c.stored);
        // The file holds only the radio key, so the other settings start from their defaults.
        writeFile(QStringLiteral("Sys/sys.ini"),
                  QByteArray("[MAIN]\r\nRadioGroup1=") + c.stored + "\r\n");
        {
            auto form = shownForm();
            EXPECT_EQ(child<QRadioButton>(*form, "orderByNumberRadio")->isChecked(), c.npor);
            EXPECT_EQ(child<QRadioButton>(*form, "orderByGroupRadio")->isChecked(), c.group);
        }
        // Checked after the window's scope closes, that is, once the exit write has happened.
        EXPECT_TRUE(readFile(QStringLiteral("Sys/sys.ini")).contains(c.written));
    }
}

TEST_F(GenerationTabTest, FailedWriteAtExitIsReported)
{
    // A folder where the settings file belongs makes the exit write fail.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Sys/sys.ini"))); // a folder: cannot be written
    {
        auto form = shownForm();
        // Nothing is reported while the window is open. The failure appears only when it is
        // destroyed.
        ASSERT_TRUE(MessageService::shown().isEmpty());
    }
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, "Квиртон");
    // The message names the settings file.
    EXPECT_TRUE(MessageService::shown()[0].text.contains(QStringLiteral("sys.ini")))
        << MessageService::shown()[0].text.toStdString();
}

} // namespace

TEST_F(GenerationTabTest, FairDrawLinesFollowTheParametersAndTheExactDrawKeepsEveryRule)
{
    // Group 1 runs out after five tickets of two questions.
    addQuestions({{1, 5}, {2, 15}});
    auto form = shownForm();
    // The history window gets each summary through the ticketsStored signal, so the test can check
    // that a stored draw is passed on.
    StatusHistoryWindow history;
    QObject::connect(
        form.get(), &MainWindow::ticketsStored, &history,
        [&history](const QString &summary) { history.historyEdit->appendPlainText(summary); });
    FairDrawPanel *panel = child<FairDrawPanel>(*form, "fairDrawPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title(), " Справедливое составление билетов ");
    // Polls for up to 3 seconds while events are processed, so the lines need not be up to date
    // the moment the typing ends.
    const auto linesSay = [&](const QString &start) {
        return QTest::qWaitFor(
            [&] { return panel->feasibilityLines->toPlainText().startsWith(start); }, 3000);
    };
    retype(child<QLineEdit>(*form, "ticketCountEdit"), "10");
    // Ten tickets, each needing a question of group 1, against its 5 questions: the lines report a
    // shortage of 5 and name group 1.
    retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "2");
    ASSERT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
    EXPECT_TRUE(linesSay("Не хватает 5 вопросов: исчерпана группа 1."))
        << panel->feasibilityLines->toPlainText().toStdString();
    // 5 tickets need 5 questions of group 1, exactly what it has, so the rules hold.
    retype(child<QLineEdit>(*form, "ticketCountEdit"), "5");
    EXPECT_TRUE(linesSay("Правила выполнимы"))
        << panel->feasibilityLines->toPlainText().toStdString();
    // Keeping similar questions apart takes the analysis window's percentage.
    SimilarityWindow analysis;
    analysis.percentEdit->setText("55");
    // The panel takes its percentage from the analysis window through this function. An empty
    // function at 652 removes that source again.
    form->setSimilarityPercent([&analysis] { return analysis.percent(); });
    click(panel->apartCheck);
    // Ticking the box copies the analysis window's 55 into the panel and enables the spin box.
    EXPECT_EQ(panel->apartPercent->value(), 55);
    EXPECT_TRUE(panel->apartPercent->isEnabled());
    EXPECT_TRUE(linesSay("Правила выполнимы без учёта похожих вопросов"));
    click(panel->apartCheck);
    form->setSimilarityPercent({});

    // Not feasible: the exact draw says why and stores nothing, relaxing nothing.
    retype(child<QLineEdit>(*form, "ticketCountEdit"), "10");
    // The exact draw is switched on with the 10-ticket counts that cannot be met.
    click(panel->exactCheck);
    MessageService::queueAnswer(MessageAnswer::Ok);
    QTest::mouseClick(child<QPushButton>(*form, "generateButton"), Qt::LeftButton);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, "ВНИМАНИЕ");
    EXPECT_TRUE(MessageService::shown()[0].text.startsWith("Не хватает 5 вопросов"));
    EXPECT_FALSE(child<QCheckBox>(*form, "allowRepeatsCheck")->isChecked());
    // No tickets were stored earlier in this test, so zero rows, an unticked box and an empty
    // summary show that nothing was stored or relaxed.
    EXPECT_EQ(form->views().tickets.recordCount(), 0);
    EXPECT_TRUE(panel->summaryLine->toPlainText().isEmpty());

    // Feasible: every rule kept, the summary shown and kept in the history,
    // and the typed seed draws the same tickets again.
    retype(child<QLineEdit>(*form, "ticketCountEdit"), "5");
    panel->seedEdit->setFocus();
    // A typed seed of 42 is used by both draws below, so they must match.
    QTest::keyClicks(panel->seedEdit, "42");
    // Runs one generation and returns each stored place as (question number, group) in row order.
    auto drawn = [&] {
        QTest::mouseClick(child<QPushButton>(*form, "generateButton"), Qt::LeftButton);
        std::vector<std::pair<std::int64_t, std::int64_t>> places;
        const int number = form->views().tickets.fieldIndex("NPOR");
        const int group = form->views().tickets.fieldIndex("NGRUPPY");
        for (int row = 0; row < form->views().tickets.recordCount(); ++row)
            places.emplace_back(form->views().tickets.integerAt(row, number).value_or(0),
                                form->views().tickets.integerAt(row, group).value_or(0));
        return places;
    };
    const auto first = drawn();
    // Still only the message from the refused run, so the feasible draw raised none.
    EXPECT_EQ(MessageService::shown().size(), 1); // nothing more was said
    ASSERT_EQ(first.size(), 10u);
    std::set<std::int64_t> used;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_TRUE(used.insert(first[i].first).second);
        // Rows 2k and 2k+1 are the two places of one ticket, and their groups must differ.
        if (i % 2 == 1) { // one question of each group in every ticket
            EXPECT_NE(first[i].second, first[i - 1].second);
        }
    }
    const QString summary = "Билетов 5 по 2 вопроса (мест 10); разных вопросов 10; вопрос "
                            "использован от 0 до 1 раза; ослаблений правил 0; начальное число 42";
    EXPECT_EQ(panel->summaryLine->toPlainText(), summary);
    EXPECT_EQ(history.historyEdit->toPlainText(), summary);
    // The same seed gives the same places again. The stored tickets are therefore still the ones
    // in `used`.
    EXPECT_EQ(drawn(), first);

    // A retake leaves out every question of the stored tickets: one question
    // of the ten left in group 2 for each ticket.
    retype(child<QLineEdit>(*form, "questionsPerTicketEdit"), "1");
    // With stored tickets excluded, the five new places must avoid all ten numbers drawn before.
    click(panel->excludeStoredCheck);
    const auto retake = drawn();
    EXPECT_EQ(retake.size(), 5u);
    for (const auto &[number, group] : retake)
        EXPECT_EQ(used.count(number), 0u) << number;
}
