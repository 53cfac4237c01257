#include "export/ui/FolderDialog.h"

#include <QDir>

namespace agregar::exporting {

QString FolderDialog::startFolder()
{
    return QDir::homePath();
}

} // namespace agregar::exporting
