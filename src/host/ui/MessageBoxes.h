#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QMessageBox;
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

// The real boxes, built but not shown, so that tests can look at them. Their title is the caption
// of the window they belong to, or "AGREGAR-RS" when there is none; their buttons speak the
// language of Qt's installed translations.
std::unique_ptr<QMessageBox> createQuestionBox(QWidget *parent, const QString &text);
std::unique_ptr<QMessageBox> createMessageBox(QWidget *parent, MessageBoxes::Kind kind, const QString &text);

// Paints the window again, whole, after a box closed over it and before work that holds the
// thread: without a compositor the area the box covered stays painted over until it is. Later
// paints come from the work's own serving (LongWork), which this goes through.
void paintAreaUnderClosedBox(QWidget *window);

// Runs an action of a window; an error it raises is shown in an error box with its own text,
// as the host's default error display does, and ends the action.
void runShowingErrors(QWidget *parent, const std::function<void()> &action);

// Runs an action; the text of the error that ended it, for a caller that shows it later.
std::optional<QString> errorTextOf(const std::function<void()> &action);

} // namespace agregar::ui
