#pragma once
// Running kvirton-cli command lines for the tests: in-process, or as the
// real executable in a process of its own.

#include "cli/text/TextCommands.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace kv::cli::support {

struct CliRun
{
    int code = -1;
    std::string out, err;
};

// Runs a command line in-process; the current folder is restored afterwards.
inline CliRun cli(const std::vector<std::string> &args)
{
    const QString cwd = QDir::currentPath();
    std::ostringstream out, err;
    const int code = kv::cli::run(kv::cli::allCommands(), args, out, err);
    QDir::setCurrent(cwd);
    return {code, out.str(), err.str()};
}

// Runs the kvirton-cli executable with `args`; its stderr goes to a pipe
// unless `errFd` is given (then the child's stderr is that descriptor).
// `fileSizeLimit` (bytes) is the child's limit on the size of files it writes.
inline CliRun runCli(const QStringList &args, int errFd = -1, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    QProcess p;
    p.setChildProcessModifier([errFd, fileSizeLimit] {
        if (errFd >= 0)
            ::dup2(errFd, STDERR_FILENO);
        if (fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    });
    p.start(QStringLiteral(KV_CLI_EXECUTABLE), args);
    EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
    CliRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace kv::cli::support
