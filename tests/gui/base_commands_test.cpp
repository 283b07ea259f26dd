// The base-file commands (open, save, the automatic save) and the
// maintenance commands (pack, delete all) of the main window, driven with
// scripted answers and file names in a temporary working folder.
#include "GuiTestSupport.h"
#include "core/base/BaseTables.h"
#include "core/basefile/BaseFile.h"
#include "core/basefile/BaseTransfer.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"
#include "gui/app/StatusHistoryWindow.h"
#include "platform/dbf/DbfFile.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kv::gui;
using kv::basefile::BaseData;
using kv::test::child;

namespace {

// Title of the confirmation questions checked below: saving the old base before opening,
// overwriting a file, and packing.
const QString kWarning = QStringLiteral("ВНИМАНИЕ !!!");
// Both questions of the delete-all command carry this title, the save question and the delete
// question alike.
const QString kClearTitle = QStringLiteral("ВНИМАНИЕ !!! УДАЛЕНИЕ ВСЕХ ВОПРОСОВ И ГРУПП");
// Title that every error box checked in these tests carries.
const QString kErrorTitle = QStringLiteral("Квиртон");

// Test texts are turned into CP1251 bytes, so they compare equal with what the tables' text fields
// return and with what BaseFileReader gives back.
std::string cp(const char *utf8)
{
    return kv::text::toCp1251(QString::fromUtf8(utf8));
}

// The base the working folder starts with: two groups, three questions (one
// of two lines) and a ticket set of two tickets.
BaseData startBase()
{
    // Tuple order follows fill: a group is {number, name}; a question is {number, group, text}; a
    // ticket is {ticket, position, question, group, text}. So question 2 sits in group 2, and its
    // text carries a CRLF inside.
    BaseData b;
    b.groups = {{1, cp("Алгебра")}, {2, cp("Геометрия")}};
    b.questions = {
        {1, 1, cp("Корни уравнения")}, {2, 2, cp("Теорема\r\nПифагора")}, {3, 1, cp("Логарифмы")}};
    // Ticket 1 holds question 1 at position 1, and ticket 2 holds question 3 at position 1, both
    // in group 1.
    b.tickets = {{1, 1, 1, 1, cp("Корни уравнения")}, {2, 1, 3, 1, cp("Логарифмы")}};
    return b;
}

// Each test starts with the temporary folder current, the three tables created, and startBase
// stored in them.
class BaseCommandsTest : public kv::test::WindowTest
{
protected:
    void SetUp() override
    {
        // Must run first: makeTables and fill use relative table names, which resolve only once
        // the temporary folder is current.
        WindowTest::SetUp();
        makeTables();
        fill(startBase());
    }

    // Opens all three tables, then appends and posts one record per item. Question text goes into
    // VOPRMEMO, not the VOPROS field that addQuestions fills.
    static void fill(const BaseData &b)
    {
        kv::store::Table groups, questions, tickets;
        groups.setFileName(kv::base::kGroupsFile);
        questions.setFileName(kv::base::kQuestionsFile);
        tickets.setFileName(kv::base::kTicketsFile);
        for (auto *t : {&groups, &questions, &tickets})
            t->open();
        for (const auto &g : b.groups) {
            groups.append();
            groups.setIntegerField("NGRUPPY", g.number);
            groups.setTextField("NAMEGRUPPA", g.name);
            groups.post();
        }
        for (const auto &q : b.questions) {
            questions.append();
            questions.setIntegerField("NPOR", q.number);
            questions.setIntegerField("NGRUPPY", q.group);
            questions.setTextField("VOPRMEMO", q.fullText);
            questions.post();
        }
        for (const auto &t : b.tickets) {
            tickets.append();
            tickets.setIntegerField("NBILETA", t.ticket);
            tickets.setIntegerField("NVOPROSA", t.position);
            tickets.setIntegerField("NPOR", t.question);
            tickets.setIntegerField("NGRUPPY", t.group);
            tickets.setTextField("VOPRMEMO", t.fullText);
            tickets.post();
        }
    }

    // Absolute path inside the temporary folder, used both to answer the file dialogs and to check
    // the files they lead to.
    QString path(const QString &relative) const { return dir.filePath(relative); }

