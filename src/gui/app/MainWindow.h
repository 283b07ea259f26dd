#pragma once
// The main window: the six tabs over the question base, the main menu, the
// status line, and the table views every other window reaches through it.
// Creating it runs the start-up steps (store check, working folder, random
// seed, opening the tables, reading the settings); destroying it writes the
// settings and closes the tables.

#include <QMainWindow>

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include <string>

#include "core/base/BaseLock.h"
#include "platform/store/Table.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTextDocument;
class QTextEdit;

namespace kv::widgets {
class DBGrid;
class DBNavigator;
class DBLookupComboBox;
class DBMemo;
class DBEdit;
class DropDownComboBox;
class UpDown;
enum class NavButton;
} // namespace kv::widgets

namespace kv::generator {
struct GenerationParams;
} // namespace kv::generator

namespace kv::gui {

class FairDrawPanel;

// A keyboard layout loaded at start-up. Layouts have no meaning for this
// program's text input; the handle only records which one was asked for.
struct KeyboardLayout
{
    std::string id; // "00000419" Russian, "00000409" English
};

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The secondary windows, created after this one by the entry point.
    QWidget *questionImportDialog = nullptr;  // question import (modal)
    QWidget *aboutDialog = nullptr;           // about (modal)
    QWidget *groupNameImportDialog = nullptr; // group-name import (modal)
    QWidget *groupChooserDialog = nullptr;    // group chooser
    QWidget *helpWindow = nullptr;            // help
    QWidget *similarityWindow = nullptr;      // similarity analysis
    QWidget *statusHistoryWindow = nullptr;   // status message history
    QWidget *logWindow = nullptr;             // operation log

    // Set when the start-up check ended the program: the entry point then
    // does not show the window and does not run the event loop.
    bool terminateRequested() const { return m_terminateRequested; }
    // Whether the settings were read at start-up (they are written back at
    // exit only then, so that design values never replace stored ones).
    bool settingsRead() const { return m_settingsRead; }

    // Status line (red): "режим РЕДАКТИРОВАНИЯ" while a record is edited.
    void setStatusText(const QString &text);
    QString statusText() const;

    // --- shared state ------------------------------------------------------------
    std::string programFolder;
    std::string baseFileName;
    KeyboardLayout russianLayout;
    KeyboardLayout englishLayout;
    int newQuestionNumber = 0;
    int newGroupNumber = 0;
    std::string templatePageSettings;

    // --- table views ---------------------------------------------------------------
    kv::store::Table questions;      // questions: list and editing
    kv::store::Table groups;         // groups: list and editing
    kv::store::Table tickets;        // tickets (filtered view)
    kv::store::Table groupQuestions; // questions of one group (filtered view)
    kv::store::Table groupNames;     // groups, read-only, for the group-name lookup

    // --- controls ------------------------------------------------------------------
    QTabWidget *tabs = nullptr;
    QWidget *questionsTab = nullptr, *groupsTab = nullptr, *groupViewTab = nullptr,
            *generationTab = nullptr, *ticketViewTab = nullptr, *printTab = nullptr;
    QLabel *statusLabel = nullptr;

    QMenu *fileMenu = nullptr, *settingsMenu = nullptr, *helpMenu = nullptr;
    QAction *importQuestionListAction = nullptr, *importGroupNamesAction = nullptr,
            *packSeparator = nullptr, *packTablesAction = nullptr, *baseFileSeparator = nullptr,
            *openBaseAction = nullptr, *saveBaseAction = nullptr, *exitSeparator = nullptr,
            *exitAction = nullptr;
    // "Импорт вопросов…" and "Экспорт вопросов…": Moodle XML and GIFT.
    QAction *importQuestionsAction = nullptr, *exportQuestionsAction = nullptr;
    QAction *confirmDeleteAction = nullptr, *renumberOnDeleteAction = nullptr,
            *deleteAllSeparator = nullptr, *deleteAllAction = nullptr;
    QAction *helpAction = nullptr, *logAction = nullptr, *aboutSeparator = nullptr,
            *aboutAction = nullptr;

