#pragma once

#include "db/QtSqlRoute_p.h"

namespace agregar::db {

// SQLite through the SQLite ODBC driver: the text through the dialect adapter, with the values
// written into it as SQLite literals.
class OdbcLiteralRoute final : public QtSqlRoute
{
public:
    explicit OdbcLiteralRoute(DatabaseConnection &connection);

    bool open(const QString &sql, const StatementBindings &bindings) override;
    void execute(const QString &sql, const StatementBindings &bindings) override;

private:
    std::unique_ptr<QSqlQuery> prepare(
        const SqliteStatement &statement, const StatementBindings &bindings) const;
};

} // namespace agregar::db
