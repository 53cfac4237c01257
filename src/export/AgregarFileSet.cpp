#include "export/AgregarFileSet.h"

#include "base/AgregarError.h"
#include "base/InterruptCleanup.h"
#include "base/Log.h"
#include "base/TemporaryFileName.h"
#include "format/LineFormatter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace agregar::exporting {

using namespace format;
namespace {

[[noreturn]] void throwCreateError(const QString &target, const QString &reason, bool folderExists = true)
{
    throw FileError(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2.%3")
                        .arg(QDir::toNativeSeparators(target), reason,
                            folderExists ? QLatin1Char(' ') + folderUnchangedNote() : QString()));
}

[[noreturn]] void throwWriteError(const QString &target, const QString &reason)
{
    throw FileError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2. %3")
                        .arg(QDir::toNativeSeparators(target), reason, folderUnchangedNote()));
}

// Lines are gathered into blocks written straight to the file, so that a failed write is seen
// where it happens and not at a later flush.
constexpr qsizetype kBlockSize = 64 * 1024;
// Fields told one by one, per file; the rest are counted.
constexpr int kCleanedFieldsTold = 20;

void writeBlock(fs::File &file, const QString &target, const QByteArray &bytes)
{
    if (const fs::Failure failure = file.write(bytes.constData(), bytes.size()))
        throwWriteError(target, failure.text());
}

// Told of each field of a line (counted from 1) whose control characters were written as spaces.
using CleanedField = std::function<void(qint64 line, const FieldLayout &field)>;

void tellCleanedFields(quint64 cleaned, qint64 line, const FileLayout &layout, const CleanedField &told)
{
    for (qsizetype field = 0; cleaned != 0; ++field, cleaned >>= 1) {
        if (cleaned & 1)
            told(line, layout.fields.at(field));
    }
}

// Returns the number of lines written. The file reaches the disk before it is closed: its
// replacement must not put an incomplete file in place after a crash of the system.
qint64 writeLines(fs::File &file, const QString &target, const FileLayout &layout, db::RowSource &rows,
    const FormatSettings &settings, const CleanedField &cleanedField)
{
    const LineFormatter lineFormatter(layout, rows, settings);
    QByteArray block;
    block.reserve(kBlockSize + 1024);
    qint64 lines = 0;
    for (; !rows.eof(); rows.next(), ++lines) {
        if (const quint64 cleaned = lineFormatter.appendLine(block))
            tellCleanedFields(cleaned, lines + 1, layout, cleanedField);
        if (block.size() >= kBlockSize) {
            writeBlock(file, target, block);
            block.clear();
        }
    }
    writeBlock(file, target, block);
    fs::Failure failure = file.sync();
    const fs::Failure closing = file.close();
    if (failure || closing)
        throwWriteError(target, (failure ? failure : closing).text());
    return lines;
}

// Outside the folder, one per folder, so that a run killed while it rewrote the files is found
// again by the next run in that folder: in the user's own cache, or, for an account whose home
// cannot be written, in a folder of its own in the system's temporary folder.
QStringList stagingPlacesFor(const QString &folder)
{
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(QFileInfo(folder).canonicalFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16));
    QStringList places;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty())
        places << cache + QStringLiteral("/agregar-rs/") + key;
    places << fs::temporaryFolderOfUser() + QLatin1Char('/') + key;
    return places;
}

// The staging folder and the one that holds it are the user's alone: what is left in them is read
// by a later run.
fs::Failure makeStagingFolder(const QString &place)
{
    const QString parent = QFileInfo(place).path();
    fs::Failure failure = fs::makePath(QFileInfo(parent).path());
    if (!failure)
        failure = fs::makePrivateFolder(parent);
    if (!failure)
        failure = fs::makePrivateFolder(place);
    return failure;
}

} // namespace

QString agregarFilePath(const QString &folder, const FileLayout &layout)
{
    return folder + QLatin1Char('/') + layout.fileName;
}

AgregarFileSet::AgregarFileSet(
    QString folder, std::function<void(const QString &)> notice, std::chrono::milliseconds lockWait)
    : m_folder(std::move(folder))
    , m_notice(std::move(notice))
    , m_lockWait(lockWait)
{
}

AgregarFileSet::~AgregarFileSet()
{
    if (!m_prepared)
        return;
    for (const StagedFile &file : std::as_const(m_pending)) {
        if (!m_committed)
            fs::removeFile(file.staged);
        interrupt::keepOnInterrupt(file.staged);
    }
    if (m_inPlace)
        discardStaging(m_staging);
    interrupt::setNotice(QString());
}

void AgregarFileSet::tell(const QString &text)
{
    m_notices << text;
    if (m_notice)
        m_notice(text);
}

