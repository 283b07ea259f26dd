// The secondary windows: similarity analysis, help, about, the status message
// history and the operation log, driven as a user drives them.
#include "GuiTestSupport.h"
#include "core/analysis/Similarity.h"
#include "core/app/ProjectInfo.h"
#include "core/base/BaseTables.h"
#include "gui/MessageService.h"
#include "gui/app/AppWindows.h"
#include "gui/app/MainWindow.h"
#include "platform/text/Cp1251.h"
#include "widgets/UpDown.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <string>
#include <vector>

using namespace kv::gui;
using kv::test::child;
namespace an = kv::analysis;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one read
// alike. Tests that must tell them apart check QFileInfo first.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper, not from the calling test, so the
// test goes on after a failed open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A temporary working folder made current for the test, scripted message
// boxes.
class WindowsTest : public kv::test::WindowTest
{
protected:
    // Resolves a relative path under the fixture's temporary folder, which is the current folder
    // during the test.
    QString path(const QString &relative) const { return dir.filePath(relative); }
};

// --- similarity analysis ----------------------------------------------------------

class SimilarityWindowTest : public WindowsTest
{
protected:
    // The questions as stored: running number and full text (UTF-8 here,
    // Windows-1251 in the table, CR LF between lines).
    void addQuestions(const std::vector<std::pair<int, QString>> &items)
    {
        makeTables();
        kv::store::Table t;
        t.setFileName(kv::base::kQuestionsFile);
        t.open();
        // Each item becomes one record and one entry in questions. VOPROS gets the first 40
        // characters and VOPRMEMO the full text, both in Windows-1251. questions keeps the same
        // full bytes, so analyseSimilarity gets the same input the window reads from the table.
        for (const auto &[npor, text] : items) {
            t.append();
            t.setIntegerField("NPOR", npor);
            // Every question goes into group 1.
            t.setIntegerField("NGRUPPY", 1);
            t.setTextField("VOPROS", kv::text::toCp1251(text.left(40)));
            t.setTextField("VOPRMEMO", kv::text::toCp1251(text));
            t.post();
            questions.push_back({npor, kv::text::toCp1251(text)});
        }
    }

    void start()
    {
        // The windows are created only here, and each test calls addQuestions before start, so the
        // table is written before the windows are made.
        windows = AppWindows::create();
        form7 = windows->similarityWindow.get();
        windows->mainWindow->show();
        // The similarity window is opened through a mouse click on the main window's button, as a
        // user opens it, and the assertion checks that the click showed it.
        QTest::mouseClick(child<QPushButton>(*windows->mainWindow, "similarityButton"),
                          Qt::LeftButton);
        ASSERT_TRUE(form7->isVisible());
    }

    void typePercent(const QString &digits)
    {
        // selectAll makes typed digits replace the field rather than append to it. With "70" in
        // the field, typing "0" gives "0", not "700".
        form7->percentEdit->selectAll();
        QTest::keyClicks(form7->percentEdit, digits);
    }

