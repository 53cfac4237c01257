#include "host/ui/WaitCursor.h"

#include <QApplication>

namespace agregar::ui {

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace agregar::ui
