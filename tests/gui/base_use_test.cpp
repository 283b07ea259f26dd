// What the window may do with the base of its folder: change it, only read it
// (read-only media), or nothing (a folder it cannot use, a base another
// window holds). Commands it may not run are disabled and a note says why.
#include "GuiTestSupport.h"
#include "core/app/WorkingFolder.h"
#include "core/base/BaseTables.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"
#include "widgets/DBGrid.h"
#include "widgets/DBNavigator.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <map>
#include <string>

using namespace kv::gui;
using kv::app::BaseUse;
using kv::test::child;
using kv::widgets::NavButton;

namespace {

// The menu commands that change the base, and those that only read it.
const char *const kChangingActions[] = {"importQuestionListAction", "importGroupNamesAction",
                                        "importQuestionsAction",    "packTablesAction",
                                        "openBaseAction",           "deleteAllAction"};
const char *const kReadingActions[] = {"exportQuestionsAction", "saveBaseAction"};

// Read-only media, played for a test that may run as the superuser, whom
// permissions do not stop.
bool nothingWritable(const std::string &)
{
    return false;
}

class BaseUseTest : public kv::test::WindowTest
{
protected:
    void TearDown() override
    {
        kv::app::setWritablePathTest(nullptr);
        WindowTest::TearDown();
    }

    // Every file of Sys with its bytes, but the lock file: the superuser
    // makes it where read-only media would not let anyone.
    std::map<QString, QByteArray> sysFiles() const
    {
        std::map<QString, QByteArray> files;
        for (const QString &name : QDir(dir.filePath("Sys")).entryList(QDir::Files)) {
            if (name == QLatin1String("kvirton.lock"))
                continue;
            QFile f(dir.filePath("Sys/" + name));
            if (f.open(QIODevice::ReadOnly))
                files[name] = f.readAll();
        }
        return files;
    }

    static void expectActions(MainWindow &f, bool changes, bool reads)
    {
        for (const char *name : kChangingActions)
            EXPECT_EQ(child<QAction>(f, name)->isEnabled(), changes) << name;
        for (const char *name : kReadingActions)
            EXPECT_EQ(child<QAction>(f, name)->isEnabled(), reads) << name;
        EXPECT_TRUE(child<QAction>(f, "exitAction")->isEnabled());
        EXPECT_TRUE(child<QAction>(f, "helpAction")->isEnabled());
        EXPECT_EQ(child<QPushButton>(f, "generateButton")->isEnabled(), changes);
        EXPECT_EQ(child<QPushButton>(f, "generateAndShowButton")->isEnabled(), changes);
        EXPECT_EQ(child<QPushButton>(f, "renumberButton")->isEnabled(), changes);
    }

    static QLabel *note(MainWindow &f) { return child<QLabel>(f, "baseUseLabel"); }
};

TEST_F(BaseUseTest, AWritableBaseOffersEverythingWithoutANote)
{
    makeTables();
    MainWindow f;
    f.show();
    EXPECT_EQ(f.baseUse(), BaseUse::Change);
    expectActions(f, true, true);
    EXPECT_FALSE(note(f)->isVisible());
    EXPECT_EQ(f.windowTitle(), "Квиртон v1.3");
}

TEST_F(BaseUseTest, AReadOnlyBaseIsBrowsedLaidOutAndSavedElsewhereButNeverChanged)
{
    makeTables();
    addQuestions(3);
    kv::app::setWritablePathTest(nothingWritable);
    const auto before = sysFiles();
    QTemporaryDir elsewhere;
    {
        MainWindow f;
        f.show();
        EXPECT_TRUE(MessageService::shown().isEmpty());
        EXPECT_EQ(f.baseUse(), BaseUse::Read);
        EXPECT_TRUE(f.settingsRead());
        expectActions(f, false, true);
        EXPECT_TRUE(note(f)->isVisible());
        EXPECT_EQ(note(f)->text(),
                  "База только для чтения: изменить её нельзя, настройки не будут сохранены");
        EXPECT_EQ(f.windowTitle(), "Квиртон v1.3 — только чтение");

        // Browsing: the list and moving through it; no command of the
        // navigator changes a record, nor does a double click.
        auto *grid = child<kv::widgets::DBGrid>(f, "questionsGrid");
        ASSERT_EQ(grid->model()->rowCount(), 3);
        auto *nav = child<kv::widgets::DBNavigator>(f, "questionsNavigator");
        QTest::mouseClick(nav->button(NavButton::Last), Qt::LeftButton);
        EXPECT_EQ(f.views().questions.textField("VOPROS"), "Q3");
        for (NavButton b : {NavButton::Insert, NavButton::Delete, NavButton::Edit})
            EXPECT_FALSE(nav->button(b)->isEnabled());
        EXPECT_FALSE(child<kv::widgets::DBNavigator>(f, "groupsNavigator")
                         ->button(NavButton::Insert)
                         ->isEnabled());
        EXPECT_FALSE(child<kv::widgets::DBNavigator>(f, "ticketViewNavigator")
                         ->button(NavButton::Delete)
                         ->isEnabled());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                           grid->visualRect(grid->model()->index(0, 2)).center());
        EXPECT_FALSE(f.views().questions.isEditing());
        EXPECT_TRUE(MessageService::shown().isEmpty());

        // Laying out the tickets works and gives no way back to generating.
        QTest::mouseClick(child<QPushButton>(f, "layOutButton"), Qt::LeftButton);
        EXPECT_TRUE(MessageService::shown().isEmpty());
        EXPECT_FALSE(child<QPushButton>(f, "generateAndShowButton")->isEnabled());

        // A base file goes where the user says, first offered at home.
        const QString saved = elsewhere.filePath("exam.txb");
        MessageService::queueFileName(saved);
        child<QAction>(f, "saveBaseAction")->trigger();
        ASSERT_EQ(MessageService::fileDialogs().size(), 1);
        EXPECT_EQ(MessageService::fileDialogs()[0].folder, QDir::homePath());
        EXPECT_TRUE(QFile::exists(saved));
        EXPECT_EQ(f.windowTitle(), "Квиртон v1.3,  файл: exam.txb — только чтение");
        EXPECT_TRUE(MessageService::shown().isEmpty());
    }
    // Nothing in Sys was written, sys.ini included.
    EXPECT_EQ(sysFiles(), before);
    EXPECT_FALSE(QFile::exists(dir.filePath("Sys/sys.ini")));
}

