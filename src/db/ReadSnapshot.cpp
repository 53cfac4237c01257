#include "db/ReadSnapshot.h"

#include "base/AgregarError.h"
#include "db/DatabaseConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace agregar::db {
namespace {

[[noreturn]] void failBeginning(const QSqlError &error)
{
    throw DatabaseError(
        QStringLiteral("Não foi possível começar a leitura do banco de dados: %1").arg(errorText(error)));
}

} // namespace

ReadSnapshot::ReadSnapshot(DatabaseConnection &connection)
    : m_connection(connection)
{
    m_connection.ensureOpen();
    QSqlDatabase db = m_connection.database();
    QSqlQuery begin(db);
    // SQLite reads one snapshot for a whole transaction by itself. It is begun by a statement, so
    // that an ODBC driver keeps its automatic commit (and its way of describing columns) as it is.
    if (m_connection.usesSqliteDialect()) {
        if (!begin.exec(QStringLiteral("BEGIN")))
            failBeginning(begin.lastError());
        return;
    }
    // Oracle only when told, as the first statement of a transaction the driver keeps open.
    if (!db.transaction())
        failBeginning(db.lastError());
    if (!begin.exec(QStringLiteral("SET TRANSACTION READ ONLY"))) {
        const QSqlError error = begin.lastError();
        db.rollback();
        failBeginning(error);
    }
}

ReadSnapshot::~ReadSnapshot()
{
    // Nothing was written: ending it keeps nothing and loses nothing.
    QSqlDatabase db = m_connection.database();
    if (!db.isOpen())
        return;
    if (m_connection.usesSqliteDialect())
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    else
        db.rollback();
}

} // namespace agregar::db
