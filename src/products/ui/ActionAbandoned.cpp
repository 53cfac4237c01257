/*
 * Runs a window action under the error display and quietly ends one that was abandoned.
 */
#include "products/ui/ActionAbandoned.h"

#include "host/ui/MessageBoxes.h"

namespace agregar::products::ui {

void runAbandonable(QWidget *parent, const std::function<void()> &action)
{
    try {
        agregar::ui::runShowingErrors(parent, action);
    } catch (const ActionAbandoned &) {
    }
}

} // namespace agregar::products::ui
