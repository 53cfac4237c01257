#include "base/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace agregar::fs {
namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

Failure failedUnless(bool ok)
{
    return ok ? Failure() : Failure::last();
}

// Retries a call the arrival of a signal broke off.
template <typename Call> auto retried(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

} // namespace

Failure Failure::last()
{
    return Failure(errno);
}

// The reasons a file operation meets, in Portuguese; any other is named by its number.
QString Failure::text() const
{
    switch (m_code) {
    case kNotRegularFile:
        return QStringLiteral("não é um arquivo comum");
    case EACCES:
    case EPERM:
        return QStringLiteral("permissão negada");
    case ENOENT:
        return QStringLiteral("arquivo ou pasta inexistente");
    case ENOTDIR:
        return QStringLiteral("uma parte do caminho não é uma pasta");
    case EISDIR:
        return QStringLiteral("existe uma pasta com esse nome");
    case ENOSPC:
        return QStringLiteral("não há espaço livre no disco");
    case EDQUOT:
        return QStringLiteral("a cota de disco do usuário se esgotou");
    case EROFS:
        return QStringLiteral("o sistema de arquivos só permite leitura");
    case EFBIG:
        return QStringLiteral("o arquivo passou do tamanho máximo permitido");
    case EEXIST:
        return QStringLiteral("já existe um arquivo com esse nome");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("arquivos abertos demais");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no dispositivo");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("o arquivo está em uso");
    case ENAMETOOLONG:
        return QStringLiteral("nome de arquivo longo demais");
    case ELOOP:
        return QStringLiteral("links simbólicos demais no caminho");
    case EXDEV:
        return QStringLiteral("os dois nomes estão em sistemas de arquivos diferentes");
    case ENOTEMPTY:
        return QStringLiteral("a pasta não está vazia");
    case ENOMEM:
        return QStringLiteral("memória insuficiente");
    case ENOLCK:
        return QStringLiteral("o sistema de arquivos não oferece bloqueios");
    case ESTALE:
        return QStringLiteral("a referência ao arquivo na rede perdeu a validade");
    default:
        return QStringLiteral("erro %1 do sistema").arg(m_code);
    }
}

bool Failure::isPermissionRefusal() const
{
    return m_code == EACCES || m_code == EPERM;
}

bool Failure::isInUse() const
{
    return m_code == EBUSY || m_code == ETXTBSY;
}

EntryKind entryKind(const QString &path)
{
    struct stat info
    {
    };
    if (lstat(native(path).constData(), &info) != 0)
        return EntryKind::Missing;
    if (S_ISREG(info.st_mode))
        return EntryKind::RegularFile;
    return S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::Other;
}

FileIdentity identityOf(const QString &path)
{
    struct stat info
    {
    };
    if (lstat(native(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return { quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size) };
}

Failure File::open(const QString &path, Mode mode)
{
    close();
    // Not through a link, and without waiting for a pipe's other end.
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    switch (mode) {
    case Mode::CreateNew:
        flags |= O_WRONLY | O_CREAT | O_EXCL;
        break;
    case Mode::ReadOnly:
        flags |= O_RDONLY;
        break;
    case Mode::WriteExisting:
        flags |= O_WRONLY;
        break;
    }
    const QByteArray name = native(path);
    const int fd = retried([&] { return ::open(name.constData(), flags, 0666); });
    if (fd < 0) {
        // A link refused by O_NOFOLLOW, or a pipe without reader opened for writing.
        const Failure failure = Failure::last();
        return (failure.code() == ELOOP || failure.code() == ENXIO) && entryKind(path) == EntryKind::Other
            ? Failure::notRegularFile()
            : failure;
    }
    // A folder opens for reading like a file; it is no file to read or write, nor is a pipe or a
    // device.
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        return folder ? Failure(EISDIR) : Failure::notRegularFile();
    }
    m_handle = fd;
    return {};
}

bool File::isOpen() const
{
    return m_handle >= 0;
}

Failure File::write(const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = retried([&] { return ::write(int(m_handle), data, size_t(size)); });
        if (written < 0)
            return Failure::last();
        data += written;
        size -= written;
    }
    return {};
}

Failure File::read(char *data, qint64 size, qint64 &read)
{
    const ssize_t result = retried([&] { return ::read(int(m_handle), data, size_t(size)); });
    read = result < 0 ? 0 : result;
    return failedUnless(result >= 0);
}

Failure File::resize(qint64 size)
{
    return failedUnless(retried([&] { return ::ftruncate(int(m_handle), off_t(size)); }) == 0);
}

