#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace agregar::db {

// One SQLite statement ready to prepare: positional "?" placeholders, and for each of them, in
// order, the Oracle parameter name it stands for (as written, without the colon; a name used
// twice appears twice).
struct SqliteStatement
{
    QString sql;
    QStringList parameterNames;
};

// An Oracle statement becomes one SQLite statement, or, for an anonymous PL/SQL block, the
// statements of its body in order (the caller runs them as one unit, in one transaction).
struct SqliteTranslation
{
    QList<SqliteStatement> statements;
    bool isBlock = false;
};

// Translates Oracle statement text into SQLite text with Oracle's meaning on the embedded ERP
// database. Naming rules shared with the embedded schema and routines:
//   - an object of an ERP schema, SCHEMA.OBJECT, is the SQLite table or view SCHEMA__OBJECT;
//   - a routine SCHEMA.ROUTINE or SCHEMA.PACKAGE.ROUTINE is the SQLite function
//     SCHEMA__ROUTINE or SCHEMA__PACKAGE__ROUTINE, always called with parentheses;
//   - USER is ORA_USER(), SYSDATE is ORA_SYSDATE(), DUAL is the one-row table DUAL;
//   - SET ROLE r IDENTIFIED BY p is SELECT ORA_SET_ROLE('R', 'p');
//   - decode, nvl, to_char, to_number, upper and lower stay as calls of functions of those names,
//     which the embedded database registers with Oracle's behaviour.
// Unquoted identifiers are written in upper case, so result columns carry Oracle's names.
// Throws DatabaseError when the text cannot be translated.
SqliteTranslation translateOracleToSqlite(const QString &oracleSql);

// The ERP schemas whose qualified names the translation rewrites.
const QStringList &erpSchemas();

} // namespace agregar::db
