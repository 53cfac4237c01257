#include "host/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace agregar::ui {

void centreOnScreen(QWidget *window)
{
    const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Before the first showing the window's frame is not known yet: its owner's stands for it.
    QSize frameSize = window->size();
    if (owner)
        frameSize += owner->frameGeometry().size() - owner->size();
    QRect frame(QPoint(), frameSize);
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace agregar::ui
