#pragma once

#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

namespace agregar::ui {

// A flat toolbar button with its glyph and caption (an "&" marks its Alt key), which takes no
// focus, so the field being typed in keeps it.
QToolButton *flatToolButton(QWidget *parent, const QString &name, const QString &caption, const QIcon &icon,
    const QString &hint = QString());

} // namespace agregar::ui
