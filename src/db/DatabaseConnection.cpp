#include "db/DatabaseConnection.h"

#include "erp/EmbeddedRoutines.h"
#include "host/AgregarError.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlError>

namespace agregar::db {
namespace {

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("agregar-%1").arg(counter.fetchAndAddRelaxed(1));
}

const QLatin1String kSqlitePrefix("sqlite:");

} // namespace

DatabaseConnection::DatabaseConnection()
    : m_connectionName(nextConnectionName())
{
}

DatabaseConnection::~DatabaseConnection()
{
    close();
}

void DatabaseConnection::setDatabaseName(const QString &name)
{
    close();
    m_databaseName = name;
}

void DatabaseConnection::setUserName(const QString &name)
{
    close();
    m_userName = name;
}

void DatabaseConnection::setPassword(const QString &password)
{
    close();
    m_password = password;
}

void DatabaseConnection::setParam(const QString &name, const QString &value)
{
    close();
    if (value.isEmpty())
        m_params.remove(name.toUpper());
    else
        m_params.insert(name.toUpper(), value);
}

QString DatabaseConnection::param(const QString &name) const
{
    return m_params.value(name.toUpper());
}

bool DatabaseConnection::isEmbedded() const
{
    if (m_databaseName.startsWith(kSqlitePrefix, Qt::CaseInsensitive))
        return true;
    for (const char *suffix : {".db", ".sqlite", ".sqlite3"}) {
        if (m_databaseName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString DatabaseConnection::embeddedPath() const
{
    return m_databaseName.startsWith(kSqlitePrefix, Qt::CaseInsensitive) ? m_databaseName.mid(kSqlitePrefix.size())
                                                                        : m_databaseName;
}

QSqlDatabase DatabaseConnection::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void DatabaseConnection::ensureOpen()
{
    if (!m_open)
        open();
}

void DatabaseConnection::open()
{
    close();
    if (m_databaseName.isEmpty())
        throw DatabaseError(QStringLiteral("Conexão sem banco de dados: os parâmetros de conexão não foram informados."));
    if (!isEmbedded())
        throw DatabaseError(QStringLiteral("O acesso ao banco de dados \"%1\" exige o driver Oracle, que não está "
                                           "disponível nesta instalação.")
                                .arg(m_databaseName));
    try {
        {
            // The handle is released before close() can remove the connection on failure.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            openEmbedded(db);
        }
        m_open = true;
        if (m_afterConnect)
            m_afterConnect(*this);
    } catch (...) {
        close();
        throw;
    }
}

void DatabaseConnection::openEmbedded(QSqlDatabase &db)
{
    const QString path = embeddedPath();
    // SQLite would quietly create a missing file; a wrong server name must fail instead.
    if (!QFileInfo(path).isFile())
        throw DatabaseError(QStringLiteral("Banco de dados não encontrado: \"%1\".").arg(path));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw DatabaseError(db.lastError().text());
    erp::installRoutines(db);
    erp::logon(db, m_userName, m_password);
}

void DatabaseConnection::close()
{
    m_open = false;
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

} // namespace agregar::db
