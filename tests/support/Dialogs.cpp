#include "support/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

namespace agregar::testing {
namespace {

// Far beyond any window of the suite, even under the sanitizers or a loaded machine; only a window
// that never comes meets it.
constexpr int kPatienceMs = 30000;

// Active as QTest tells it: the window system gave the window the keyboard. (The widget's own
// isActiveWindow() can stay false on the offscreen platform for a window shown again.)
bool isActive(QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle && handle->isActive();
}

void closeModal(QWidget &modal)
{
    if (auto *dialog = qobject_cast<QDialog *>(&modal))
        dialog->reject();
    else
        modal.close();
}

} // namespace

ModalDialogWatch::ModalDialogWatch(Accepts accepts, Action action)
    : m_accepts(std::move(accepts))
    , m_action(std::move(action))
    , m_deadline(kPatienceMs)
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start(10);
}

void ModalDialogWatch::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    const bool accepted = modal && m_accepts(*modal);
    if (accepted && isActive(*modal)) {
        actOn(*modal);
    } else if (m_deadline.hasExpired()) {
        giveUp(modal);
    } else if (accepted) {
        modal->activateWindow();
    }
}

void ModalDialogWatch::actOn(QWidget &window)
{
    m_timer.stop();
    m_acted = true;
    const QPointer<QWidget> guard(&window);
    m_action(window);
    if (QTest::currentTestFailed() && guard && guard->isVisible())
        closeModal(*guard);
}

void ModalDialogWatch::giveUp(QWidget *modal)
{
    m_timer.stop();
    QString failure = QStringLiteral("no modal window came");
    if (modal) {
        failure = QStringLiteral("%1 \"%2\" %3")
                      .arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(),
                          m_accepts(*modal) ? QStringLiteral("never became active")
                                            : QStringLiteral("is up instead of the expected window"));
    }
    QTest::qFail(qPrintable(failure), __FILE__, __LINE__);
    if (modal)
        closeModal(*modal);
}

std::unique_ptr<ModalDialogWatch> whenShown(QDialog &dialog, std::function<void()> action)
{
    return std::make_unique<ModalDialogWatch>(
        [&dialog](QWidget &modal) { return &modal == &dialog; }, [action](QWidget &) { action(); });
}

void typeNameAndEnter(QFileDialog &dialog, const QString &name)
{
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY2(field, "the file dialog has no name field");
    field->setFocus();
    field->setText(name);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace agregar::testing
