#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace agregar::cp1252 {

// Windows-1252 is the ANSI code page of the Portuguese-language systems the files go to.
QString decode(QByteArrayView bytes);
// Characters without a Windows-1252 byte become '?'.
QByteArray encode(const QString &text);
// The text with each character outside the basic plane (two UTF-16 units) as the one '?' that
// encode makes of it, so that its length is the number of bytes it will take.
QString oneUnitPerByte(const QString &text);

} // namespace agregar::cp1252
