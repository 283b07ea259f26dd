// The print tab as a teacher meets it before paper comes out: it lays the
// tickets out by itself, keeps hand edits unless told otherwise, refuses an
// empty document, previews the pages, keeps how many tickets go on a sheet,
// limits an indent the page has no room for and says where it saved.
#include "GuiTestSupport.h"
#include "core/output/IndentLimit.h"
#include "core/output/TicketLayout.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

using namespace kv::gui;
using kv::test::child;

namespace {

// Fixture for the paper-output tests. Each test builds its own window on the tables made in SetUp.
// Answers and file names are scripted through MessageService, and the checks read the messages it
// recorded.
class PrintTabPaperTest : public kv::test::WindowTest
{
protected:
    // The base fixture's setup comes first. makeTables then makes the tables that each test fills,
    // either with addQuestions or by writing to a Table directly.
    void SetUp() override
    {
        WindowTest::SetUp();
        makeTables();
    }

    // The window is shown and waited on until exposed, so tab switches and clicks reach it as they
    // would for a user. EXPECT is used rather than ASSERT because an ASSERT cannot return from a
    // function that returns a value.
    std::unique_ptr<MainWindow> shownForm()
    {
        auto form = std::make_unique<MainWindow>();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // Changing the current page of "tabs" is what triggers the layout-on-show behaviour these
    // tests examine. The name is the object name of the tab page.
    static void showTab(MainWindow &form, const char *name)
    {
        child<QTabWidget>(form, "tabs")->setCurrentWidget(child<QWidget>(form, name));
    }

    // "Генерировать" on the generation tab: `tickets` tickets of one question.
    static void generate(MainWindow &form, int tickets)
    {
        showTab(form, "generationTab");
        child<QLineEdit>(form, "ticketCountEdit")->setText(QString::number(tickets));
        // One question per ticket keeps each ticket short. That way the page counts in the preview
        // test follow from the ticket count and the per-sheet choice.
        child<QLineEdit>(form, "questionsPerTicketEdit")->setText(QStringLiteral("1"));
        QTest::mouseClick(child<QPushButton>(form, "generateButton"), Qt::LeftButton);
    }

    // The print tab's text area: layouts write into it and the user may edit it by hand.
    static QTextEdit *area(const MainWindow &form) { return child<QTextEdit>(form, "ticketsView"); }

    static void click(const MainWindow &form, const char *button)
    {
        QTest::mouseClick(child<QPushButton>(form, button), Qt::LeftButton);
    }

    // Resolves a name inside the fixture's directory, where Sys/sys.ini and the saved files live.
    // Converting from UTF-8 keeps Cyrillic names such as "пусто.rtf" intact.
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};

// Runs `inspect` on the preview dialog once it is open, then closes it.
void whenPreviewOpens(const std::function<void(QPrintPreviewDialog &)> &inspect)
{
    // The click that opens the preview does not return while the dialog is open, so the check
    // cannot simply follow the click. Instead a parentless timer polls the top-level widgets every
    // 20 ms from inside the dialog's own event loop.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(w);
            if (dialog && dialog->isVisible()) {
                // The timer is stopped before inspect runs, so a later tick cannot inspect the
                // same dialog again. deleteLater defers the deletion because this lambda is
                // running inside the timer's own signal. Rejecting the dialog ends it, so the
                // click returns.
                timer->stop();
                timer->deleteLater();
                inspect(*dialog);
                dialog->reject();
                return;
            }
        }
    });
    timer->start();
}

