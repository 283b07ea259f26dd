#pragma once
// What the window tests share: a working folder of their own with scripted
// message boxes, and finding a control by its object name, as a user finds
// it by its place on the screen.

#include "core/base/BaseTables.h"
#include "gui/MessageService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

namespace kv::test {

// The control named `name` inside `root` (a window or one of its tabs). A
// missing control fails the test that asks for it.
template <class T> T *child(const QObject &root, const char *name)
{
    T *found = root.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("no control named ") + name + " in " +
                                 root.objectName().toStdString());
    return found;
}

// A test of the windows: an empty temporary folder is the working folder
// while it runs, and message boxes are scripted.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override { QDir::setCurrent(oldCurrent); }

    // The Sys folder with the three empty tables.
    void makeTables() { kv::base::createMissingBaseTables(dir.path()); }

    QTemporaryDir dir;
    QString oldCurrent;
    kv::gui::ScriptedMessages messages;
};

} // namespace kv::test
