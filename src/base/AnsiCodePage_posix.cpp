#include "base/AnsiCodePage.h"

#include "base/Cp1252.h"

namespace agregar::ansi {

QString decode(const QByteArray &bytes)
{
    return cp1252::decode(bytes);
}

QByteArray encode(const QString &text)
{
    return cp1252::encode(text);
}

} // namespace agregar::ansi
