#pragma once
// A temporary working folder for window tests.

#include "core/base/BaseTables.h"

#include <QDir>
#include <QTemporaryDir>

namespace kv::test {

// A folder with Base and the three empty tables, current while it lives.
struct TemporaryWorkingFolder
{
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    TemporaryWorkingFolder()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Base"));
        QDir::setCurrent(dir.path());
        kv::base::createMissingBaseTables(dir.path());
    }
    ~TemporaryWorkingFolder() { QDir::setCurrent(previous); }
    TemporaryWorkingFolder(const TemporaryWorkingFolder &) = delete;
    TemporaryWorkingFolder &operator=(const TemporaryWorkingFolder &) = delete;
};

} // namespace kv::test
