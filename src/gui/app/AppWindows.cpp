/*
 * Builds every window of the program, wires them to each other and owns them for the program's
 * life. The main window is made first and the secondary windows after it; each is then given its
 * target, and the main window gets non-owning pointers to the ones it opens. The destructor tears
 * them down in reverse order. Application passes every event through runGuarded, and
 * runApplication does the set-up, the event loop and the error exit around all of this.
 */
#include "AppWindows.h"

#include "core/app/ProjectInfo.h"
#include "core/app/Translation.h"
#include "gui/MessageService.h"

#include <QPlainTextEdit>

namespace kv::gui {

std::unique_ptr<AppWindows> AppWindows::create()
{
    // The dialogs below get the main window as Qt parent; the help, similarity, history and log
    // windows get none, so they stand as separate top-level windows.
    auto w = std::make_unique<AppWindows>();
    w->mainWindow = std::make_unique<MainWindow>();
    MainWindow &main = *w->mainWindow;
    w->questionImportDialog = std::make_unique<QuestionImportDialog>(&main);
    w->aboutDialog = std::make_unique<AboutDialog>(&main);
    w->groupNameImportDialog = std::make_unique<GroupNameImportDialog>(&main);
    w->groupChooserDialog = std::make_unique<GroupChooserDialog>(&main);
    w->helpWindow = std::make_unique<HelpWindow>();
    w->similarityWindow = std::make_unique<SimilarityWindow>();
    w->statusHistoryWindow = std::make_unique<StatusHistoryWindow>();
    w->logWindow = std::make_unique<LogWindow>();

    // Each window gets what it works on: the views and the working folder.
    const QString folder = QString::fromStdString(main.programFolder());
    BaseViews *views = &main.views();
    // The lambdas capture the main window by reference; AppWindows owns it for as long as these
    // dialogs exist.
    w->questionImportDialog->setTarget(views, folder, [&main] { main.showQuestionsTab(); });
    w->questionImportDialog->setGroupChooser(w->groupChooserDialog.get());
    w->groupNameImportDialog->setTarget(views, folder, [&main] { main.showGroupsTab(); });
    w->similarityWindow->setWorkingFolder(folder);
    SimilarityWindow *similarity = w->similarityWindow.get();
    // The main window asks for the percentage through this callback each time it needs it, so it
    // gets the text typed at that moment and not at start-up.
    main.setSimilarityPercent([similarity] { return similarity->percent(); });
    StatusHistoryWindow *history = w->statusHistoryWindow.get();
    // With history as the context object, the connection is dropped when the history window is
    // destroyed.
    QObject::connect(&main, &MainWindow::ticketsStored, history, [history](const QString &summary) {
        history->historyEdit->appendPlainText(summary);
    });

    // Non-owning pointers. The group chooser and the status history window are not handed to the
    // main window.
    main.questionImportDialog = w->questionImportDialog.get();
    main.aboutDialog = w->aboutDialog.get();
    main.groupNameImportDialog = w->groupNameImportDialog.get();
    main.helpWindow = w->helpWindow.get();
    main.similarityWindow = w->similarityWindow.get();
    main.logWindow = w->logWindow.get();
    return w;
}

AppWindows::~AppWindows()
{
    // Secondary windows first (reverse order of creation), the main window last.
    logWindow.reset();
    statusHistoryWindow.reset();
    // Dialogs parented to the main window are reset before it, so that Qt's deletion of the main
    // window's children cannot reach an object a unique_ptr still holds.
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
    // If the notification throws, the assignment is skipped and false is returned.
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
        // The windows are destroyed when the try block ends, after exec returns. An exception from
        // create or exec is shown and gives exit code 1.
        std::unique_ptr<AppWindows> windows = AppWindows::create();
        windows->mainWindow->show();
        code = app.exec();
    } catch (const std::exception &e) {
        MessageService::showError(e);
        code = 1;
    }
    return code;
}

} // namespace kv::gui
