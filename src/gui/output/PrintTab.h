#pragma once
// The "Печать билетов" tab: the stored tickets laid out as text (plainly or
// through a template), the indent slider, how many tickets go on a sheet,
// printing and its preview, saving the RTF file and opening it, the tickets
// as PDF and as a Word document, and the examiner's sheet.

#include "core/output/TicketPages.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <QList>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;
class QTextEdit;

namespace kv::app {
struct ProgramSettings;
}

namespace kv::widgets {
class DropDownComboBox;
}

namespace kv::gui {

class BaseViews;

class PrintTab : public QWidget
{
    Q_OBJECT
public:
    PrintTab(BaseViews &views, QWidget *parent = nullptr);

    // The working folder whose Sys folder holds the templates.
    void setWorkingFolder(const QString &folder) { m_folder = folder; }
    // How long a layout works before its progress window appears.
    void setProgressDelay(int ms) { m_progressDelayMs = ms; }

    // The tab's controls from the settings read at start-up, and its part of
    // the settings written at exit.
    void applySettings(const kv::app::ProgramSettings &settings);
    void writeSettings(kv::app::ProgramSettings &settings) const;

    // "Получить билеты в текстовом виде": one layout at a time; the commands
    // are off while it runs. Text changed by hand since the last layout is
    // replaced only when the user agrees.
    void layOutTickets();
    // Lays the tickets out when the area shows none, or the stored tickets
    // or the layout choices changed since the last layout; does nothing
    // otherwise. Run when the tab is shown.
    void layOutIfStale();
    // A generation stored new tickets.
    void ticketsStored();
    // Redraws the output area (the window was resized).
    void repaintTickets();

signals:
    // A layout starts (true) or ends (false).
    void layoutRunning(bool running);
    // A line for the main window's status line: where a file was saved, an
    // indent the page had no room for.
    void statusReport(const QString &text);

private:
    // What a layout depends on besides the stored tickets.
    struct LayoutChoices
    {
        bool groupNumbers = false;
        bool runningNumbers = false;
        bool useTemplate = false;
        QString templateName;
        kv::output::TicketsPerSheet perSheet = kv::output::TicketsPerSheet::Fit;
        bool operator==(const LayoutChoices &) const = default;
    };
    // The tickets file as it stands on disk: a generation, a base file or a
    // deleted ticket changes it.
    struct TicketsStamp
    {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const TicketsStamp &) const = default;
    };
    LayoutChoices layoutChoices() const;
    TicketsStamp ticketsStamp() const;
    // The layout's results are what the area now shows: nothing stale.
    void markLaidOut();
    kv::output::TicketsPerSheet perSheet() const;
    // False, with a message saying what to do, when the area has no text to
    // `purpose` ("печати", "сохранения").
    bool hasTicketsFor(const char *purpose);
    // "<whatSaved> в файл <path>" in the status line.
    void reportSaved(const char *whatSaved, const QString &path);
    void preview();

    void setCommandsEnabled(bool enabled);
    void listTemplates();
    void indentChanged();
    void print();
    QString saveTickets(); // the chosen file name; empty when cancelled
    void saveAs();
    void saveAndOpen();
    // Saves the tickets in a file of the type `suffix` chosen by the user:
    // refused for an empty area, reported in the status line or, when
    // `save(path, error)` fails, in a message.
    using TicketSaver = std::function<bool(const QString &path, QString &error)>;
    void saveTicketsAs(const QString &suffix, const QString &filter, const TicketSaver &save);
    void savePdf();
    void saveDocx();
    void saveExaminerSheet();
    QString sysFolder() const;

    BaseViews &m_views;
    QString m_folder;
    int m_progressDelayMs = 1000;
    bool m_layoutRunning = false;
    std::string m_templatePageSettings; // the page of the template last used
    QString m_lastSaveName;             // offered by the save dialog
    // What the area was last laid out from (or the user kept instead).
    bool m_laidOut = false;
    bool m_ticketsChanged = false;
    LayoutChoices m_laidOutChoices;
    TicketsStamp m_laidOutStamp;

    QTextEdit *m_ticketsView = nullptr;
    QSlider *m_indentSlider = nullptr;
    QCheckBox *m_groupNumberCheck = nullptr;
    QCheckBox *m_questionNumberCheck = nullptr;
    QCheckBox *m_useTemplateCheck = nullptr;
    kv::widgets::DropDownComboBox *m_templateCombo = nullptr;
    QComboBox *m_perSheetCombo = nullptr;
    QList<QPushButton *> m_commands;
};

} // namespace kv::gui
