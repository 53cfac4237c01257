#include "db/SqlStatement.h"

#include "base/AgregarError.h"
#include "base/LongWork.h"
#include "db/DatabaseConnection.h"
#include "db/EmbeddedQuery.h"
#include "db/OracleDialect.h"
#include "db/OracleTokenizer.h"
#include "db/SqlLiteral.h"
#include "db/StatementLog.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sqlite3.h>

namespace agregar::db {
namespace {

// Dates travel to and from the embedded database in this one text form.
const QString kEmbeddedDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr qsizetype kEmbeddedDateLength = 19;

// A query opens one statement; a block (or a text translated into several) only executes.
void requireOneQuery(const SqliteTranslation &translation)
{
    if (translation.isBlock || translation.statements.size() != 1)
        throw DatabaseError(QStringLiteral("Um bloco de comandos não retorna linhas; use execute()."));
}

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

// Read as a wall-clock stamp in UTC, so no daylight-saving gap can shift it.
QDateTime wallClock(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

std::optional<qint64> integerValue(const QVariant &raw)
{
    switch (raw.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return raw.toLongLong();
    case QMetaType::ULongLong:
        if (raw.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return raw.toLongLong();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// ODBC's SQL_NUMERIC and SQL_DECIMAL.
constexpr int kOdbcNumeric = 2;
constexpr int kOdbcDecimal = 3;

bool columnHoldsWholeNumbers(const QSqlField &column, const QString &driverName)
{
    if (driverName == QLatin1String("QOCI"))
        return column.precision() == 0;
    if (driverName == QLatin1String("QODBC"))
        return column.precision() < 0 && column.length() > 0
            && (column.typeID() == kOdbcNumeric || column.typeID() == kOdbcDecimal);
    return false;
}

std::optional<qint64> wholeDouble(double value)
{
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(value) || value != std::trunc(value) || value >= kLimit || value < -kLimit)
        return std::nullopt;
    return qint64(value);
}

QVariant numberValue(double value, const QSqlField &column, const QString &driverName, bool sqliteDialect)
{
    if (!sqliteDialect && columnHoldsWholeNumbers(column, driverName)) {
        if (const std::optional<qint64> whole = wholeDouble(value))
            return narrowestInteger(*whole);
    }
    return value;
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

// ODBC's SQL_VARCHAR.
constexpr int kOdbcVarchar = 12;

QVariant textValue(
    const QString &text, const QSqlField &column, const QString &driverName, bool sqliteDialect)
{
    if (!sqliteDialect)
        return text;
    if (text.size() == kEmbeddedDateLength) {
        if (const std::optional<QDateTime> stamp = embeddedStamp(text.toLatin1()))
            return *stamp;
    }
    // The SQLite ODBC driver describes a result column without a declared type (an expression) as
    // SQL_VARCHAR and hands over SQLite's text of the value (TEXT columns are SQL_LONGVARCHAR):
    // numbers come back as SQLite held them.
    if (driverName == QLatin1String("QODBC") && column.typeID() == kOdbcVarchar) {
        if (const std::optional<QVariant> number = sqliteNumber(text))
            return *number;
    }
    return text;
}

// The parameters of an Oracle statement, each name once, as first written.
QStringList oracleParameterNames(const QString &sql)
{
    QStringList names;
    for (const OracleToken &token : tokenizeOracle(sql)) {
        if (token.kind == OracleTokenKind::Parameter && !names.contains(token.text, Qt::CaseInsensitive))
            names << token.text;
    }
    return names;
}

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

// The digits of text from at, as a number; -1 when one of them is not a digit.
int digitsAt(QByteArrayView text, qsizetype at, qsizetype count)
{
    int number = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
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

void runOnHandle(sqlite3 *handle, const char *sql)
{
    if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)).trimmed());
}

} // namespace

QVariant narrowestInteger(qint64 whole)
{
    if (whole >= std::numeric_limits<qint32>::min() && whole <= std::numeric_limits<qint32>::max())
        return QVariant(qint32(whole));
    return QVariant(qlonglong(whole));
}

// Every text the export reads passes here, so it is parsed by hand rather than with a format string.
std::optional<QDateTime> embeddedStamp(QByteArrayView text)
{
    if (text.size() != kEmbeddedDateLength || text.at(4) != '-' || text.at(7) != '-' || text.at(10) != ' '
        || text.at(13) != ':' || text.at(16) != ':')
        return std::nullopt;
    const int fields[] = { digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2),
        digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2) };
    if (std::find(std::begin(fields), std::end(fields), -1) != std::end(fields))
        return std::nullopt;
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return wallClock(date, time);
}

QVariant sessionValue(
    const QVariant &raw, const QSqlField &column, const QString &driverName, bool sqliteDialect)
{
    if (raw.isNull())
        return QVariant();
    if (const std::optional<qint64> whole = integerValue(raw))
        return narrowestInteger(*whole);
    switch (raw.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberValue(raw.toDouble(), column, driverName, sqliteDialect);
    case QMetaType::QString:
        return textValue(raw.toString(), column, driverName, sqliteDialect);
    case QMetaType::QDate:
        return wallClock(raw.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return wallClock(raw.toDateTime().date(), raw.toDateTime().time());
    default:
        return raw;
    }
}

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
    return m_sqliteDialect ? embeddedBindValue(*found) : *found;
}

std::unique_ptr<QSqlQuery> SqlStatement::prepare(const QString &sql, const QStringList &parameterNames) const
{
    auto query = std::make_unique<QSqlQuery>(m_connection.database());
    query->setForwardOnly(true);
    if (m_sqliteDialect && m_driverName == QLatin1String("QODBC")) {
        // The SQLite ODBC driver types the result columns of a statement with parameters by the
        // first row's values, cutting 2.5 to 2 when that row was whole; without parameters it hands
        // over each value's text. So the values go into the text, as SQLite literals.
        if (!query->prepare(withSqliteLiterals(sql, boundValues(parameterNames))))
            throw DatabaseError(errorText(query->lastError()));
        return query;
    }
    if (!query->prepare(sql))
        throw DatabaseError(errorText(query->lastError()));
    if (m_sqliteDialect) {
        for (int i = 0; i < parameterNames.size(); ++i)
            query->bindValue(i, boundValue(parameterNames.at(i)));
    } else {
        for (const QString &name : parameterNames)
            query->bindValue(QLatin1Char(':') + name, boundValue(name));
    }
    return query;
}

void SqlStatement::startOn()
{
    close();
    m_connection.ensureOpen();
    m_sqliteDialect = m_connection.usesSqliteDialect();
    m_driverName = m_connection.driverName();
}

bool SqlStatement::embedded() const
{
    return m_driverName == QLatin1String("QSQLITE");
}

QVariantList SqlStatement::boundValues(const QStringList &names) const
{
    QVariantList values;
    values.reserve(names.size());
    for (const QString &name : names)
        values << boundValue(name);
    return values;
}

const std::vector<std::unique_ptr<EmbeddedQuery>> &SqlStatement::embeddedQueries()
{
    const QString sql = text();
    // A closed connection has finalized the statements; they are prepared again on the new one.
    const bool current = sql == m_preparedText && !m_prepared.empty()
        && std::all_of(
            m_prepared.cbegin(), m_prepared.cend(), [](const auto &query) { return query->isPrepared(); });
    if (current)
        return m_prepared;
    m_prepared.clear();
    m_preparedText.clear();
    m_translation = translateOracleToSqlite(sql);
    for (const SqliteStatement &statement : std::as_const(m_translation.statements))
        m_prepared.push_back(std::make_unique<EmbeddedQuery>(m_connection, statement.sql));
    m_preparedText = sql;
    return m_prepared;
}

void SqlStatement::describeColumns(const QStringList &names)
{
    m_columnNames = names;
    m_columns.clear();
    // Callers name columns in upper or lower case: both are found without converting the name
    // on every row.
    for (int i = 0; i < names.size(); ++i) {
        m_columns.insert(names.at(i).toUpper(), i);
        m_columns.insert(names.at(i).toLower(), i);
    }
}

void SqlStatement::openEmbedded()
{
    const auto &queries = embeddedQueries();
    requireOneQuery(m_translation);
    EmbeddedQuery &query = *queries.front();
    query.run(boundValues(m_translation.statements.first().parameterNames));
    describeColumns(query.columnNames());
    m_rows = &query;
    m_hasRow = query.hasRow();
    m_wasEmpty = !m_hasRow;
}

void SqlStatement::open()
{
    const StatementLog log(m_lines, "aberta");
    startOn();
    if (embedded()) {
        openEmbedded();
        return;
    }
    SqliteStatement statement { text(), {} };
    if (m_sqliteDialect) {
        const SqliteTranslation translation = translateOracleToSqlite(text());
        requireOneQuery(translation);
        statement = translation.statements.first();
    } else {
        statement.parameterNames = oracleParameterNames(statement.sql);
    }
    auto query = prepare(statement.sql, statement.parameterNames);
    if (!query->exec())
        throw DatabaseError(errorText(query->lastError()));
    // The columns are described once here: reading them from the record copies them each time.
    const QSqlRecord record = query->record();
    m_fields.clear();
    QStringList names;
    for (int i = 0; i < record.count(); ++i) {
        m_fields.append(record.field(i));
        names << record.fieldName(i);
    }
    describeColumns(names);
    m_query = std::move(query);
    fetchNext();
    m_wasEmpty = !m_hasRow;
}

void SqlStatement::executeEmbedded()
{
    const auto &queries = embeddedQueries();
    sqlite3 *handle = embeddedHandle(m_connection.database());
    requireNotPulsing(handle);
    // A block succeeds or fails whole, as an Oracle anonymous block does.
    const bool asUnit = queries.size() > 1;
    if (asUnit)
        runOnHandle(handle, "BEGIN");
    try {
        for (std::size_t i = 0; i < queries.size(); ++i) {
            queries[i]->run(boundValues(m_translation.statements.at(qsizetype(i)).parameterNames));
            queries[i]->reset();
        }
        if (asUnit)
            runOnHandle(handle, "COMMIT");
    } catch (...) {
        if (asUnit)
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqlStatement::execute()
{
    const StatementLog log(m_lines, "executada");
    startOn();
    if (embedded()) {
        executeEmbedded();
        return;
    }
    if (!m_sqliteDialect) {
        auto query = prepare(text(), oracleParameterNames(text()));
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
            runThroughEveryRow(*query);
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
    if (m_rows)
        m_rows->reset();
    m_rows = nullptr;
    m_hasRow = false;
    m_wasEmpty = true;
}

void SqlStatement::fetchNext()
{
    // Between rows, long work serves the windows whatever the route; the embedded database also
    // pulses inside its statements.
    LongWork::pulse();
    if (m_rows) {
        m_rows->next();
        m_hasRow = m_rows->hasRow();
        return;
    }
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

int SqlStatement::columnIndex(const QString &column) const
{
    auto found = m_columns.constFind(column);
    if (found == m_columns.constEnd())
        found = m_columns.constFind(column.toUpper());
    if (found == m_columns.constEnd())
        throw DatabaseError(QStringLiteral("Campo \"%1\" não encontrado na consulta.").arg(column));
    return *found;
}

QVariant SqlStatement::value(int index) const
{
    requireRow();
    if (m_rows)
        return m_rows->value(index);
    return sessionValue(m_query->value(index), m_fields.at(index), m_driverName, m_sqliteDialect);
}

RawValue SqlStatement::rawValue(int index) const
{
    return m_rows && m_hasRow ? m_rows->rawValue(index) : RawValue();
}

int SqlStatement::columnCount() const
{
    return static_cast<int>(m_columnNames.size());
}

QString SqlStatement::columnName(int index) const
{
    return m_columnNames.at(index);
}

} // namespace agregar::db
