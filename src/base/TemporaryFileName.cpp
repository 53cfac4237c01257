#include "base/TemporaryFileName.h"

#include "base/FileSystem.h"

#include <QRandomGenerator>

namespace agregar {
namespace {

const QString kMarker = QStringLiteral(".~agregar-");

} // namespace

QString temporaryNameBeside(const QString &path, const QString &purpose)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = path + kMarker;
    if (!purpose.isEmpty())
        name += purpose + QLatin1Char('-');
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
    const fs::Failure failure = fs::replaceFile(from, to);
    return failure ? failure.text() : QString();
}

} // namespace agregar
