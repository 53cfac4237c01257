#include "base/FileSystem.h"

namespace agregar::fs {

File::~File()
{
    close();
}

QString openFailureText(const QString &path, bool forWriting)
{
    File file;
    const Failure failure = file.open(path, forWriting ? File::Mode::WriteExisting : File::Mode::ReadOnly);
    return failure ? failure.text() : QStringLiteral("o arquivo abriu numa segunda tentativa");
}

} // namespace agregar::fs
