// kvirton-cli-text: the commands of kvirton-cli that lay out or read
// formatted text; kvirton-cli starts it in its place for them, with the same
// arguments. It knows every command.
#include "TextCommands.h"

#include "core/app/Translation.h"

#include <QGuiApplication>

#include <iostream>

#include <unistd.h>

int main(int argc, char **argv)
{
    kv::cli::prepareProcess();
    // Fonts need a GUI application, which never shows a window here and
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    kv::app::installRussianTranslation(app);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return kv::cli::run(kv::cli::allCommands(), args, std::cout, std::cerr,
                        isatty(STDERR_FILENO) == 1);
}
