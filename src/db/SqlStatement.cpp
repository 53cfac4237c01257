/*
 * Carries a statement from its text and bindings to its rows. Both open() and execute() go through
 * startOn(), which ends the previous run, has the connection opened and settles the route; the
 * joined text and the bindings are then handed to that route. While rows are read, values come
 * from the route, and the statement keeps the row flags and the column lookup filled by open().
 * The free functions before the class turn integers and dates into the forms the session uses.
 */
#include "db/SqlStatement.h"

#include "base/AgregarError.h"
#include "base/LongWork.h"
#include "db/DatabaseConnection.h"
#include "db/StatementLog.h"
#include "db/StatementRoute_p.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace agregar::db {
namespace {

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

} // namespace

std::optional<qint64> integerValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toLongLong();
    // Above 9223372036854775807 the value would turn negative as a qint64, so it gives nothing.
    case QMetaType::ULongLong:
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return value.toLongLong();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QDateTime wallClock(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QVariant narrowestInteger(qint64 whole)
{
    // 2147483647 still comes back as an int, 2147483648 as a qlonglong.
    if (whole >= std::numeric_limits<qint32>::min() && whole <= std::numeric_limits<qint32>::max())
        return QVariant(qint32(whole));
    return QVariant(qlonglong(whole));
}

// Every text the export reads passes here, so it is parsed by hand rather than with a format string.
std::optional<QDateTime> embeddedStamp(QByteArrayView text)
{
    // The length is tested first, which keeps the fixed positions here and in digitsAt inside the
    // text.
    if (text.size() != kEmbeddedDateLength || text.at(4) != '-' || text.at(7) != '-' || text.at(10) != ' '
        || text.at(13) != ':' || text.at(16) != ':')
        return std::nullopt;
    const int fields[] = { digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2),
        digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2) };
    if (std::find(std::begin(fields), std::end(fields), -1) != std::end(fields))
        return std::nullopt;
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    // 2023-02-29 10:00:00 has the right form and digits but stops here, as does an hour of 24.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return wallClock(date, time);
}

SqlStatement::SqlStatement(DatabaseConnection &connection, QStringList lines)
    : m_connection(connection)
    , m_lines(std::move(lines))
{
}

// Defined here because the header only forward-declares StatementRoute, and unique_ptr needs the
// whole type to destroy it.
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
    m_bindings.insert(name, value);
}

void SqlStatement::bindInteger(const QString &name, qint32 value)
{
    m_bindings.insert(name, value);
}

void SqlStatement::bindDate(const QString &name, const QDate &date)
{
    // An invalid date is stored as a null value, so the name still has an entry among the
    // bindings.
    m_bindings.insert(name, date.isValid() ? QVariant(date) : QVariant());
}

void SqlStatement::bindDateTime(const QString &name, const QDateTime &dateTime)
{
    m_bindings.insert(name, dateTime.isValid() ? QVariant(dateTime) : QVariant());
}

void SqlStatement::bindString(const QString &name, const QString &value)
{
    m_bindings.insert(name, value);
}

void SqlStatement::bindVariant(const QString &name, const QVariant &value)
{
    m_bindings.insert(name, value);
}

StatementRoute &SqlStatement::startOn()
{
    close();
    m_connection.ensureOpen();
    // The route is kept between runs and replaced only when it no longer serves the connection;
    // the close above has by then ended its rows.
    if (!m_route || !m_route->serves(m_connection))
        m_route = makeStatementRoute(m_connection);
    return *m_route;
}

void SqlStatement::describeColumns(const QStringList &names)
{
    m_columnNames = names;
    m_columns.clear();
    // Callers name columns in upper or lower case: both are found without converting the name
    // on every row.
    for (int i = 0; i < names.size(); ++i) {
        // A column Total is stored as TOTAL and total. Of two columns with the same name, the
        // later one wins.
        m_columns.insert(names.at(i).toUpper(), i);
        m_columns.insert(names.at(i).toLower(), i);
    }
}

void SqlStatement::open()
{
    const StatementLog log(m_lines, "aberta");
    StatementRoute &route = startOn();
    m_hasRow = route.open(text(), m_bindings);
    describeColumns(route.columnNames());
    // Not touched by next(), so isEmpty() keeps its answer after the last row has been read, while
    // eof() changes.
    m_wasEmpty = !m_hasRow;
}

void SqlStatement::execute()
{
    const StatementLog log(m_lines, "executada");
    startOn().execute(text(), m_bindings);
}

void SqlStatement::close()
{
    if (m_route)
        m_route->close();
    m_hasRow = false;
    m_wasEmpty = true;
}

bool SqlStatement::isOpen() const
{
    return m_route && m_route->isOpen();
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
    // Past the last row, or before the first open(), nothing happens; m_hasRow is true only once a
    // route exists.
    if (!m_hasRow)
        return;
    // Between rows, long work serves the windows whatever the route; the embedded database also
    // pulses inside its statements.
    LongWork::pulse();
    m_hasRow = m_route->next();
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
    return m_route->value(index);
}

RawValue SqlStatement::rawValue(int index) const
{
    // Without a row this gives kind Other instead of the error that value() throws.
    return m_hasRow ? m_route->rawValue(index) : RawValue();
}

int SqlStatement::columnCount() const
{
    return static_cast<int>(m_columnNames.size());
}

QString SqlStatement::columnName(int index) const
{
    // The index must lie between 0 and columnCount() - 1.
    return m_columnNames.at(index);
}

} // namespace agregar::db
