#pragma once
// Other programs that some tests compare against (independent readers and
// writers from Debian). The README's test command installs all of them; a
// test whose program is missing skips with a message instead of failing.

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <string>

namespace kv::test {

// The full path of `program` on PATH, or an empty string.
inline QString findProgram(const QString &program)
{
    return QStandardPaths::findExecutable(program);
}

// Debian's interpreter, into which the packages of scripts/deps.sh go (a
// python3 earlier on PATH may lack them); otherwise the one on PATH.
inline QString python()
{
    const QString debian = QStringLiteral("/usr/bin/python3");
    if (QFileInfo(debian).isExecutable())
        return debian;
    return findProgram(QStringLiteral("python3"));
}

// Why Python cannot run a test that imports `modules`, or an empty string
// when python3 is there and imports them all.
inline std::string pythonMissing(const QStringList &modules = {})
{
    const QString python = kv::test::python();
    if (python.isEmpty())
        return "python3 is not installed";
    if (modules.isEmpty())
        return {};
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QStringLiteral("import ") + modules.join(u',')});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "python3 cannot import " + modules.join(QStringLiteral(", ")).toStdString();
    return {};
}

} // namespace kv::test

// Skips the current test when python3 or one of the modules is missing.
#define KV_REQUIRE_PYTHON(...)                                                                     \
    do {                                                                                           \
        const std::string kvPythonMissing = ::kv::test::pythonMissing({__VA_ARGS__});              \
        if (!kvPythonMissing.empty())                                                              \
            GTEST_SKIP() << kvPythonMissing;                                                       \
    } while (false)
