#include "export/AgregarFileWriter.h"

#include "host/AgregarError.h"
#include "host/Cp1252.h"

#include <QSaveFile>

namespace agregar::exporting {
namespace {

[[noreturn]] void throwWriteError(const QSaveFile &file)
{
    throw FileError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                        .arg(file.fileName(), file.errorString()));
}

// Lines are gathered into blocks written straight to the file: QSaveFile::commit() does not
// report a failed flush of QFileDevice's own buffer, so nothing may be left in it.
constexpr qsizetype kBlockSize = 64 * 1024;

// A short write is tried again: the system tells why only for a write that makes no progress.
void writeAll(QSaveFile &file, const QByteArray &bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0)
            throwWriteError(file);
        written += step;
    }
}

void writeLines(
    QSaveFile &file, const FileLayout &layout, db::RowSource &rows, const FormatSettings &settings)
{
    QByteArray block;
    for (; !rows.eof(); rows.next()) {
        QString line = buildLine(layout, rows, settings);
        line += QStringLiteral("\r\n");
        block += cp1252::encode(line);
        if (block.size() >= kBlockSize) {
            writeAll(file, block);
            block.clear();
        }
    }
    writeAll(file, block);
}

} // namespace

QString agregarFilePath(const QString &folder, const FileLayout &layout)
{
    return folder + QLatin1Char('/') + layout.fileName;
}

bool writeAgregarFile(
    const QString &folder, const FileLayout &layout, db::RowSource &rows, const FormatSettings &settings)
{
    if (rows.isEmpty())
        return false;
    const QString path = agregarFilePath(folder, layout);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw FileError(
            QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(path, file.errorString()));
    }
    try {
        writeLines(file, layout, rows, settings);
    } catch (...) {
        // The partial file must never be renamed over an older one; the destructor removes it.
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throwWriteError(file);
    return true;
}

} // namespace agregar::exporting
