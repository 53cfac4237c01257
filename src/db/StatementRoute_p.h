#pragma once

#include "db/OracleDialect.h"
#include "db/RowSource.h"
#include "db/StatementBindings.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// How a statement reaches the database. The statement helper (SqlStatement) keeps the text, the
// bound values and the column names; its route, chosen once for the connection it runs on, sends
// the text and reads the rows.
namespace agregar::db {

class DatabaseConnection;

// A whole number of any integer type (not a double) as 64 bits; nothing for other types.
std::optional<qint64> integerValue(const QVariant &value);
// A value as SQLite takes it: dates in the embedded date form, narrow numbers widened.
QVariant embeddedBindValue(const QVariant &value);
// A query opens one statement; a block (or a text translated into several) only executes.
void requireOneQuery(const SqliteTranslation &translation);

// What a database offers to make several statements one unit. rollback never throws.
struct UnitTransaction
{
    std::function<void()> begin;
    std::function<void()> commit;
    std::function<void()> rollback;
};

// Runs statementCount statements so that they succeed or fail whole, as an Oracle anonymous block
// does: more than one run inside the transaction, which is rolled back when any of them, or the
// commit, fails.
void runAsOneUnit(
    qsizetype statementCount, const UnitTransaction &transaction, const std::function<void()> &run);

class StatementRoute
{
public:
    virtual ~StatementRoute() = default;

    // Whether this route still serves the connection as it is open now: the same driver and dialect.
    bool serves(const DatabaseConnection &connection) const;

    // Runs a query and stands on its first row: whether there is one.
    virtual bool open(const QString &sql, const StatementBindings &bindings) = 0;
    virtual void execute(const QString &sql, const StatementBindings &bindings) = 0;
    // Goes to the next row: whether there is one.
    virtual bool next() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual QStringList columnNames() const = 0;
    virtual QVariant value(int index) const = 0;
    virtual RawValue rawValue(int) const { return {}; }

protected:
    explicit StatementRoute(DatabaseConnection &connection);

    DatabaseConnection &m_connection;
    const QString m_driverName;
    const bool m_sqliteDialect;
};

// The route for an open connection: the embedded one on QSQLITE, SQLite literals through ODBC,
// otherwise Oracle.
std::unique_ptr<StatementRoute> makeStatementRoute(DatabaseConnection &connection);

} // namespace agregar::db
