#pragma once
// What the window tests share: a working folder of their own with scripted
// message boxes, and finding a control by its object name, as a user finds
// it by its place on the screen.

#include "core/base/BaseTables.h"
#include "gui/MessageService.h"
#include "platform/store/Table.h"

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

    // Questions "Q1" ... "Qcount", numbered 1 on, all in group 1.
    static void addQuestions(int count)
    {
        kv::store::Table t;
        t.setFileName(kv::base::kQuestionsFile);
        t.open();
        for (int i = 1; i <= count; ++i) {
            t.append();
            t.setIntegerField("NPOR", i);
            t.setIntegerField("NGRUPPY", 1);
            t.setTextField("VOPROS", "Q" + std::to_string(i));
            t.post();
        }
    }

    QTemporaryDir dir;
    QString oldCurrent;
    kv::gui::ScriptedMessages messages;
};

} // namespace kv::test
