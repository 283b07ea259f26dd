#pragma once
// All windows of the program, created at start-up in their fixed order (the
// main window first, it runs the start-up steps) and destroyed in reverse
// order at the end (the main window last, it runs the shutdown steps).

#include <QApplication>

#include <memory>

#include "gui/analysis/SimilarityWindow.h"
#include "gui/app/LogWindow.h"
#include "gui/app/MainWindow.h"
#include "gui/app/StatusHistoryWindow.h"
#include "gui/help/AboutDialog.h"
#include "gui/help/HelpWindow.h"
#include "gui/import/GroupChooserDialog.h"
#include "gui/import/GroupNameImportDialog.h"
#include "gui/import/QuestionImportDialog.h"

namespace kv::gui {

struct AppWindows
{
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<QuestionImportDialog> questionImportDialog;
    std::unique_ptr<AboutDialog> aboutDialog;
    std::unique_ptr<GroupNameImportDialog> groupNameImportDialog;
    std::unique_ptr<GroupChooserDialog> groupChooserDialog;
    std::unique_ptr<HelpWindow> helpWindow;
    std::unique_ptr<SimilarityWindow> similarityWindow;
    std::unique_ptr<StatusHistoryWindow> statusHistoryWindow;
    std::unique_ptr<LogWindow> logWindow;

    // Creates every window in order and hands the secondary ones to the main
    // window.
    static std::unique_ptr<AppWindows> create();
    ~AppWindows();
};

// The application object: an exception that escapes an event handler is
// shown by the default error display instead of ending the program.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The application title (task bar, default error display).
void setUpApplication(QApplication &app);

// The entry point's work: windows, the event loop, then the windows'
// destruction. Returns the exit code.
int runApplication(QApplication &app);

} // namespace kv::gui
