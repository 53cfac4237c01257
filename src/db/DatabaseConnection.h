#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace agregar::db {

// The module's one database connection. The target is the embedded ERP database when the server
// name is a SQLite file (it ends in ".db", ".sqlite" or ".sqlite3", or is written "sqlite:PATH");
// statements then go through the Oracle dialect adapter.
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

    // Throws DatabaseError; on failure the connection stays closed.
    void open();
    void close();
    bool isOpen() const { return m_open; }
    // A statement on a closed connection opens it first.
    void ensureOpen();

    bool isEmbedded() const;
    QString embeddedPath() const;
    QSqlDatabase database() const;

private:
    void openEmbedded(QSqlDatabase &db);

    QString m_connectionName;
    QString m_databaseName;
    QString m_userName;
    QString m_password;
    QMap<QString, QString> m_params; // keys upper-cased
    std::function<void(DatabaseConnection &)> m_afterConnect;
    bool m_open = false;
};

} // namespace agregar::db
