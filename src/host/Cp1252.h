#pragma once

#include <QByteArray>
#include <QString>

namespace agregar::cp1252 {

// Windows-1252 is the ANSI code page of the Portuguese-language systems the files go to.
QString decode(const QByteArray &bytes);
// Characters without a Windows-1252 byte become '?'.
QByteArray encode(const QString &text);

} // namespace agregar::cp1252
