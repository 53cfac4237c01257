#pragma once

#include "db/QtSqlRoute_p.h"

namespace agregar::db {

// Oracle, through QOCI or QODBC: the text as written, its :name parameters bound by name.
class OracleRoute final : public QtSqlRoute
{
public:
    explicit OracleRoute(DatabaseConnection &connection);

    bool open(const QString &sql, const StatementBindings &bindings) override;
    void execute(const QString &sql, const StatementBindings &bindings) override;

private:
    std::unique_ptr<QSqlQuery> prepare(const QString &sql, const StatementBindings &bindings) const;
};

} // namespace agregar::db
