#include "export/ui/FolderDialog.h"

namespace agregar::exporting {

QString FolderDialog::startFolder()
{
    return QStringLiteral("C:/");
}

} // namespace agregar::exporting
