/*
 * Chooses how a connection's statements are sent and holds what the routes share: finding bound
 * values by name, turning them into forms SQLite stores, refusing a block where rows are expected,
 * and running several statements as one transaction. A route notes the driver name and dialect
 * when it is built, so that serves() can later tell whether the connection was reopened with
 * others.
 */
#include "base/AgregarError.h"
#include "db/DatabaseConnection.h"
#include "db/EmbeddedRoute_p.h"
#include "db/OdbcLiteralRoute_p.h"
#include "db/OracleRoute_p.h"

#include <QDateTime>

namespace agregar::db {
namespace {

// Dates travel to the embedded database in this one text form.
const QString kEmbeddedDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

QVariant StatementBindings::value(const QString &name) const
{
    const auto found = m_values.constFind(name.toUpper());
    if (found == m_values.constEnd())
        throw DatabaseError(QStringLiteral("ORA-01008: not all variables bound (%1)").arg(name));
    return *found;
}

QVariantList StatementBindings::sqliteValues(const QStringList &names) const
{
    QVariantList values;
    values.reserve(names.size());
    // One value goes out per entry, in order, so a name listed twice is bound twice.
    for (const QString &name : names)
        values << embeddedBindValue(value(name));
    return values;
}

QVariant embeddedBindValue(const QVariant &value)
{
    // Checked first so that a null date leaves as a plain null and not as the empty text that
    // formatting it would give.
    if (value.isNull())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0)).toString(kEmbeddedDateFormat);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(kEmbeddedDateFormat);
    // The SQLite driver binds only int, 64-bit and double as numbers; narrower types are widened.
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
        return value.toInt();
    case QMetaType::Float:
        return value.toDouble();
    default:
        return value;
    }
}

void requireOneQuery(const SqliteTranslation &translation)
{
    if (translation.isBlock || translation.statements.size() != 1)
        throw DatabaseError(QStringLiteral("Um bloco de comandos não retorna linhas; use execute()."));
}

void runAsOneUnit(
    qsizetype statementCount, const UnitTransaction &transaction, const std::function<void()> &run)
{
    const bool asUnit = statementCount > 1;
    // A begin() that fails throws from outside the try, so nothing is rolled back that was not
    // started.
    if (asUnit)
        transaction.begin();
    try {
        run();
        if (asUnit)
            transaction.commit();
    } catch (...) {
        if (asUnit)
            transaction.rollback();
        throw;
    }
}

StatementRoute::StatementRoute(DatabaseConnection &connection)
    : m_connection(connection)
    , m_driverName(connection.driverName())
    , m_sqliteDialect(connection.usesSqliteDialect())
{
}

bool StatementRoute::serves(const DatabaseConnection &connection) const
{
    return connection.driverName() == m_driverName && connection.usesSqliteDialect() == m_sqliteDialect;
}

std::unique_ptr<StatementRoute> makeStatementRoute(DatabaseConnection &connection)
{
    // QSQLITE is tested before the dialect, which it could share with the ODBC case below.
    if (connection.driverName() == QLatin1String("QSQLITE"))
        return std::make_unique<EmbeddedRoute>(connection);
    if (connection.usesSqliteDialect())
        return std::make_unique<OdbcLiteralRoute>(connection);
    return std::make_unique<OracleRoute>(connection);
}

} // namespace agregar::db
