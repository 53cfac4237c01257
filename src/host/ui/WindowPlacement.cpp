#include "host/ui/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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

void stayAboveActiveWindow(QWidget *window)
{
    QWidget *active = QApplication::activeWindow();
    if (!active || active == window || !active->windowHandle())
        return;
    window->winId(); // the window's own handle, to be given its owner
    window->windowHandle()->setTransientParent(active->windowHandle());
}

} // namespace agregar::ui
