#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace agregar::ui {

// Every message box of the module goes through here, so tests can answer and record them.
class MessageBoxes
{
public:
    enum class Kind { Warning, Information, Error };

    virtual ~MessageBoxes() = default;
    // Confirmation with Yes and No; true for Yes.
    virtual bool askYesNo(QWidget *parent, const QString &text) = 0;
    // A box with an OK button.
    virtual void show(QWidget *parent, Kind kind, const QString &text) = 0;

    // The one in use: real message boxes unless a test installed its own.
    static MessageBoxes &current();
    static void install(MessageBoxes *boxes); // nullptr restores the real ones
};

// Runs an action of a window; an error it raises is shown in an error box with its own text,
// as the host's default error display does, and ends the action.
void runShowingErrors(QWidget *parent, const std::function<void()> &action);

} // namespace agregar::ui
