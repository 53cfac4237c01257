#include "db/ColumnValues_p.h"

#include "db/SqlStatement.h"
#include "db/StatementRoute_p.h"

#include <QRegularExpression>
#include <cmath>

namespace agregar::db {
namespace {

// ODBC's SQL_NUMERIC, SQL_DECIMAL and SQL_VARCHAR.
constexpr int kOdbcNumeric = 2;
constexpr int kOdbcDecimal = 3;
constexpr int kOdbcVarchar = 12;

bool isFloating(const QVariant &raw)
{
    return raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::Float;
}

std::optional<qint64> wholeDouble(double value)
{
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(value) || value != std::trunc(value) || value >= kLimit || value < -kLimit)
        return std::nullopt;
    return qint64(value);
}

// A number of a column of whole numbers as the whole number it is; a fraction (or a value beyond
// 64 bits) stays as the driver gave it.
QVariant oracleNumber(const QVariant &raw, bool wholeColumn)
{
    if (wholeColumn) {
        if (const std::optional<qint64> whole = wholeDouble(raw.toDouble()))
            return narrowestInteger(*whole);
    }
    return raw.typeId() == QMetaType::Float ? QVariant(raw.toDouble()) : raw;
}

// What Oracle gave, through either driver: its numbers whole when their column is.
QVariant oracleValue(const QVariant &raw, bool wholeColumn)
{
    if (const std::optional<QVariant> common = commonValue(raw))
        return *common;
    return isFloating(raw) ? oracleNumber(raw, wholeColumn) : raw;
}

// A number as SQLite writes it as text: an integer in plain digits, a real always with its point.
std::optional<QVariant> sqliteNumber(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^-?(0|[1-9][0-9]*)$"));
    static const QRegularExpression real(QStringLiteral("^-?[0-9]+\\.[0-9]+(e[+-][0-9]+)?$"));
    bool ok = false;
    if (integer.match(text).hasMatch()) {
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return narrowestInteger(whole);
    } else if (real.match(text).hasMatch()) {
        const double number = text.toDouble(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

} // namespace

std::optional<QVariant> commonValue(const QVariant &raw)
{
    if (raw.isNull())
        return QVariant();
    if (const std::optional<qint64> whole = integerValue(raw))
        return narrowestInteger(*whole);
    switch (raw.typeId()) {
    case QMetaType::QDate:
        return wallClock(raw.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return wallClock(raw.toDateTime().date(), raw.toDateTime().time());
    default:
        return std::nullopt;
    }
}

QVariant qociValue(const QVariant &raw, const QSqlField &column)
{
    return oracleValue(raw, column.precision() == 0);
}

QVariant oracleOdbcValue(const QVariant &raw, const QSqlField &column)
{
    return oracleValue(raw,
        column.precision() < 0 && column.length() > 0
            && (column.typeID() == kOdbcNumeric || column.typeID() == kOdbcDecimal));
}

QVariant sqliteOdbcValue(const QVariant &raw, const QSqlField &column)
{
    if (const std::optional<QVariant> common = commonValue(raw))
        return *common;
    if (isFloating(raw))
        return raw.toDouble();
    if (raw.typeId() != QMetaType::QString)
        return raw;
    const QString text = raw.toString();
    if (text.size() == kEmbeddedDateLength) {
        if (const std::optional<QDateTime> stamp = embeddedStamp(text.toLatin1()))
            return *stamp;
    }
    // The SQLite ODBC driver describes a result column without a declared type (an expression) as
    // SQL_VARCHAR and hands over SQLite's text of the value (TEXT columns are SQL_LONGVARCHAR):
    // numbers come back as SQLite held them.
    if (column.typeID() == kOdbcVarchar) {
        if (const std::optional<QVariant> number = sqliteNumber(text))
            return *number;
    }
    return text;
}

} // namespace agregar::db
