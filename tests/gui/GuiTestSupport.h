#pragma once
// What the window tests share: finding a control by its object name, as a
// user finds it by its place on the screen.

#include <QObject>
#include <QString>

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

} // namespace kv::test
