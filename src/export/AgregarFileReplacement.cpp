#include "export/AgregarFileReplacement.h"

#include "base/AgregarError.h"
#include "base/FileSystem.h"
#include "base/InterruptCleanup.h"
#include "base/TemporaryFileName.h"
#include "format/FileLayouts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace agregar::exporting {

using namespace format;
namespace {

// The staging folder's journal (private to its user), and the names of the folder's journals: one
// per run, so that nothing another user leaves under a journal's name can block a run for good.
const QString kJournal = QStringLiteral(".~agregar-troca");
const QString kJournalDone = QStringLiteral(".~agregar-troca-concluida");
const QString kJournalPurpose = QStringLiteral("troca");
const QString kDoneSuffix = QStringLiteral("-concluida");
const QString kProbePurpose = QStringLiteral("teste");
// Version 2 records which file each name held, so that nothing but those very files is ever acted on.
const QByteArray kJournalHeading = "AGREGAR-RS troca 2";
const QString kAside = QStringLiteral("anterior");
const QString kFolderUnchanged = QStringLiteral(" A pasta ficou como estava, com os arquivos anteriores.");
constexpr qint64 kBlockSize = 1 << 20;

// One file of a replacement, by names within its folder (a journal moved with its folder stays
// valid), and the files those names held when the run recorded them. aside is empty when there was
// no older file.
struct Entry
{
    QString target;
    QString fresh;
    QString aside;
    fs::FileIdentity freshFile; // the new file
    fs::FileIdentity asideFile; // by renames: the older file moved aside; in place: the copy of its contents
    fs::FileIdentity targetFile; // in place: the file rewritten, which keeps its number
};

QString at(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// What an earlier run of this user made and left: a regular file of this user. Anything else under
// such a name (another user's file, a link, a pipe) is never renamed, removed or read as a journal.
bool isOwnFile(const QString &path)
{
    return fs::entryKind(path) == fs::EntryKind::RegularFile && fs::isOwnedByCurrentUser(path);
}

// Whether the name still holds the very file the journal recorded: anything else there (put there
// since by hand or by someone else, even under a name the run made) is never renamed or removed.
bool holds(const QString &path, const fs::FileIdentity &recorded)
{
    return recorded.isKnown() && fs::identityOf(path) == recorded;
}

[[noreturn]] void throwFailure(const QString &target, const QString &reason, const QString &state)
{
    throw FileError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.%3")
                        .arg(QDir::toNativeSeparators(target), reason, state));
}

[[noreturn]] void throwNotStarted(const QString &folder, const fs::Failure &failure)
{
    throw FileError(QStringLiteral("Não foi possível começar a troca dos arquivos da pasta \"%1\": %2.%3")
                        .arg(QDir::toNativeSeparators(folder), failure.text(), kFolderUnchanged));
}

// Past the last step: the new set is complete once its journal says so.
void markDone(const fs::Failure &failure, const QString &folder)
{
    if (failure)
        throw FileError(QStringLiteral("Não foi possível concluir a troca dos arquivos da pasta \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(folder), failure.text()));
}

// A step of the replacement; an interrupt that came meanwhile stops it before the next one.
void step(const fs::Failure &failure, const QString &target, const ReplacementObserver &observer, int &steps)
{
    if (failure)
        throwFailure(target, failure.text(), QString());
    if (observer)
        observer(++steps);
    if (interrupt::pending())
        throw FileError(QStringLiteral("A exportação foi interrompida durante a troca dos arquivos."));
}

// The names a journal may hold: the six files and the temporary names made for them, nothing that
// could lead a crafted journal out of the folder.
bool isValid(const Entry &entry)
{
    static const QRegularExpression temporary(QStringLiteral("^\\.~agregar-(%1-)?[a-z0-9]{8}$").arg(kAside));
    const auto suffixOf = [&entry](const QString &name) {
        return name.startsWith(entry.target) ? temporary.match(name.mid(entry.target.size()))
                                             : QRegularExpressionMatch();
    };
    const QRegularExpressionMatch fresh = suffixOf(entry.fresh);
    const QRegularExpressionMatch aside = suffixOf(entry.aside);
    return agregarFileNames().contains(entry.target) && fresh.hasMatch() && fresh.capturedLength(1) == 0
        && (entry.aside.isEmpty() || (aside.hasMatch() && aside.capturedLength(1) > 0));
}

QByteArray identityText(const fs::FileIdentity &identity)
{
    if (!identity.isKnown())
        return "-";
    return QByteArray::number(identity.volume) + ':' + QByteArray::number(identity.index) + ':'
        + QByteArray::number(identity.size);
}

// Unknown for "-" and for anything that is not three numbers.
fs::FileIdentity identityFrom(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return {};
    bool volumeRead = false;
    bool indexRead = false;
    bool sizeRead = false;
    fs::FileIdentity identity { parts.at(0).toULongLong(&volumeRead), parts.at(1).toULongLong(&indexRead),
        parts.at(2).toLongLong(&sizeRead) };
    return volumeRead && indexRead && sizeRead ? identity : fs::FileIdentity {};
}

constexpr int kJournalFields = 6;

fs::Failure writeJournal(const QString &path, const QList<Entry> &entries)
{
    QByteArray text = kJournalHeading + '\n';
    for (const Entry &entry : entries)
        text += QByteArrayList { entry.target.toUtf8(), entry.fresh.toUtf8(), entry.aside.toUtf8(),
            identityText(entry.freshFile), identityText(entry.asideFile), identityText(entry.targetFile) }
                    .join('\t')
            + '\n';
    fs::File file;
    fs::Failure failure = file.open(path, fs::File::Mode::CreateNew);
    if (!failure)
        failure = file.write(text.constData(), text.size());
    if (!failure)
        failure = file.sync();
    const fs::Failure closing = file.close();
    if (!failure)
        failure = closing;
    if (failure)
        fs::removeFile(path);
    else
        failure = fs::syncFolder(QFileInfo(path).absolutePath());
    return failure;
}

// Empty when the journal cannot be read or holds a name it should not.
QList<Entry> readJournal(const QString &path)
{
    fs::File file;
    if (file.open(path, fs::File::Mode::ReadOnly))
        return {};
    QByteArray text(64 * 1024, Qt::Uninitialized);
    qint64 size = 0;
    if (file.read(text.data(), text.size(), size))
        return {};
    const QList<QByteArray> lines = text.left(size).split('\n');
    if (lines.isEmpty() || lines.first() != kJournalHeading)
        return {};
    QList<Entry> entries;
    for (const QByteArray &line : lines.mid(1)) {
        if (line.isEmpty())
            continue;
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.size() != kJournalFields)
            return {};
        entries.append({ fields.at(0), fields.at(1), fields.at(2), identityFrom(fields.at(3)),
            identityFrom(fields.at(4)), identityFrom(fields.at(5)) });
        if (!isValid(entries.last()))
            return {};
    }
    return entries;
}

void noteFailure(QStringList &failures, const QString &name, const fs::Failure &failure)
{
    if (failure)
        failures << QStringLiteral("%1 (%2)").arg(name, failure.text());
}

QString names(const QList<Entry> &entries)
{
    QStringList list;
    for (const Entry &entry : entries)
        list << entry.target;
    return list.join(QStringLiteral(", "));
}

// What undoing a replacement did.
struct Undo
{
    QStringList undone; // the files put back as they were
    QStringList failures;
    QStringList leftAlone; // sentences about files changed since the run, which stay as they are
};

// Said after a recovery's first sentence: what it did not touch, and why.
QString leftAloneText(const Undo &undo)
{
    return undo.leftAlone.isEmpty() ? QString() : QLatin1Char(' ') + undo.leftAlone.join(QLatin1Char(' '));
}

// The text of a replacement that could not be undone: the journal stays, for the next run.
QString partlyUndone(const QString &folder, const QStringList &failures)
{
    return QStringLiteral(" A troca não pôde ser desfeita por inteiro (%1): a pasta \"%2\" está misturada; a "
                          "próxima exportação nela restaura os arquivos anteriores.")
        .arg(failures.join(QStringLiteral(", ")), QDir::toNativeSeparators(folder));
}

// ---- by renames

QList<Entry> planRenames(const QString &folder, const QList<StagedFile> &files)
{
    QList<Entry> entries;
    for (const StagedFile &file : files) {
        const QFileInfo target(file.target);
        Entry entry { target.fileName(), QFileInfo(file.staged).fileName(), QString(),
            fs::identityOf(file.staged), {}, {} };
        if (!entry.freshFile.isKnown())
            throwFailure(file.target,
                QStringLiteral("o arquivo novo \"%1\" sumiu").arg(QDir::toNativeSeparators(file.staged)),
                kFolderUnchanged);
        const fs::EntryKind kind = fs::entryKind(file.target);
        if (kind != fs::EntryKind::Missing) {
            // A link is never followed, so no file elsewhere is reached and no mode comes from it.
            if (kind != fs::EntryKind::RegularFile)
                throwFailure(file.target,
                    kind == fs::EntryKind::Folder
                        ? QStringLiteral("existe uma pasta com esse nome")
                        : QStringLiteral("existe com esse nome algo que não é um arquivo comum"),
                    kFolderUnchanged);
            if (!fs::mayRenameOut(folder, file.target))
                throwFailure(file.target,
                    QStringLiteral("permissão negada: a pasta só deixa o dono do arquivo trocá-lo"),
                    kFolderUnchanged);
            if (!QFile::setPermissions(file.staged, target.permissions()))
                throwFailure(file.target,
                    QStringLiteral("as permissões do arquivo anterior não puderam ser copiadas"),
                    kFolderUnchanged);
            entry.aside = QFileInfo(temporaryNameBeside(file.target, kAside)).fileName();
            entry.asideFile = fs::identityOf(file.target);
        }
        entries.append(entry);
    }
    return entries;
}

// Undoes a replacement by renames from whatever point it reached: which file each name holds
// tells. A file put under a target's name since is kept, and the older one stays aside, named.
Undo rollBackRenames(const QString &folder, const QList<Entry> &entries)
{
    Undo undo;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const QString target = at(folder, it->target);
        const QString fresh = at(folder, it->fresh);
        const QString aside = it->aside.isEmpty() ? QString() : at(folder, it->aside);
        const bool renamedIn = holds(target, it->freshFile);
        const bool movedAside = !aside.isEmpty() && holds(aside, it->asideFile);
        fs::Failure failure;
        bool replacedMeanwhile = false;
        if (renamedIn)
            failure = fs::moveFile(target, fresh);
        if (!failure && movedAside) {
            replacedMeanwhile = fs::entryKind(target) != fs::EntryKind::Missing;
            if (!replacedMeanwhile)
                failure = fs::moveFile(aside, target);
            else
                undo.leftAlone << QStringLiteral(
                    "\"%1\" foi trocado depois da interrupção e ficou como está; o anterior ficou em "
                    "\"%2\".")
                                      .arg(it->target, it->aside);
        }
        noteFailure(undo.failures, it->target, failure);
        if (!failure && (renamedIn || (movedAside && !replacedMeanwhile)))
            undo.undone.prepend(it->target);
        if (holds(fresh, it->freshFile))
            fs::removeFile(fresh);
    }
    fs::syncFolder(folder);
    return undo;
}

// Once every new file is in place: the older ones go, then the journal.
void finishRenames(const QString &folder, const QString &doneJournal, const QList<Entry> &entries)
{
    bool removed = true;
    for (const Entry &entry : entries) {
        if (!entry.aside.isEmpty() && holds(at(folder, entry.aside), entry.asideFile))
            removed = !fs::removeFile(at(folder, entry.aside)) && removed;
    }
    if (removed)
        fs::removeFile(doneJournal);
}

// ---- in place

fs::Failure copyContents(const QString &from, const QString &to, fs::File::Mode mode)
{
    fs::File source;
    fs::File target;
    fs::Failure failure = source.open(from, fs::File::Mode::ReadOnly);
    if (!failure)
        failure = target.open(to, mode);
    QByteArray block(kBlockSize, Qt::Uninitialized);
    qint64 total = 0;
    for (qint64 read = 1; !failure && read > 0; total += read) {
        failure = source.read(block.data(), block.size(), read);
        if (!failure)
            failure = target.write(block.constData(), read);
    }
    if (!failure)
        failure = target.resize(total);
    if (!failure)
        failure = target.sync();
    const fs::Failure closing = target.close();
    return failure ? failure : closing;
}

void checkSpace(const QString &folder, qint64 needed, const QString &what)
{
    const std::optional<qint64> free = fs::freeSpace(folder);
    if (free && *free < needed)
        throw FileError(QStringLiteral("Não há espaço livre no disco de \"%1\" para %2: faltam %3 bytes.%4")
                            .arg(QDir::toNativeSeparators(folder), what)
                            .arg(needed - *free)
                            .arg(kFolderUnchanged));
}

QList<Entry> planOverwrites(const QString &folder, const QString &staging, const QList<StagedFile> &files)
{
    QList<Entry> entries;
    qint64 growth = 0;
    qint64 copies = 0;
    for (const StagedFile &file : files) {
        const QFileInfo target(file.target);
        const fs::EntryKind kind = fs::entryKind(file.target);
        if (kind != fs::EntryKind::RegularFile)
            throwFailure(file.target,
                kind == fs::EntryKind::Folder ? QStringLiteral("existe uma pasta com esse nome")
                    : kind == fs::EntryKind::Other
                    ? QStringLiteral("existe com esse nome algo que não é um arquivo comum")
                    : QStringLiteral("a pasta não permite criar arquivos novos e o arquivo não existe nela"),
                kFolderUnchanged);
        fs::File probe;
        if (const fs::Failure failure = probe.open(file.target, fs::File::Mode::WriteExisting))
            throwFailure(file.target, failure.text(), kFolderUnchanged);
        growth += qMax<qint64>(0, QFileInfo(file.staged).size() - target.size());
        copies += target.size();
        entries.append({ target.fileName(), QFileInfo(file.staged).fileName(),
            QFileInfo(temporaryNameBeside(at(staging, target.fileName()), kAside)).fileName(),
            fs::identityOf(file.staged), {}, fs::identityOf(file.target) });
    }
    checkSpace(folder, growth, QStringLiteral("os arquivos novos"));
    checkSpace(staging, copies, QStringLiteral("guardar os arquivos anteriores"));
    return entries;
}

// Writes every older content back, whatever point the overwriting reached: only from the copy the
// run made, and only into the file it rewrote.
QStringList restoreOverwritten(const QString &folder, const QString &staging, const QList<Entry> &entries)
{
    QStringList failures;
    for (const Entry &entry : entries) {
        const QString target = at(folder, entry.target);
        if (!holds(at(staging, entry.aside), entry.asideFile))
            failures << QStringLiteral("%1 (a cópia do anterior sumiu ou foi trocada)").arg(entry.target);
        else if (!fs::identityOf(target).isSameFile(entry.targetFile))
            failures << QStringLiteral("%1 (foi trocado por outro arquivo)").arg(entry.target);
        else
            noteFailure(failures, entry.target,
                copyContents(at(staging, entry.aside), target, fs::File::Mode::WriteExisting));
    }
    return failures;
}

void removeStaging(const QString &staging)
{
    QDir(staging).removeRecursively();
}

QStringList recoverJournal(const QString &folder, const QString &journal)
{
    const QString shownFolder = QDir::toNativeSeparators(folder);
    if (journal.endsWith(kDoneSuffix)) {
        finishRenames(folder, journal, readJournal(journal));
        return { QStringLiteral(
            "Uma exportação anterior foi interrompida depois de pôr os arquivos novos na pasta "
            "\"%1\": a troca foi concluída.")
                     .arg(shownFolder) };
    }
    const QList<Entry> entries = readJournal(journal);
    if (entries.isEmpty()) {
        // A journal is complete before the first file is touched: one that cannot be read was being written.
        fs::removeFile(journal);
        return { QStringLiteral(
            "Uma exportação anterior foi interrompida quando ia trocar os arquivos da pasta "
            "\"%1\": nenhum deles tinha sido alterado.")
                     .arg(shownFolder) };
    }
    const Undo undo = rollBackRenames(folder, entries);
    if (!undo.failures.isEmpty())
        throw FileError(
            QStringLiteral("Uma exportação anterior foi interrompida no meio da troca dos arquivos da "
                           "pasta \"%1\", e ela não pôde ser desfeita: %2.")
                .arg(shownFolder, undo.failures.join(QStringLiteral(", "))));
    fs::removeFile(journal);
    if (undo.undone.isEmpty())
        return { QStringLiteral(
            "Uma exportação anterior foi interrompida quando ia trocar os arquivos da pasta "
            "\"%1\": nenhum deles tinha sido alterado.%2")
                     .arg(shownFolder, leftAloneText(undo)) };
    return { QStringLiteral("Uma exportação anterior foi interrompida no meio da troca dos arquivos da pasta "
                            "\"%1\": os arquivos anteriores foram restaurados (%2).%3")
                 .arg(shownFolder, undo.undone.join(QStringLiteral(", ")), leftAloneText(undo)) };
}

// The journals an interrupted run of this user left in the folder are acted on; what only looks
// like one (another user's file, a folder, a link, a pipe) is told and left alone.
QStringList recoverRenames(const QString &folder)
{
    QStringList found;
    const QDir dir(folder);
    const QStringList journals = dir.entryList({ kJournal + QLatin1Char('*') },
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : journals) {
        const QString journal = dir.filePath(name);
        if (isOwnFile(journal)) {
            found += recoverJournal(folder, journal);
            continue;
        }
        found << QStringLiteral(
            "\"%1\" na pasta \"%2\" tem o nome de um registro de troca, mas não é um arquivo "
            "comum deste usuário (é de %3): foi ignorado e ficou como estava.")
                     .arg(name, QDir::toNativeSeparators(folder), fs::ownerName(journal));
    }
    return found;
}

// A staging folder whose older copies could not be written back is kept whole beside its place, so
// that nothing in it is lost and it blocks no later run.
QString setStagingAside(const QString &staging)
{
    const QString aside = temporaryNameBeside(staging, kAside);
    return fs::moveFile(staging, aside) ? staging : aside;
}

QStringList recoverOverwrites(const QString &folder, const QString &staging)
{
    // Only a folder no one else could have written in holds what a run of this user left.
    if (!fs::isOwnFolder(staging) || !fs::isOwnFolder(QFileInfo(staging).path()))
        return {};
    const QString shownFolder = QDir::toNativeSeparators(folder);
    QStringList found;
    if (exists(at(staging, kJournalDone))) {
        found << QStringLiteral(
            "Uma exportação anterior foi interrompida depois de regravar os arquivos da pasta "
            "\"%1\": a troca foi concluída.")
                     .arg(shownFolder);
    } else if (exists(at(staging, kJournal))) {
        const QList<Entry> entries = readJournal(at(staging, kJournal));
        // A journal is complete before the first file is overwritten: one that cannot be read was
        // being written.
        if (entries.isEmpty()) {
            found << QStringLiteral(
                "Uma exportação anterior foi interrompida quando ia regravar os arquivos da "
                "pasta \"%1\": nenhum deles tinha sido alterado.")
                         .arg(shownFolder);
        } else if (const QStringList failures = restoreOverwritten(folder, staging, entries);
                   !failures.isEmpty()) {
            found << QStringLiteral(
                "Uma exportação anterior foi interrompida no meio da regravação dos arquivos da pasta "
                "\"%1\", e os anteriores não puderam ser restaurados (%2): a pasta pode estar misturada até "
                "uma exportação de todos os arquivos. O que restou daquela exportação está em \"%3\".")
                         .arg(shownFolder, failures.join(QStringLiteral(", ")),
                             QDir::toNativeSeparators(setStagingAside(staging)));
            return found;
        } else {
            found << QStringLiteral(
                "Uma exportação anterior foi interrompida no meio da regravação dos arquivos da "
                "pasta \"%1\": os arquivos anteriores foram restaurados (%2).")
                         .arg(shownFolder, names(entries));
        }
    }
    removeStaging(staging);
    return found;
}

// New files of runs that ended before their replacement; the older files moved aside by a run are
// left to its journal.
QStringList removeUnfinishedFiles(const QString &folder)
{
    // The probe of a killed run too; another user's files under these names are theirs.
    QStringList filters { QStringLiteral(".~agregar-%1-*").arg(kProbePurpose) };
    for (const QString &name : agregarFileNames())
        filters << temporaryNameFilter(name);
    const QString aside = QStringLiteral(".~agregar-%1-").arg(kAside);
    const QDir dir(folder);
    int removed = 0;
    for (const QString &name : dir.entryList(filters, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.contains(aside) && isOwnFile(dir.filePath(name)))
            removed += fs::removeFile(dir.filePath(name)) ? 0 : 1;
    }
    if (removed == 0)
        return {};
    if (removed == 1)
        return { QStringLiteral(
            "Um arquivo temporário deixado na pasta \"%1\" por uma exportação interrompida "
            "foi removido.")
                     .arg(QDir::toNativeSeparators(folder)) };
    return { QStringLiteral(
        "%1 arquivos temporários deixados na pasta \"%2\" por uma exportação interrompida "
        "foram removidos.")
                 .arg(removed)
                 .arg(QDir::toNativeSeparators(folder)) };
}

} // namespace

