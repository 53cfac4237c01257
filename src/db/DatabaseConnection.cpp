#include "db/DatabaseConnection.h"

#include "base/AgregarError.h"
#include "base/Log.h"
#include "db/EmbeddedQuery.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace agregar::db {
namespace {

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("agregar-%1").arg(counter.fetchAndAddRelaxed(1));
}

const QLatin1String kSqlitePrefix("sqlite:");
const QString kSqliteDriver = QStringLiteral("QSQLITE");
const QString kOracleDriver = QStringLiteral("QOCI");
const QString kOdbcDriver = QStringLiteral("QODBC");

// What the SQLite ODBC driver does otherwise: report INTEGER columns as 32-bit, cutting larger
// values; type an expression column by its first row, cutting 2.5 to 2 when the first was whole
// (with the step interface it hands over the value's text instead); create a missing database
// file rather than fail.
const QString kSqliteOdbcAttributes = QStringLiteral("BigInt=1;StepAPI=1;NoCreat=1");

QString missingDriverText(const QString &driver)
{
    if (driver == kOracleDriver)
        return QStringLiteral(
            "O driver QOCI do Qt não está instalado. O Debian não o empacota: ele é compilado "
            "a partir das fontes do Qt (qtbase, src/plugins/sqldrivers/oci) com o Oracle Instant "
            "Client (pacotes Basic e SDK).");
    if (driver == kOdbcDriver)
        return QStringLiteral("O driver QODBC do Qt não está instalado (pacote Debian libqt6sql6-odbc; o "
                              "gerenciador ODBC vem no pacote unixodbc).");
    return QStringLiteral("O driver %1 do Qt não está instalado (pacote Debian libqt6sql6-sqlite).")
        .arg(driver);
}

// SQLite would also take an empty or foreign file as a new database and write one into it.
void checkIsSqliteDatabase(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    if (file.read(16) != QByteArray("SQLite format 3", 16))
        throw DatabaseError(QStringLiteral("O arquivo \"%1\" não é um banco de dados SQLite.")
                                .arg(QDir::toNativeSeparators(path)));
}

