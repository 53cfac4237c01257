#pragma once

#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

class QSqlError;

namespace agregar::db {

class EmbeddedQuery;

// The database's own text of an error, else Qt's, trimmed.
QString errorText(const QSqlError &error);

// Which Qt driver the connection uses ([database] driver in agregar.conf).
enum class DriverChoice {
    Auto, // the embedded database for a SQLite server name, otherwise QOCI, otherwise QODBC
    Sqlite, // QSQLITE: the server name is the embedded database's file
    Oracle, // QOCI: the server name is the Oracle connect identifier
    Odbc, // QODBC: the server name is a DSN, or the server attribute of a driver connection string
};

// The database behind an ODBC connection: Oracle gets the statements as written; SQLite (the
// embedded ERP database through the SQLite ODBC driver) gets them through the dialect adapter.
enum class OdbcTarget { Oracle, Sqlite };

struct DriverSettings
{
    DriverChoice driver = DriverChoice::Auto;
    // The ODBC driver's name as registered with the driver manager (odbcinst.ini). Empty: the
    // server name is a data source name (DSN).
    QString odbcDriver;
    // The attribute that carries the server name in a driver connection string (the Oracle ODBC
    // driver's is DBQ; the SQLite ODBC driver's is Database).
    QString odbcServerAttribute = QStringLiteral("DBQ");
    // Further ATTRIBUTE=value pairs, separated by ";", added to the connection string as written.
    QString odbcAttributes;
    OdbcTarget odbcTarget = OdbcTarget::Oracle;
};

// One value of an ODBC connection string: as it is when plain, otherwise in braces with every
// "}" doubled, so that no value can end its attribute and start another. Plain values stay bare
// because some drivers (SQLite's) do not read braces.
QString odbcValue(const QString &value);

// The file of the embedded database that a server name names ("sqlite:PATH", or a path ending in
// .db, .sqlite or .sqlite3); empty for any other server.
QString embeddedDatabaseFile(const QString &serverName);

// A driver's or server's text with every whole occurrence of the password (as given, or as
// odbcValue writes it), one not joined to a letter or digit, shown as "****": a driver may echo
// what it was given, while a short password is also a piece of ordinary words.
QString withoutPassword(const QString &driverText, const QString &password);

// The connection string for QODBC: DRIVER=...;<server attribute>=SERVER or DSN=SERVER, then the
// further attributes, then UID and PWD last (a driver that reads attributes naively takes the
// first occurrence, so nothing in a password can override what comes before it). For the SQLite
// target, the SQLite ODBC driver's own attributes instead of UID and PWD, and the server name as it
// is, since that driver reads no braces: a name holding ";" is refused (DatabaseError).
QString odbcConnectionString(
    const DriverSettings &settings, const QString &server, const QString &user, const QString &password);

// How a SQLite connection becomes an ERP session: the emulated server routines are registered
// (on the embedded path; the SQLite ODBC driver loads them as an extension) and the user is logged
// on. The ERP layer sets them once per process (erp::registerEmbeddedSession), so this layer needs
// nothing above it. Both throw DatabaseError.
struct SqliteSessionHooks
{
    std::function<void(QSqlDatabase &db)> installRoutines;
    std::function<void(QSqlDatabase &db, const QString &user, const QString &password)> logon;
};
void setSqliteSessionHooks(SqliteSessionHooks hooks);

// The module's one database connection. The driver settings come from the caller's source, asked
// at every open (the session reads agregar.conf there), or are set with setDriverSettings; with
// neither, the defaults apply. The embedded ERP
// database is chosen by a server name that is a SQLite file (it ends in ".db", ".sqlite" or
// ".sqlite3", or is written "sqlite:PATH"); statements then go through the Oracle dialect
// adapter, as they do for the SQLite target behind ODBC. Oracle gets them unchanged.
// Changing any parameter of an open connection closes it first; every open runs the
// after-connect step (the session preparation) before it returns. No login prompt exists.
class DatabaseConnection
{
public:
    DatabaseConnection();
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;

    void setDatabaseName(const QString &name);
    void setUserName(const QString &name);
    void setPassword(const QString &password);
    QString databaseName() const { return m_databaseName; }
    QString userName() const { return m_userName; }

    // The connection's parameter list: names ignore letter case; an empty value removes the entry.
    void setParam(const QString &name, const QString &value);
    QString param(const QString &name) const;

    void setAfterConnect(std::function<void(DatabaseConnection &)> step) { m_afterConnect = std::move(step); }
    // Asked for the driver settings at every open.
    void setDriverSettingsSource(std::function<DriverSettings()> source)
    {
        m_driverSettingsSource = std::move(source);
    }
    // Fixed driver settings for this connection, before any source.
    void setDriverSettings(const DriverSettings &settings);
    // The embedded database opened for reading only, for work that writes nothing: it then also
    // serves a file the user may not write, in a folder the user may not write, and leaves no file
    // beside it.
    void setReadOnly(bool readOnly);

    // Throws DatabaseError; on failure the connection stays closed. A failure to connect says so in
    // Portuguese, then names its cause, the Qt driver and the server, never the password; an error
    // of the after-connect step comes as the database gave it.
    void open();
    void close();
    bool isOpen() const { return m_open; }
    // A statement on a closed connection opens it first.
    void ensureOpen();

    bool isEmbedded() const;
    QString embeddedPath() const;
    QSqlDatabase database() const;
    // While open: the Qt driver in use ("QSQLITE", "QOCI" or "QODBC").
    QString driverName() const { return m_driverName; }
    // While open: whether the database is SQLite, so statements go through the dialect adapter.
    bool usesSqliteDialect() const { return m_sqliteDialect; }

    // Statements prepared on the embedded database outside QtSql: SQLite refuses to close a
    // connection with statements left, so closing finalizes them first.
    void adoptEmbeddedQuery(EmbeddedQuery *query) { m_embeddedQueries.insert(query); }
    void releaseEmbeddedQuery(EmbeddedQuery *query) { m_embeddedQueries.remove(query); }

private:
    QString chooseDriver(const DriverSettings &settings) const;
    void connectDriver(const DriverSettings &settings);
    void openEmbedded(QSqlDatabase &db);
    void openOracle(QSqlDatabase &db);
    void openOdbc(QSqlDatabase &db, const DriverSettings &settings);
    [[noreturn]] void failConnecting(const QString &driver, const QString &cause) const;
    [[noreturn]] void failOpening(const QSqlDatabase &db) const;

    QString m_connectionName;
    QString m_databaseName;
    QString m_userName;
    QString m_password;
    QMap<QString, QString> m_params; // keys upper-cased
    std::function<void(DatabaseConnection &)> m_afterConnect;
    std::optional<DriverSettings> m_driverSettings;
    std::function<DriverSettings()> m_driverSettingsSource;
    QString m_driverName;
    bool m_sqliteDialect = false;
    bool m_readOnly = false;
    bool m_writeAheadLog = false; // this session put the embedded file in write-ahead-log mode
    bool m_open = false;
    QSet<EmbeddedQuery *> m_embeddedQueries;
};

} // namespace agregar::db
