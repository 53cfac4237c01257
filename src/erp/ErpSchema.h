#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace agregar::erp {

// Creates every table and view of the ERP database contract, with the columns the module's
// statements read and write, in an empty SQLite database. Throws DatabaseError.
void createSchema(QSqlDatabase &db);

// Administration of the embedded server (what a DBA does on Oracle). Passwords are stored as
// salted hashes, never in the clear. All throw DatabaseError.
void createUser(QSqlDatabase &db, const QString &user, const QString &password);
void setRolePassword(QSqlDatabase &db, const QString &role, const QString &password);
void grantCompany(QSqlDatabase &db, const QString &user, int companyCode);
// SYSDATE is the machine clock shifted by this many seconds (0 by default)...
void setServerClockOffset(QSqlDatabase &db, qint64 seconds);
// ...or, when set, this fixed instant (an invalid value clears it).
void setServerClockFixed(QSqlDatabase &db, const QDateTime &instant);

} // namespace agregar::erp
