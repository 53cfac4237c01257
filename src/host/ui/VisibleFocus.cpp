#include "host/ui/VisibleFocus.h"

#include <QWidget>

namespace agregar::ui {

void keepFocusVisible(QWidget *window)
{
    // The styles draw the focus frame once the window carries this mark, which Qt itself sets at
    // the first Tab or access key and never takes away.
    window->setAttribute(Qt::WA_KeyboardFocusChange);
}

} // namespace agregar::ui