    // "Вопросы"
    kv::widgets::DBGrid *questionsGrid = nullptr;
    QPlainTextEdit *hiddenMemo = nullptr;
    kv::widgets::DBNavigator *questionsNavigator = nullptr;
    QPushButton *renumberButton = nullptr, *similarityButton = nullptr;
    kv::widgets::DBLookupComboBox *questionGroupCombo = nullptr;
    kv::widgets::DBMemo *questionTextEdit = nullptr;
    // "Группы"
    kv::widgets::DBGrid *groupsGrid = nullptr;
    kv::widgets::DBNavigator *groupsNavigator = nullptr;
    kv::widgets::DBEdit *groupNumberEdit = nullptr;
    kv::widgets::DBMemo *groupNameEdit = nullptr;
    // "Просмотр групп"
    QLineEdit *groupViewNumberEdit = nullptr;
    QPushButton *showAllGroupsButton = nullptr;
    QLabel *groupViewCountLabel = nullptr;
    kv::widgets::DBLookupComboBox *groupViewNameCombo = nullptr;
    kv::widgets::DBGrid *groupViewGrid = nullptr;
    kv::widgets::DBNavigator *groupViewNavigator = nullptr;
    kv::widgets::DBMemo *groupViewTextView = nullptr;
    // "Генерация билетов"
    QLineEdit *ticketCountEdit = nullptr, *questionsPerTicketEdit = nullptr,
              *groupCountsEdit = nullptr;
    QLabel *baseQuestionCountLabel = nullptr, *groupCountLabel = nullptr,
           *ticketQuestionCountLabel = nullptr;
    QLabel *forcedRepeatsNote = nullptr;    // shown while the counts force repeats
    FairDrawPanel *fairDrawPanel = nullptr; // the fair draw's options under the parameters
    QCheckBox *allowRepeatsCheck = nullptr, *allowGroupRepeatsCheck = nullptr,
              *useGroupCountsCheck = nullptr, *orderQuestionsCheck = nullptr;
    QGroupBox *orderBox = nullptr;
    QRadioButton *orderByNumberRadio = nullptr, *orderByGroupRadio = nullptr;
    QPushButton *generateButton = nullptr, *generateAndShowButton = nullptr;
    // "Просмотр билетов"
    QLineEdit *ticketViewNumberEdit = nullptr;
    QPushButton *showAllTicketsButton = nullptr;
    kv::widgets::DBLookupComboBox *ticketViewGroupCombo = nullptr;
    kv::widgets::DBGrid *ticketViewGrid = nullptr;
    kv::widgets::DBNavigator *ticketViewNavigator = nullptr;
    kv::widgets::DBMemo *ticketViewTextView = nullptr;
    // "Печать билетов"
    QTextEdit *ticketsView = nullptr;
    QSlider *indentSlider = nullptr;
    QCheckBox *groupNumberCheck = nullptr, *questionNumberCheck = nullptr,
              *useTemplateCheck = nullptr;
    kv::widgets::DropDownComboBox *templateCombo = nullptr;
    QPushButton *layOutButton = nullptr, *printButton = nullptr, *saveAsButton = nullptr,
                *saveAndOpenButton = nullptr;
    QPushButton *savePdfButton = nullptr; // "Сохранить PDF…"
    QPushButton *sheetButton = nullptr;   // "Ведомость билетов…"

    // The editor locks of the "Вопросы" and "Группы" tabs.
    void setQuestionEditorsEditable(bool editable);
    void setGroupEditorsEditable(bool editable);
    // While a walk holds the bound controls back (an import, a renumbering),
    // the editors' lock is restyled once, when the walk lets them go.
    std::optional<bool> m_pendingQuestionEditable, m_pendingGroupEditable;
    void applyPendingEditorLocks();

public slots:
    // Tab show steps.
    void questionsTabShown();
    void groupsTabShown();
    void groupViewTabShown();
    void generationTabShown();
    // Generation tab: count fields and switches.
    void ticketCountChanged();
    void questionsPerTicketChanged();
    void orderQuestionsToggled();
    void useGroupCountsToggled();
    void ticketViewTabShown();
    void printTabShown();

    // Menu.
    void importQuestionList();
    void importGroupNames();
    // Questions from a Moodle XML or GIFT file, each category a new group.
    void importQuestions();
    // The questions of the base as a Moodle XML or GIFT file.
    void exportQuestions();
    void packTables();
    void openBase();
    void saveBase();

public:
    // Writes the base into Base/<baseFileName> under the program's folder
    // without asking (creating a missing Base folder) and shows the name in
    // the caption. Throws when the base cannot be read or the file written.
    void saveCurrentBase();
    // The base-file dialogs keep their last file name between uses.
    QString openBaseFileName;
    QString saveBaseFileName;

public slots:
    void exitProgram();
    void confirmDeleteToggled();
    void renumberOnDeleteToggled();
    void deleteAllQuestionsAndGroups();
    void showHelp();
    void showLog();
    void showAbout();

