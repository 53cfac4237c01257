#include "host/ui/WholeFrameStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace agregar::ui {
namespace {

template <typename Option> Option fittedCopy(const Option &option, const QPainter *painter)
{
    Option fitted(option);
    fitted.rect = WholeFrameStyle::frameInsideArea(option.rect, painter->deviceTransform());
    return fitted;
}

} // namespace

QRect WholeFrameStyle::frameInsideArea(const QRect &rect, const QTransform &device)
{
    if (device.type() > QTransform::TxScale)
        return rect;
    const QRectF onDevice = device.mapRect(QRectF(rect));
    // The style rounds the rectangle's position and size (QRectF::toRect); the area a widget may
    // paint has its corners rounded.
    const QRect drawn = onDevice.toRect();
    QRect fitted = rect;
    if (drawn.right() > qRound(onDevice.right()) - 1)
        fitted.setRight(rect.right() - 1);
    if (drawn.bottom() > qRound(onDevice.bottom()) - 1)
        fitted.setBottom(rect.bottom() - 1);
    return fitted;
}

void WholeFrameStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    if (frame && (element == PE_PanelLineEdit || element == PE_FrameLineEdit)) {
        const QStyleOptionFrame fitted = fittedCopy(*frame, painter);
        QProxyStyle::drawPrimitive(element, &fitted, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void WholeFrameStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
    if (combo && control == CC_ComboBox) {
        const QStyleOptionComboBox fitted = fittedCopy(*combo, painter);
        QProxyStyle::drawComplexControl(control, &fitted, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void useWholeFrameStyle()
{
    if (qobject_cast<WholeFrameStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new WholeFrameStyle(QStyleFactory::create(QApplication::style()->name())));
}

} // namespace agregar::ui