    QStringList memoLines() const
    {
        const QString text = form7->listingView->toPlainText();
        // split on an empty string would return one empty element; an empty listing must compare
        // equal to an empty list.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    // Converts the analysis lines from Windows-1251, so they compare with the listing, which the
    // widget holds as Unicode text.
    static QStringList asLines(const std::vector<std::string> &lines)
    {
        QStringList out;
        for (const std::string &line : lines)
            out << kv::text::fromCp1251(line);
        return out;
    }

    // The stored records in insertion order, passed to analyseSimilarity to build the expected
    // listings.
    std::vector<an::AnalysisQuestion> questions;
    std::unique_ptr<AppWindows> windows;
    SimilarityWindow *form7 = nullptr;
};

// At every percentage the window's listing must equal, line for line, what analyseSimilarity
// returns for the same questions at that percentage, and the status bar must stay empty.
TEST_F(SimilarityWindowTest, ListingEqualsTheAnalysisAtEveryPercentage)
{
    addQuestions({{1, "Что такое алгоритм?"},
                  {2, "Что такое алгоритм"},
                  {3, "Назовите свойства алгоритма.\r\nПриведите пример."},
                  {4, "Что такое алгоритм? Опишите его свойства."},
                  {5, " Что такое алгоритм? "}});
    start();
    // 70 is the percentage the field starts with.
    EXPECT_EQ(form7->percentEdit->text(), "70");

    for (const char *percent : {"70", "0", "100", "40", "5"}) {
        typePercent(QString::fromLatin1(percent));
        QTest::mouseClick(form7->startButton, Qt::LeftButton);
        // std::atoi of the typed digits gives the same threshold the window read from the field.
        const an::AnalysisResult expected = an::analyseSimilarity(questions, std::atoi(percent));
        EXPECT_EQ(memoLines(), asLines(expected.lines)) << percent;
        EXPECT_TRUE(form7->statusBar->currentMessage().isEmpty());
    }

    // At 100 only texts equal apart from blanks at their ends.
    typePercent("100");
    QTest::mouseClick(form7->startButton, Qt::LeftButton);
    // At 100 only questions 1 and 5 pair, since 5 differs from 1 only by blanks at its ends;
    // question 2 lacks the "?". The block ends with an empty line, hence the final "".
    EXPECT_EQ(memoLines(),
              QStringList({"1 § Что такое алгоритм?", "5 §  Что такое алгоритм? ", ""}));

    // At 0 every pair is listed: four blocks, the multi-line question on
    // two lines in each block it appears in.
    typePercent("0");
    // Return in the field presses the start button.
    QTest::keyClick(form7->percentEdit, Qt::Key_Return); // the default button
    const QStringList lines = memoLines();
    // Each block ends with one empty line, so counting empty lines counts blocks.
    EXPECT_EQ(lines.count(QString()), 4);
    // With five questions each block follows one of questions 1 to 4 and lists its later partners.
    // Question 3 falls in the first three blocks, so its second line appears three times.
    EXPECT_EQ(lines.count("Приведите пример."), 3);
    EXPECT_EQ(lines.first(), "1 § Что такое алгоритм?");
    // The main window's current question did not move.
    EXPECT_EQ(windows->mainWindow->views().questions.currentRow(), 0);
}

// The field is held to 0..100, and the arrow buttons move it by 5 from whatever value is in the
// field.
TEST_F(SimilarityWindowTest, PercentFieldKeepsWithinBoundsAndStepsByFive)
{
    addQuestions({{1, "Один"}, {2, "Два"}});
    start();
    kv::widgets::UpDown *arrows = form7->percentStepper;

    // The digits arrive one by one; "120" goes over 100, so the field shows 100 and the stepper
    // position follows it.
    typePercent("120");
    EXPECT_EQ(form7->percentEdit->text(), "100");
    EXPECT_EQ(arrows->position(), 100);
    QTest::mouseClick(arrows->upButton(), Qt::LeftButton);
    EXPECT_EQ(form7->percentEdit->text(), "100");
    // Up at the top bound leaves 100; down then gives 95.
    QTest::mouseClick(arrows->downButton(), Qt::LeftButton);
    EXPECT_EQ(form7->percentEdit->text(), "95");

    typePercent("3");
    // From 3, down would give -2, which is held at 0. Two ups then give 5 and 10, so steps count
    // from the held value.
    QTest::mouseClick(arrows->downButton(), Qt::LeftButton);
    EXPECT_EQ(form7->percentEdit->text(), "0");
    QTest::mouseClick(arrows->upButton(), Qt::LeftButton);
    QTest::mouseClick(arrows->upButton(), Qt::LeftButton);
    EXPECT_EQ(form7->percentEdit->text(), "10");

    // Only digits are typed; an emptied field is no error.
    QTest::keyClicks(form7->percentEdit, "a-5");
    // "a" and "-" are refused. The "5" lands after the "10" left by the arrows, making 105, which
    // is held at 100.
    EXPECT_EQ(form7->percentEdit->text(), "100");
    // A cleared field is accepted quietly; the message count stays at zero.
    form7->percentEdit->clear();
    EXPECT_TRUE(MessageService::shown().isEmpty());

    // Pasted text that is no number: the conversion error, and an analysis
    // lists nothing.
    form7->percentEdit->setText("7x");
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].text, "\"7x\" не является допустимым целым числом");
    // "old" is put into the listing to show that starting with an invalid percentage empties the
    // listing and adds no second message.
    form7->listingView->setPlainText("old");
    QTest::mouseClick(form7->startButton, Qt::LeftButton);
    EXPECT_TRUE(memoLines().isEmpty());
    EXPECT_EQ(MessageService::shown().size(), 1);
}

