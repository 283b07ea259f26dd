// load-base FILE and save-base FILE [--force]: the base file commands.
#include "Args.h"
#include "Commands.h"

#include "core/base/BaseTables.h"
#include "core/basefile/BaseFile.h"
#include "core/basefile/BaseTransfer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace kv::cli {
namespace {

// Both commands take exactly one positional word; none, or two or more, is a usage error.
std::string singlePath(const Args &args)
{
    if (args.positional().size() != 1)
        throw UsageError("укажите один файл базы");
    return args.positional()[0];
}

// A new file in the Base folder named by the date and time, for the base
// that a load replaces.
QString backupPath(const QString &folder)
{
    // The folder comes back as bytes, which QFile::decodeName turns into a name in the local
    // file-name encoding.
    const QString base = QFile::decodeName(
        QByteArray::fromStdString(kv::base::existingPath(folder, kv::base::kBaseFolder)));
    if (!QDir().mkpath(base))
        throw std::runtime_error("Не удалось создать папку " + base.toStdString() +
                                 ": прежняя база не сохранена, новая не загружена.");
    // The stamp has one-second resolution and uses dashes and an underscore in place of colons and
    // spaces.
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString path = base + QStringLiteral("/backup-%1.txb").arg(stamp);
    // Two loads in the same second do not overwrite each other: backup-STAMP.txb is taken first,
    // then backup-STAMP-2.txb, then -3, and so on.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral("/backup-%1-%2.txb").arg(stamp).arg(n);
    return path;
}

} // namespace

int runLoadBase(Context &context)
{
    const Args args(context.args, {"--no-backup"}, {});
    // The name is made absolute against the current folder, which run may already have changed for
    // -C.
    const QString file = QFileInfo(QString::fromStdString(singlePath(args))).absoluteFilePath();
    const QString folder = context.folder;
    QString error;
    // With --no-backup the whole load is one call; the other path splits it, so that nothing is
    // written before the file is known to read.
    if (args.has("--no-backup")) {
        if (!kv::basefile::loadBaseFile(folder, file, &error))
            throw std::runtime_error(error.toStdString());
        return kExitOk;
    }
    // The file is read and checked whole before the backup is written: a
    // file that will not load leaves no backup behind.
    kv::basefile::BaseFileText text;
    if (!text.read(file))
        throw std::runtime_error(text.errorString().toStdString());
    const QString backup = backupPath(folder);
    // The backup is the current base, saved in the same .txb format. If it fails, the exception
    // leaves before replaceBaseTables, so the tables stay as they were.
    if (!kv::basefile::saveBaseFile(folder, backup, &error))
        throw std::runtime_error(error.toStdString() +
                                 ". Прежняя база не сохранена, новая не загружена "
                                 "(--no-backup загружает без копии).");
    // The backup path is printed before the replacement, so it is shown even when the replacement
    // then fails.
    context.out << "Прежняя база сохранена в файл "
                << QDir::toNativeSeparators(backup).toStdString() << "\n";
    if (!kv::basefile::replaceBaseTables(folder, text, &error))
        throw std::runtime_error(error.toStdString());
    return kExitOk;
}

int runSaveBase(Context &context)
{
    const Args args(context.args, {"--force"}, {});
    const QString file = QFileInfo(QString::fromStdString(singlePath(args))).absoluteFilePath();
    // Without --force, an existing file is refused before anything is written. QFileInfo::exists
    // is also true for a folder of that name.
    if (QFileInfo::exists(file) && !args.has("--force"))
        throw std::runtime_error("Файл уже существует: " + file.toStdString() +
                                 " (--force заменяет его)");
    QString error;
    if (!kv::basefile::saveBaseFile(context.folder, file, &error))
        throw std::runtime_error(error.toStdString());
    return kExitOk;
}

} // namespace kv::cli
