#include "host/ui/WindowServing.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace agregar::ui {
namespace {

// Drops the user's input to every window of the module for as long as it is installed, noting Esc.
class HeldInput : public QObject
{
public:
    bool escapePressed = false;

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                escapePressed = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            // Only the title bar's close; a window the program itself closes goes.
            if (!event->spontaneous())
                return false;
            event->ignore();
            return true;
        default:
            return false;
        }
    }
};

} // namespace

WindowServing::WindowServing()
    : m_outer(LongWork::installServer(this))
{
}

WindowServing::~WindowServing()
{
    LongWork::installServer(m_outer);
}

bool WindowServing::serve()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return false;
    HeldInput held;
    application->installEventFilter(&held);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    application->removeEventFilter(&held);
    return held.escapePressed;
}

} // namespace agregar::ui
