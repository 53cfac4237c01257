#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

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

// User and role names are Oracle identifiers: unquoted, so kept in upper case (erp/LetterCase.h).
QString oracleName(const QString &name);

// A stored password: a random salt and the digest of salt and password (erp/PasswordDigest.h),
// both in hex.
struct PasswordHash
{
    QString salt;
    QString hash;
};
PasswordHash hashPassword(const QString &password);

// The one text form of dates in the embedded database, time always present, so that text
// comparison orders them and BETWEEN behaves as on Oracle's DATE.
QString toErpDateTime(const QDateTime &dateTime);
QString toErpDate(const QDate &date);

// Runs one statement with positional values; throws DatabaseError with the database's text.
void execute(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

} // namespace agregar::erp