// With no questions the listing stays empty even at 0 percent, and no message is shown.
TEST_F(SimilarityWindowTest, EmptyBaseListsNothing)
{
    addQuestions({});
    start();
    typePercent("0");
    QTest::mouseClick(form7->startButton, Qt::LeftButton);
    EXPECT_TRUE(memoLines().isEmpty());
    EXPECT_TRUE(MessageService::shown().isEmpty());
}

// Four equal questions make six pairs. The run is cancelled from its progress dialog, and the
// partial listing is checked against an analysis stopped at its first progress callback.
TEST_F(SimilarityWindowTest, CancelKeepsTheBlocksListedSoFarAndSaysSo)
{
    addQuestions({{1, "alpha beta"}, {2, "alpha beta"}, {3, "alpha beta"}, {4, "alpha beta"}});
    start();
    typePercent("50");
    // A zero delay makes the progress dialog appear at once, so the timer below can find it.
    form7->progressDelayMs = 0;
    // Presses "Прервать" as soon as the progress window is up.
    bool cancelled = false;
    // A zero-interval timer fires whenever events are processed, including during the analysis
    // started by the click below. It cancels the first visible progress dialog and then stops
    // itself, so it cancels only once.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QProgressDialog *>(w); dialog && dialog->isVisible()) {
                dialog->cancel();
                cancelled = true;
                watcher.stop();
            }
    });
    watcher.start(0);
    QTest::mouseClick(form7->startButton, Qt::LeftButton);
    // If no progress dialog ever appeared, cancelled stays false and the test stops here.
    ASSERT_TRUE(cancelled);

    // The analysis stopped after the first question's comparisons.
    int calls = 0;
    const an::AnalysisResult expected =
        an::analyseSimilarity(questions, 50, [&](std::uint64_t, std::uint64_t) {
            return ++calls == 1 ? an::AnalysisStep::Stop : an::AnalysisStep::Continue;
        });
    ASSERT_FALSE(expected.complete);
    EXPECT_EQ(memoLines(), asLines(expected.lines));
    EXPECT_EQ(memoLines().size(), 5); // question 1 and its three partners, empty line
    EXPECT_EQ(form7->statusBar->currentMessage(),
              "Анализ прерван: проверено пар 3 из 6, показаны совпадения, найденные до "
              "остановки.");
    // The override cursor set for the run is removed after a cancel too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The next full analysis clears the note.
    form7->progressDelayMs = 1000000;
    QTest::mouseClick(form7->startButton, Qt::LeftButton);
    EXPECT_EQ(memoLines(), asLines(an::analyseSimilarity(questions, 50).lines));
    EXPECT_TRUE(form7->statusBar->currentMessage().isEmpty());
}

// --- help ----------------------------------------------------------------------------