TEST_F(PrintTabPaperTest, ShowingTheTabLaysOutWhatIsNewAndNothingElse)
{
    addQuestions(5);
    auto form = shownForm();
    generate(*form, 3);
    // Generating alone writes nothing into the area; the layout waits until the print tab is
    // shown.
    EXPECT_TRUE(area(*form)->toPlainText().isEmpty()); // not laid out while hidden
    showTab(*form, "printTab");
    EXPECT_TRUE(area(*form)->toPlainText().contains(QStringLiteral("БИЛЕТ №3")));

    // Nothing changed: showing the tab again leaves the text alone.
    const int revision = area(*form)->document()->revision();
    showTab(*form, "generationTab");
    showTab(*form, "printTab");
    EXPECT_EQ(area(*form)->document()->revision(), revision);

    // New tickets, then a changed choice: each shows on the next visit.
    generate(*form, 2);
    showTab(*form, "printTab");
    // The two new tickets replace the three earlier ones, so "БИЛЕТ №3" must be gone.
    EXPECT_FALSE(area(*form)->toPlainText().contains(QStringLiteral("БИЛЕТ №3")));
    EXPECT_TRUE(area(*form)->toPlainText().contains(QStringLiteral("БИЛЕТ №2")));
    showTab(*form, "generationTab");
    // Turning on the group number is a changed choice, so the next visit lays out again and shows
    // "[гр.1]" in the heading.
    child<QCheckBox>(*form, "groupNumberCheck")->setChecked(true);
    showTab(*form, "printTab");
    EXPECT_TRUE(area(*form)->toPlainText().contains(QStringLiteral("[гр.1]")));

    // "Сгенерировать и просмотреть" lays the new tickets out once.
    showTab(*form, "generationTab");
    child<QLineEdit>(*form, "ticketCountEdit")->setText(QStringLiteral("4"));
    // This button switches to the print tab by itself, so four tickets are visible without calling
    // showTab.
    QTest::mouseClick(child<QPushButton>(*form, "generateAndShowButton"), Qt::LeftButton);
    EXPECT_TRUE(area(*form)->toPlainText().contains(QStringLiteral("БИЛЕТ №4")));
    // No question or error appeared in the whole flow, because nothing was edited by hand.
    EXPECT_TRUE(MessageService::shown().isEmpty());
}

TEST_F(PrintTabPaperTest, TextEditedByHandIsReplacedOnlyWhenTheUserAgrees)
{
    addQuestions(5);
    auto form = shownForm();
    generate(*form, 3);
    showTab(*form, "printTab");
    // Typing through key clicks marks the text as edited by hand, which the rest of the test
    // relies on.
    area(*form)->moveCursor(QTextCursor::End);
    QTest::keyClicks(area(*form), QStringLiteral("Examiner signature"));
    const QString edited = area(*form)->toPlainText();

    // New tickets: the question comes on showing the tab; Cancel keeps the
    // text, and the next visit does not ask again.
    generate(*form, 2);
    MessageService::clearShown();
    // The queued Cancel answers the question that comes up when the tab is shown.
    MessageService::queueAnswer(MessageAnswer::Cancel);
    showTab(*form, "printTab");
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].buttons, MessageButtons::OkCancel);
    EXPECT_TRUE(MessageService::shown()[0].text.contains(QStringLiteral("изменён вручную")));
    EXPECT_EQ(area(*form)->toPlainText(), edited);
    showTab(*form, "generationTab");
    showTab(*form, "printTab");
    // Still a single message: after Cancel, coming back to the tab does not ask again.
    EXPECT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(area(*form)->toPlainText(), edited);

    // The layout button asks as well; OK replaces the text.
    MessageService::queueAnswer(MessageAnswer::Ok);
    // The layout button asks a second time; the queued OK lets the two new tickets replace the
    // edited text.
    click(*form, "layOutButton");
    EXPECT_EQ(MessageService::shown().size(), 2);
    EXPECT_FALSE(area(*form)->toPlainText().contains(QStringLiteral("Examiner")));
    EXPECT_FALSE(area(*form)->toPlainText().contains(QStringLiteral("БИЛЕТ №3")));

    // Moving the slider is no edit: the next layout asks nothing.
    child<QSlider>(*form, "indentSlider")->setValue(2);
    click(*form, "layOutButton");
    EXPECT_EQ(MessageService::shown().size(), 2);
}

