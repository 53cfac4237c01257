#pragma once

#include <QKeySequence>
#include <QList>

class QAction;
class QKeyEvent;

namespace agregar::ui {

// The keys that open a lookup field's chooser (a search, a folder dialog), as in the ERP's lookup
// fields: F4 and Alt+Down.
QList<QKeySequence> lookupKeys();
bool isLookupKey(const QKeyEvent &event);

// The field's button answers the lookup keys while its field has the focus.
void giveLookupKeys(QAction *button);

} // namespace agregar::ui
