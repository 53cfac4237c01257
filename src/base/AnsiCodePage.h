#pragma once

#include <QByteArray>
#include <QString>

// The host's 8-bit texts (the parameter block, the error text it reads back) are in the system's
// ANSI code page: Windows-1252 on the Brazilian machines the module is made for, and on every
// platform without such a setting.
namespace agregar::ansi {

QString decode(const QByteArray &bytes);
// Characters the code page lacks become '?'.
QByteArray encode(const QString &text);

} // namespace agregar::ansi
