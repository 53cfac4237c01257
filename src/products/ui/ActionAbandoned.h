#pragma once

#include <functional>

class QWidget;

namespace agregar::products::ui {

// Ends a window action silently after its own message was shown: whoever called the action ends
// with it (a reload called by the import ends the import without its completion message).
// Deliberately not an error, so the error display lets it pass.
struct ActionAbandoned
{
};

// Runs a window action, showing its errors in an error box; an abandoned action just ends.
void runAbandonable(QWidget *parent, const std::function<void()> &action);

} // namespace agregar::products::ui