    static BaseData readBase(const QString &file)
    {
        kv::basefile::BaseFileReader reader;
        // EXPECT rather than ASSERT: a read that fails is reported with the reader's reason, and
        // the data are still returned for the comparison that follows.
        EXPECT_TRUE(reader.read(file)) << reader.errorString().toStdString();
        return reader.data();
    }

    static void writeBytes(const QString &file, const std::string &bytes)
    {
        // Parent folders are made first, so a file can be placed in a folder that does not exist
        // yet. An ASSERT failure inside this void helper leaves only the helper, not the test.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    static QByteArray readBytes(const QString &file)
    {
        QFile f(file);
        // A file that cannot be opened reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Records in the table file, deleted ones included.
    static std::uint32_t storedRecords(const char *table)
    {
        // Counting in the file, not through a view, tells a record that was only removed and is
        // still stored apart from one that packing took out.
        return kv::dbf::DbfFile::open(table, table, false)->recordCount();
    }

    static void expectViewsOpenAndShared(MainWindow &form)
    {
        // All four views must be open and not exclusive after every command, including those that
        // close and reopen them. The view's name is streamed into each failure.
        for (kv::store::Table *t : {&form.views().questions, &form.views().groups,
                                    &form.views().tickets, &form.views().groupQuestions}) {
            EXPECT_TRUE(t->isOpen()) << t->objectName().toStdString();
            EXPECT_FALSE(t->exclusive()) << t->objectName().toStdString();
        }
    }

    static QString caption(const char *name)
    {
        // Window title once a base file is named. Before any load or save the title is the bare
        // program name and version.
        return QStringLiteral("Квиртон v1.3,  файл: ") + QString::fromUtf8(name);
    }
};

// --- opening a base file -------------------------------------------------------

TEST_F(BaseCommandsTest, OpenSavesTheOldBaseFirstAndLoadsTheChosenFileFromAnotherFolder)
{
    // The other base lies in a folder outside Base, so the test can show later that the chosen
    // file's folder is dropped.
    BaseData other;
    other.groups = {{1, cp("Физика")}};
    other.questions = {{1, 1, cp("Закон Ома")}, {2, 1, cp("Закон Кулона")}};
    other.tickets = {{1, 1, 2, 1, cp("Закон Кулона")}};
    kv::basefile::BaseFileWriter writer;
    QDir().mkpath(path("elsewhere"));
    ASSERT_TRUE(writer.write(path("elsewhere/exam.txb"), other));

    MainWindow form;
    // The filter is set before opening, so it can be checked to survive the reload.
    form.views().tickets.setFilter("NBILETA=1");
    // Answers are taken in the order asked: Ok goes to the save question, then the queued name to
    // the load dialog.
    MessageService::queueAnswer(MessageAnswer::Ok);
    MessageService::queueFileName(path("elsewhere/exam.txb"));
    child<QAction>(form, "openBaseAction")->trigger();

    // Only the save question appears, and no error.
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, kWarning);
    EXPECT_EQ(MessageService::shown()[0].text, "Сохранить старую базу вопросов?");
    ASSERT_EQ(MessageService::fileDialogs().size(), 1);
    const FileDialogRequest &request = MessageService::fileDialogs()[0];
    EXPECT_EQ(request.title, "Загрузить базу вопросов");
    // Compared as QDir so that differences in separators or trailing slashes do not matter.
    EXPECT_EQ(QDir(request.folder), QDir(path("Base")));
    EXPECT_EQ(request.filter, "Текстовый файл базы вопросов (*.txb )|*.txb");
    EXPECT_EQ(request.defaultSuffix, "txb");

    // The old base went to Base/default.txb before the new one came in.
    EXPECT_EQ(readBase(path("Base/default.txb")), startBase());
    // Only the bare file name is kept, without its folder.
    EXPECT_EQ(form.baseFileName(), "exam.txb");
    EXPECT_EQ(form.windowTitle(), caption("exam.txb"));
    expectViewsOpenAndShared(form);
    // Counts come from the other base: two questions and one group. Filter NBILETA=1 keeps its
    // single ticket.
    EXPECT_EQ(form.views().questions.recordCount(), 2);
    EXPECT_EQ(form.views().groups.recordCount(), 1);
    EXPECT_EQ(form.views().tickets.filter(), "NBILETA=1");
    EXPECT_EQ(form.views().tickets.recordCount(), 1);
    EXPECT_EQ(form.views().questions.textField("VOPRMEMO"), cp("Закон Ома"));

    // The folder of the opened file is not kept: the automatic save writes
    // the bare name into Base.
    form.saveCurrentBase();
    // saveCurrentBase writes to Base plus the bare name, so the loaded base reappears there
    // instead of in the elsewhere folder.
    EXPECT_EQ(readBase(path("Base/exam.txb")), other);

    // The dialog offers the last chosen file the next time.
    MessageService::queueAnswer(MessageAnswer::Cancel);
    // Cancel answers the save question. No name is queued, so the dialog returns nothing and the
    // command ends there.
    child<QAction>(form, "openBaseAction")->trigger();
    ASSERT_EQ(MessageService::fileDialogs().size(), 2);
    EXPECT_EQ(MessageService::fileDialogs()[1].fileName, path("elsewhere/exam.txb"));
}

TEST_F(BaseCommandsTest, OpenCancelledAtEachStep)
{
    {
        // Cancel to the save question still shows the dialog; cancelling it
        // changes nothing.
        MainWindow form;
        // With no file name queued, the dialog returns nothing, which acts as a cancel.
        MessageService::queueAnswer(MessageAnswer::Cancel);
        form.openBase();
        // A Cancel to the save question still leads on to the dialog.
        EXPECT_EQ(MessageService::fileDialogs().size(), 1);
        EXPECT_FALSE(QFile::exists(path("Base/default.txb")));
        // The title stays bare: nothing was saved or loaded.
        EXPECT_EQ(form.windowTitle(), "Квиртон v1.3");
        EXPECT_EQ(form.views().questions.recordCount(), 3);
    }
    {
        // OK, then the dialog cancelled: the base stays saved and unchanged,
        // even over an existing file of that name, without a question.
        writeBytes(path("Base/default.txb"), "old\r\n");
        // Drops the messages from the first block, so the count below covers this window only.
        MessageService::clearShown();
        MainWindow form;
        MessageService::queueAnswer(MessageAnswer::Ok);
        form.openBase();
        // Only the save question appears. Overwriting default.txb asks nothing.
        EXPECT_EQ(MessageService::shown().size(), 1);
        EXPECT_EQ(readBase(path("Base/default.txb")), startBase());
        // After the save, the title names default.txb, even though the dialog was cancelled.
        EXPECT_EQ(form.windowTitle(), caption("default.txb"));
        EXPECT_EQ(form.views().questions.recordCount(), 3);
        expectViewsOpenAndShared(form);
    }
}

TEST_F(BaseCommandsTest, AFileThatCannotBeReadLeavesTheTablesAndNamesLineAndReason)
{
    struct Case
    {
        const char *name;
        const char *file;   // written unless empty
        std::string bytes;  // its content
        const char *reason; // part of the error text
    };
    // Lines are counted from 1 and separated by CRLF. In the first case the fourth line has no
    // separator. In the second, the third line starts with "x" where a group number belongs.
    const std::vector<Case> cases = {
        {"bad line", "Base/bad.txb",
         cp("Алгебра\r\n\r\n1") + "\xA4" + cp("Вопрос\r\nбез разделителя\r\n"), "строка 4"},
        {"bad group number", "Base/num.txb", "G\r\n\r\nx\xA4Q\r\n", "строка 3"},
        {"missing file", "", "", "missing.txb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With an empty file field, the path names a file that is never written.
        const QString file = *c.file ? path(QString::fromUtf8(c.file)) : path("Base/missing.txb");
        if (*c.file)
            writeBytes(file, c.bytes);
        MainWindow form;
        MessageService::clearShown();
        // Cancel skips the save, so only the failed load can affect the tables.
        MessageService::queueAnswer(MessageAnswer::Cancel);
        MessageService::queueFileName(file);
        form.openBase();

        // Two messages: the save question, then the error.
        ASSERT_EQ(MessageService::shown().size(), 2);
        const ShownMessage &error = MessageService::shown()[1];
        EXPECT_EQ(error.title, kErrorTitle);
        EXPECT_TRUE(error.text.contains(QFileInfo(file).fileName())) << error.text.toStdString();
        EXPECT_TRUE(error.text.contains(QString::fromUtf8(c.reason))) << error.text.toStdString();
        EXPECT_EQ(form.baseFileName(), "default.txb");
        EXPECT_EQ(form.windowTitle(), "Квиртон v1.3");
        expectViewsOpenAndShared(form);
        BaseData now;
        QString why;
        // Reads the views back into BaseData. Matching startBase shows that the failed load left
        // every table as it was.
        ASSERT_TRUE(kv::basefile::collectBaseData(form.views().questions, form.views().groups,
                                                  form.views().tickets, now, &why));
        EXPECT_EQ(now, startBase());
    }
}

TEST_F(BaseCommandsTest, AFailedAutomaticSaveStopsBeforeTheDialog)
{
    // A file named Base where the folder should be: neither usable nor
    // creatable.
    QDir(path("Base")).removeRecursively();
    // A plain file under the folder's name blocks the automatic save's write into Base.
    writeBytes(path("Base"), "not a folder");
    MainWindow form;
    MessageService::queueAnswer(MessageAnswer::Ok);
    MessageService::queueFileName(path("never.txb"));
    form.openBase();
    // The save question, then the error. The file dialog is never reached.
    ASSERT_EQ(MessageService::shown().size(), 2);
    EXPECT_EQ(MessageService::shown()[1].title, kErrorTitle);
    EXPECT_TRUE(MessageService::fileDialogs().isEmpty());
    EXPECT_EQ(form.windowTitle(), "Квиртон v1.3");
    EXPECT_EQ(form.views().questions.recordCount(), 3);
}

// A folder received from someone else may hold links where the program keeps
// its own files: the settings, the status history and the base file saved
// without asking. None is read or written through: the user's files they aim
// at stay as they were, and what was refused is named.
TEST_F(BaseCommandsTest, TheProgramsOwnFilesAreNeverWrittenThroughALink)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // The three files that the program writes without a dialog: settings, status history, and the
    // automatic base save.
    const char *const own[] = {"Sys/sys.ini", "SYSTEM/StatusBar.log", "Base/default.txb"};
    for (const char *file : own) {
        // Each link target keeps the same bare name in the outside folder, so it can be found
        // again at the end.
        const QString target = outside.filePath(QFileInfo(QString::fromUtf8(file)).fileName());
        writeBytes(target, "the user's own file\n");
        QDir().mkpath(QFileInfo(path(QString::fromUtf8(file))).absolutePath());
        // Fails the test outright where a symbolic link cannot be created.
        ASSERT_TRUE(QFile::link(target, path(QString::fromUtf8(file)))) << file;
    }
    {
        MainWindow form;
        // The old base is not saved through the link, and the command stops.
        MessageService::queueAnswer(MessageAnswer::Ok);
        MessageService::queueFileName(path("never.txb"));
        // The Ok answer asks for a save into Base/default.txb, which is a link here.
        form.openBase();
        ASSERT_EQ(MessageService::shown().size(), 2);
        // The error text names the link as the reason.
        EXPECT_TRUE(MessageService::shown()[1].text.contains(u"символическая ссылка"));
        EXPECT_TRUE(MessageService::fileDialogs().isEmpty());
        EXPECT_EQ(form.views().questions.recordCount(), 3);
        // Cleared before the window is destroyed, so only what leaving produces stays recorded.
        MessageService::clearShown();
    }
    // Leaving, the window does not write the settings through the link, and
    // says so.
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_TRUE(MessageService::shown()[0].text.contains(u"sys.ini: это символическая ссылка"))
        << MessageService::shown()[0].text.toStdString();
    {
        // History starts empty, showing that the link's target was not read either.
        StatusHistoryWindow history; // loads the history and writes it back at exit
        EXPECT_TRUE(history.historyEdit->toPlainText().isEmpty());
    }
    for (const char *file : own) {
        // Every link is still a link, and every target still holds its original bytes.
        EXPECT_TRUE(QFileInfo(path(QString::fromUtf8(file))).isSymLink()) << file;
        EXPECT_EQ(readBytes(outside.filePath(QFileInfo(QString::fromUtf8(file)).fileName())),
                  "the user's own file\n")
            << file;
    }
}

// --- saving a base file --------------------------------------------------------

TEST_F(BaseCommandsTest, SaveWritesTheChosenFileAndTakesItsName)
{
    MainWindow form;
    // A question being edited is saved as typed.
    form.views().questions.first();
    form.views().questions.edit();
    form.views().questions.setTextField("VOPRMEMO", cp("Корни квадратного уравнения"));
    BaseData expected = startBase();
    expected.questions[0].fullText = cp("Корни квадратного уравнения");

    MessageService::queueFileName(path("Base/mine.txb"));
    child<QAction>(form, "saveBaseAction")->trigger();
    ASSERT_EQ(MessageService::fileDialogs().size(), 1);
    const FileDialogRequest &request = MessageService::fileDialogs()[0];
    EXPECT_EQ(request.title, "Сохранить базу вопросов");
    EXPECT_EQ(QDir(request.folder), QDir(path("Base")));
    // An empty name is offered while the base still has its default name.
    EXPECT_EQ(request.fileName, ""); // "default.txb" is not offered
    // The target did not exist, so no overwrite question is asked.
    EXPECT_TRUE(MessageService::shown().isEmpty());
    EXPECT_EQ(readBase(path("Base/mine.txb")), expected);
    EXPECT_EQ(form.baseFileName(), "mine.txb");
    EXPECT_EQ(form.windowTitle(), caption("mine.txb"));

    // The next save offers the current name; the automatic save uses it.
    form.saveBase();
    EXPECT_EQ(MessageService::fileDialogs()[1].fileName, "mine.txb");
    // Dropping the edit puts the original text back, so the automatic save rewrites mine.txb with
    // startBase, without asking.
    form.views().questions.cancel();
    form.saveCurrentBase();
    EXPECT_EQ(readBase(path("Base/mine.txb")), startBase());
}

TEST_F(BaseCommandsTest, SaveOverAnExistingFileAsksFirst)
{
    const QString target = path("Base/exists.txb");
    // Each round rewrites the old bytes and builds a fresh window, so the base name starts as
    // default.txb every time.
    for (const MessageAnswer answer : {MessageAnswer::Cancel, MessageAnswer::Ok}) {
        SCOPED_TRACE(answer == MessageAnswer::Ok ? "OK" : "Cancel");
        writeBytes(target, "old\r\n");
        MainWindow form;
        MessageService::clearShown();
        // Name first, then answer: the dialog comes before the overwrite question.
        MessageService::queueFileName(target);
        MessageService::queueAnswer(answer);
        form.saveBase();
        ASSERT_EQ(MessageService::shown().size(), 1);
        EXPECT_EQ(MessageService::shown()[0].title, kWarning);
        EXPECT_EQ(MessageService::shown()[0].text, "Такой файл существует. Перезаписать?");
        EXPECT_EQ(MessageService::shown()[0].buttons, MessageButtons::OkCancel);
        if (answer == MessageAnswer::Cancel) {
            // Cancel leaves the file's bytes, the base name and the title untouched.
            EXPECT_EQ(readBytes(target), "old\r\n");
            EXPECT_EQ(form.baseFileName(), "default.txb");
            EXPECT_EQ(form.windowTitle(), "Квиртон v1.3");
        } else {
            EXPECT_EQ(readBase(target), startBase());
            EXPECT_EQ(form.baseFileName(), "exists.txb");
        }
    }
}

TEST_F(BaseCommandsTest, AFailedSaveIsReportedAndChangesNothing)
{
    MainWindow form;
    // The folder does not exist, so writing fails and the error names the file.
    MessageService::queueFileName(path("no such folder/x.txb"));
    form.saveBase();
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, kErrorTitle);
    EXPECT_TRUE(MessageService::shown()[0].text.contains("x.txb"));
    EXPECT_EQ(form.baseFileName(), "default.txb");
    EXPECT_EQ(form.windowTitle(), "Квиртон v1.3");

