#pragma once

class QWidget;

namespace agregar::ui {

// The window's focused control is drawn with its focus frame from the moment the window opens, and
// after a click too. Qt's styles, as Windows itself, frame it only once the keyboard has moved the
// focus (Tab, an access key): a clerk who opens the window would not see where the first keys go,
// and an arrow would silently change the company shown.
void keepFocusVisible(QWidget *window);

} // namespace agregar::ui