    // Buttons whose work is filled in by the editing, browsing, generation and
    // output commands.
    void renumberQuestionsClicked();
    void showSimilarity();
    void showAllGroups();
    void showAllTickets();
    void generateTickets();
    void generateAndShow();
    void layOutTickets();
    void print();
    void saveAs();
    void saveAndOpen();
    // Saves the output area as PDF with the page of the template last used.
    void savePdf();
    // Saves the examiner's sheet of the stored tickets as RTF, PDF or CSV.
    void saveExaminerSheet();
    void listTemplates();
    void indentChanged();

    // Navigator steps before their commands.
    void beforeQuestionsNavigation(kv::widgets::NavButton button);
    void beforeGroupsNavigation(kv::widgets::NavButton button);
    void questionsGridDoubleClicked();
    void groupsGridDoubleClicked();
    void groupViewNumberStepped();
    void ticketViewNumberStepped();

public:
    // Question and group editing, browsing views.
    kv::widgets::UpDown *groupViewNumberStepper = nullptr; // steps groupViewNumberEdit
    kv::widgets::UpDown *ticketViewNumberStepper =
        nullptr; // steps ticketViewNumberEdit (ticket view)
    void renumberQuestions();
    // The filter of a browsing view follows its number field.
    void applyViewFilter(QLineEdit *field);
    void showAllInView(QLineEdit *field);
    void refreshGroupViewCount();
    // The print tab: the group-name lookup of templates, saving, and the
    // guard against a second layout while one runs.
    void setUpPrintTab();
    std::string lookupGroupName(std::int64_t group);
    QString saveTickets(); // the chosen file name; empty when cancelled
    void setOutputCommandsEnabled(bool enabled);
    bool m_layoutRunning = false;
    // How long a generation or a layout runs before its progress window
    // appears.
    int progressDelayMs = 1000;
    QString m_lastSaveName; // offered by the save dialog

private:
    void setUpEditing();
    void setUpBrowsing();
    void saveQuestionEdit();
    void saveGroupEdit();
    bool acceptUnconvertible(const QString &text);
    void savePendingEditsOnExit();
    // Whether the user changed the record being edited through the editors.
    bool m_questionTyped = false;
    bool m_groupTyped = false;
    // The user (not an import) asks for the insert that is about to run.
    bool m_userInserts = false;
    // The record the user's insert has just stored, until its first edit
    // ends (-1: none).
    kv::store::Bookmark m_newQuestion = -1;
    kv::store::Bookmark m_newGroup = -1;
    bool m_droppingUntypedRecord = false;
    void dropUntypedNewRecord(kv::store::Table &view, kv::store::Bookmark &newRecord, bool typed);
    // A question or group that may be in edit when the program closes.
    struct PendingEdit
    {
        kv::store::Table *view;
        bool *typed;
        const char *question;
        void (MainWindow::*save)();
    };
    std::array<PendingEdit, 2> pendingEdits();
    // Before the window closes: each typed edit is saved, dropped or keeps
    // the window open, as the user answers. False: the window stays.
    bool resolvePendingEditsBeforeClose();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenu();
    void buildTabs();
    QWidget *buildQuestionsTab();
    QWidget *buildGroupsTab();
    QWidget *buildGroupViewTab();
    QWidget *buildGenerationTab();
    QWidget *buildTicketViewTab();
    QWidget *buildPrintTab();
    void setUpTables();
    void onTabChanged(int index);

    void startUp();
    void shutDown();
    void loadSettings();
    void saveSettings();
    void setUpGenerationTab();
    void countFieldChanged(QLineEdit *field);
    kv::generator::GenerationParams generationParams() const; // as the controls hold them
    int questionRecordCount() const;
    int groupRecordCount() const;
    int orderIndex() const; // -1 when neither item is selected
    void setOrderIndex(int index);
    QString settingsPath() const;

    bool m_terminateRequested = false;
    bool m_settingsRead = false;
    bool m_destroyed = false;
    // The base of the working folder, held alone while the window lives.
    kv::base::BaseLock m_baseLock;
};

} // namespace kv::gui
