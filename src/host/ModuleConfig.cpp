#include "host/ModuleConfig.h"

#include "host/AgregarError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace agregar {
namespace {

const QString kFileName = QStringLiteral("agregar.conf");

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
    for (const QString &path : searchPaths()) {
        if (!QFileInfo(path).isFile())
            continue;
        QSettings settings(path, QSettings::IniFormat);
        const QString found = settings.value(key).toString();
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

} // namespace agregar
