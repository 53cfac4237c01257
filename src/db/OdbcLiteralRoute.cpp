#include "base/AgregarError.h"
#include "db/DatabaseConnection.h"
#include "db/OdbcLiteralRoute_p.h"
#include "db/SqlLiteral.h"

#include <QLocale>
#include <QSqlError>
#include <cmath>

namespace agregar::db {
namespace {

QString sqliteLiteral(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (const std::optional<qint64> whole = integerValue(value))
        return QString::number(*whole);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // SQLite keeps no NaN (a bound one becomes NULL) and reads an overflowing literal as infinity.
        if (std::isnan(number))
            return QStringLiteral("NULL");
        if (std::isinf(number))
            return number > 0 ? QStringLiteral("9e999") : QStringLiteral("-9e999");
        QString text = QString::number(number, 'g', QLocale::FloatingPointShortest);
        // A literal without point or exponent would be an integer.
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    case QMetaType::QByteArray:
        return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('\'');
    default:
        return sqlStringLiteral(value.toString());
    }
}

// Where a quoted text opened at open ends; the quote written twice stands for itself.
qsizetype closingQuote(const QString &sql, qsizetype open)
{
    const QChar quote = sql.at(open);
    for (qsizetype at = open + 1; at < sql.size(); ++at) {
        if (sql.at(at) != quote)
            continue;
        if (at + 1 < sql.size() && sql.at(at + 1) == quote)
            ++at;
        else
            return at;
    }
    return sql.size() - 1;
}

// The last position of the string, quoted name or comment that starts at at; at itself otherwise.
qsizetype endOfLiteralOrComment(const QString &sql, qsizetype at)
{
    const QChar c = sql.at(at);
    const QStringView rest = QStringView(sql).mid(at);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
        return closingQuote(sql, at);
    qsizetype end = -1;
    if (c == QLatin1Char('['))
        end = sql.indexOf(QLatin1Char(']'), at);
    else if (rest.startsWith(QLatin1String("--")))
        end = sql.indexOf(QLatin1Char('\n'), at);
    else if (rest.startsWith(QLatin1String("/*")))
        end = sql.indexOf(QLatin1String("*/"), at + 2) + 1;
    else
        return at;
    return end <= 0 ? sql.size() - 1 : end;
}

// Puts the values, in order, in place of the "?" placeholders of SQLite text; a "?" inside a
// string, a quoted name or a comment is left alone.
QString withSqliteLiterals(const QString &sql, const QVariantList &values)
{
    QString result;
    qsizetype next = 0;
    for (qsizetype at = 0; at < sql.size(); ++at) {
        if (sql.at(at) == QLatin1Char('?')) {
            if (next >= values.size())
                throw DatabaseError(QStringLiteral("Há mais parâmetros no comando do que valores."));
            result += sqliteLiteral(values.at(next++));
            continue;
        }
        const qsizetype end = endOfLiteralOrComment(sql, at);
        result += QStringView(sql).mid(at, end - at + 1);
        at = end;
    }
    return result;
}

// The SQLite ODBC driver evaluates a SELECT as its rows are fetched, so a routine called through
// one (a translated block's call) runs, or fails, only then: every row is fetched.
void runThroughEveryRow(QSqlQuery &query)
{
    if (!query.isSelect())
        return;
    while (query.next()) { }
    if (query.lastError().isValid())
        throw DatabaseError(errorText(query.lastError()));
}

} // namespace

OdbcLiteralRoute::OdbcLiteralRoute(DatabaseConnection &connection)
    : QtSqlRoute(connection, sqliteOdbcValue)
{
}

std::unique_ptr<QSqlQuery> OdbcLiteralRoute::prepare(
    const SqliteStatement &statement, const StatementBindings &bindings) const
{
    // The SQLite ODBC driver types the result columns of a statement with parameters by the first
    // row's values, cutting 2.5 to 2 when that row was whole; without parameters it hands over each
    // value's text. So the values go into the text, as SQLite literals.
    const QString sql = withSqliteLiterals(statement.sql, bindings.sqliteValues(statement.parameterNames));
    auto query = newQuery();
    if (!query->prepare(sql))
        throw DatabaseError(errorText(query->lastError()));
    return query;
}

bool OdbcLiteralRoute::open(const QString &sql, const StatementBindings &bindings)
{
    const SqliteTranslation translation = translateOracleToSqlite(sql);
    requireOneQuery(translation);
    return openPrepared(prepare(translation.statements.first(), bindings));
}

void OdbcLiteralRoute::execute(const QString &sql, const StatementBindings &bindings)
{
    const SqliteTranslation translation = translateOracleToSqlite(sql);
    QSqlDatabase db = m_connection.database();
    const UnitTransaction transaction { [&db] {
                                           if (!db.transaction())
                                               throw DatabaseError(errorText(db.lastError()));
                                       },
        [&db] {
            if (!db.commit())
                throw DatabaseError(errorText(db.lastError()));
        },
        [&db] { db.rollback(); } };
    runAsOneUnit(translation.statements.size(), transaction, [&] {
        for (const SqliteStatement &statement : translation.statements) {
            const auto query = prepare(statement, bindings);
            if (!query->exec())
                throw DatabaseError(errorText(query->lastError()));
            runThroughEveryRow(*query);
        }
    });
}

} // namespace agregar::db
