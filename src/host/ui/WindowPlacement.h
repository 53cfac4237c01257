#pragma once

class QWidget;

namespace agregar::ui {

// Places a window, before it is shown, in the middle of the screen its owner is on (the primary
// screen when it has none), instead of over its owner as dialogs open by default.
void centreOnScreen(QWidget *window);

// Keeps a window that no window owns (a dialog of the whole module) above the window active as it
// opens, as an owned window is kept: a window manager that guards the focus would open it behind.
void stayAboveActiveWindow(QWidget *window);

} // namespace agregar::ui
