#include "base/CodeLocation.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace agregar {

QString codeFileDirectory()
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void *>(&codeFileDirectory), &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace agregar
