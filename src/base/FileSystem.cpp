#include "base/FileSystem.h"

#include <QThread>

namespace agregar::fs {

File::~File()
{
    close();
}

Failure retriedWhileInUse(const std::function<Failure()> &step, int attempts, std::chrono::milliseconds pause)
{
    Failure failure = step();
    for (int attempt = 1; attempt < attempts && failure.isInUse(); ++attempt) {
        QThread::msleep(pause.count());
        failure = step();
    }
    return failure;
}

QString openFailureText(const QString &path, bool forWriting)
{
    File file;
    const Failure failure = file.open(path, forWriting ? File::Mode::WriteExisting : File::Mode::ReadOnly);
    return failure ? failure.text() : QStringLiteral("o arquivo abriu numa segunda tentativa");
}

} // namespace agregar::fs
