#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace agregar::testing {

// The control of a window that bears the field name name; a window without it stops the test
// program, naming the field.
template <typename Control> Control &namedControl(const QObject &window, const char *name)
{
    auto *control = window.findChild<Control *>(QString::fromLatin1(name));
    if (!control)
        qFatal("the window has no control %s", name);
    return *control;
}

} // namespace agregar::testing
