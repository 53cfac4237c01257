/*
 * Starts the folder choice at a fixed drive root, written with Qt's forward slash.
 */
#include "export/ui/FolderDialog.h"

namespace agregar::exporting::ui {

QString FolderDialog::startFolder()
{
    return QStringLiteral("C:/");
}

} // namespace agregar::exporting::ui
