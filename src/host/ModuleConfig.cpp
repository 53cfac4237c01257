#include "host/ModuleConfig.h"

#include "db/DatabaseConnection.h"
#include "host/AgregarError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace agregar {
namespace {

const QString kFileName = QStringLiteral("agregar.conf");

template <typename Choice>
Choice choiceOf(const QString &key, const QString &text, const QList<std::pair<QLatin1String, Choice>> &choices)
{
    QStringList names;
    for (const auto &[name, choice] : choices) {
        if (text.compare(name, Qt::CaseInsensitive) == 0)
            return choice;
        names << name;
    }
    throw AgregarError(QStringLiteral("Valor inválido em agregar.conf: %1=%2 (use %3).")
                           .arg(key, text, names.join(QStringLiteral(", "))));
}

QString &moduleDirectory()
{
    static QString directory;
    return directory;
}

} // namespace

void ModuleConfig::setModuleDirectory(const QString &directory)
{
    moduleDirectory() = directory;
}

QStringList ModuleConfig::searchPaths()
{
    QStringList paths;
    const QString explicitPath = qEnvironmentVariable("AGREGAR_CONFIG");
    if (!explicitPath.isEmpty())
        paths << explicitPath;
    if (!moduleDirectory().isEmpty())
        paths << QDir(moduleDirectory()).filePath(kFileName);
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath()).filePath(kFileName);
    paths << QStringLiteral("/etc/agregar/") + kFileName;
    paths.removeDuplicates();
    return paths;
}

QString ModuleConfig::value(const QString &key)
{
    // A mistyped path must not let another settings file answer silently.
    const QString explicitPath = qEnvironmentVariable("AGREGAR_CONFIG");
    if (!explicitPath.isEmpty() && !QFileInfo(explicitPath).isFile())
        throw AgregarError(
            QStringLiteral("O arquivo de configuração indicado em AGREGAR_CONFIG não existe: %1").arg(explicitPath));
    for (const QString &path : searchPaths()) {
        if (!QFileInfo(path).isFile())
            continue;
        QSettings settings(path, QSettings::IniFormat);
        // An unquoted value with commas reads as a list; its text is what was written.
        const QVariant raw = settings.value(key);
        const QString found = raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(QLatin1Char(','))
                                                                     : raw.toString();
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QString ModuleConfig::rolePassword()
{
    const QString fromEnvironment = qEnvironmentVariable("AGREGAR_ROLE_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fromFile = value(QStringLiteral("database/role_password"));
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
    const QString configured = value(QStringLiteral("host/error_display"));
    if (!configured.isEmpty())
        display = choiceOf<ErrorDisplay>(QStringLiteral("error_display"), configured,
                                         {{QLatin1String("box"), ErrorDisplay::Box},
                                          {QLatin1String("last_error"), ErrorDisplay::LastError}});
    return display == ErrorDisplay::Box;
}

db::DriverSettings ModuleConfig::driverSettings()
{
    db::DriverSettings settings;
    const QString driver = value(QStringLiteral("database/driver"));
    if (!driver.isEmpty())
        settings.driver = choiceOf<db::DriverChoice>(QStringLiteral("driver"), driver,
                                                     {{QLatin1String("auto"), db::DriverChoice::Auto},
                                                      {QLatin1String("sqlite"), db::DriverChoice::Sqlite},
                                                      {QLatin1String("oracle"), db::DriverChoice::Oracle},
                                                      {QLatin1String("odbc"), db::DriverChoice::Odbc}});
    settings.odbcDriver = value(QStringLiteral("database/odbc_driver"));
    const QString serverAttribute = value(QStringLiteral("database/odbc_server_attribute"));
    if (!serverAttribute.isEmpty())
        settings.odbcServerAttribute = serverAttribute;
    settings.odbcAttributes = value(QStringLiteral("database/odbc_attributes"));
    const QString target = value(QStringLiteral("database/odbc_target"));
    if (!target.isEmpty())
        settings.odbcTarget = choiceOf<db::OdbcTarget>(QStringLiteral("odbc_target"), target,
                                                       {{QLatin1String("oracle"), db::OdbcTarget::Oracle},
                                                        {QLatin1String("sqlite"), db::OdbcTarget::Sqlite}});
    return settings;
}

} // namespace agregar
