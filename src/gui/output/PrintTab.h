#pragma once
// The "Печать билетов" tab: the stored tickets laid out as text (plainly or
// through a template), the indent slider, printing, saving the RTF file and
// opening it, the tickets as PDF and as a Word document, and the examiner's
// sheet.

#include <QString>
#include <QWidget>

#include <QList>

#include <string>

class QCheckBox;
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
    // are off while it runs.
    void layOutTickets();
    // Redraws the output area (the window was resized).
    void repaintTickets();

signals:
    // A layout starts (true) or ends (false).
    void layoutRunning(bool running);

private:
    void setCommandsEnabled(bool enabled);
    void listTemplates();
    void indentChanged();
    void print();
    QString saveTickets(); // the chosen file name; empty when cancelled
    void saveAs();
    void saveAndOpen();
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

    QTextEdit *m_ticketsView = nullptr;
    QSlider *m_indentSlider = nullptr;
    QCheckBox *m_groupNumberCheck = nullptr;
    QCheckBox *m_questionNumberCheck = nullptr;
    QCheckBox *m_useTemplateCheck = nullptr;
    kv::widgets::DropDownComboBox *m_templateCombo = nullptr;
    QList<QPushButton *> m_commands;
};

} // namespace kv::gui