QString errorText(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

bool needsBraces(const QString &value)
{
    return value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{'))
        || value.contains(QLatin1Char('}')) || value != value.trimmed();
}

QString trimmedAttributes(const QString &attributes)
{
    QString text = attributes.trimmed();
    while (text.startsWith(QLatin1Char(';')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text.trimmed();
}

// QODBC reads its database name as a whole connection string only when it holds "DRIVER=" or
// "SERVER="; otherwise it puts "DSN=" before it. Our own leading DSN= goes, so that the string
// reaches the driver manager exactly as built.
QString qodbcDatabaseName(const QString &connectionString)
{
    const bool takenAsIs = connectionString.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive)
        || connectionString.contains(QLatin1String("SERVER="), Qt::CaseInsensitive);
    if (!takenAsIs && connectionString.startsWith(QLatin1String("DSN=")))
        return connectionString.mid(4);
    return connectionString;
}

SqliteSessionHooks &sqliteSessionHooks()
{
    static SqliteSessionHooks hooks;
    return hooks;
}

const SqliteSessionHooks &registeredSqliteSessionHooks()
{
    const SqliteSessionHooks &hooks = sqliteSessionHooks();
    if (!hooks.installRoutines || !hooks.logon)
        throw DatabaseError(QStringLiteral("O banco de dados SQLite não foi preparado para sessões do ERP."));
    return hooks;
}

} // namespace

void setSqliteSessionHooks(SqliteSessionHooks hooks)
{
    sqliteSessionHooks() = std::move(hooks);
}

QString odbcValue(const QString &value)
{
    if (!needsBraces(value))
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

QString odbcConnectionString(
    const DriverSettings &settings, const QString &server, const QString &user, const QString &password)
{
    QStringList attributes;
    if (settings.odbcDriver.isEmpty())
        attributes << QStringLiteral("DSN=") + odbcValue(server);
    else
        attributes << QStringLiteral("DRIVER=") + odbcValue(settings.odbcDriver)
                   << settings.odbcServerAttribute + QLatin1Char('=') + odbcValue(server);
    const QString further = trimmedAttributes(settings.odbcAttributes);
    if (!further.isEmpty())
        attributes << further;
    if (settings.odbcTarget == OdbcTarget::Sqlite)
        attributes << kSqliteOdbcAttributes;
    if (!user.isEmpty())
        attributes << QStringLiteral("UID=") + odbcValue(user);
    if (!password.isEmpty())
        attributes << QStringLiteral("PWD=") + odbcValue(password);
    return attributes.join(QLatin1Char(';'));
}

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

void DatabaseConnection::setDriverSettings(const DriverSettings &settings)
{
    close();
    m_driverSettings = settings;
}

void DatabaseConnection::setReadOnly(bool readOnly)
{
    close();
    m_readOnly = readOnly;
}

bool DatabaseConnection::isEmbedded() const
{
    if (m_databaseName.startsWith(kSqlitePrefix, Qt::CaseInsensitive))
        return true;
    for (const char *suffix : { ".db", ".sqlite", ".sqlite3" }) {
        if (m_databaseName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString DatabaseConnection::embeddedPath() const
{
    return m_databaseName.startsWith(kSqlitePrefix, Qt::CaseInsensitive)
        ? m_databaseName.mid(kSqlitePrefix.size())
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

void DatabaseConnection::failConnecting(const QString &driver, const QString &cause) const
{
    QString text = cause;
    // A driver may echo what it was given; the password never leaves in a message.
    if (!m_password.isEmpty()) {
        text.replace(odbcValue(m_password), QStringLiteral("****"));
        text.replace(m_password, QStringLiteral("****"));
    }
    throw DatabaseError(QStringLiteral("%1 (driver %2, servidor \"%3\")").arg(text, driver, m_databaseName));
}

QString DatabaseConnection::chooseDriver(const DriverSettings &settings) const
{
    switch (settings.driver) {
    case DriverChoice::Sqlite:
        return kSqliteDriver;
    case DriverChoice::Oracle:
        return kOracleDriver;
    case DriverChoice::Odbc:
        return kOdbcDriver;
    case DriverChoice::Auto:
        break;
    }
    if (isEmbedded())
        return kSqliteDriver;
    // Oracle through its own driver where Qt has it, otherwise through ODBC.
    if (!QSqlDatabase::isDriverAvailable(kOracleDriver) && QSqlDatabase::isDriverAvailable(kOdbcDriver))
        return kOdbcDriver;
    return kOracleDriver;
}

void DatabaseConnection::open()
{
    close();
    if (m_databaseName.isEmpty())
        throw DatabaseError(
            QStringLiteral("Conexão sem banco de dados: os parâmetros de conexão não foram informados."));
    const DriverSettings settings = m_driverSettings ? *m_driverSettings
        : m_driverSettingsSource                     ? m_driverSettingsSource()
                                                     : DriverSettings();
    const QString driver = chooseDriver(settings);
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        // Left to choose, the module could have used either Oracle driver: name both.
        if (settings.driver == DriverChoice::Auto && driver == kOracleDriver)
            failConnecting(QStringLiteral("QOCI/QODBC"),
                missingDriverText(kOracleDriver) + QLatin1Char(' ') + missingDriverText(kOdbcDriver));
        failConnecting(driver, missingDriverText(driver));
    }
    QSqlDatabase::addDatabase(driver, m_connectionName);
    m_driverName = driver;
    m_sqliteDialect
        = driver == kSqliteDriver || (driver == kOdbcDriver && settings.odbcTarget == OdbcTarget::Sqlite);
    try {
        connectDriver(settings);
        m_open = true;
        qCInfo(log::db) << "conexão aberta:" << m_driverName;
        if (m_afterConnect)
            m_afterConnect(*this);
    } catch (...) {
        close();
        throw;
    }
}

void DatabaseConnection::connectDriver(const DriverSettings &settings)
{
    // Held here only, so that no handle is left when a failure closes the connection.
    QSqlDatabase db = database();
    // Fractional numbers arrive as doubles rather than as text.
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    try {
        if (m_driverName == kSqliteDriver)
            openEmbedded(db);
        else if (m_driverName == kOracleDriver)
            openOracle(db);
        else
            openOdbc(db, settings);
    } catch (const DatabaseError &error) {
        failConnecting(m_driverName, error.text());
    }
}

void DatabaseConnection::openEmbedded(QSqlDatabase &db)
{
    const QString path = embeddedPath();
    // SQLite would quietly create a missing file; a wrong server name must fail instead.
    if (!QFileInfo(path).isFile())
        throw DatabaseError(
            QStringLiteral("Banco de dados não encontrado: \"%1\".").arg(QDir::toNativeSeparators(path)));
    checkIsSqliteDatabase(path);
    db.setDatabaseName(path);
    db.setConnectOptions(m_readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY")
                                    : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw DatabaseError(errorText(db.lastError()));
    if (!m_readOnly) {
        // Every row the import stores is its own commit: with a write-ahead log a commit costs no
        // disk flush of its own, and a crash of the program still loses no committed row.
        QSqlQuery pragmas(db);
        if (!pragmas.exec(QStringLiteral("PRAGMA journal_mode = WAL"))
            || !pragmas.exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
            throw DatabaseError(errorText(pragmas.lastError()));
        pragmas.finish();
    }
    const SqliteSessionHooks &hooks = registeredSqliteSessionHooks();
    hooks.installRoutines(db);
    hooks.logon(db, m_userName, m_password);
}

void DatabaseConnection::openOracle(QSqlDatabase &db)
{
    db.setDatabaseName(m_databaseName);
    db.setUserName(m_userName);
    db.setPassword(m_password);
    if (!db.open())
        throw DatabaseError(errorText(db.lastError()));
}

void DatabaseConnection::openOdbc(QSqlDatabase &db, const DriverSettings &settings)
{
    // User and password go inside the connection string, escaped: QODBC would append them raw.
    db.setDatabaseName(
        qodbcDatabaseName(odbcConnectionString(settings, m_databaseName, m_userName, m_password)));
    if (!db.open())
        throw DatabaseError(errorText(db.lastError()));
    // SQLite has no users of its own: the emulated server logs the user on, as on the embedded path.
    if (m_sqliteDialect)
        registeredSqliteSessionHooks().logon(db, m_userName, m_password);
}

void DatabaseConnection::close()
{
    if (m_open)
        qCInfo(log::db) << "conexão fechada:" << m_driverName;
    // Each finalize takes the query out of the set.
    while (!m_embeddedQueries.isEmpty())
        (*m_embeddedQueries.begin())->finalize();
    m_open = false;
    m_driverName.clear();
    m_sqliteDialect = false;
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

} // namespace agregar::db