// Before the first file: the folder for this run alone, what an earlier run left put right, and
// the way the files will take their places.
void AgregarFileSet::prepare(const QString &firstTarget)
{
    bool busy = false;
    if (const fs::Failure failure = m_lock.acquire(m_folder, m_lockWait, busy))
        throwCreateError(firstTarget, failure.text(), false);
    if (busy)
        throw FileError(
            QStringLiteral("Outra exportação está gravando os arquivos na pasta \"%1\": espere que ela "
                           "termine e exporte de novo. %2")
                .arg(QDir::toNativeSeparators(m_folder), folderUnchangedNote()));
    const QStringList stagingPlaces = stagingPlacesFor(m_folder);
    for (const QString &found : recoverReplacement(m_folder, stagingPlaces))
        tell(found);
    decideHowToReplace(firstTarget, stagingPlaces);
    m_prepared = true;
    interrupt::setNotice(QStringLiteral("Exportação interrompida: a pasta \"%1\" ficou como estava.")
                             .arg(QDir::toNativeSeparators(m_folder)));
}

void AgregarFileSet::decideHowToReplace(const QString &firstTarget, const QStringList &stagingPlaces)
{
    const QString probePath = probeNameIn(m_folder);
    fs::File probe;
    const fs::Failure refused = probe.open(probePath, fs::File::Mode::CreateNew);
    if (!refused) {
        probe.close();
        fs::removeFile(probePath);
        return;
    }
    if (!refused.isPermissionRefusal())
        throwCreateError(firstTarget, refused.text());
    fs::Failure failure;
    for (const QString &place : stagingPlaces) {
        m_staging = place;
        failure = makeStagingFolder(place);
        if (!failure)
            break;
    }
    if (failure)
        throw FileError(
            QStringLiteral("Não foi possível criar a pasta \"%1\", onde ficam os arquivos a regravar: "
                           "%2. %3")
                .arg(QDir::toNativeSeparators(m_staging), failure.text(), folderUnchangedNote()));
    m_inPlace = true;
    tell(QStringLiteral(
        "A pasta \"%1\" não permite criar arquivos novos: os arquivos serão regravados no lugar dos "
        "anteriores, com o mesmo dono e as mesmas permissões, só no fim da exportação. Até lá a "
        "pasta não muda; numa falha ou interrupção os anteriores são restaurados.")
             .arg(QDir::toNativeSeparators(m_folder)));
}

QString AgregarFileSet::stagedPath(const QString &target) const
{
    return stagedNameBeside(m_inPlace ? m_staging + QLatin1Char('/') + QFileInfo(target).fileName() : target);
}

bool AgregarFileSet::write(const FileLayout &layout, db::RowSource &rows, const FormatSettings &settings)
{
    if (rows.isEmpty())
        return false;
    const QString target = agregarFilePath(m_folder, layout);
    if (!m_prepared)
        prepare(target);
    // Seen without following a link: what stands in a file's place is refused before it is written.
    const fs::EntryKind older = fs::entryKind(target);
    if (older == fs::EntryKind::Folder)
        throwWriteError(target, QStringLiteral("existe uma pasta com esse nome"));
    if (older == fs::EntryKind::Other)
        throwWriteError(target, QStringLiteral("existe com esse nome algo que não é um arquivo comum"));
    if (m_inPlace && older != fs::EntryKind::RegularFile)
        throwCreateError(
            target, QStringLiteral("a pasta não permite criar arquivos novos e o arquivo não existe nela"));
    QElapsedTimer timer;
    timer.start();
    const QString staged = stagedPath(target);
    // Listed before it exists, so that no interrupt can come between its creation and its listing.
    interrupt::removeOnInterrupt(staged);
    fs::File file;
    if (const fs::Failure failure = file.open(staged, fs::File::Mode::CreateNew)) {
        interrupt::keepOnInterrupt(staged);
        throwCreateError(target, failure.text());
    }
    m_pending.append({ target, staged });
    int cleanedFields = 0;
    const qint64 lines = writeLines(
        file, target, layout, rows, settings, [&](qint64 line, const FieldLayout &field) {
            if (++cleanedFields <= kCleanedFieldsTold)
                tell(QStringLiteral("O arquivo \"%1\", linha %2, campo %3: caractere de controle trocado por "
                                    "espaço.")
                         .arg(layout.fileName)
                         .arg(line)
                         .arg(field.column));
        });
    if (cleanedFields > kCleanedFieldsTold)
        tell(QStringLiteral(
            "O arquivo \"%1\" tem mais %2 campos com caractere de controle trocado por espaço.")
                 .arg(layout.fileName)
                 .arg(cleanedFields - kCleanedFieldsTold));
    m_written << layout.fileName;
    qCInfo(log::exporting).noquote() << layout.fileName << "gravado:" << lines << "linhas em"
                                     << timer.elapsed() << "ms";
    return true;
}

void AgregarFileSet::commit()
{
    if (m_pending.isEmpty())
        return;
    // An interrupt now waits: the replacement undoes what it did before the program ends.
    const interrupt::Hold hold;
    if (m_inPlace)
        overwriteInPlace(m_folder, m_staging, m_pending, m_observer);
    else
        replaceByRenames(m_folder, m_pending, m_observer);
    m_committed = true;
    interrupt::setNotice(QStringLiteral("Exportação interrompida: a pasta \"%1\" já tem os arquivos novos.")
                             .arg(QDir::toNativeSeparators(m_folder)));
}

QStringList AgregarFileSet::writtenInPlace() const
{
    return m_committed && m_inPlace ? m_written : QStringList();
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