TEST_F(WindowsTest, HelpTextHasItsSevenBlocksAndTheTemplateReference)
{
    // A HelpWindow of its own is enough for checking the text; no base or main window is needed.
    HelpWindow help;
    const QStringList lines = help.textView->toPlainText().split(QLatin1Char('\n'));
    // blocks starts with one empty list, and each empty line opens another. Six separating empty
    // lines give the seven blocks checked below.
    QList<QStringList> blocks{{}};
    for (const QString &line : lines) {
        if (line.isEmpty())
            blocks.append(QStringList());
        else
            blocks.last() << line;
    }
    ASSERT_EQ(blocks.size(), 7);
    EXPECT_EQ(blocks[0], QStringList{"  Справка по программе"});
    EXPECT_EQ(blocks[1].size(), 3);
    EXPECT_EQ(blocks[2].value(0), "Изменения в версии 1.3:");
    EXPECT_EQ(blocks[2].size(), 3);
    EXPECT_EQ(blocks[3].value(0), "Изменения в версии 1.2:");
    EXPECT_EQ(blocks[3].size(), 2);
    EXPECT_TRUE(blocks[3].value(1).contains("\"Получить билеты в текстовом виде\""));
    EXPECT_EQ(blocks[4].value(0), "Изменения в версии 1.1:");
    EXPECT_TRUE(blocks[4].value(1).contains(
        "\"Задать кол. вопросов в билете из каждой группы (числа через пробел)\""));
    EXPECT_TRUE(blocks[5].join(' ').contains("\"2 2 3\""));
    EXPECT_EQ(blocks[6].value(0), "Порядок работы с программой такой:");
    ASSERT_EQ(blocks[6].size(), 8);
    for (int i = 1; i <= 7; ++i)
        EXPECT_TRUE(blocks[6][i].startsWith(QString::number(i) + ". ")) << i;
    // blocks.mid(2, 3) are the change lists for versions 1.3, 1.2 and 1.1. Every line after a
    // heading is an item starting with "- ", or "  - " when nested.
    for (const QStringList &block : blocks.mid(2, 3))
        for (const QString &item : block.mid(1))
            EXPECT_TRUE(item.startsWith("- ") || item.startsWith("  - ")) << item.toStdString();

    const QStringList reference = {
        "#NBILETA# - метка в начале строки говорит о выводе этой строки перед выводом нового "
        "номера билета (если строка пустая, то после меток ставьте 1 пробел);",
        "#NGRUPPY# - метка в начале строки говорит о выводе этой строки перед выводом нового "
        "номера группы;",
        "#NVOPROSA# - метка в начале строки говорит о выводе этой строки перед выводом нового "
        "номера вопроса;",
        "#&ИМЯ_ПЕРЕМЕННОЙ# - метка в начале строки говорит о выводе этой строки в конце вопроса, "
        "группы или билета;",
        "%NBILETA% - номер билета;",
        "%NGRUPPY% - номер группы;",
        "%NVOPROSA% - номер вопроса;",
        "%NAMEGRUPPA% - название группы;",
        "%VOPRMEMO% - текст вопроса;",
        "%NPOR% - номер вопроса по порядку в базе;",
        "%NVOPROSAGRUPPY% - номер порядковый в одной группе из билета.",
    };
    const QStringList &changes11 = blocks[4];
    // The 1.1 block holds its heading, three lines, and then one line per reference entry: 4 + 11
    // = 15. Its fourth line introduces the variables.
    ASSERT_EQ(changes11.size(), 4 + reference.size());
    EXPECT_TRUE(changes11[3].endsWith("Переменные (%ПЕРЕМЕННАЯ%), используемые в шаблонах:"));
    for (int i = 0; i < reference.size(); ++i)
        EXPECT_EQ(changes11[4 + i], "  - " + reference[i]);
}

