#pragma once

#include <QString>

namespace agregar::db {

// The text as an SQL string literal: in single quotes, each single quote inside it doubled, so
// that no value can end the literal and go on as SQL.
QString sqlStringLiteral(const QString &text);

} // namespace agregar::db
