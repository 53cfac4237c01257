#pragma once

#include <QProxyStyle>

class QTransform;

namespace agregar::ui {

// The application's own style, with the frames of line edits and combo boxes kept whole at
// fractional scale factors. Qt's Windows style rounds the rectangle it draws a field's frame in
// otherwise than the area the field may paint: at 125 %, a field that starts half a device pixel
// into a pixel and is three quarters of one longer than whole pixels gets a frame one device pixel
// wider (or taller) than its area, and its right (or bottom) border is cut off. Such a frame is
// drawn one logical pixel narrower (or shorter) here, wholly inside the field.
class WholeFrameStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget) const override;

    // The rectangle to draw a frame in so that all of it lands in the device pixels that `rect`
    // covers under the painter's device transform `device`.
    static QRect frameInsideArea(const QRect &rect, const QTransform &device);
};

// Wraps the running application's style in a WholeFrameStyle, once.
void useWholeFrameStyle();

} // namespace agregar::ui
