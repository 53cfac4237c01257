#pragma once

#include <QSqlDatabase>
#include <QString>

namespace agregar::erp {

// Makes an open QSQLITE connection behave as an ERP session (erp/ServerRoutines.h). Throws
// DatabaseError.
void installRoutines(QSqlDatabase &db);

// Logs the database user on: checks the password against the database's user table and makes
// the user the session's USER. A wrong user or password fails with Oracle's logon error
// "ORA-01017: invalid username/password; logon denied". Throws DatabaseError.
void logon(QSqlDatabase &db, const QString &user, const QString &password);

} // namespace agregar::erp
