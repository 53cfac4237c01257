#pragma once

class QWidget;

namespace agregar::ui {

// Places a window, before it is shown, in the middle of the screen its owner is on (the primary
// screen when it has none), instead of over its owner as dialogs open by default.
void centreOnScreen(QWidget *window);

} // namespace agregar::ui
