#include "db/OracleRoute_p.h"

#include "base/AgregarError.h"
#include "db/DatabaseConnection.h"
#include "db/OracleTokenizer.h"

#include <QSqlError>

namespace agregar::db {
namespace {

// The parameters of an Oracle statement, each name once, as first written.
QStringList oracleParameterNames(const QString &sql)
{
    QStringList names;
    for (const OracleToken &token : tokenizeOracle(sql)) {
        if (token.kind == OracleTokenKind::Parameter && !names.contains(token.text, Qt::CaseInsensitive))
            names << token.text;
    }
    return names;
}

} // namespace

// QOCI reports the scale of a number column as its precision, QODBC the column's ODBC type.
OracleRoute::OracleRoute(DatabaseConnection &connection)
    : QtSqlRoute(connection, connection.driverName() == QLatin1String("QOCI") ? qociValue : oracleOdbcValue)
{
}

std::unique_ptr<QSqlQuery> OracleRoute::prepare(const QString &sql, const StatementBindings &bindings) const
{
    const QStringList parameterNames = oracleParameterNames(sql);
    auto query = newQuery();
    if (!query->prepare(sql))
        throw DatabaseError(errorText(query->lastError()));
    for (const QString &name : parameterNames)
        query->bindValue(QLatin1Char(':') + name, bindings.value(name));
    return query;
}

bool OracleRoute::open(const QString &sql, const StatementBindings &bindings)
{
    return openPrepared(prepare(sql, bindings));
}

void OracleRoute::execute(const QString &sql, const StatementBindings &bindings)
{
    const auto query = prepare(sql, bindings);
    if (!query->exec())
        throw DatabaseError(errorText(query->lastError()));
}

} // namespace agregar::db
