// Квиртон: composes examination tickets from a base of questions.
#include "core/app/WorkingFolder.h"
#include "gui/MessageService.h"
#include "gui/app/AppWindows.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>

#include <csignal>
#include <exception>

int main(int argc, char **argv)
{
    // A file-size limit is a write error like a full disk, reported by the
    // write that meets it, not a signal that ends the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    kv::gui::Application app(argc, argv);
    // The installed icon: through the icon theme, or beside the executable
    // of an installation under a prefix the theme does not search (a build
    // that is not installed has neither, and no icon).
    const QString installedIcon =
        QCoreApplication::applicationDirPath() +
        QStringLiteral("/../share/icons/hicolor/scalable/apps/kvirton.svg");
    app.setWindowIcon(QIcon::fromTheme(
        QStringLiteral("kvirton"), QFile::exists(installedIcon) ? QIcon(installedIcon) : QIcon()));
    // Started outside a folder with Sys (e.g. from the desktop menu) the
    // program works in its per-user folder, prepared on first use. When that
    // fails it stays where it is and the start-up check reports the folder.
    try {
        kv::app::enterWorkingFolder();
    } catch (const std::exception &e) {
        kv::gui::MessageService::showError(e);
    }
    return kv::gui::runApplication(app);
}