    // Tables that could not be opened are not written as an empty base.
    writeBytes(path("Base/keep.txb"), "keep\r\n");
    // With the groups view closed, the base cannot be collected.
    form.views().groups.close();
    MessageService::clearShown();
    MessageService::queueFileName(path("Base/keep.txb"));
    MessageService::queueAnswer(MessageAnswer::Ok);
    form.saveBase();
    // The overwrite question, then the error. The old file's bytes survive.
    ASSERT_EQ(MessageService::shown().size(), 2);
    EXPECT_EQ(MessageService::shown()[1].title, kErrorTitle);
    EXPECT_EQ(readBytes(path("Base/keep.txb")), "keep\r\n");
}

TEST_F(BaseCommandsTest, ShortcutsRunOpenAndSave)
{
    MainWindow form;
    form.show();
    // Key clicks reach the shortcuts only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    MessageService::queueAnswer(MessageAnswer::Cancel);
    // Cancel answers the save question that comes before the load dialog.
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(MessageService::fileDialogs().size(), 1);
    EXPECT_EQ(MessageService::fileDialogs()[0].title, "Загрузить базу вопросов");
    // Saving asks no question first. With no name queued, the dialog returns nothing and no file
    // is written.
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(MessageService::fileDialogs().size(), 2);
    EXPECT_EQ(MessageService::fileDialogs()[1].title, "Сохранить базу вопросов");
}

// --- packing -------------------------------------------------------------------

TEST_F(BaseCommandsTest, PackRemovesDeletedRecordsOnlyOnOk)
{
    MainWindow form;
    child<QAction>(form, "renumberOnDeleteAction")
        ->trigger(); // keep the numbers: they show which record went
    // Row 1, counted from 0, holds question NPOR 2.
    form.views().questions.moveTo(1);
    form.views().questions.remove();
    form.views().tickets.setFilter("NBILETA=2");
    // Removing only marks the record. The file still stores three.
    ASSERT_EQ(storedRecords(kv::base::kQuestionsFile), 3u);

    MessageService::queueAnswer(MessageAnswer::Cancel);
    child<QAction>(form, "packTablesAction")->trigger();
    // Cancel to the pack question leaves the file as it was.
    EXPECT_EQ(storedRecords(kv::base::kQuestionsFile), 3u);

    MessageService::queueAnswer(MessageAnswer::Ok);
    child<QAction>(form, "packTablesAction")->trigger();
    // The first message is the cancelled pack question, the second the accepted one.
    ASSERT_EQ(MessageService::shown().size(), 2);
    EXPECT_EQ(MessageService::shown()[1].title, kWarning);
    EXPECT_EQ(MessageService::shown()[1].text, "Упаковать базы?");
    EXPECT_EQ(storedRecords(kv::base::kQuestionsFile), 2u);
    expectViewsOpenAndShared(form);
    EXPECT_EQ(form.views().questions.recordCount(), 2);
    // After packing, the cursor is on the first row. NPOR 1 followed by 3 shows that question 2 is
    // the one that went.
    EXPECT_EQ(form.views().questions.currentRow(), 0);
    EXPECT_EQ(form.views().questions.integerField("NPOR"), 1);
    form.views().questions.next();
    EXPECT_EQ(form.views().questions.integerField("NPOR"), 3);
    EXPECT_EQ(form.views().groups.recordCount(), 2);
    // The ticket filter survives the reopen: NBILETA=2 still shows one record.
    EXPECT_EQ(form.views().tickets.filter(), "NBILETA=2");
    EXPECT_EQ(form.views().tickets.recordCount(), 1);
}

TEST_F(BaseCommandsTest, PackWithATableHeldElsewhereReopensTheViewsAndReports)
{
    MainWindow form;
    form.views().questions.moveTo(0);
    form.views().questions.remove();
    // A second table object keeps the groups file open while packing is tried.
    kv::store::Table holder;
    holder.setFileName(kv::base::kGroupsFile);
    holder.open();

    MessageService::queueAnswer(MessageAnswer::Ok);
    form.packTables();
    ASSERT_EQ(MessageService::shown().size(), 2);
    EXPECT_EQ(MessageService::shown()[1].title, kErrorTitle);
    // The error names the held table.
    EXPECT_TRUE(MessageService::shown()[1].text.contains("Gruppy"))
        << MessageService::shown()[1].text.toStdString();
    expectViewsOpenAndShared(form);
    // The views reopen after the failure. The removed question stays hidden, though it is not
    // packed yet.
    EXPECT_EQ(form.views().questions.recordCount(), 2);

    // Once the other holder lets go, packing works.
    holder.close();
    MessageService::clearShown();
    MessageService::queueAnswer(MessageAnswer::Ok);
    form.packTables();
    // Only the pack question appears, with no error, and the file now stores two records.
    EXPECT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(storedRecords(kv::base::kQuestionsFile), 2u);
}

// --- deleting all questions and groups -------------------------------------------

TEST_F(BaseCommandsTest, DeleteAllWithAndWithoutSavingFirst)
{
    struct Case
    {
        // save answers the first question and remove the second; saved and deleted are the
        // expected results.
        MessageAnswer save, remove;
        bool saved, deleted;
    };
    const std::vector<Case> cases = {
        {MessageAnswer::Cancel, MessageAnswer::Cancel, false, false},
        {MessageAnswer::Cancel, MessageAnswer::Ok, false, true},
        {MessageAnswer::Ok, MessageAnswer::Cancel, true, false},
        {MessageAnswer::Ok, MessageAnswer::Ok, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "save " << (c.save == MessageAnswer::Ok) << " delete "
                                        << (c.remove == MessageAnswer::Ok));
        // Fresh tables each time; no Base folder: the save creates it.
        for (const char *t :
             {kv::base::kQuestionsFile, kv::base::kGroupsFile, kv::base::kTicketsFile})
            QFile::remove(path(QString::fromUtf8(t)));
        // The memo files are removed too, so the tables are built anew.
        QFile::remove(path("Sys/Voprosy.DBT"));
        QFile::remove(path("Sys/Bilety.DBT"));
        QDir(path("Base")).removeRecursively();
        makeTables();
        // Base is removed again after makeTables, so it is surely absent when the command runs.
        QDir(path("Base")).removeRecursively();
        fill(startBase());

        MainWindow form;
        MessageService::clearShown();
        // Answers in the order asked: the save question, then the delete question.
        MessageService::queueAnswer(c.save);
        MessageService::queueAnswer(c.remove);
        child<QAction>(form, "deleteAllAction")->trigger();

        // Both questions appear whatever the first answer was.
        ASSERT_EQ(MessageService::shown().size(), 2);
        EXPECT_EQ(MessageService::shown()[0].title, kClearTitle);
        EXPECT_EQ(MessageService::shown()[0].text,
                  "Перед удалением предварительно сохранить базу вопросов?");
        EXPECT_EQ(MessageService::shown()[1].title, kClearTitle);
        EXPECT_EQ(MessageService::shown()[1].text, "Произвести удаление?");

        // default.txb exists exactly when the first answer was Ok.
        EXPECT_EQ(QFile::exists(path("Base/default.txb")), c.saved);
        if (c.saved) {
            EXPECT_EQ(readBase(path("Base/default.txb")), startBase());
            EXPECT_EQ(form.windowTitle(), caption("default.txb"));
        } else {
            EXPECT_EQ(form.windowTitle(), "Квиртон v1.3");
        }
        expectViewsOpenAndShared(form);
        EXPECT_EQ(form.views().questions.recordCount(), c.deleted ? 0 : 3);
        EXPECT_EQ(form.views().groups.recordCount(), c.deleted ? 0 : 2);
        // A zero count in the file shows that the deletion takes records out of the file, not just
        // marks them.
        EXPECT_EQ(storedRecords(kv::base::kQuestionsFile), c.deleted ? 0u : 3u);
        // The tickets of the last generation stay.
        EXPECT_EQ(form.views().tickets.recordCount(), 2);
        // The base name stays default.txb whether or not anything was saved.
        EXPECT_EQ(form.baseFileName(), "default.txb");
    }
}

TEST_F(BaseCommandsTest, DeleteAllStopsWhenTheSaveFails)
{
    QDir(path("Base")).removeRecursively();
    // Base is a plain file, so the save that comes before the deletion fails.
    writeBytes(path("Base"), "not a folder");
    MainWindow form;
    MessageService::queueAnswer(MessageAnswer::Ok);
    MessageService::queueAnswer(MessageAnswer::Ok);
    form.deleteAllQuestionsAndGroups();
    // The save question, then the error. The delete question is never asked, so the second Ok
    // queued is left unused.
    ASSERT_EQ(MessageService::shown().size(), 2);
    EXPECT_EQ(MessageService::shown()[1].title, kErrorTitle);
    // Neither questions nor groups were deleted.
    EXPECT_EQ(form.views().questions.recordCount(), 3);
    EXPECT_EQ(form.views().groups.recordCount(), 2);
}

} // namespace
