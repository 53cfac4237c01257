#pragma once

#include "db/ColumnValues_p.h"
#include "db/StatementRoute_p.h"

#include <QList>
#include <QSqlField>
#include <QSqlQuery>
#include <memory>

namespace agregar::db {

// What the QtSql routes share: the open query, its columns described once, values read by the
// route's own mapping (ColumnValues_p.h).
class QtSqlRoute : public StatementRoute
{
public:
    bool next() override;
    void close() override { m_query.reset(); }
    bool isOpen() const override { return m_query != nullptr; }
    QStringList columnNames() const override { return m_columnNames; }
    QVariant value(int index) const override;

protected:
    QtSqlRoute(DatabaseConnection &connection, ColumnValue columnValue);
    std::unique_ptr<QSqlQuery> newQuery() const;
    // Runs the prepared query and stands on its first row: whether there is one.
    bool openPrepared(std::unique_ptr<QSqlQuery> query);

private:
    std::unique_ptr<QSqlQuery> m_query;
    QList<QSqlField> m_fields;
    QStringList m_columnNames;
    const ColumnValue m_columnValue;
};

} // namespace agregar::db
