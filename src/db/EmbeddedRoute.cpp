#include "base/AgregarError.h"
#include "db/DatabaseConnection.h"
#include "db/EmbeddedQuery.h"
#include "db/EmbeddedRoute_p.h"

#include <algorithm>
#include <sqlite3.h>

namespace agregar::db {
namespace {

void runOnHandle(sqlite3 *handle, const char *sql)
{
    if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)).trimmed());
}

} // namespace

EmbeddedRoute::EmbeddedRoute(DatabaseConnection &connection)
    : StatementRoute(connection)
{
}

EmbeddedRoute::~EmbeddedRoute() = default;

const std::vector<std::unique_ptr<EmbeddedQuery>> &EmbeddedRoute::prepared(const QString &sql)
{
    // A closed connection has finalized the statements; they are prepared again on the new one.
    const bool current = sql == m_preparedText && !m_prepared.empty()
        && std::all_of(
            m_prepared.cbegin(), m_prepared.cend(), [](const auto &query) { return query->isPrepared(); });
    if (current)
        return m_prepared;
    m_prepared.clear();
    m_preparedText.clear();
    m_translation = translateOracleToSqlite(sql);
    for (const SqliteStatement &statement : std::as_const(m_translation.statements))
        m_prepared.push_back(std::make_unique<EmbeddedQuery>(m_connection, statement.sql));
    m_preparedText = sql;
    return m_prepared;
}

bool EmbeddedRoute::open(const QString &sql, const StatementBindings &bindings)
{
    const auto &queries = prepared(sql);
    requireOneQuery(m_translation);
    EmbeddedQuery &query = *queries.front();
    query.run(bindings.sqliteValues(m_translation.statements.first().parameterNames));
    m_rows = &query;
    return query.hasRow();
}

void EmbeddedRoute::execute(const QString &sql, const StatementBindings &bindings)
{
    const auto &queries = prepared(sql);
    sqlite3 *handle = embeddedHandle(m_connection.database());
    requireNotPulsing(handle);
    const UnitTransaction transaction { [handle] { runOnHandle(handle, "BEGIN"); },
        [handle] { runOnHandle(handle, "COMMIT"); },
        [handle] { sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr); } };
    runAsOneUnit(qsizetype(queries.size()), transaction, [&] {
        for (std::size_t i = 0; i < queries.size(); ++i) {
            queries[i]->run(bindings.sqliteValues(m_translation.statements.at(qsizetype(i)).parameterNames));
            queries[i]->reset();
        }
    });
}

bool EmbeddedRoute::next()
{
    m_rows->next();
    return m_rows->hasRow();
}

void EmbeddedRoute::close()
{
    if (m_rows)
        m_rows->reset();
    m_rows = nullptr;
}

QStringList EmbeddedRoute::columnNames() const
{
    return m_rows->columnNames();
}

QVariant EmbeddedRoute::value(int index) const
{
    return m_rows->value(index);
}

RawValue EmbeddedRoute::rawValue(int index) const
{
    return m_rows->rawValue(index);
}

} // namespace agregar::db
