// kvirton-cli: the batch command line.
#include "Cli.h"
#include "Commands.h"

#include "core/app/Translation.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

// kvirton-cli-text: beside this executable in a build, in the libexec
// folder of an installation.
std::string textExecutable()
{
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    self.resize(n > 0 ? std::size_t(n) : 0);
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    for (const std::string &candidate :
         {folder + "kvirton-cli-text", folder + KV_TEXT_CLI_FROM_BIN "/kvirton-cli-text"})
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return folder + "kvirton-cli-text";
}

} // namespace

int main(int argc, char **argv)
{
    // The commands that lay out or read formatted text need Qt's GUI
    // libraries; their own executable runs them, so that every other command
    // starts without loading those libraries.
    if (kv::cli::laysOutText(std::vector<std::string>(argv + 1, argv + argc))) {
        const std::string text = textExecutable();
        execv(text.c_str(), argv);
        std::cerr << "kvirton-cli: не удаётся запустить " << text << ": " << std::strerror(errno)
                  << "\n";
        return kv::cli::kExitFailed;
    }
    kv::cli::prepareProcess();
    QCoreApplication app(argc, argv);
    kv::app::installRussianTranslation(app);
    // The arguments the application leaves (it takes its own options out).
    const std::vector<std::string> args(argv + 1, argv + argc);
    return kv::cli::run(kv::cli::commands(), args, std::cout, std::cerr,
                        isatty(STDERR_FILENO) == 1);
}
