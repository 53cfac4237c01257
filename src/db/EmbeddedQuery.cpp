#include "db/EmbeddedQuery.h"

#include "base/AgregarError.h"
#include "base/LongWork.h"
#include "db/DatabaseConnection.h"
#include "db/SqlStatement.h"

#include <QSqlDriver>
#include <sqlite3.h>
#include <utility>

namespace agregar::db {
namespace {

// As QtSql's SQLite driver binds a value, so both routes store the same thing: other types go as
// their text.
int bindOne(sqlite3_stmt *statement, int position, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, position);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, position, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, position, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(
            statement, position, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, position, text.constData(), sqlite3_uint64(text.size()),
            SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// How many virtual machine steps a statement takes between two pulses: a pulse that finds nothing
// due costs a clock read, against some microseconds of work.
constexpr int kStepsBetweenPulses = 1000;

// The connection serving the windows from inside one of its statements, and whether the statement
// being stepped only reads, so that stopping it halfway loses nothing.
thread_local sqlite3 *t_pulsingHandle = nullptr;
thread_local bool t_steppingReader = false;

int pulseInsideStatement(void *handle)
{
    if (t_pulsingHandle)
        return 0;
    t_pulsingHandle = static_cast<sqlite3 *>(handle);
    const bool stop = LongWork::pulseInsideStatement();
    t_pulsingHandle = nullptr;
    return stop && t_steppingReader ? 1 : 0;
}

QByteArrayView columnText(sqlite3_stmt *statement, int index)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
    return QByteArrayView(text, sqlite3_column_bytes(statement, index));
}

} // namespace

sqlite3 *embeddedHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError(QStringLiteral("A conexão não é um banco SQLite aberto."));
    return *static_cast<sqlite3 *const *>(handle.constData());
}

void pulseDuringStatements(sqlite3 *handle)
{
    sqlite3_progress_handler(handle, kStepsBetweenPulses, pulseInsideStatement, handle);
}

void requireNotPulsing(sqlite3 *handle)
{
    if (handle == t_pulsingHandle)
        throw DatabaseError(QStringLiteral("O banco de dados está ocupado com outro comando."));
}

EmbeddedQuery::EmbeddedQuery(DatabaseConnection &connection, const QString &sql)
    : m_connection(connection)
    , m_handle(embeddedHandle(connection.database()))
{
    requireNotPulsing(m_handle);
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_statement, &tail) != SQLITE_OK)
        fail();
    if (!m_statement)
        throw DatabaseError(QStringLiteral("O comando está vazio."));
    if (!QByteArrayView(tail, text.constData() + text.size() - tail).trimmed().isEmpty()) {
        sqlite3_finalize(m_statement);
        throw DatabaseError(QStringLiteral("Só um comando pode ser executado de cada vez."));
    }
    const int count = sqlite3_column_count(m_statement);
    for (int i = 0; i < count; ++i)
        // QtSql's driver drops the double quotes from a name; callers find the columns as it names them.
        m_columnNames << QString::fromUtf8(sqlite3_column_name(m_statement, i)).remove(QLatin1Char('"'));
    m_connection.adoptEmbeddedQuery(this);
}

EmbeddedQuery::~EmbeddedQuery()
{
    finalize();
}

void EmbeddedQuery::finalize()
{
    if (!m_statement)
        return;
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_hasRow = false;
    m_connection.releaseEmbeddedQuery(this);
}

void EmbeddedQuery::fail() const
{
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_handle)).trimmed());
}

void EmbeddedQuery::bind(const QVariantList &values)
{
    if (values.size() != sqlite3_bind_parameter_count(m_statement))
        throw DatabaseError(QStringLiteral("O número de valores não confere com os parâmetros do comando."));
    for (int i = 0; i < values.size(); ++i) {
        if (bindOne(m_statement, i + 1, values.at(i)) != SQLITE_OK)
            fail();
    }
}

void EmbeddedQuery::run(const QVariantList &values)
{
    if (!m_statement)
        throw DatabaseError(QStringLiteral("A conexão com o banco de dados foi fechada."));
    requireNotPulsing(m_handle);
    reset();
    sqlite3_clear_bindings(m_statement);
    bind(values);
    step();
}

void EmbeddedQuery::step()
{
    const bool outer = std::exchange(t_steppingReader, sqlite3_stmt_readonly(m_statement) != 0);
    const int status = sqlite3_step(m_statement);
    t_steppingReader = outer;
    m_hasRow = status == SQLITE_ROW;
    if (status != SQLITE_ROW && status != SQLITE_DONE) {
        // The error text must be read before the reset that frees the statement for another run.
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_handle)).trimmed();
        sqlite3_reset(m_statement);
        // Stopped by the long work it served: the work says why.
        if (status == SQLITE_INTERRUPT)
            LongWork::pulse();
        throw DatabaseError(text);
    }
}

void EmbeddedQuery::next()
{
    if (m_hasRow)
        step();
}

void EmbeddedQuery::reset()
{
    if (m_statement)
        sqlite3_reset(m_statement);
    m_hasRow = false;
}

RawValue EmbeddedQuery::rawValue(int index) const
{
    RawValue raw;
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_NULL:
        raw.kind = RawValue::Kind::Null;
        break;
    case SQLITE_INTEGER:
        raw.kind = RawValue::Kind::Integer;
        raw.integer = sqlite3_column_int64(m_statement, index);
        break;
    case SQLITE_FLOAT:
        raw.kind = RawValue::Kind::Real;
        raw.real = sqlite3_column_double(m_statement, index);
        break;
    case SQLITE_TEXT:
        raw.utf8 = columnText(m_statement, index);
        raw.kind = embeddedStamp(raw.utf8) ? RawValue::Kind::Stamp : RawValue::Kind::Text;
        break;
    default:
        break;
    }
    return raw;
}

QVariant EmbeddedQuery::value(int index) const
{
    if (!m_hasRow)
        throw DatabaseError(QStringLiteral("Não há linha corrente na consulta."));
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return narrowestInteger(sqlite3_column_int64(m_statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, index);
    case SQLITE_TEXT: {
        const QByteArrayView text = columnText(m_statement, index);
        if (const std::optional<QDateTime> stamp = embeddedStamp(text))
            return *stamp;
        return QString::fromUtf8(text);
    }
    default: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, index));
        return QByteArray(bytes, sqlite3_column_bytes(m_statement, index));
    }
    }
}

} // namespace agregar::db
