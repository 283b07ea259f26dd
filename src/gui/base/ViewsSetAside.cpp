/*
 * Closes the open views among those given and reopens them once, through reopen() or at the latest
 * in the destructor; WaitCursor pairs an override cursor with its restore in the same way.
 */
#include "ViewsSetAside.h"

#include "gui/MessageService.h"
#include "platform/store/Table.h"

#include <QApplication>

namespace kv::gui {

ViewsSetAside::ViewsSetAside(std::initializer_list<kv::store::Table *> views)
{
    for (kv::store::Table *view : views) {
        if (!view->isOpen())
            continue;
        m_closed.push_back(view);
        view->close();
    }
}

ViewsSetAside::~ViewsSetAside()
{
    reopen();
}

bool ViewsSetAside::reopen()
{
    // A second call, such as the destructor's after an explicit reopen, does nothing.
    if (m_reopened)
        return true;
    m_reopened = true;
    bool all = true;
    for (kv::store::Table *view : m_closed) {
        // runGuarded is evaluated before `all`, so one failure never skips the views after it.
        all = runGuarded([view] {
                  view->close();
                  view->setExclusive(false);
                  view->open();
              }) &&
              all;
    }
    return all;
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace kv::gui
