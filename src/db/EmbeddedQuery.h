#pragma once

#include "db/RowSource.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace agregar::db {

class DatabaseConnection;

// The SQLite handle of an open QSQLITE connection (DatabaseError otherwise).
sqlite3 *embeddedHandle(const QSqlDatabase &db);

// Lets long work (LongWork) go on pulsing while one statement of this connection runs for long,
// and lets a statement that only reads stop when the work was cancelled. Set when it opens.
void pulseDuringStatements(sqlite3 *handle);
// DatabaseError while this connection pulses from inside one of its statements: SQLite allows no
// other statement on it until that one goes on.
void requireNotPulsing(sqlite3 *handle);

// One statement on the embedded database, prepared once through SQLite's own interface and run as
// often as needed: its rows are read as UTF-8 straight from SQLite, without QtSql's result layer,
// which converts and caches every value. Values follow the session's mapping (ColumnValues_p.h):
// integers as int (qlonglong beyond 32 bits), reals as double, a text in the embedded date form
// as its QDateTime (UTC-labelled wall clock), other texts as QString, Null as a null QVariant.
// The connection finalizes it when it closes; using it after that is a DatabaseError.
class EmbeddedQuery
{
public:
    EmbeddedQuery(DatabaseConnection &connection, const QString &sql);
    ~EmbeddedQuery();
    EmbeddedQuery(const EmbeddedQuery &) = delete;
    EmbeddedQuery &operator=(const EmbeddedQuery &) = delete;

    // Runs the statement with the values bound in order; stands on the first row, if any.
    void run(const QVariantList &values);
    bool hasRow() const { return m_hasRow; }
    void next();
    // Ends the current run, keeping the statement prepared.
    void reset();
    void finalize();
    bool isPrepared() const { return m_statement != nullptr; }

    int columnCount() const { return int(m_columnNames.size()); }
    const QStringList &columnNames() const { return m_columnNames; }
    QVariant value(int index) const;
    RawValue rawValue(int index) const;

private:
    void bind(const QVariantList &values);
    void step();
    [[noreturn]] void fail() const;

    DatabaseConnection &m_connection;
    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QStringList m_columnNames;
    bool m_hasRow = false;
};

} // namespace agregar::db
