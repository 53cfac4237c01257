#pragma once

#include "base/FormatSettings.h"
#include "db/DatabaseConnection.h"

#include <QString>
#include <optional>

namespace agregar {

class ParameterBlock;

// The session module: owns the module's one database connection and prepares every session
// that opens on it (role, national-language parameters, current company).
class TGlobal_Library
{
public:
    explicit TGlobal_Library(FormatSettings settings = FormatSettings::system());

    // The main connection: every window, query and shared routine of the module runs on it.
    db::DatabaseConnection &DBXConnection() { return m_connection; }

    // The role password; taken from the module's settings unless set here.
    void setRolePassword(const QString &password) { m_rolePassword = password; }
    const FormatSettings &formatSettings() const { return m_settings; }

    // The host's connection hand-over: database, user and password, then "DEFAULT COMPANY" into
    // the parameter list (an empty value removes it), then open. Throws on failure.
    void DBSyncXE(const ParameterBlock &block);
    // Makes code the session's current company; the stored "DEFAULT COMPANY" stays as it was.
    void SetEmpresa(double code);

    // The company the session preparation sends: "DEFAULT COMPANY" read with the locale's
    // decimal separator, 0 when missing, empty or not a number.
    double defaultCompany() const;

private:
    void DBXConnectionAfterConnect(db::DatabaseConnection &connection);
    QString rolePassword() const;

    db::DatabaseConnection m_connection;
    FormatSettings m_settings;
    std::optional<QString> m_rolePassword;
};

} // namespace agregar
