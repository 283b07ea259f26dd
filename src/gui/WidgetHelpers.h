#pragma once
// Small helpers the window code shares: the program's UTF-8 texts as
// QString, and a widget given its object name as it is made.

#include <QLatin1String>
#include <QString>

#include <string>

namespace kv::gui {

// A UTF-8 text of the program (captions, messages) for a widget.
inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

inline QString u(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// `widget`, named `name` (the name tests and accessibility find it by).
template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace kv::gui
