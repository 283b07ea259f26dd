#include "AppWindows.h"

#include "core/app/ProjectInfo.h"
#include "core/app/Translation.h"
#include "gui/MessageService.h"

namespace kv::gui {

std::unique_ptr<AppWindows> AppWindows::create()
{
    auto w = std::make_unique<AppWindows>();
    w->mainWindow = std::make_unique<MainWindow>();
    w->questionImportDialog = std::make_unique<QuestionImportDialog>(w->mainWindow.get());
    w->aboutDialog = std::make_unique<AboutDialog>(w->mainWindow.get());
    w->groupNameImportDialog = std::make_unique<GroupNameImportDialog>(w->mainWindow.get());
    w->groupChooserDialog = std::make_unique<GroupChooserDialog>(w->mainWindow.get());
    w->helpWindow = std::make_unique<HelpWindow>();
    w->similarityWindow = std::make_unique<SimilarityWindow>();
    w->statusHistoryWindow = std::make_unique<StatusHistoryWindow>();
    w->logWindow = std::make_unique<LogWindow>();
    MainWindow &f = *w->mainWindow;
    f.questionImportDialog = w->questionImportDialog.get();
    f.aboutDialog = w->aboutDialog.get();
    f.groupNameImportDialog = w->groupNameImportDialog.get();
    f.groupChooserDialog = w->groupChooserDialog.get();
    f.helpWindow = w->helpWindow.get();
    f.similarityWindow = w->similarityWindow.get();
    w->similarityWindow->mainWindow = &f;
    f.statusHistoryWindow = w->statusHistoryWindow.get();
    f.logWindow = w->logWindow.get();
    return w;
}

AppWindows::~AppWindows()
{
    // Secondary windows first (reverse order of creation), the main window last.
    logWindow.reset();
    statusHistoryWindow.reset();
    similarityWindow.reset();
    helpWindow.reset();
    groupChooserDialog.reset();
    groupNameImportDialog.reset();
    aboutDialog.reset();
    questionImportDialog.reset();
    mainWindow.reset();
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void setUpApplication(QApplication &app)
{
    app.setApplicationName(QString::fromUtf8(kv::app::kApplicationTitle));
    kv::app::installRussianTranslation(app);
    // The main window ends the program; help or analysis left open do not
    // keep it running.
    app.setQuitOnLastWindowClosed(false);
}

int runApplication(QApplication &app)
{
    setUpApplication(app);
    int code = 0;
    try {
        std::unique_ptr<AppWindows> windows = AppWindows::create();
        if (!windows->mainWindow->terminateRequested()) {
            windows->mainWindow->show();
            code = app.exec();
        }
    } catch (const std::exception &e) {
        MessageService::showError(e);
        code = 1;
    }
    return code;
}

} // namespace kv::gui
