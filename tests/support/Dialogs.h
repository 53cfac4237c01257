#pragma once

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QDialog;
class QFileDialog;

namespace agregar::testing {

// Acts once on a modal window that the code under test opens and runs in its own modal loop. That
// loop serves this watch's timer; the action runs when the window is the application's active
// modal widget, active (its focus settled) and ready as the caller says: the test waits on the
// window's state, never on a time. An action that fails the test closes the window, so the loop
// returns and the test ends; a window that never comes fails the test after a generous limit
// instead of holding it until CTest stops it. Destroying the watch stops it.
class ModalDialogWatch
{
public:
    using Accepts = std::function<bool(QWidget &)>;
    using Action = std::function<void(QWidget &)>;

    ModalDialogWatch(Accepts accepts, Action action);
    ModalDialogWatch(const ModalDialogWatch &) = delete;
    ModalDialogWatch &operator=(const ModalDialogWatch &) = delete;

    // Whether the action ran.
    bool acted() const { return m_acted; }

private:
    void poll();
    void actOn(QWidget &window);
    void giveUp(QWidget *modal);

    Accepts m_accepts;
    Action m_action;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    bool m_acted = false;
};

// Runs action on the next modal window of type Window that is up, active and, when given, ready.
// Keep the watch while the code under test runs: `const auto watch = whenModal<QFileDialog>(...)`.
template <typename Window = QWidget>
[[nodiscard]] std::unique_ptr<ModalDialogWatch> whenModal(
    std::function<void(Window &)> action, std::function<bool(Window &)> ready = {})
{
    return std::make_unique<ModalDialogWatch>(
        [ready](QWidget &modal) {
            auto *window = qobject_cast<Window *>(&modal);
            return window && (!ready || ready(*window));
        },
        [action](QWidget &modal) { action(static_cast<Window &>(modal)); });
}

// Runs action once the given dialog is the active modal window (its modal loop entered).
[[nodiscard]] std::unique_ptr<ModalDialogWatch> whenShown(QDialog &dialog, std::function<void()> action);

// Types name into a file dialog's name field and presses Enter, as a clerk does, so that the
// dialog's own accept decides what was chosen (with every check it makes).
void typeNameAndEnter(QFileDialog &dialog, const QString &name);

} // namespace agregar::testing
