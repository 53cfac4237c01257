#include "base/TemporaryFileName.h"

#include <QDir>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>

namespace agregar {
namespace {

const QString kMarker = QStringLiteral(".~agregar-");

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

} // namespace

QString temporaryNameBeside(const QString &path)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = path + kMarker;
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return name;
}

QString temporaryNameFilter(const QString &fileName)
{
    return fileName + kMarker + QLatin1Char('*');
}

QString renameOver(const QString &from, const QString &to)
{
    // QFile::rename refuses an existing target; the standard library replaces it.
    std::error_code error;
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    return error ? QString::fromLocal8Bit(error.message()) : QString();
}

} // namespace agregar
