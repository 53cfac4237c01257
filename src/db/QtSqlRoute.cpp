#include "base/AgregarError.h"
#include "base/LongWork.h"
#include "db/DatabaseConnection.h"
#include "db/OracleTokenizer.h"
#include "db/SqlStatement.h"
#include "db/StatementRoutes_p.h"

#include <QSqlError>
#include <QSqlRecord>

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

std::unique_ptr<QSqlQuery> QtSqlRoute::newQuery() const
{
    auto query = std::make_unique<QSqlQuery>(m_connection.database());
    query->setForwardOnly(true);
    return query;
}

bool QtSqlRoute::openPrepared(std::unique_ptr<QSqlQuery> query)
{
    if (!query->exec())
        throw DatabaseError(errorText(query->lastError()));
    // The columns are described once here: reading them from the record copies them each time.
    const QSqlRecord record = query->record();
    m_fields.clear();
    m_columnNames.clear();
    for (int i = 0; i < record.count(); ++i) {
        m_fields.append(record.field(i));
        m_columnNames << record.fieldName(i);
    }
    m_query = std::move(query);
    // Long work is served before every fetch, the first one too.
    LongWork::pulse();
    return next();
}

bool QtSqlRoute::next()
{
    const bool hasRow = m_query->next();
    if (!hasRow && m_query->lastError().isValid())
        throw DatabaseError(errorText(m_query->lastError()));
    return hasRow;
}

QVariant QtSqlRoute::value(int index) const
{
    return sessionValue(m_query->value(index), m_fields.at(index), m_driverName, m_sqliteDialect);
}

OracleRoute::OracleRoute(DatabaseConnection &connection)
    : QtSqlRoute(connection)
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
