// init: prepares a working folder (Sys with the three empty tables, Base).
#include "Args.h"
#include "Commands.h"

#include "core/base/BaseLock.h"
#include "core/base/BaseTables.h"

#include <QDir>

namespace kv::cli {

int runInit(Context &context)
{
    const Args args(context.args, {}, {});
    if (!args.positional().empty())
        throw UsageError("команда init не принимает аргументов");
    // The folders first, so that the lock file has its place; then the
    // tables, with the base held alone.
    kv::base::createMissingBaseFolders(context.folder);
    const auto lock = kv::base::BaseLock::acquire(context.folder, kv::base::BaseAccess::Change);
    kv::base::createMissingBaseTables(context.folder);
    return kExitOk;
}

} // namespace kv::cli