TEST_F(PrintTabPaperTest, EmptyAreaIsNeitherSavedNorPrinted)
{
    auto form = shownForm();
    // With no tickets stored, the layout on showing the tab leaves the area empty.
    showTab(*form, "printTab"); // no tickets stored: the layout gives nothing
    // Spaces, a tab, line breaks and a soft hyphen must still be taken as no tickets.
    area(*form)->setPlainText(QStringLiteral(" \n\t\n\u00AD"));
    // The number of file dialogs so far; none of the five buttons may add to it.
    const auto dialogs = MessageService::fileDialogs().size();
    for (const char *button :
         {"printButton", "saveAsButton", "saveAndOpenButton", "savePdfButton", "previewButton"}) {
        MessageService::clearShown();
        // A file name is queued for each button. If a button did ask for a file it would write
        // one, and the check after the loop would catch it.
        MessageService::queueFileName(path("пусто.rtf"));
        click(*form, button);
        ASSERT_EQ(MessageService::shown().size(), 1) << button;
        // Each refusal begins with "Нет билетов для " and points the user to the "Генерация
        // билетов" tab.
        EXPECT_TRUE(MessageService::shown()[0].text.startsWith(QStringLiteral("Нет билетов для ")))
            << button;
        EXPECT_TRUE(MessageService::shown()[0].text.contains(QStringLiteral("Генерация билетов")));
        EXPECT_EQ(MessageService::fileDialogs().size(), dialogs) << button;
        EXPECT_TRUE(MessageService::openedUrls().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(path("пусто.rtf")));
}

TEST_F(PrintTabPaperTest, PreviewShowsThePagesOfTheChosenSheet)
{
    addQuestions(40);
    auto form = shownForm();
    generate(*form, 40);
    showTab(*form, "printTab");
    EXPECT_EQ(child<QPushButton>(*form, "previewButton")->text(),
              QStringLiteral("Предварительный просмотр"));
    int pages = 0;
    QString title;
    // The lambda captures by reference and runs before the click returns, so title and pages are
    // already set when the checks read them.
    whenPreviewOpens([&](QPrintPreviewDialog &dialog) {
        title = dialog.windowTitle();
        pages = dialog.findChild<QPrintPreviewWidget *>()->pageCount();
    });
    click(*form, "previewButton");
    EXPECT_EQ(title, QStringLiteral("Предварительный просмотр"));
    EXPECT_GE(pages, 2); // 40 tickets do not fit on one page
    EXPECT_TRUE(MessageService::shown().isEmpty());

    // The per-sheet choice takes part: one ticket a sheet gives a page each,
    // four a sheet a page for each four.
    const std::pair<int, int> choices[] = {{1, 40}, {3, 10}};
    for (const auto &[choice, expected] : choices) {
        child<QComboBox>(*form, "perSheetCombo")->setCurrentIndex(choice);
        whenPreviewOpens([&](QPrintPreviewDialog &dialog) {
            pages = dialog.findChild<QPrintPreviewWidget *>()->pageCount();
        });
        click(*form, "previewButton");
        EXPECT_EQ(pages, expected) << choice;
    }
}

TEST_F(PrintTabPaperTest, ATicketLargerThanAQuarterIsRefusedAndNothingIsMade)
{
    {
        // One question whose memo holds 200 lines, written through Table directly. At four tickets
        // a sheet, its ticket cannot fit into a quarter of the page.
        kv::store::Table questions;
        questions.setFileName(kv::base::kQuestionsFile);
        questions.open();
        questions.append();
        questions.setIntegerField("NPOR", 1);
        questions.setIntegerField("NGRUPPY", 1);
        questions.setTextField("VOPROS", "long");
        QString text;
        for (int i = 1; i <= 200; ++i)
            text += QStringLiteral("строка %1\r\n").arg(i);
        // The memo is stored as CP1251 bytes, like the other text fields.
        questions.setTextField("VOPRMEMO", kv::text::toCp1251(text));
        questions.post();
    }
    auto form = shownForm();
    generate(*form, 1);
    showTab(*form, "printTab");
    child<QComboBox>(*form, "perSheetCombo")->setCurrentIndex(3); // 4 on a sheet
    // Should the preview stay open after all, it is closed in a while.
    QTimer guard;
    // If the refused preview opened anyway, the click would block. After 5 s this one-shot guard
    // records a failure and rejects any preview dialog it finds.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QPrintPreviewDialog *>(w)) {
                ADD_FAILURE() << "the preview stayed open";
                dialog->reject();
            }
    });
    guard.start(5000);
    // Cleared so that index 0 is the preview's refusal.
    MessageService::clearShown();
    click(*form, "previewButton");
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, QStringLiteral("ОШИБКА"));
    // The refusal carries the title "ОШИБКА" and a reason after the prefix. The full text is
    // streamed so a mismatch shows what was said.
    EXPECT_TRUE(
        MessageService::shown()[0].text.startsWith(QStringLiteral("Билеты нельзя показать: ")))
        << MessageService::shown()[0].text.toStdString();

    // Saving a PDF is refused the same way: a second message, and no file.
    MessageService::queueFileName(path("четверти.pdf"));
    click(*form, "savePdfButton");
    EXPECT_EQ(MessageService::shown().size(), 2);
    EXPECT_FALSE(QFile::exists(path("четверти.pdf")));
    // Printing (to a file while scripted) likewise.
    MessageService::queueFileName(path("печать.pdf"));
    // Printing is refused too, as the third message, starting "Билеты не напечатаны: ".
    click(*form, "printButton");
    ASSERT_EQ(MessageService::shown().size(), 3);
    EXPECT_TRUE(
        MessageService::shown()[2].text.startsWith(QStringLiteral("Билеты не напечатаны: ")));

    // The RTF's quarters likewise: the reason is shown, no file written.
    MessageService::queueFileName(path("четверти.rtf"));
    // The RTF writer refuses as well: the fourth message names the file it did not write.
    click(*form, "saveAsButton");
    ASSERT_EQ(MessageService::shown().size(), 4);
    EXPECT_EQ(MessageService::shown()[3].title, QStringLiteral("ОШИБКА"));
    EXPECT_TRUE(MessageService::shown()[3].text.contains(QStringLiteral("четверти.rtf")));
    EXPECT_FALSE(QFile::exists(path("четверти.rtf")));
}

