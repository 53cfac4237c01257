#include "base/AnsiCodePage.h"

#include "base/Cp1252.h"

#include <windows.h>

namespace agregar::ansi {
namespace {

// Windows-1252 goes through the module's own table, so the host's texts and the files agree byte
// for byte; any other code page through the system.
bool ansiIsWindows1252()
{
    return GetACP() == 1252;
}

} // namespace

QString decode(const QByteArray &bytes)
{
    if (ansiIsWindows1252() || bytes.isEmpty())
        return cp1252::decode(bytes);
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.constData(), int(bytes.size()), wide.data(), size);
    return QString::fromStdWString(wide);
}

QByteArray encode(const QString &text)
{
    if (ansiIsWindows1252() || text.isEmpty())
        return cp1252::encode(text);
    const std::wstring wide = text.toStdWString();
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, "?", nullptr);
    QByteArray bytes(size, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), bytes.data(), size, "?", nullptr);
    return bytes;
}

} // namespace agregar::ansi
