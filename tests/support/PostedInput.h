#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <utility>

namespace agregar::testing {

// Input as the window system delivers it: queued, reaching the widget when the event loop runs.
inline void postKey(QWidget *to, Qt::Key key, const QString &text = {})
{
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

inline void postClick(QWidget *to)
{
    const QPointF centre = QRectF(to->rect()).center();
    for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QCoreApplication::postEvent(to,
            new QMouseEvent(type, centre, to->mapToGlobal(centre), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
    }
}

// Runs an action when the event loop delivers the event this posts to itself.
class WhenDelivered : public QObject
{
public:
    explicit WhenDelivered(std::function<void()> action)
        : m_action(std::move(action))
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

// Runs an action the first time the object gets an event of the type that the test accepts.
class OnFirstEvent : public QObject
{
public:
    OnFirstEvent(QObject *watched, QEvent::Type type, std::function<void()> action,
        std::function<bool()> accepted = {})
        : m_type(type)
        , m_action(std::move(action))
        , m_accepted(std::move(accepted))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type && m_action && (!m_accepted || m_accepted()))
            std::exchange(m_action, nullptr)();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_action;
    std::function<bool()> m_accepted;
};

} // namespace agregar::testing
