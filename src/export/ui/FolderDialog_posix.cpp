/*
 * Starts the folder choice in the home folder Qt reports.
 */
#include "export/ui/FolderDialog.h"

#include <QDir>

namespace agregar::exporting::ui {

QString FolderDialog::startFolder()
{
    return QDir::homePath();
}

} // namespace agregar::exporting::ui
