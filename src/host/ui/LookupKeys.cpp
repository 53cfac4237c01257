#include "host/ui/LookupKeys.h"

#include <QAction>
#include <QKeyEvent>

namespace agregar::ui {

QList<QKeySequence> lookupKeys()
{
    return { QKeySequence(Qt::Key_F4), QKeySequence(Qt::AltModifier | Qt::Key_Down) };
}

bool isLookupKey(const QKeyEvent &event)
{
    // An arrow of the number pad is the same arrow.
    const QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key()));
    return lookupKeys().contains(QKeySequence(pressed));
}

void giveLookupKeys(QAction *button)
{
    button->setShortcuts(lookupKeys());
    button->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace agregar::ui