TEST_F(WindowsTest, HelpPutsTheCaretAtTheStartOnEveryShow)
{
    kv::base::createMissingBaseTables(dir.path());
    std::unique_ptr<AppWindows> windows = AppWindows::create();
    MainWindow &form = *windows->mainWindow;
    // The cast relies on helpWindow holding a HelpWindow.
    auto *help = static_cast<HelpWindow *>(form.helpWindow);
    EXPECT_EQ(help->textView->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_TRUE(help->textView->isReadOnly());

    child<QAction>(form, "helpAction")->trigger();
    ASSERT_TRUE(help->isVisible());
    EXPECT_EQ(help->textView->textCursor().position(), 0);
    help->textView->setFocus();
    // Ctrl+End moves the caret to the end, so a later reset to 0 can be seen.
    QTest::keyClick(help->textView, Qt::Key_End, Qt::ControlModifier);
    ASSERT_GT(help->textView->textCursor().position(), 0);
    // Asked again while open: only brought to the front, the caret stays.
    const int atEnd = help->textView->textCursor().position();
    child<QAction>(form, "helpAction")->trigger();
    EXPECT_EQ(help->textView->textCursor().position(), atEnd);

    help->close();
    // After a close, showing the window again puts the caret back at the start.
    child<QAction>(form, "helpAction")->trigger();
    EXPECT_EQ(help->textView->textCursor().position(), 0);
}

// --- about -------------------------------------------------------------------------------

class AboutBoxTest : public WindowsTest
{
protected:
    // Enter and Leave carry no position, so they are sent as plain events. Mouse events land at
    // (3, 3) inside the widget. A move reports no buttons held; a press reports its button as
    // held.
    static void send(QWidget *w, QEvent::Type type, Qt::MouseButton button = Qt::NoButton)
    {
        if (type == QEvent::Enter || type == QEvent::Leave) {
            QEvent e(type);
            QApplication::sendEvent(w, &e);
            return;
        }
        const QPointF at(3, 3);
        QMouseEvent e(type, at, w->mapToGlobal(at), button,
                      type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // An empty override stack reads as the arrow, so shapes can be compared whether or not an
    // override is set.
    static Qt::CursorShape cursor()
    {
        const QCursor *c = QApplication::overrideCursor();
        return c ? c->shape() : Qt::ArrowCursor;
    }

    // Each test gets a new dialog from the fixture.
    AboutDialog about;
};

TEST_F(AboutBoxTest, LabelsAndAddresses)
{
    EXPECT_EQ(about.windowTitle(), "О программе");
    EXPECT_EQ(about.titleLabel->text(), "Квиртон");
    EXPECT_EQ(about.versionLabel->text(), "v1.3  2018 г.");
    EXPECT_EQ(about.authorCaption->text(), "Автор:");
    EXPECT_EQ(about.authorLabel->text(), kv::app::kAuthorLine);
    EXPECT_EQ(about.mailCaption->text(), "Mail:");
    EXPECT_EQ(about.mailLabel->text(), "kvirton-team@users.noreply.github.com");
    EXPECT_EQ(about.webCaption->text(), "www:");
    EXPECT_EQ(about.webLabel->text(), "https://kvirton.github.io/");
    EXPECT_TRUE(about.mailLabel->font().underline());
    EXPECT_TRUE(about.webLabel->font().bold());
    EXPECT_EQ(about.okButton->text(), "OK");

    // Each address label opens its address on a press; the web label reacts to the right button as
    // well. The list keeps the order of the presses.
    send(about.mailLabel, QEvent::MouseButtonPress, Qt::LeftButton);
    send(about.webLabel, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(MessageService::openedUrls(),
              (QList<QUrl>{QUrl("mailto:kvirton-team@users.noreply.github.com"),
                           QUrl("https://kvirton.github.io/")}));

    // OK ends the modal box.
    QTimer::singleShot(0, [&] { QTest::mouseClick(about.okButton, Qt::LeftButton); });
    // The single-shot click runs once exec's event loop starts; OK makes exec return Accepted and
    // hides the box.
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}

// The hand is an override cursor: it is pushed on a move over either address label and taken off
// on Leave or on a move over the background.
TEST_F(AboutBoxTest, PointingHandOverTheAddressesOnly)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    send(about.mailLabel, QEvent::MouseMove);
    EXPECT_EQ(cursor(), Qt::PointingHandCursor);
    send(about.mailLabel, QEvent::Leave);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    send(about.webLabel, QEvent::Enter);
    send(about.webLabel, QEvent::MouseMove);
    EXPECT_EQ(cursor(), Qt::PointingHandCursor);
    send(about.backgroundImage, QEvent::MouseMove);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // An hourglass is left alone.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    send(about.webLabel, QEvent::MouseMove);
    // With a wait cursor already on the stack, moves over the labels push no hand and moves
    // elsewhere take nothing off. restoreOverrideCursor then removes the one set here.
    EXPECT_EQ(cursor(), Qt::WaitCursor);
    send(about.backgroundImage, QEvent::MouseMove);
    EXPECT_EQ(cursor(), Qt::WaitCursor);
    QApplication::restoreOverrideCursor();

    // Closing the box over an address takes the hand back.
    about.show();
    send(about.mailLabel, QEvent::MouseMove);
    EXPECT_EQ(cursor(), Qt::PointingHandCursor);
    // Closing the box while the hand is shown must take it off, or the override would stay after
    // the box is gone.
    about.close();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// --- status message history ------------------------------------------------------------

TEST_F(WindowsTest, StatusHistoryFolderRulesAtExit)
{
    struct Case
    {
        const char *name;
        const char *makeDir;  // created before the run, or nullptr
        const char *makeFile; // a plain file created before the run, or nullptr
        bool fileAfter;       // SYSTEM/StatusBar.log exists after the run
    };
    // Only a missing SYSTEM entry leads to a file being written. An existing folder without the
    // log, or a plain file in its place, leaves things as they were. In every case the history
    // starts empty and no message is shown.
    const Case cases[] = {
        {"no folder: created with an empty history", nullptr, nullptr, true},
        {"folder without the file: nothing written", "SYSTEM", nullptr, false},
        {"a file where the folder should be: nothing written", nullptr, "SYSTEM", false},
    };
    for (const Case &c : cases) {
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        // The window looks for SYSTEM in the current folder, so each case makes its own temporary
        // folder current, and folder() must report it.
        QDir::setCurrent(work.path());
        if (c.makeDir)
            QDir(work.path()).mkdir(c.makeDir);
        if (c.makeFile)
            writeFile(work.filePath(c.makeFile), "x");
        {
            // The window is destroyed at the end of this block, which is when the history is
            // written back, so the file is checked after the block.
            StatusHistoryWindow history;
            EXPECT_TRUE(history.historyEdit->toPlainText().isEmpty()) << c.name;
            EXPECT_EQ(history.folder(), work.path()) << c.name;
        }
        const QString file = work.filePath("SYSTEM/StatusBar.log");
        EXPECT_EQ(QFileInfo(file).isFile(), c.fileAfter) << c.name;
        if (c.fileAfter) {
            EXPECT_EQ(readFile(file), QByteArray()) << c.name;
        }
        EXPECT_TRUE(MessageService::shown().isEmpty()) << c.name;
    }
    // The fixture's folder is made current again for the tests that follow.
    QDir::setCurrent(dir.path());
}

TEST_F(WindowsTest, StatusHistoryIsLoadedAtStartAndWrittenBackUnchanged)
{
    kv::base::createMissingBaseTables(dir.path());
    QDir(dir.path()).mkdir("SYSTEM");
    // Windows-1251 lines, an empty line inside and one at the end.
    const QByteArray stored = "режим РЕДАКТИРОВАНИЯ\r\n\r\nвторая строка\r\n\r\n";
    const QByteArray bytes =
        QByteArray::fromStdString(kv::text::toCp1251(QString::fromUtf8(stored)));
    writeFile(path("SYSTEM/StatusBar.log"), bytes);
    {
        std::unique_ptr<AppWindows> windows = AppWindows::create();
        StatusHistoryWindow *history = windows->statusHistoryWindow.get();
        // Four CR LF pairs end four lines: the first text, "", the second text and "". Joined with
        // "\n" that gives "...\n\n...\n", so the final empty line shows only as the trailing
        // newline.
        EXPECT_EQ(history->historyEdit->toPlainText(), "режим РЕДАКТИРОВАНИЯ\n\nвторая строка\n");
        EXPECT_FALSE(history->isVisible());
        // The main window's status line is not copied into the history.
        windows->mainWindow->setStatusText("режим РЕДАКТИРОВАНИЯ");
        // The file changes during the run; the exit writes the loaded lines.
        writeFile(path("SYSTEM/StatusBar.log"), "changed\r\n");
    }
    // The file again holds exactly the loaded bytes, not the "changed" text written during the
    // run.
    EXPECT_EQ(readFile(path("SYSTEM/StatusBar.log")), bytes);
    EXPECT_TRUE(MessageService::shown().isEmpty());

    // A file in another letter case (copied from Windows) is the history.
    QDir(dir.path()).rename("SYSTEM", "system");
    // Both the folder and the file are renamed to lowercase. The history is still found and
    // loaded, and written back under the lowercase names.
    QFile::rename(path("system/StatusBar.log"), path("system/statusbar.log"));
    {
        StatusHistoryWindow history;
        EXPECT_EQ(history.historyEdit->toPlainText(), "режим РЕДАКТИРОВАНИЯ\n\nвторая строка\n");
    }
    EXPECT_EQ(readFile(path("system/statusbar.log")), bytes);
    // No second SYSTEM folder is created beside the lowercase one.
    EXPECT_FALSE(QFileInfo::exists(path("SYSTEM")));
}

// --- operation log -----------------------------------------------------------------------

class LogWindowTest : public WindowsTest
{
protected:
    // Column 0 is left empty for the window to number. The operation goes in column 1 and the line
    // in column 2, and a null leaves that column unset. The list takes ownership of the item.
    static QTreeWidgetItem *addRow(LogWindow &log, const char *operation, const char *line)
    {
        auto *item = new QTreeWidgetItem;
        if (operation)
            item->setText(1, QString::fromUtf8(operation));
        if (line)
            item->setText(2, QString::fromUtf8(line));
        log.entriesList->addTopLevelItem(item);
        return item;
    }
    // Reads the number column of each row, top to bottom.
    static QStringList numbers(const LogWindow &log)
    {
        QStringList out;
        for (int row = 0; row < log.entriesList->topLevelItemCount(); ++row)
            out << log.entriesList->topLevelItem(row)->text(0);
        return out;
    }

    QByteArray saved;
    bool hadFile = false;
};

TEST_F(LogWindowTest, RowsAreNumberedAndHintedAndSavedWithTabs)
{
    LogWindow log(dir.path());
    EXPECT_EQ(log.windowTitle(), "Журнал");
    EXPECT_EQ(log.keepLogCheck->text(), "Вести  журнал");
    EXPECT_FALSE(log.keepLogCheck->isChecked());
    EXPECT_EQ(log.saveButton->text(), "Сохранить журнал в файл \"Log.txt\"");
    EXPECT_EQ(log.entriesList->headerItem()->text(1), "Операция");
    EXPECT_EQ(log.entriesList->headerItem()->text(2), "Строка");

    addRow(log, "Импорт", "Вопрос 1");
    QTreeWidgetItem *onlyOperation = addRow(log, "Генерация", nullptr);
    QTreeWidgetItem *middle = addRow(log, "Удаление", "");
    addRow(log, "Сохранение", "base.txb");
    // Rows are numbered by position and renumbered on removal: deleting the third of four rows
    // leaves 1, 2, 3.
    EXPECT_EQ(numbers(log), QStringList({"1", "2", "3", "4"}));
    delete middle;
    EXPECT_EQ(numbers(log), QStringList({"1", "2", "3"}));

    EXPECT_EQ(LogWindow::entryHint(log.entriesList->topLevelItem(0)), "Импорт\nВопрос 1");
    EXPECT_EQ(LogWindow::entryHint(onlyOperation), "Генерация");
    // A row with neither text gives an empty hint. It is created with the list as its parent, so
    // it becomes a fourth row.
    EXPECT_EQ(LogWindow::entryHint(new QTreeWidgetItem(log.entriesList)), "");

    // The hint appears over the row as the pointer rests on it.
    log.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    // The tooltip event goes to the viewport at the row's centre, with the matching global
    // position for the tip.
    const QPoint at = log.entriesList->visualItemRect(log.entriesList->topLevelItem(0)).center();
    QHelpEvent tip(QEvent::ToolTip, at, log.entriesList->viewport()->mapToGlobal(at));
    QApplication::sendEvent(log.entriesList->viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), "Импорт\nВопрос 1");
    QToolTip::hideText();

    // Only the two rows holding both an operation and a line are saved; the operation-only row and
    // the blank row are left out. Each is saved as operation, tab, line and CR LF, in
    // Windows-1251.
    QTest::mouseClick(log.saveButton, Qt::LeftButton);
    const QByteArray expected = QByteArray::fromStdString(
        kv::text::toCp1251(QString::fromUtf8("Импорт\tВопрос 1\r\nСохранение\tbase.txb\r\n")));
    EXPECT_EQ(readFile(path("Log.txt")), expected);

    QTest::mouseClick(log.clearButton, Qt::LeftButton);
    EXPECT_EQ(log.entriesList->topLevelItemCount(), 0);
    // Saving an empty list still writes Log.txt, empty.
    QTest::mouseClick(log.saveButton, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(path("Log.txt")));
    EXPECT_EQ(readFile(path("Log.txt")), QByteArray());

    QTest::mouseClick(log.okButton, Qt::LeftButton);
    EXPECT_FALSE(log.isVisible());
    EXPECT_TRUE(MessageService::shown().isEmpty());
}

// Destroying the window writes Log.txt only when the box is ticked. The first window leaves no
// file; the second, ticked, saves its one row.
TEST_F(LogWindowTest, ExitSavesOnlyWhenTicked)
{
    {
        LogWindow log(dir.path());
        addRow(log, "a", "b");
    }
    EXPECT_FALSE(QFileInfo::exists(path("Log.txt")));
    {
        LogWindow log(dir.path());
        addRow(log, "a", "b");
        QTest::mouseClick(log.keepLogCheck, Qt::LeftButton);
        ASSERT_TRUE(log.keepLogCheck->isChecked());
    }
    EXPECT_EQ(readFile(path("Log.txt")), "a\tb\r\n");
}

TEST_F(WindowsTest, LogMenuItemStaysHidden)
{
    kv::base::createMissingBaseTables(dir.path());
    std::unique_ptr<AppWindows> windows = AppWindows::create();
    // Both the menu item and the log window stay hidden after startup.
    EXPECT_FALSE(child<QAction>(*windows->mainWindow, "logAction")->isVisible());
    EXPECT_FALSE(windows->logWindow->isVisible());
}

} // namespace
