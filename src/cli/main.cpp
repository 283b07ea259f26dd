// kvirton-cli: the batch command line.
#include "Cli.h"

#include "core/app/Translation.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <csignal>
#include <iostream>
#include <memory>

#include <unistd.h>

namespace {

QtMessageHandler defaultHandler = nullptr;

// A display-less run has no session folders; Qt's remark about that is noise
// on the terminal.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    // A file-size limit is a write error like a full disk, reported by the
    // write that meets it, not a signal that ends the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    defaultHandler = qInstallMessageHandler(messageHandler);
    // Laying out text (tickets, the sheet, documents read for an import)
    // needs fonts, so those commands run under a GUI application (which never
    // shows a window and needs no display); the others start quicker under a
    // core one.
    std::unique_ptr<QCoreApplication> app;
    if (kv::cli::needsGuiApplication(std::vector<std::string>(argv + 1, argv + argc))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    kv::app::installRussianTranslation(*app);
    // The arguments the application leaves (it takes its own options out).
    const std::vector<std::string> args(argv + 1, argv + argc);
    return kv::cli::run(args, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