TEST_F(BaseUseTest, AFolderItCannotUseIsNamedWithTheReason)
{
    struct Case
    {
        const char *what;
        bool tables;
        const char *reason;
    };
    const Case cases[] = {
        {"no Sys", false, "в ней нет папки Sys"},
        {"read-only Sys without a table", true, "Bilety.DBF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MessageService::clearShown();
        if (c.tables) {
            makeTables();
            ASSERT_TRUE(QFile::remove(dir.filePath("Sys/Bilety.DBF")));
            kv::app::setWritablePathTest(nothingWritable);
        }
        MainWindow f;
        f.show();
        ASSERT_EQ(MessageService::shown().size(), 1);
        const ShownMessage &m = MessageService::shown()[0];
        EXPECT_EQ(m.title, "Квиртон");
        EXPECT_EQ(m.icon, MessageIcon::Stop);
        EXPECT_TRUE(m.text.contains(QDir::toNativeSeparators(dir.path()))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QString::fromUtf8(c.reason))) << m.text.toStdString();
        EXPECT_FALSE(m.text.contains("BDE"));
        EXPECT_TRUE(MessageService::openedUrls().isEmpty());
        EXPECT_EQ(f.baseUse(), BaseUse::None);
        EXPECT_FALSE(f.views().questions.isOpen());
        EXPECT_FALSE(f.settingsRead());
        expectActions(f, false, false);
        EXPECT_EQ(note(f)->text(),
                  "База вопросов не открыта: команды, которым она нужна, недоступны");
        EXPECT_EQ(f.windowTitle(), "Квиртон v1.3 — база не открыта");

        // Showing the tabs does not pile further errors on the start-up one.
        auto *tabs = child<QTabWidget>(f, "tabs");
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setCurrentIndex(i);
        EXPECT_EQ(MessageService::shown().size(), 1);
    }
}

TEST_F(BaseUseTest, ASecondWindowOnTheSameBaseOffersNothingThatNeedsIt)
{
    makeTables();
    addQuestions(3);
    MainWindow first;
    first.show();
    {
        MainWindow second;
        second.show();
        ASSERT_EQ(MessageService::shown().size(), 1);
        EXPECT_TRUE(MessageService::shown()[0].text.contains("База открыта в окне программы"));
        EXPECT_EQ(second.baseUse(), BaseUse::None);
        expectActions(second, false, false);
        EXPECT_TRUE(note(second)->isVisible());
        EXPECT_FALSE(child<QWidget>(second, "generationTab")->isEnabled());
        EXPECT_FALSE(child<QWidget>(second, "printTab")->isEnabled());
    }
    // The first window still changes the base.
    EXPECT_EQ(first.baseUse(), BaseUse::Change);
    expectActions(first, true, true);
}

} // namespace
