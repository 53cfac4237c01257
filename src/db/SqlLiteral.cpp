/*
 * Quotes text for SQL, doubling inner quotes before adding the outer pair: d'água gives 'd''água'.
 */
#include "db/SqlLiteral.h"

namespace agregar::db {

QString sqlStringLiteral(const QString &text)
{
    QString literal = text;
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + literal + QLatin1Char('\'');
}

} // namespace agregar::db
