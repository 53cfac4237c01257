#pragma once

#include <QSqlField>
#include <QVariant>

#include <optional>

// How each QtSql route reads a value that its driver gave for a column, so that every driver yields
// the same values: fractional numbers as double, whole numbers as int (qlonglong beyond 32 bits),
// dates as QDateTime (the wall-clock time, labelled UTC), Null as a null QVariant. The embedded
// route reads its values through SQLite's own interface (EmbeddedQuery) by the same rules.
namespace agregar::db {

// What every route reads alike: Null, whole numbers of an integer type, dates. Nothing for the rest
// (numbers of a floating type, texts, anything else), which each route's own mapping reads.
std::optional<QVariant> commonValue(const QVariant &raw);

// A route's own mapping; each starts with commonValue.
using ColumnValue = QVariant (*)(const QVariant &raw, const QSqlField &column);

// Oracle through QOCI: a number is whole when its column is (NUMBER(p) or NUMBER(p,0)), which QOCI
// reports as a precision of 0.
QVariant qociValue(const QVariant &raw, const QSqlField &column);
// Oracle through QODBC: a number is whole when its column is a decimal type without a scale.
QVariant oracleOdbcValue(const QVariant &raw, const QSqlField &column);
// SQLite through the SQLite ODBC driver: numbers as stored, a text in the embedded date form is a
// date, and the text of an expression's number is that number.
QVariant sqliteOdbcValue(const QVariant &raw, const QSqlField &column);

} // namespace agregar::db