QString probeNameIn(const QString &folder)
{
    return temporaryNameBeside(folder + QLatin1Char('/'), kProbePurpose);
}

QString stagedNameBeside(const QString &target)
{
    return temporaryNameBeside(target);
}

void discardStaging(const QString &staging)
{
    if (!exists(at(staging, kJournal)))
        removeStaging(staging);
}

QString folderUnchangedNote()
{
    return kFolderUnchanged.trimmed();
}

void replaceByRenames(
    const QString &folder, const QList<StagedFile> &files, const ReplacementObserver &observer)
{
    const QList<Entry> entries = planRenames(folder, files);
    const QString journal = temporaryNameBeside(folder + QLatin1Char('/'), kJournalPurpose);
    const QString doneJournal = journal + kDoneSuffix;
    if (const fs::Failure failure = writeJournal(journal, entries))
        throwNotStarted(folder, failure);
    int steps = 0;
    try {
        for (const Entry &entry : entries) {
            if (!entry.aside.isEmpty())
                step(fs::moveFile(at(folder, entry.target), at(folder, entry.aside)),
                    at(folder, entry.target), observer, steps);
        }
        for (const Entry &entry : entries)
            step(fs::moveFile(at(folder, entry.fresh), at(folder, entry.target)), at(folder, entry.target),
                observer, steps);
        // The new set is complete once the journal says so; from here on it stays.
        markDone(fs::syncFolder(folder), folder);
        markDone(fs::moveFile(journal, doneJournal), folder);
    } catch (const FileError &error) {
        const Undo undo = rollBackRenames(folder, entries);
        if (!undo.failures.isEmpty())
            throw FileError(error.text() + partlyUndone(folder, undo.failures));
        fs::removeFile(journal);
        throw FileError(error.text() + kFolderUnchanged + leftAloneText(undo));
    }
    if (observer)
        observer(++steps);
    fs::syncFolder(folder);
    finishRenames(folder, doneJournal, entries);
}

