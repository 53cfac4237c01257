/*
 * Builds a toolbar button in one call; the parent widget, when given, owns it and deletes it.
 */
#include "host/ui/FlatToolButton.h"

#include <QToolButton>

namespace agregar::ui {

QToolButton *flatToolButton(
    QWidget *parent, const QString &name, const QString &caption, const QIcon &icon, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Auto-raise draws the raised frame only while the mouse is over the button.
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace agregar::ui
