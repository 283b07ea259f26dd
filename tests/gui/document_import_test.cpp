// The question import window reads Word, LibreOffice and RTF documents and
// may take typed numbers off the lines it loads.
#include "WorkingFolderSupport.h"
#include "core/base/BaseTables.h"
#include "gui/MessageService.h"
#include "gui/app/AppWindows.h"
#include "gui/app/MainWindow.h"
#include "gui/import/QuestionImportDialog.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace kv::gui;

// Queues the document as the file dialog's answer, opens it, loads a five-line slice with
// typed-number stripping on, and then reads the questions table back from disk.
TEST(DocumentImportWindow, OpensADocumentAndLoadsItsParagraphsWithoutTypedNumbers)
{
    // The folder is declared outside the inner block, so the windows are destroyed before the
    // questions file is opened and read at the end.
    kv::test::TemporaryWorkingFolder folder;
    {
        ScriptedMessages messages;
        auto windows = AppWindows::create();
        QuestionImportDialog &w = *windows->questionImportDialog;
        w.show();
        MessageService::queueFileName(QStringLiteral(KV_TEST_DATA_DIR "/documents/questions.odt"));
        // The open action takes its path from the queued file name and not from a real dialog.
        w.openFileAction->trigger();
        const QStringList lines = w.listEdit->toPlainText().split(u'\n');
        ASSERT_EQ(lines.size(), 18);
        EXPECT_EQ(lines[3], QStringLiteral("Вычислите интеграл от x² по отрезку [0; 1]."));
        // At this point the typed number is still part of the line; it is removed only when
        // loading with the box ticked.
        EXPECT_EQ(lines[12], QStringLiteral("1. Набранный номер с точкой"));

        // Only the typed lines and the group border before them go in.
        w.listEdit->setPlainText(lines.mid(11, 5).join(u'\n'));
        EXPECT_EQ(w.stripNumbersCheck->text(), QStringLiteral("убрать номера в начале строк"));
        w.stripNumbersCheck->setChecked(true);
        MessageService::queueAnswer(MessageAnswer::Cancel); // no record for group 2
        // One message is expected, the load report, which names the group the questions went into.
        w.loadAction->trigger();
        ASSERT_EQ(MessageService::shown().size(), 1);
        EXPECT_TRUE(MessageService::shown()[0].text.startsWith("Вопросы загружены в группу 2,"));
    }
    kv::store::Table t;
    t.setFileName(kv::base::kQuestionsFile);
    t.open();
    std::vector<std::string> rows;
    // Walks every record in file order, pairing NGRUPPY (-1 when empty) with VOPRMEMO decoded from
    // CP1251.
    for (t.first(); !t.eof(); t.next())
        rows.push_back(std::to_string(t.integerField("NGRUPPY").value_or(-1)) + " " +
                       kv::text::fromCp1251(t.textField("VOPRMEMO")).toStdString());
    // Four records, all in group 2, with the leading number, letter or marker gone from each text.
    EXPECT_EQ(rows, (std::vector<std::string>{"2 Набранный номер с точкой",
                                              "2 Набранный номер со скобкой", "2 Набранная буква",
                                              "2 Набранный маркер"}));
    t.close();
}
