#include "base/SettingsFile.h"

#include "base/AgregarError.h"
#include "base/FileSystem.h"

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

void SettingsFile::setModuleDirectory(const QString &directory)
{
    moduleDirectory() = directory;
}

QStringList SettingsFile::searchPaths()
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

QString SettingsFile::value(const QString &key)
{
    // A mistyped path must not let another settings file answer silently.
    const QString explicitPath = qEnvironmentVariable("AGREGAR_CONFIG");
    if (!explicitPath.isEmpty() && !QFileInfo(explicitPath).isFile())
        throw AgregarError(
            QStringLiteral("O arquivo de configuração indicado em AGREGAR_CONFIG não existe: %1")
                .arg(QDir::toNativeSeparators(explicitPath)));
    // QSettings reads an unreadable file as an empty one.
    fs::File file;
    if (!explicitPath.isEmpty())
        if (const fs::Failure failure = file.open(explicitPath, fs::File::Mode::ReadOnly))
            throw AgregarError(
                QStringLiteral("O arquivo de configuração indicado em AGREGAR_CONFIG não pode ser "
                               "lido: %1 (%2).")
                    .arg(QDir::toNativeSeparators(explicitPath), failure.text()));
    for (const QString &path : searchPaths()) {
        if (!QFileInfo(path).isFile())
            continue;
        QSettings settings(path, QSettings::IniFormat);
        // An unquoted value with commas reads as a list; its text is what was written.
        const QVariant raw = settings.value(key);
        QString found = raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(QLatin1Char(','))
                                                               : raw.toString();
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

void SettingsFile::throwInvalidChoice(const QString &key, const QString &text, const QStringList &names)
{
    throw AgregarError(QStringLiteral("Valor inválido em agregar.conf: %1=%2 (use %3).")
                           .arg(key, text, names.join(QStringLiteral(", "))));
}

} // namespace agregar
