#pragma once

#include <QEvent>
#include <QObject>
#include <QStringList>
#include <utility>

namespace agregar::testing {

// Notes, in order, the events of interest to a test on the widgets it watches.
class EventOrder : public QObject
{
public:
    QList<std::pair<QObject *, QEvent::Type>> watched;
    QStringList names;
    QStringList seen;

    void watch(QObject *object, QEvent::Type type, const QString &name)
    {
        watched.append({ object, type });
        names << name;
        object->installEventFilter(this);
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        const int at = watched.indexOf(std::pair { object, event->type() });
        if (at >= 0)
            seen << names.at(at);
        return false;
    }
};

} // namespace agregar::testing
