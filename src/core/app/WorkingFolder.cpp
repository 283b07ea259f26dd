/*
 * Picks and prepares the folder the program works in, and judges what may be done with the base
 * there. chooseWorkingFolder keeps the current folder when it holds Sys and otherwise falls back
 * to a per-user folder under the data home. enterWorkingFolder creates that folder, fills in
 * missing base tables and makes it current. isWritablePath asks access(2) unless
 * setWritablePathTest has replaced the test, and baseUseOfFolder applies it to Sys and to each
 * table to choose Change, Read or None.
 */
#include "WorkingFolder.h"

#include "core/base/BaseTables.h"
#include "platform/dbf/DbfTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <stdexcept>

#include <unistd.h>

namespace kv::app {

namespace {

bool holdsSysFolder(const QString &folder)
{
    const std::string resolved = base::existingPath(folder, base::kSysFolder);
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(resolved))).isDir();
}

bool systemSaysWritable(const std::string &path)
{
    return ::access(path.c_str(), W_OK) == 0;
}

// Shared by isWritablePath and setWritablePathTest; null means the system's access(2) check is
// used.
WritablePathTest writableTest = nullptr;

QString shown(const std::string &path)
{
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path)));
}

} // namespace

QString chooseWorkingFolder(const QString &currentFolder, const QString &xdgDataHome,
                            const QString &homeFolder)
{
    // For example, a current folder holding "SYS" in any letter case is returned unchanged.
    if (holdsSysFolder(currentFolder))
        return currentFolder;
    // A relative XDG_DATA_HOME is invalid and is ignored.
    const QString dataHome = !xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome)
                                 ? xdgDataHome
                                 : homeFolder + QStringLiteral("/.local/share");
    // Example: with an empty xdgDataHome and home /home/u, the result is
    // /home/u/.local/share/kvirton.
    return QDir::cleanPath(dataHome + QLatin1Char('/') + QLatin1String(kUserFolderName));
}

QString chooseWorkingFolder(const QString &currentFolder)
{
    return chooseWorkingFolder(currentFolder, qEnvironmentVariable("XDG_DATA_HOME"),
                               QDir::homePath());
}

QString enterWorkingFolder()
{
    const QString current = QDir::currentPath();
    const QString folder = chooseWorkingFolder(current);
    // The current folder already holds Sys, so nothing is created or changed.
    if (folder == current)
        return folder;
    // mkpath also succeeds when the folder already exists, so a later start reuses it.
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Не удалось создать рабочую папку " +
                                 QDir::toNativeSeparators(folder).toStdString());
    base::createMissingBaseTables(folder);
    // The folder is made current only after it is prepared; a throw before this point leaves the
    // current folder as it was.
    if (!QDir::setCurrent(folder))
        throw std::runtime_error("Не удалось перейти в рабочую папку " +
                                 QDir::toNativeSeparators(folder).toStdString());
    return folder;
}

bool isWritablePath(const std::string &path)
{
    return writableTest ? writableTest(path) : systemSaysWritable(path);
}

WritablePathTest setWritablePathTest(WritablePathTest test)
{
    const WritablePathTest previous = writableTest;
    writableTest = test;
    return previous;
}

BaseUse baseUseOfFolder(const QString &folder, QString *why)
{
    // Every refusal fills why with the folder and the reason, and returns None.
    const auto none = [&](const QString &reason) {
        if (why)
            *why = QStringLiteral("Не удалось открыть базу вопросов в папке %1: %2")
                       .arg(QDir::toNativeSeparators(folder), reason);
        return BaseUse::None;
    };
    if (why)
        why->clear();
    const std::string sys = base::existingPath(folder, base::kSysFolder);
    if (!QFileInfo(QFile::decodeName(QByteArray::fromStdString(sys))).isDir())
        return none(QStringLiteral("в ней нет папки %1.").arg(QLatin1String(base::kSysFolder)));
    // Read permission is needed to list the folder's entries, and execute permission to reach the
    // files inside it.
    if (::access(sys.c_str(), R_OK | X_OK) != 0)
        return none(QStringLiteral("нет доступа к папке %1 (%2).")
                        .arg(shown(sys), QString::fromStdString(dbf::systemErrorText(errno))));
    const bool sysWritable = isWritablePath(sys);
    bool writable = sysWritable;
    // One table or a Sys that cannot be written makes the result Read. For example, a writable Sys
    // with a read-only questions table gives Read.
    for (const char *table : {base::kQuestionsFile, base::kGroupsFile, base::kTicketsFile}) {
        const std::string path = base::existingPath(folder, table);
        if (!QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(path)))) {
            // A table missing from a Sys that can be written is for the
            // opening of the tables to report or to make.
            if (sysWritable)
                continue;
            return none(QStringLiteral("в ней нет таблицы %1, а создать её нельзя: папка %2 "
                                       "только для чтения.")
                            .arg(shown(path), shown(sys)));
        }
        writable = writable && isWritablePath(path);
    }
    return writable ? BaseUse::Change : BaseUse::Read;
}

} // namespace kv::app
