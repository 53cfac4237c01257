/*
 * Turns texts from the settings file, and one environment variable, into the typed values that the
 * session and the database layer work with. An optional setting starts from a default that a
 * non-empty text replaces; the role password has no default and ends in an exception instead.
 * Nothing is kept between calls. TGlobal_Library hands driverSettings to its connection as a
 * function and asks rolePassword while it prepares a session.
 */
#include "host/ModuleConfig.h"

#include "base/AgregarError.h"
#include "base/SettingsFile.h"
#include "db/DatabaseConnection.h"

namespace agregar {

QString ModuleConfig::rolePassword()
{
    QString fromEnvironment = qEnvironmentVariable("AGREGAR_ROLE_PASSWORD");
    // A variable that is set but empty counts as not set, so the file is still asked.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QString fromFile = SettingsFile::value(QStringLiteral("database/role_password"));
    if (fromFile.isEmpty())
        throw AgregarError(QStringLiteral("A senha do papel do banco de dados não está configurada: "
                                          "informe role_password em agregar.conf ou a variável "
                                          "AGREGAR_ROLE_PASSWORD."));
    return fromFile;
}

bool ModuleConfig::moduleShowsHostCallErrors()
{
    enum class ErrorDisplay { Box, LastError };
#ifdef _WIN32
    ErrorDisplay display = ErrorDisplay::Box;
#else
    ErrorDisplay display = ErrorDisplay::LastError;
#endif
    const QString configured = SettingsFile::value(QStringLiteral("host/error_display"));
    // Only a non-empty text is matched against the choices, so a missing key keeps the platform's
    // default; "last_error" on Windows makes the result false.
    if (!configured.isEmpty())
        display = SettingsFile::choiceOf<ErrorDisplay>(QStringLiteral("error_display"), configured,
            { { QLatin1String("box"), ErrorDisplay::Box },
                { QLatin1String("last_error"), ErrorDisplay::LastError } });
    return display == ErrorDisplay::Box;
}

db::DriverSettings ModuleConfig::driverSettings()
{
    db::DriverSettings settings;
    const QString driver = SettingsFile::value(QStringLiteral("database/driver"));
    if (!driver.isEmpty())
        settings.driver = SettingsFile::choiceOf<db::DriverChoice>(QStringLiteral("driver"), driver,
            { { QLatin1String("auto"), db::DriverChoice::Auto },
                { QLatin1String("sqlite"), db::DriverChoice::Sqlite },
                { QLatin1String("oracle"), db::DriverChoice::Oracle },
                { QLatin1String("odbc"), db::DriverChoice::Odbc } });
    // Stored even when empty, as odbc_attributes is; the other three keys are tested first, so
    // that an empty text does not replace the default DriverSettings gave them.
    settings.odbcDriver = SettingsFile::value(QStringLiteral("database/odbc_driver"));
    const QString serverAttribute = SettingsFile::value(QStringLiteral("database/odbc_server_attribute"));
    if (!serverAttribute.isEmpty())
        settings.odbcServerAttribute = serverAttribute;
    settings.odbcAttributes = SettingsFile::value(QStringLiteral("database/odbc_attributes"));
    const QString target = SettingsFile::value(QStringLiteral("database/odbc_target"));
    if (!target.isEmpty())
        settings.odbcTarget = SettingsFile::choiceOf<db::OdbcTarget>(QStringLiteral("odbc_target"), target,
            { { QLatin1String("oracle"), db::OdbcTarget::Oracle },
                { QLatin1String("sqlite"), db::OdbcTarget::Sqlite } });
    return settings;
}

} // namespace agregar
