#pragma once

#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace agregar::testing {

// Draws as Fusion does and notes every primitive drawn through it, with the area, state and
// colours it was given: a test can tell what a widget painted, and where, without reading pixels.
// Set it on the very widget that paints (a style does not pass to children).
class RecordingStyle : public QProxyStyle
{
public:
    struct Primitive
    {
        PrimitiveElement element;
        QRect rect;
        State state;
        QPalette palette;
    };

    RecordingStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    QList<Primitive> drawnOf(PrimitiveElement element) const
    {
        QList<Primitive> found;
        for (const Primitive &primitive : m_drawn) {
            if (primitive.element == element)
                found << primitive;
        }
        return found;
    }
    void clear() { m_drawn.clear(); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        m_drawn.append({ element, option->rect, option->state, option->palette });
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    mutable QList<Primitive> m_drawn;
};

} // namespace agregar::testing
