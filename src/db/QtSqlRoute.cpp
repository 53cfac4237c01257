#include "base/AgregarError.h"
#include "base/LongWork.h"
#include "db/DatabaseConnection.h"
#include "db/QtSqlRoute_p.h"
#include "db/SqlStatement.h"

#include <QSqlError>
#include <QSqlRecord>

namespace agregar::db {

QtSqlRoute::QtSqlRoute(DatabaseConnection &connection, ColumnValue columnValue)
    : StatementRoute(connection)
    , m_columnValue(columnValue)
{
}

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
    return m_columnValue(m_query->value(index), m_fields.at(index));
}

} // namespace agregar::db
