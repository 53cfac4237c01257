#include "db/SqlStatement.h"

#include "db/DatabaseConnection.h"
#include "db/OracleDialect.h"
#include "host/AgregarError.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <limits>

namespace agregar::db {
namespace {

// Dates travel to and from the embedded database in this one text form.
const QString kEmbeddedDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString errorText(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

QVariant embeddedBindValue(const QVariant &value)
{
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

bool isEmbeddedDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    return text.size() == 19 && pattern.match(text).hasMatch();
}

} // namespace

SqlStatement::SqlStatement(DatabaseConnection &connection, QStringList lines)
    : m_connection(connection)
    , m_lines(std::move(lines))
{
}

SqlStatement::~SqlStatement() = default;

void SqlStatement::setLines(const QStringList &lines)
{
    close();
    m_lines = lines;
}

QString SqlStatement::text() const
{
    return m_lines.join(QLatin1Char('\n'));
}

void SqlStatement::bindDouble(const QString &name, double value)
{
    m_bindings.insert(name.toUpper(), value);
}

void SqlStatement::bindInteger(const QString &name, qint32 value)
{
    m_bindings.insert(name.toUpper(), value);
}

void SqlStatement::bindDate(const QString &name, const QDate &date)
{
    m_bindings.insert(name.toUpper(), date.isValid() ? QVariant(date) : QVariant());
}

void SqlStatement::bindDateTime(const QString &name, const QDateTime &dateTime)
{
    m_bindings.insert(name.toUpper(), dateTime.isValid() ? QVariant(dateTime) : QVariant());
}

void SqlStatement::bindString(const QString &name, const QString &value)
{
    m_bindings.insert(name.toUpper(), value);
}

void SqlStatement::bindVariant(const QString &name, const QVariant &value)
{
    m_bindings.insert(name.toUpper(), value);
}

QVariant SqlStatement::boundValue(const QString &name) const
{
    const auto found = m_bindings.constFind(name.toUpper());
    if (found == m_bindings.constEnd())
        throw DatabaseError(QStringLiteral("ORA-01008: not all variables bound (%1)").arg(name));
    return m_embedded ? embeddedBindValue(*found) : *found;
}

std::unique_ptr<QSqlQuery> SqlStatement::prepare(const QString &sql, const QStringList &parameterNames) const
{
    auto query = std::make_unique<QSqlQuery>(m_connection.database());
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        throw DatabaseError(errorText(query->lastError()));
    if (m_embedded) {
        for (int i = 0; i < parameterNames.size(); ++i)
            query->bindValue(i, boundValue(parameterNames.at(i)));
    } else {
        for (const QString &name : parameterNames)
            query->bindValue(QLatin1Char(':') + name, boundValue(name));
    }
    return query;
}

void SqlStatement::open()
{
    close();
    m_connection.ensureOpen();
    m_embedded = m_connection.isEmbedded();
    SqliteStatement statement{text(), {}};
    if (m_embedded) {
        const SqliteTranslation translation = translateOracleToSqlite(text());
        if (translation.isBlock || translation.statements.size() != 1)
            throw DatabaseError(QStringLiteral("Um bloco de comandos não retorna linhas; use execute()."));
        statement = translation.statements.first();
    }
    auto query = prepare(statement.sql, statement.parameterNames);
    if (!query->exec())
        throw DatabaseError(errorText(query->lastError()));
    const QSqlRecord record = query->record();
    m_columnNames.clear();
    m_columns.clear();
    for (int i = 0; i < record.count(); ++i) {
        m_columnNames << record.fieldName(i);
        m_columns.insert(record.fieldName(i).toUpper(), i);
    }
    m_query = std::move(query);
    fetchNext();
    m_wasEmpty = !m_hasRow;
}

void SqlStatement::execute()
{
    close();
    m_connection.ensureOpen();
    m_embedded = m_connection.isEmbedded();
    if (!m_embedded) {
        auto query = prepare(text(), {});
        if (!query->exec())
            throw DatabaseError(errorText(query->lastError()));
        return;
    }
    const SqliteTranslation translation = translateOracleToSqlite(text());
    QSqlDatabase db = m_connection.database();
    // A block succeeds or fails whole, as an Oracle anonymous block does.
    const bool asUnit = translation.statements.size() > 1;
    if (asUnit && !db.transaction())
        throw DatabaseError(errorText(db.lastError()));
    try {
        for (const SqliteStatement &statement : translation.statements) {
            auto query = prepare(statement.sql, statement.parameterNames);
            if (!query->exec())
                throw DatabaseError(errorText(query->lastError()));
        }
    } catch (...) {
        if (asUnit)
            db.rollback();
        throw;
    }
    if (asUnit && !db.commit())
        throw DatabaseError(errorText(db.lastError()));
}

void SqlStatement::close()
{
    m_query.reset();
    m_hasRow = false;
    m_wasEmpty = true;
}

void SqlStatement::fetchNext()
{
    m_hasRow = m_query->next();
    if (!m_hasRow && m_query->lastError().isValid())
        throw DatabaseError(errorText(m_query->lastError()));
}

bool SqlStatement::isEmpty() const
{
    return m_wasEmpty;
}

bool SqlStatement::eof() const
{
    return !m_hasRow;
}

void SqlStatement::next()
{
    if (m_hasRow)
        fetchNext();
}

void SqlStatement::requireRow() const
{
    if (!m_hasRow)
        throw DatabaseError(QStringLiteral("Não há linha corrente na consulta."));
}

QVariant SqlStatement::value(const QString &column) const
{
    const auto found = m_columns.constFind(column.toUpper());
    if (found == m_columns.constEnd())
        throw DatabaseError(QStringLiteral("Campo \"%1\" não encontrado na consulta.").arg(column));
    return value(*found);
}

QVariant SqlStatement::value(int index) const
{
    requireRow();
    return mapped(m_query->value(index));
}

int SqlStatement::columnCount() const
{
    return int(m_columnNames.size());
}

QString SqlStatement::columnName(int index) const
{
    return m_columnNames.value(index);
}

QVariant SqlStatement::mapped(const QVariant &raw) const
{
    if (raw.isNull())
        return QVariant();
    switch (raw.typeId()) {
    case QMetaType::LongLong: {
        const qlonglong whole = raw.toLongLong();
        if (whole >= std::numeric_limits<qint32>::min() && whole <= std::numeric_limits<qint32>::max())
            return QVariant(qint32(whole));
        return raw;
    }
    case QMetaType::QString:
        if (m_embedded && isEmbeddedDate(raw.toString())) {
            // Read as a wall-clock stamp in UTC, so no daylight-saving gap can shift it.
            const QString text = raw.toString();
            const QDateTime stamp(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")),
                                  QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss")), Qt::UTC);
            if (stamp.isValid())
                return stamp;
        }
        return raw;
    default:
        return raw;
    }
}

} // namespace agregar::db
