// "Импорт вопросов…" and "Экспорт вопросов…" in the "Файл" menu.
#include "GuiTestSupport.h"
#include "WorkingFolderSupport.h"
#include "core/base/BaseTables.h"
#include "gui/MessageService.h"
#include "gui/app/AppWindows.h"
#include "gui/app/MainWindow.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace kv::gui;
using kv::test::child;

// The steps share one main window and one scripted message queue, so their order matters: the
// broken file and the cancelled Moodle import must leave the base empty, or the GIFT import's
// counts of 6 questions and 2 groups would not hold.
TEST(QuestionExchangeMenu, ImportsReportsAndExportsThroughTheDialogs)
{
    // The folder outlives the inner block, so the windows and the scripted messages are destroyed
    // while the export target still exists.
    kv::test::TemporaryWorkingFolder folder;
    const QTemporaryDir &dir = folder.dir;
    {
        ScriptedMessages messages;
        auto windows = AppWindows::create();
        MainWindow &form = *windows->mainWindow;

        // A broken file: the reason with its line, nothing added.
        MessageService::queueFileName(QStringLiteral(KV_TEST_DATA_DIR "/exchange/broken.gift"));
        // The queued file name answers the next file dialog, so triggering the action runs the
        // import without a real dialog. The dialog is also recorded, and the filter check below
        // reads that record.
        child<QAction>(form, "importQuestionsAction")->trigger();
        ASSERT_EQ(MessageService::shown().size(), 1);
        EXPECT_TRUE(MessageService::shown()[0].text.contains(QStringLiteral("строка 3")));
        EXPECT_EQ(form.views().questions.recordCount(), 0);
        // constLast is the dialog opened by this import. Its filter lists Moodle XML first, then
        // GIFT with both of its extensions, then all files.
        EXPECT_EQ(MessageService::fileDialogs().constLast().filter,
                  QStringLiteral("Moodle XML (*.xml )|*.xml|GIFT (*.gift *.txt )|*.gift;*.txt|"
                                 "Все (*.*)|*.*"));

        // A Moodle XML file whose "²" the base cannot hold: asked first; Cancel adds nothing.
        MessageService::clearShown();
        MessageService::queueFileName(
            QStringLiteral(KV_TEST_DATA_DIR "/exchange/moodle-nested.xml"));
        // The queued Cancel answers the question the import asks about the unstorable character.
        // It is queued before the trigger so the scripted box has an answer ready.
        MessageService::queueAnswer(MessageAnswer::Cancel);
        child<QAction>(form, "importQuestionsAction")->trigger();
        ASSERT_EQ(MessageService::shown().size(), 1);
        EXPECT_TRUE(MessageService::shown()[0].text.contains(QStringLiteral("²")));
        EXPECT_EQ(form.views().questions.recordCount(), 0);

        // The GIFT file: added, reported, the "Вопросы" tab shown.
        MessageService::clearShown();
        MessageService::queueFileName(QStringLiteral(KV_TEST_DATA_DIR "/exchange/sample.gift"));
        child<QAction>(form, "importQuestionsAction")->trigger();
        ASSERT_EQ(MessageService::shown().size(), 1);
        // The report is matched whole: the counts come first, then each skipped question with its
        // title, its source line and the reason.
        EXPECT_EQ(MessageService::shown()[0].text,
                  QStringLiteral("Добавлено вопросов: 6, групп: 2.\nПропущены вопросы:\n"
                                 "«Пустой», строка 17: пустой текст"));
        EXPECT_EQ(form.views().questions.recordCount(), 6);
        EXPECT_EQ(form.views().groups.recordCount(), 2);
        // A successful import switches the main window to the questions tab.
        EXPECT_EQ(child<QTabWidget>(form, "tabs")->currentWidget(),
                  child<QWidget>(form, "questionsTab"));

        // Export as GIFT by the name's extension.
        MessageService::clearShown();
        // No format is picked in a dialog; the ".gift" extension alone selects GIFT, and a
        // successful export shows no message.
        MessageService::queueFileName(dir.filePath(QStringLiteral("out.gift")));
        child<QAction>(form, "exportQuestionsAction")->trigger();
        EXPECT_TRUE(MessageService::shown().isEmpty());
        QFile out(dir.filePath(QStringLiteral("out.gift")));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QString gift = QString::fromUtf8(out.readAll());
        // The file must open with a $CATEGORY line for the group path, then the first question
        // with its number in the title. On a mismatch the whole text is printed.
        EXPECT_TRUE(gift.startsWith(
            QStringLiteral("$CATEGORY: $course$/top/История//Обществознание\n\n::1. В каком")))
            << gift.toStdString();
    }
}