void overwriteInPlace(const QString &folder, const QString &staging, const QList<StagedFile> &files,
    const ReplacementObserver &observer)
{
    QList<Entry> entries = planOverwrites(folder, staging, files);
    for (Entry &entry : entries) {
        if (const fs::Failure failure
            = copyContents(at(folder, entry.target), at(staging, entry.aside), fs::File::Mode::CreateNew))
            throw FileError(
                QStringLiteral("Não foi possível guardar uma cópia do arquivo \"%1\" em \"%2\": %3.%4")
                    .arg(QDir::toNativeSeparators(at(folder, entry.target)),
                        QDir::toNativeSeparators(staging), failure.text(), kFolderUnchanged));
        entry.asideFile = fs::identityOf(at(staging, entry.aside));
    }
    if (const fs::Failure failure = writeJournal(at(staging, kJournal), entries))
        throwNotStarted(folder, failure);
    int steps = 0;
    try {
        for (const Entry &entry : entries)
            step(copyContents(
                     at(staging, entry.fresh), at(folder, entry.target), fs::File::Mode::WriteExisting),
                at(folder, entry.target), observer, steps);
        markDone(fs::moveFile(at(staging, kJournal), at(staging, kJournalDone)), folder);
    } catch (const FileError &error) {
        const QStringList failures = restoreOverwritten(folder, staging, entries);
        if (!failures.isEmpty())
            throw FileError(error.text()
                + QStringLiteral(
                    " Os arquivos anteriores não puderam ser restaurados (%1): as cópias deles estão em "
                    "\"%2\", e a próxima exportação na pasta tenta de novo.")
                      .arg(failures.join(QStringLiteral(", ")), QDir::toNativeSeparators(staging)));
        fs::removeFile(at(staging, kJournal));
        throw FileError(error.text()
            + QStringLiteral(" Os arquivos anteriores foram regravados: a pasta ficou como "
                             "estava."));
    }
    removeStaging(staging);
}

QStringList recoverReplacement(const QString &folder, const QStringList &stagingPlaces)
{
    // In this order: a journal first decides about the new files it names.
    QStringList found = recoverRenames(folder);
    for (const QString &staging : stagingPlaces)
        found += recoverOverwrites(folder, staging);
    found += removeUnfinishedFiles(folder);
    return found;
}

} // namespace agregar::exporting
