#include "db/DatabaseConnection.h"

#include "base/AgregarError.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "db/EmbeddedQuery.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>
#include <utility>

namespace agregar::db {
namespace {

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("agregar-%1").arg(counter.fetchAndAddRelaxed(1));
}

const QLatin1String kSqlitePrefix("sqlite:");
constexpr int kBusyTimeoutMs = 5000;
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
// Returns whether the file is in write-ahead-log mode (its header's read version is 2).
bool checkIsSqliteDatabase(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2.")
                                .arg(QDir::toNativeSeparators(path), fs::openFailureText(path, false)));
    const QByteArray header = file.read(20);
    if (!header.startsWith(QByteArray("SQLite format 3", 16)))
        throw DatabaseError(QStringLiteral("O arquivo \"%1\" não é um banco de dados SQLite.")
                                .arg(QDir::toNativeSeparators(path)));
    return header.size() == 20 && header.at(19) == 2;
}

// Writers and readers side by side: a read-write session writes through a write-ahead log while it
// is open (readers then never wait for it, nor it for them), and the last one to close puts the
// file back in rollback-journal mode. At rest the file so needs nothing beside it: a read-only
// session opens it read-only and creates no file, even in a folder its user may not write.
// Returns whether the log is in use. A session that cannot have it (a file or folder this user may
// only read, another session reading at this moment) works in rollback-journal mode.
bool enterWriteAheadLog(sqlite3 *handle)
{
    if (sqlite3_db_readonly(handle, "main") == 1)
        return false;
    sqlite3_busy_timeout(handle, 0);
    sqlite3_exec(handle, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    sqlite3_stmt *statement = nullptr;
    bool inLog = false;
    if (sqlite3_prepare_v2(handle, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        inLog = qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "wal") == 0;
    sqlite3_finalize(statement);
    // Every row the import stores is its own commit: with the log a commit costs no disk flush of
    // its own, and a crash of the program still loses no committed row.
    if (inLog)
        sqlite3_exec(handle, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    return inLog;
}

// Refused, and left to the last session, while another one has the file open.
void leaveWriteAheadLog(sqlite3 *handle)
{
    sqlite3_busy_timeout(handle, 0);
    sqlite3_exec(handle, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
}

// A file left in write-ahead-log mode (a writer that ended without closing) is read through two
// files beside it, which a reader must be able to create when they are missing.
void checkReadable(QSqlDatabase &db, const QString &path, bool writeAheadLog)
{
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return;
    if (!writeAheadLog)
        throw DatabaseError(errorText(probe.lastError()));
    throw DatabaseError(QStringLiteral(
        "O banco de dados \"%1\" ficou no modo WAL, deixado por uma sessão de gravação que não terminou, e a "
        "leitura precisa criar ao lado dele os arquivos -wal e -shm, o que a pasta não permite: abra-o uma "
        "vez "
        "com permissão de gravação (ou copie-o para uma pasta onde se possa gravar).")
                            .arg(QDir::toNativeSeparators(path)));
}

bool needsBraces(const QString &value)
{
    return value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{'))
        || value.contains(QLatin1Char('}')) || value != value.trimmed();
}

// The SQLite ODBC driver reads a value up to the next ";", braces and all: a value goes to it as
// it is, and one holding ";" cannot go at all.
QString sqliteOdbcValue(const QString &value)
{
    if (value.contains(QLatin1Char(';')))
        throw DatabaseError(
            QStringLiteral("O driver ODBC do SQLite lê \";\" como fim de atributo: um nome de "
                           "servidor com \";\" não pode ser usado."));
    return value;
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

QString errorText(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

void setSqliteSessionHooks(SqliteSessionHooks hooks)
{
    sqliteSessionHooks() = std::move(hooks);
}

QString embeddedDatabaseFile(const QString &serverName)
{
    if (serverName.startsWith(kSqlitePrefix, Qt::CaseInsensitive))
        return serverName.mid(kSqlitePrefix.size());
    for (const char *suffix : { ".db", ".sqlite", ".sqlite3" }) {
        if (serverName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return serverName;
    }
    return QString();
}

QString withoutPassword(const QString &driverText, const QString &password)
{
    QString text = driverText;
    if (password.isEmpty())
        return text;
    const auto isWordCharacter
        = [&text](qsizetype at) { return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber(); };
    for (const QString &form : { odbcValue(password), password }) {
        for (qsizetype at = text.indexOf(form); at >= 0; at = text.indexOf(form, at + 1)) {
            if (isWordCharacter(at - 1) || isWordCharacter(at + form.size()))
                continue;
            text.replace(at, form.size(), QStringLiteral("****"));
        }
    }
    return text;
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
    const bool sqlite = settings.odbcTarget == OdbcTarget::Sqlite;
    const QString serverValue = sqlite ? sqliteOdbcValue(server) : odbcValue(server);
    QStringList attributes;
    if (settings.odbcDriver.isEmpty())
        attributes << QStringLiteral("DSN=") + serverValue;
    else
        attributes << QStringLiteral("DRIVER=") + odbcValue(settings.odbcDriver)
                   << settings.odbcServerAttribute + QLatin1Char('=') + serverValue;
    const QString further = trimmedAttributes(settings.odbcAttributes);
    if (!further.isEmpty())
        attributes << further;
    if (sqlite) {
        attributes << kSqliteOdbcAttributes;
    } else {
        if (!user.isEmpty())
            attributes << QStringLiteral("UID=") + odbcValue(user);
        if (!password.isEmpty())
            attributes << QStringLiteral("PWD=") + odbcValue(password);
    }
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
    return !embeddedDatabaseFile(m_databaseName).isEmpty();
}

QString DatabaseConnection::embeddedPath() const
{
    return embeddedDatabaseFile(m_databaseName);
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
    throw DatabaseError(
        QStringLiteral("Não foi possível conectar ao banco de dados: %1 (driver %2, servidor \"%3\")")
            .arg(cause, driver, m_databaseName));
}

// What the driver said when it would not open: the only text that may echo the password.
void DatabaseConnection::failOpening(const QSqlDatabase &db) const
{
    throw DatabaseError(withoutPassword(errorText(db.lastError()), m_password));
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
    const bool writeAheadLog = checkIsSqliteDatabase(path);
    db.setDatabaseName(path);
    const QString busyTimeout = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
    db.setConnectOptions(m_readOnly ? busyTimeout + QStringLiteral(";QSQLITE_OPEN_READONLY") : busyTimeout);
    if (!db.open())
        failOpening(db);
    pulseDuringStatements(embeddedHandle(db));
    if (m_readOnly)
        checkReadable(db, path, writeAheadLog);
    else
        m_writeAheadLog = enterWriteAheadLog(embeddedHandle(db));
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
        failOpening(db);
}

void DatabaseConnection::openOdbc(QSqlDatabase &db, const DriverSettings &settings)
{
    // User and password go inside the connection string, escaped: QODBC would append them raw.
    // SQLite gets neither: it has no users, the emulated server logs the user on below.
    db.setDatabaseName(
        qodbcDatabaseName(odbcConnectionString(settings, m_databaseName, m_userName, m_password)));
    if (!db.open())
        failOpening(db);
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
            if (std::exchange(m_writeAheadLog, false) && db.isOpen())
                leaveWriteAheadLog(embeddedHandle(db));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

} // namespace agregar::db
