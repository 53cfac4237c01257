#include "erp/EmbeddedRoutines.h"

#include "base/AgregarError.h"
#include "db/EmbeddedQuery.h"
#include "erp/ServerRoutines.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace agregar::erp {

void installRoutines(QSqlDatabase &db)
{
    try {
        installServerRoutines(db::embeddedHandle(db));
    } catch (const std::runtime_error &error) {
        throw DatabaseError(QString::fromUtf8(error.what()));
    }
}

void logon(QSqlDatabase &db, const QString &user, const QString &password)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT ORA_LOGON(?, ?)")))
        throw DatabaseError(query.lastError().databaseText());
    query.addBindValue(user);
    query.addBindValue(password);
    // Through the SQLite ODBC driver the routine runs when its row is fetched.
    if (!query.exec() || (!query.next() && query.lastError().isValid()))
        throw DatabaseError(query.lastError().databaseText());
}

} // namespace agregar::erp
