/*
 * Dispatches one command line. run reads the global options (-C, --help) before the command word,
 * finds the Command, answers --help found anywhere among its arguments, enters the -C folder,
 * takes the base lock chosen by baseAccessOf and calls the runner. It then turns each kind of
 * exception into a message and an exit code. prepareProcess must run before Qt logs anything,
 * because messageHandler forwards to the handler it saves. laysOutText finds the command word
 * without parsing, so the caller can pick the application type first.
 */
#include "Cli.h"

#include "Args.h"
#include "Commands.h"

#include "core/base/BaseLock.h"

#include <QDir>
#include <QString>
#include <QtGlobal>

#include <csignal>
#include <exception>
#include <new>
#include <optional>

namespace kv::cli {
namespace {

// Stays null until prepareProcess stores Qt's previous handler; messageHandler calls it for every
// message it does not drop.
QtMessageHandler defaultMessageHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only this one remark is dropped; every other message reaches Qt's previous handler.
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    defaultMessageHandler(type, context, message);
}

void printUsage(std::ostream &os)
{
    // Every command is listed, whichever part runs it.
    os << "Использование: kvirton-cli [-C ПАПКА] КОМАНДА [ПАРАМЕТРЫ]\n"
          "Выполняет работу программы над рабочей папкой (текущей или ПАПКОЙ),\n"
          "в которой лежат Sys и Base.\n\nКоманды:\n";
    for (const Command &c : commands())
        os << "  " << c.synopsis << "\n";
    os << "\nkvirton-cli КОМАНДА --help описывает команду.\n";
}

const Command *findCommand(const std::vector<Command> &commands, const std::string &name)
{
    for (const Command &c : commands)
        if (name == c.name)
            return &c;
    return nullptr;
}

// How a command holds the base while it runs: those that only read take it
// shared; init takes it itself once Sys is there; every other command may
// change the base and holds it alone.
std::optional<kv::base::BaseAccess> baseAccessOf(const std::string &name)
{
    using kv::base::BaseAccess;
    // Names are matched exactly; any name not listed here takes Change.
    for (const char *reader :
         {"dump", "save-base", "layout", "similar", "check", "export", "sheet"})
        if (name == reader)
            return BaseAccess::Read;
    if (name == "init")
        return std::nullopt;
    return BaseAccess::Change;
}

} // namespace

void prepareProcess()
{
    // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of ending
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
    defaultMessageHandler = qInstallMessageHandler(messageHandler);
}

bool laysOutText(const std::vector<std::string> &args)
{
    // The command is the first word that is no option, -C taking one.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-C") {
            ++i;
            continue;
        }
        // Other words beginning with '-' are skipped without a value, so only -C is assumed to
        // take one.
        if (args[i].size() > 1 && args[i][0] == '-')
            continue;
        const Command *command = findCommand(commands(), args[i]);
        // A known command without a runner is a text command. An unknown word gives false, so the
        // core application runs and run reports the word.
        return command && !command->run;
    }
    return false;
}

int run(const std::vector<Command> &commands, const std::vector<std::string> &args,
        std::ostream &out, std::ostream &err, bool errIsTerminal)
{
    std::size_t i = 0;
    std::string folder;
    // Only the words before the command word are global options. A final "-C" with no value falls
    // through to the unknown-parameter error.
    while (i < args.size() && args[i].size() > 1 && args[i][0] == '-') {
        const std::string &a = args[i];
        if (a == "--help" || a == "-h") {
            printUsage(out);
            return kExitOk;
        }
        // When -C is repeated, the last folder wins.
        if (a == "-C" && i + 1 < args.size()) {
            folder = args[i + 1];
            i += 2;
            continue;
        }
        err << "kvirton-cli: неизвестный параметр " << a << "\n";
        printUsage(err);
        return kExitUsage;
    }
    if (i >= args.size()) {
        printUsage(err);
        return kExitUsage;
    }
    const Command *command = findCommand(commands, args[i]);
    if (!command) {
        err << "kvirton-cli: неизвестная команда " << args[i] << "\n";
        printUsage(err);
        return kExitUsage;
    }
    // A text command listed without a runner cannot run in this executable; that is a failure (1),
    // not a usage error.
    if (!command->run) {
        err << "kvirton-cli: команду " << command->name << " здесь выполнить нельзя\n";
        return kExitFailed;
    }
    Context context{std::vector<std::string>(args.begin() + long(i) + 1, args.end()), out, err};
    context.errIsTerminal = errIsTerminal;
    // --help wins anywhere among the command's arguments, even as an option's value, and before
    // the folder change, so help works even without the folder.
    for (const std::string &a : context.args) {
        if (a == "--help" || a == "-h") {
            out << "Использование: kvirton-cli [-C ПАПКА] " << command->synopsis << "\n\n"
                << command->help << "\n";
            return kExitOk;
        }
    }
    if (!folder.empty() && !QDir::setCurrent(QString::fromStdString(folder))) {
        err << "kvirton-cli: нет папки " << folder << "\n";
        return kExitFailed;
    }
    // Relative file names of the arguments stay relative to the working
    // folder; the base itself is always reached through context.folder.
    context.folder = QDir::currentPath();
    try {
        // The lock is declared outside the if so that it lives until the runner returns; init gets
        // no lock here.
        kv::base::BaseLock lock;
        if (const auto access = baseAccessOf(command->name))
            lock = kv::base::BaseLock::acquire(context.folder, *access);
        return command->run(context);
    } catch (const UsageError &e) {
        err << "kvirton-cli " << command->name << ": " << e.what() << "\n"
            << "Использование: kvirton-cli [-C ПАПКА] " << command->synopsis << "\n";
        return kExitUsage;
    } catch (const kv::base::BaseBusy &e) {
        err << e.what() << " Команда не выполнена, база не изменена.\n";
        return kExitFailed;
    } catch (const std::bad_alloc &) {
        err << "Недостаточно памяти для этой работы.\n";
        return kExitFailed;
    } catch (const std::exception &e) {
        err << e.what() << "\n";
        return kExitFailed;
    }
}

} // namespace kv::cli