TEST_F(PrintTabPaperTest, ControlsAreLabelledAndThePerSheetChoiceIsKeptOutsideMain)
{
    {
        // Inner scope: the first window is destroyed at its end, before sys.ini is read, so the
        // per-sheet choice set below is already in the file.
        auto form = shownForm();
        const QWidget &tab = *child<QWidget>(*form, "printTab");
        const std::pair<const char *, const char *> labels[] = {{"templateLabel", "templateCombo"},
                                                                {"indentLabel", "indentSlider"},
                                                                {"perSheetLabel", "perSheetCombo"}};
        // Each label's buddy is its control, so the label's & shortcut moves focus to that
        // control.
        for (const auto &[label, control] : labels)
            EXPECT_EQ(child<QLabel>(tab, label)->buddy(), child<QWidget>(tab, control)) << label;
        EXPECT_EQ(child<QLabel>(tab, "perSheetLabel")->text(),
                  QStringLiteral("&Билетов на листе:"));
        QComboBox *perSheet = child<QComboBox>(tab, "perSheetCombo");
        // Four choices: "сколько поместится" at index 0, which is the default, through "4" at
        // index 3.
        ASSERT_EQ(perSheet->count(), 4);
        EXPECT_EQ(perSheet->itemText(0), QStringLiteral("сколько поместится"));
        EXPECT_EQ(perSheet->itemText(3), QStringLiteral("4"));
        EXPECT_EQ(perSheet->currentIndex(), 0);
        perSheet->setCurrentIndex(3);
    }
    QFile ini(path("Sys/sys.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray bytes = ini.readAll();
    ini.close();
    // The [PRINT] header, with a CRLF line end, must come after the RadioGroup1 key.
    // TicketsPerSheet=4 must sit after that header, and the key must appear exactly once in the
    // file.
    const qsizetype print = bytes.indexOf("[PRINT]\r\n");
    ASSERT_GE(print, 0) << bytes.toStdString();
    EXPECT_GT(print, bytes.indexOf("RadioGroup1="));
    EXPECT_TRUE(bytes.mid(print).contains("TicketsPerSheet=4\r\n"));
    EXPECT_EQ(bytes.count("TicketsPerSheet"), 1);

    // A new window reads the choice back from the file and shows "4".
    auto form = shownForm();
    EXPECT_EQ(child<QComboBox>(*form, "perSheetCombo")->currentText(), QStringLiteral("4"));
}

TEST_F(PrintTabPaperTest, AnIndentPastTheMarginIsLimitedWithANote)
{
    addQuestions(3);
    auto form = shownForm();
    generate(*form, 3);
    showTab(*form, "printTab");
    // The largest indent that fits when there is no template and as many tickets as fit. The
    // ASSERT makes sure 80 lies past it, so the limit is actually exercised.
    const int largest =
        kv::output::usableIndent(80, std::string(), kv::output::TicketsPerSheet::Fit);
    ASSERT_LT(largest, 80);
    child<QSlider>(*form, "indentSlider")->setValue(80);
    // The slider keeps the value the user set; only the layout uses the limited indent.
    EXPECT_EQ(child<QSlider>(*form, "indentSlider")->value(), 80); // the slider keeps its range
    EXPECT_TRUE(form->statusBar()->currentMessage().contains(QStringLiteral("не помещается")));
    // Lengths in the area are screen units, so points are converted before comparing.
    const double pixelsPerPoint = kv::output::screenUnitsPerPoint();
    const QTextBlock first = area(*form)->document()->begin();
    // The first paragraph starts at the start indent of the limited value, not at 80's.
    EXPECT_DOUBLE_EQ(first.blockFormat().leftMargin() + first.blockFormat().textIndent(),
                     kv::output::startIndentPoints(largest) * pixelsPerPoint);

    form->statusBar()->clearMessage();
    // The layout button's status report names the limited indent after "отступом".
    click(*form, "layOutButton");
    EXPECT_TRUE(
        form->statusBar()->currentMessage().contains(QStringLiteral("отступом %1").arg(largest)))
        << form->statusBar()->currentMessage().toStdString();
    // Block 3 is expected to be a question paragraph. Its negative first-line indent is the
    // hanging indent of the limited value.
    const QTextBlock question = area(*form)->document()->findBlockByNumber(3);
    EXPECT_DOUBLE_EQ(question.blockFormat().textIndent(),
                     -kv::output::hangingIndentPoints(largest) * pixelsPerPoint);
}

TEST_F(PrintTabPaperTest, EverySaveSaysWhereItSaved)
{
    addQuestions(3);
    auto form = shownForm();
    generate(*form, 3);
    showTab(*form, "printTab");
    // One save through each button: an RTF, a PDF, and the CSV sheet.
    const std::pair<const char *, const char *> saves[] = {{"saveAsButton", "билеты.rtf"},
                                                           {"savePdfButton", "билеты.pdf"},
                                                           {"sheetButton", "ведомость.csv"}};
    for (const auto &[button, name] : saves) {
        form->statusBar()->clearMessage();
        MessageService::queueFileName(path(name));
        click(*form, button);
        ASSERT_TRUE(QFile::exists(path(name))) << name;
        // The report ends with " в файл " and the path in native separators, so on Windows it
        // shows backslashes.
        EXPECT_TRUE(form->statusBar()->currentMessage().endsWith(
            QStringLiteral(" в файл ") + QDir::toNativeSeparators(path(name))))
            << form->statusBar()->currentMessage().toStdString();
    }
    // After the loop, the last report is the sheet's, so it begins "Ведомость билетов сохранена".
    EXPECT_TRUE(form->statusBar()->currentMessage().startsWith(
        QStringLiteral("Ведомость билетов сохранена")));
    // Saves report through the status bar only; no message box came up.
    EXPECT_TRUE(MessageService::shown().isEmpty());
    // Editing a record shows its mode over the report.
    form->setStatusText(QStringLiteral("режим РЕДАКТИРОВАНИЯ"));
    EXPECT_TRUE(form->statusBar()->currentMessage().isEmpty());
}

} // namespace