Failure File::sync()
{
    return failedUnless(retried([&] { return ::fsync(int(m_handle)); }) == 0);
}

Failure File::close()
{
    if (m_handle < 0)
        return {};
    // The descriptor is gone even when close reports an error; that error still counts (NFS tells
    // a failed write only here).
    const int result = ::close(int(m_handle));
    m_handle = -1;
    return failedUnless(result == 0 || errno == EINTR);
}

Failure moveFile(const QString &from, const QString &to)
{
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return Failure::last();
    // A file system without the no-replace rename: the target is looked at first.
    struct stat info
    {
    };
    if (lstat(target.constData(), &info) == 0)
        return Failure(EEXIST);
    return failedUnless(::rename(source.constData(), target.constData()) == 0);
}

Failure replaceFile(const QString &from, const QString &to)
{
    return failedUnless(::rename(native(from).constData(), native(to).constData()) == 0);
}

Failure removeFile(const QString &path)
{
    return failedUnless(::unlink(native(path).constData()) == 0);
}

Failure syncFolder(const QString &folder)
{
    const int fd
        = retried([&] { return ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        return Failure::last();
    const Failure failure = failedUnless(retried([&] { return ::fsync(fd); }) == 0);
    ::close(fd);
    // Some file systems cannot flush a folder; what they hold is then as durable as they make it.
    return failure.code() == EINVAL ? Failure() : failure;
}

Failure makePath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    qsizetype from = 1;
    for (;;) {
        const qsizetype slash = clean.indexOf(QLatin1Char('/'), from);
        const QString part = slash < 0 ? clean : clean.left(slash);
        if (::mkdir(native(part).constData(), 0777) != 0 && errno != EEXIST)
            return Failure::last();
        if (slash < 0)
            break;
        from = slash + 1;
    }
    struct stat info
    {
    };
    if (stat(native(clean).constData(), &info) != 0)
        return Failure::last();
    return S_ISDIR(info.st_mode) ? Failure() : Failure(ENOTDIR);
}

std::optional<qint64> freeSpace(const QString &folder)
{
    struct statvfs info
    {
    };
    if (statvfs(native(folder).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

QString temporaryFolderOfUser()
{
    return QDir::tempPath() + QStringLiteral("/agregar-rs-%1").arg(geteuid());
}

bool isOwnFolder(const QString &path)
{
    struct stat info
    {
    };
    return lstat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

Failure makePrivateFolder(const QString &path)
{
    if (::mkdir(native(path).constData(), 0700) == 0)
        return {};
    if (errno != EEXIST)
        return Failure::last();
    // Someone else may have made it first, in a folder all may write in.
    if (!isOwnFolder(path))
        return Failure(EACCES);
    return ::chmod(native(path).constData(), 0700) == 0 ? Failure() : Failure::last();
}

bool isOwnedByCurrentUser(const QString &path)
{
    struct stat info
    {
    };
    return lstat(native(path).constData(), &info) != 0 || info.st_uid == geteuid();
}

QString ownerName(const QString &path)
{
    struct stat info
    {
    };
    if (lstat(native(path).constData(), &info) != 0)
        return QStringLiteral("?");
    passwd entry {};
    passwd *found = nullptr;
    char buffer[1024];
    if (getpwuid_r(info.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(info.st_uid);
}

bool mayRenameOut(const QString &folder, const QString &file)
{
    struct stat folderInfo
    {
    };
    struct stat fileInfo
    {
    };
    if (stat(native(folder).constData(), &folderInfo) != 0 || lstat(native(file).constData(), &fileInfo) != 0)
        return true; // the rename itself will tell
    const uid_t user = geteuid();
    return !(folderInfo.st_mode & S_ISVTX) || user == 0 || folderInfo.st_uid == user
        || fileInfo.st_uid == user;
}

FolderLock::~FolderLock()
{
    if (m_handle >= 0)
        ::close(int(m_handle)); // releases the lock
}

// flock on the folder itself: no file is created in it (it may refuse new files), and the lock
// goes with the last descriptor, so a killed run holds nothing.
Failure FolderLock::acquire(const QString &folder, std::chrono::milliseconds wait, bool &busy)
{
    busy = false;
    const int fd
        = retried([&] { return ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        return Failure::last();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_handle = fd;
            return {};
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const Failure failure = Failure::last();
            ::close(fd);
            return failure;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            busy = true;
            return {};
        }
        QThread::msleep(50);
    }
}

} // namespace agregar::fs
