#include "export/AgregarFileWriter.h"

#include "base/AgregarError.h"
#include "base/InterruptCleanup.h"
#include "base/Log.h"
#include "base/TemporaryFileName.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace agregar::exporting {
namespace {

[[noreturn]] void throwCreateError(const QString &target, const QString &reason)
{
    throw FileError(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                        .arg(QDir::toNativeSeparators(target), reason));
}

[[noreturn]] void throwWriteError(const QString &target, const QString &reason)
{
    throw FileError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                        .arg(QDir::toNativeSeparators(target), reason));
}

// Lines are gathered into blocks written straight to the file, so that a failed write is seen
// where it happens and not at a later flush.
constexpr qsizetype kBlockSize = 64 * 1024;

// A short write is tried again: the system tells why only for a write that makes no progress.
void writeAll(QFile &file, const QString &target, const QByteArray &bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0)
            throwWriteError(target, file.errorString());
        written += step;
    }
}

// A failure to close is a failure to write: the last bytes may not have reached the disk.
void closeWritten(QFile &file, const QString &target)
{
    file.close();
    if (file.error() != QFileDevice::NoError)
        throwWriteError(target, file.errorString());
}

// Returns the number of lines written.
qint64 writeLines(QFile &file, const QString &target, const FileLayout &layout, db::RowSource &rows,
    const FormatSettings &settings)
{
    const LineFormatter lineFormatter(layout, rows, settings);
    QByteArray block;
    block.reserve(kBlockSize + 1024);
    qint64 lines = 0;
    for (; !rows.eof(); rows.next(), ++lines) {
        lineFormatter.appendLine(block);
        if (block.size() >= kBlockSize) {
            writeAll(file, target, block);
            block.clear();
        }
    }
    writeAll(file, target, block);
    closeWritten(file, target);
    return lines;
}

// A new file under a temporary name beside the target, opened and listed for removal on an
// interrupt; an empty name and the system's reason when the folder refuses it.
QString createTemporary(const QString &target, QFile &file, QString &refusal)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        QString name = temporaryNameBeside(target);
        file.setFileName(name);
        // Listed before it exists, so that no interrupt can come between its creation and its listing.
        interrupt::removeOnInterrupt(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return name;
        interrupt::keepOnInterrupt(name);
        refusal = file.errorString();
        if (!QFileInfo::exists(name))
            break;
    }
    return QString();
}

void replaceByRename(const QString &temporary, const QString &target)
{
    const QString failure = renameOver(temporary, target);
    if (!failure.isEmpty())
        throwWriteError(target, failure);
}

// Empties the target and copies the temporary file into it: the target stays the same file.
void replaceByCopy(const QString &temporary, const QString &target)
{
    QFile source(temporary);
    if (!source.open(QIODevice::ReadOnly))
        throwWriteError(target, source.errorString());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throwWriteError(target, file.errorString());
    while (!source.atEnd())
        writeAll(file, target, source.read(kBlockSize));
    closeWritten(file, target);
    source.close();
    QFile::remove(temporary);
}

} // namespace

QString agregarFilePath(const QString &folder, const FileLayout &layout)
{
    return folder + QLatin1Char('/') + layout.fileName;
}

AgregarFileSet::AgregarFileSet(QString folder)
    : m_folder(std::move(folder))
{
    const QDir dir(m_folder);
    QStringList leftovers;
    for (const QString &name : agregarFileNames())
        leftovers << temporaryNameFilter(name);
    for (const QString &name : dir.entryList(leftovers, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

AgregarFileSet::~AgregarFileSet()
{
    for (const Pending &file : std::as_const(m_pending)) {
        QFile::remove(file.temporary);
        interrupt::keepOnInterrupt(file.temporary);
    }
}

bool AgregarFileSet::write(const FileLayout &layout, db::RowSource &rows, const FormatSettings &settings)
{
    if (rows.isEmpty())
        return false;
    const QString target = agregarFilePath(m_folder, layout);
    QElapsedTimer timer;
    timer.start();
    QFile file;
    QString refusal;
    const QString temporary = createTemporary(target, file, refusal);
    qint64 lines = 0;
    if (temporary.isEmpty()) {
        lines = writeInPlace(target, refusal, layout, rows, settings);
    } else {
        m_pending.append({ temporary, target });
        lines = writeLines(file, target, layout, rows, settings);
    }
    m_written << layout.fileName;
    qCInfo(log::exporting).noquote() << layout.fileName << "gravado:" << lines << "linhas em"
                                     << timer.elapsed() << "ms";
    return true;
}

qint64 AgregarFileSet::writeInPlace(const QString &target, const QString &refusal, const FileLayout &layout,
    db::RowSource &rows, const FormatSettings &settings)
{
    // Only an older file may be written over; a file that would be new gets the folder's refusal.
    if (!QFileInfo(target).isFile())
        throwCreateError(target, refusal);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throwCreateError(target, file.errorString());
    m_inPlace << layout.fileName;
    return writeLines(file, target, layout, rows, settings);
}

void AgregarFileSet::putInPlace(const Pending &file)
{
    const QFileInfo older(file.target);
    if (older.isFile()) {
        const QFileInfo written(file.temporary);
        if (older.ownerId() != written.ownerId() || older.groupId() != written.groupId()) {
            replaceByCopy(file.temporary, file.target);
            return;
        }
        QFile::setPermissions(file.temporary, older.permissions());
    }
    replaceByRename(file.temporary, file.target);
}

void AgregarFileSet::commit()
{
    // An interrupt now would leave some files replaced and others not: it waits for the last one.
    const interrupt::Hold hold;
    while (!m_pending.isEmpty()) {
        putInPlace(m_pending.first());
        interrupt::keepOnInterrupt(m_pending.takeFirst().temporary);
    }
}

QStringList AgregarFileSet::staleFiles() const
{
    QStringList stale;
    const QDir dir(m_folder);
    for (const QString &name : agregarFileNames()) {
        if (!m_written.contains(name) && QFileInfo::exists(dir.filePath(name)))
            stale << name;
    }
    return stale;
}

bool writeAgregarFile(
    const QString &folder, const FileLayout &layout, db::RowSource &rows, const FormatSettings &settings)
{
    AgregarFileSet files(folder);
    if (!files.write(layout, rows, settings))
        return false;
    files.commit();
    return true;
}

} // namespace agregar::exporting
