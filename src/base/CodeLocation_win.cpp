#include "base/CodeLocation.h"

#include <QDir>
#include <QFileInfo>
#include <windows.h>

namespace agregar {

QString codeFileDirectory()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&codeFileDirectory), &module))
        return QString();
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD size = GetModuleFileNameW(module, path, DWORD(std::size(path)));
    if (size == 0 || size >= std::size(path))
        return QString();
    return QFileInfo(QDir::fromNativeSeparators(QString::fromWCharArray(path, int(size)))).absolutePath();
}

} // namespace agregar
