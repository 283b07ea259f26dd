#pragma once
// The main window: the main menu, the six tabs over the question base and
// the status line. Creating it runs the start-up steps (what the working
// folder allows, random seed, the base held, opening the tables, reading the
// settings); destroying it writes the settings (unless the base is only read)
// and closes the tables. It owns
// the five table views and hands each tab the views it works on.

#include <QMainWindow>

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "core/app/WorkingFolder.h"
#include "core/base/BaseLock.h"
#include "gui/base/BaseViews.h"

class QAction;
class QLabel;
class QMenu;
class QTabWidget;

namespace kv::gui {

class BrowsingPage;
class GenerationTab;
class GroupsTab;
class PrintTab;
class QuestionsTab;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The secondary windows, created after this one by the entry point.
    QWidget *questionImportDialog = nullptr;  // modal
    QWidget *aboutDialog = nullptr;           // modal
    QWidget *groupNameImportDialog = nullptr; // modal
    QWidget *helpWindow = nullptr;
    QWidget *similarityWindow = nullptr;
    QWidget *logWindow = nullptr;

    // The views of the base, for the tabs and the other windows.
    BaseViews &views() { return m_views; }
    // The working folder chosen at start-up.
    const std::string &programFolder() const { return m_programFolder; }
    // The name of the current base file, shown in the caption.
    const std::string &baseFileName() const { return m_baseFileName; }

    // Whether the settings were read at start-up (they are written back at
    // exit only then, so that design values never replace stored ones).
    bool settingsRead() const { return m_settingsRead; }
    // What this window may do with the base: change it, only read it (the
    // folder cannot be written; the settings are not written either), or
    // nothing (the folder cannot be used, or another window or command holds
    // the base). The commands it may not run are disabled, and a note in the
    // status bar and the caption say why.
    kv::app::BaseUse baseUse() const { return m_baseUse; }

    // The status line (red): "режим РЕДАКТИРОВАНИЯ" while a record is edited;
    // setting it clears a report of the print tab shown over it.
    void setStatusText(const QString &text);
    QString statusText() const;

    // How long a generation or a layout runs before its progress window
    // appears.
    void setProgressDelay(int ms);
    // Where the generation tab takes the similarity percentage from.
    void setSimilarityPercent(std::function<std::optional<int>()> percent);
    // Brings a tab to the front, as a click on its title does.
    void showQuestionsTab();
    void showGroupsTab();

    // Writes the base into Base/<base file name> under the working folder
    // without asking (creating a missing Base folder) and shows the name in
    // the caption. Throws when the base cannot be read or the file written.
    void saveCurrentBase();

public slots:
    // Menu "&Файл".
    void importQuestionList();
    void importGroupNames();
    // Questions from a Moodle XML or GIFT file, each category a new group.
    void importQuestions();
    // The questions of the base as a Moodle XML or GIFT file.
    void exportQuestions();
    void packTables();
    void openBase();
    void saveBase();
    void exitProgram();
    // Menu "&Настройка".
    void deleteAllQuestionsAndGroups();
    // Menu "&Справка".
    void showHelp();
    void showLog();
    void showAbout();
    // "Анализ совпадения вопросов".
    void showSimilarity();

signals:
    // A generation stored its tickets: the summary line with the seed that
    // draws them again.
    void ticketsStored(const QString &summary);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenu();
    void buildTabs();
    void onTabChanged(int index);
    void startUp();
    void openTables(kv::app::BaseUse use);
    void shutDown();
    void loadSettings();
    void saveSettings();
    QString settingsPath() const;
    void showBaseFileName();
    void showCaption();
    void applyBaseUse();
    // Where a file made from the base is offered first: `preferred`, or the
    // home folder when the working folder cannot be written.
    QString saveFolder(const QString &preferred) const;
    QString baseFolder() const;
    void writeBaseFile(const QString &path);
    void rewriteTables(bool emptyQuestionsAndGroups);
    void confirmDeleteToggled(bool confirm);

    BaseViews m_views;
    std::string m_programFolder;
    std::string m_baseFileName;
    // The base-file dialogs keep their last file name between uses.
    QString m_openBaseFileName;
    QString m_saveBaseFileName;

    QTabWidget *m_tabs = nullptr;
    QuestionsTab *m_questionsTab = nullptr;
    GroupsTab *m_groupsTab = nullptr;
    BrowsingPage *m_groupViewPage = nullptr;
    GenerationTab *m_generationTab = nullptr;
    BrowsingPage *m_ticketViewPage = nullptr;
    PrintTab *m_printTab = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_baseUseLabel = nullptr;
    QAction *m_logAction = nullptr;
    // The menu commands that change the base, and those that only read it.
    QList<QAction *> m_changingActions;
    QList<QAction *> m_readingActions;

    bool m_settingsRead = false;
    bool m_destroyed = false;
    bool m_baseFileShown = false; // the caption names the base file
    kv::app::BaseUse m_baseUse = kv::app::BaseUse::Change;
    // The base of the working folder, held alone while the window lives.
    kv::base::BaseLock m_baseLock;
};

} // namespace kv::gui
