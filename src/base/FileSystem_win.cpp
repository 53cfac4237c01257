#include "base/FileSystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QThread>
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

namespace agregar::fs {
namespace {

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

Failure failedUnless(bool ok)
{
    return ok ? Failure() : Failure::last();
}

HANDLE handleOf(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

Failure Failure::last()
{
    return Failure(int(GetLastError()));
}

// The reasons a file operation meets, in Portuguese; any other is named by its number.
QString Failure::text() const
{
    switch (m_code) {
    case kNotRegularFile:
        return QStringLiteral("não é um arquivo comum");
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return QStringLiteral("permissão negada");
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
        return QStringLiteral("arquivo ou pasta inexistente");
    case ERROR_DIRECTORY:
        return QStringLiteral("existe uma pasta com esse nome");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return QStringLiteral("não há espaço livre no disco");
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return QStringLiteral("já existe um arquivo com esse nome");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return QStringLiteral("o arquivo está em uso por outro programa");
    case ERROR_TOO_MANY_OPEN_FILES:
        return QStringLiteral("arquivos abertos demais");
    case ERROR_FILENAME_EXCED_RANGE:
        return QStringLiteral("nome de arquivo longo demais");
    case ERROR_INVALID_NAME:
        return QStringLiteral("nome de arquivo inválido");
    case ERROR_NOT_SAME_DEVICE:
        return QStringLiteral("os dois nomes estão em discos diferentes");
    case ERROR_DIR_NOT_EMPTY:
        return QStringLiteral("a pasta não está vazia");
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return QStringLiteral("memória insuficiente");
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
        return QStringLiteral("erro de leitura ou gravação no dispositivo");
    default:
        return QStringLiteral("erro %1 do sistema").arg(m_code);
    }
}

bool Failure::isPermissionRefusal() const
{
    return m_code == ERROR_ACCESS_DENIED;
}

bool Failure::isInUse() const
{
    return m_code == ERROR_SHARING_VIOLATION || m_code == ERROR_LOCK_VIOLATION;
}

EntryKind entryKind(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return EntryKind::Missing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return EntryKind::Other;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::RegularFile;
}

FileIdentity identityOf(const QString &path)
{
    // Opened for its attributes only, so that no sharing mode of another program stands in the way.
    const HANDLE handle
        = CreateFileW(native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info {};
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info)
        && !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    CloseHandle(handle);
    if (!regular)
        return {};
    return { info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
        qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow) };
}

Failure File::open(const QString &path, Mode mode)
{
    close();
    const DWORD access = mode == Mode::ReadOnly ? GENERIC_READ : GENERIC_WRITE;
    const DWORD disposition = mode == Mode::CreateNew ? CREATE_NEW : OPEN_EXISTING;
    // Others may read and rename the file meanwhile, as they may on other systems. A reparse point
    // (symbolic link, junction) is opened itself, never followed.
    const HANDLE handle
        = CreateFileW(native(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const Failure failure = Failure::last();
        const EntryKind kind = entryKind(path);
        if (kind == EntryKind::Folder)
            return Failure(ERROR_DIRECTORY);
        return kind == EntryKind::Other && mode != Mode::CreateNew ? Failure::notRegularFile() : failure;
    }
    // A link, a pipe or a device (NUL, CON) is no file to read or write.
    BY_HANDLE_FILE_INFORMATION info {};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        const bool folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        CloseHandle(handle);
        return folder ? Failure(ERROR_DIRECTORY) : Failure::notRegularFile();
    }
    m_handle = reinterpret_cast<qintptr>(handle);
    return {};
}

bool File::isOpen() const
{
    return m_handle != -1;
}

Failure File::write(const char *data, qint64 size)
{
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = DWORD(qMin<qint64>(size, 1 << 30));
        if (!WriteFile(handleOf(m_handle), data, chunk, &written, nullptr))
            return Failure::last();
        data += written;
        size -= written;
    }
    return {};
}

Failure File::read(char *data, qint64 size, qint64 &read)
{
    DWORD got = 0;
    const bool ok = ReadFile(handleOf(m_handle), data, DWORD(qMin<qint64>(size, 1 << 30)), &got, nullptr);
    read = ok ? got : 0;
    return failedUnless(ok);
}

Failure File::resize(qint64 size)
{
    LARGE_INTEGER position;
    position.QuadPart = size;
    return failedUnless(SetFilePointerEx(handleOf(m_handle), position, nullptr, FILE_BEGIN)
        && SetEndOfFile(handleOf(m_handle)));
}

Failure File::sync()
{
    return failedUnless(FlushFileBuffers(handleOf(m_handle)));
}

Failure File::close()
{
    if (m_handle == -1)
        return {};
    const bool ok = CloseHandle(handleOf(m_handle));
    m_handle = -1;
    return failedUnless(ok);
}

namespace {

Failure removeOnce(const QString &path)
{
    const std::wstring name = native(path);
    if (DeleteFileW(name.c_str()))
        return {};
    // A read-only file (an older file moved aside keeps its attributes) is ours to remove.
    const Failure failure = Failure::last();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (failure.code() != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES
        || !(attributes & FILE_ATTRIBUTE_READONLY)
        || !SetFileAttributesW(name.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
        return failure;
    return failedUnless(DeleteFileW(name.c_str()));
}

// About a second: what an antivirus scanner takes to read a file it has just seen written.
Failure retried(const std::function<Failure()> &step)
{
    return retriedWhileInUse(step, 20, std::chrono::milliseconds(50));
}

} // namespace

Failure moveFile(const QString &from, const QString &to)
{
    return retried([&] {
        return failedUnless(MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_WRITE_THROUGH));
    });
}

Failure replaceFile(const QString &from, const QString &to)
{
    return retried([&] {
        return failedUnless(MoveFileExW(
            native(from).c_str(), native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    });
}

Failure removeFile(const QString &path)
{
    return retried([&] { return removeOnce(path); });
}

Failure syncFolder(const QString &)
{
    return {}; // MOVEFILE_WRITE_THROUGH already waits for each rename
}

Failure makePath(const QString &path)
{
    const QString clean = QDir::toNativeSeparators(QDir::cleanPath(QDir(path).absolutePath()));
    for (qsizetype from = 0;;) {
        const qsizetype separator = clean.indexOf(QLatin1Char('\\'), from);
        const QString part = separator < 0 ? clean : clean.left(separator);
        // A drive ("C:") or a share's first parts are never created.
        if (!part.endsWith(QLatin1Char(':')) && !part.isEmpty() && !part.startsWith(QLatin1String("\\\\")))
            if (!CreateDirectoryW(part.toStdWString().c_str(), nullptr)
                && GetLastError() != ERROR_ALREADY_EXISTS)
                return Failure::last();
        if (separator < 0)
            break;
        from = separator + 1;
    }
    const DWORD attributes = GetFileAttributesW(clean.toStdWString().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Failure::last();
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Failure() : Failure(ERROR_DIRECTORY);
}

std::optional<qint64> freeSpace(const QString &folder)
{
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(native(folder).c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return qint64(available.QuadPart);
}

namespace {

// The file's owner, or null when the file system keeps none; freed with LocalFree(*descriptor).
PSID ownerOf(const QString &path, PSECURITY_DESCRIPTOR *descriptor)
{
    PSID owner = nullptr;
    *descriptor = nullptr;
    std::wstring name = native(path);
    if (GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
            nullptr, nullptr, descriptor)
        != ERROR_SUCCESS)
        return nullptr;
    return owner;
}

// The running user and the default owner of what it creates (for an administrator, the
// Administrators group): a file of either is this user's.
bool isCurrentUser(PSID owner)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    alignas(8) char user[512];
    alignas(8) char creator[512];
    DWORD size = 0;
    const bool matched = (GetTokenInformation(token, TokenUser, user, sizeof user, &size)
                             && EqualSid(owner, reinterpret_cast<TOKEN_USER *>(user)->User.Sid))
        || (GetTokenInformation(token, TokenOwner, creator, sizeof creator, &size)
            && EqualSid(owner, reinterpret_cast<TOKEN_OWNER *>(creator)->Owner));
    CloseHandle(token);
    return matched;
}

} // namespace

bool isOwnedByCurrentUser(const QString &path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const PSID owner = ownerOf(path, &descriptor);
    const bool own = !owner || isCurrentUser(owner);
    LocalFree(descriptor);
    return own;
}

QString temporaryFolderOfUser()
{
    return QDir::tempPath() + QStringLiteral("/agregar-rs"); // the user's own temporary folder
}

bool isOwnFolder(const QString &path)
{
    return entryKind(path) == EntryKind::Folder && isOwnedByCurrentUser(path);
}

Failure makePrivateFolder(const QString &path)
{
    // Inside the profile the folder inherits the user's own access rules.
    if (const Failure failure = makePath(path))
        return failure;
    return isOwnFolder(path) ? Failure() : Failure(ERROR_ACCESS_DENIED);
}

QString ownerName(const QString &path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const PSID owner = ownerOf(path, &descriptor);
    QString name = QStringLiteral("?");
    wchar_t account[256];
    wchar_t domain[256];
    DWORD accountSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use {};
    if (owner && LookupAccountSidW(nullptr, owner, account, &accountSize, domain, &domainSize, &use))
        name = QString::fromWCharArray(domain) + QLatin1Char('\\') + QString::fromWCharArray(account);
    LocalFree(descriptor);
    return name;
}

bool mayRenameOut(const QString &, const QString &)
{
    return true; // the rename itself will tell
}

FolderLock::~FolderLock()
{
    if (m_handle != -1) {
        ReleaseMutex(handleOf(m_handle));
        CloseHandle(handleOf(m_handle));
    }
    if (m_file != -1)
        CloseHandle(handleOf(m_file));
}

namespace {

// A mutex named after the folder, for the runs of this computer.
HANDLE tryLockMutex(const QString &folder)
{
    const QByteArray key = QCryptographicHash::hash(
        QDir::cleanPath(QDir(folder).absolutePath()).toLower().toUtf8(), QCryptographicHash::Sha1)
                               .toHex();
    const std::wstring name = L"Local\\agregar-exportacao-" + QString::fromLatin1(key).toStdWString();
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex)
        return INVALID_HANDLE_VALUE;
    const DWORD state = WaitForSingleObject(mutex, 0);
    if (state == WAIT_OBJECT_0 || state == WAIT_ABANDONED)
        return mutex;
    CloseHandle(mutex);
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
}

// A lock file that nobody else may open, for the runs of other computers on a shared folder; it
// goes with its handle, even when the process is killed. A folder that refuses new files (or a
// lock file still being deleted) leaves the mutex alone to hold.
HANDLE tryLockFile(const QString &folder)
{
    const std::wstring path = native(QDir(folder).filePath(QStringLiteral(".~agregar-exportacao")));
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        SetLastError(ERROR_SUCCESS);
    return handle;
}

} // namespace

Failure FolderLock::acquire(const QString &folder, std::chrono::milliseconds wait, bool &busy)
{
    busy = false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const HANDLE mutex = m_handle != -1 ? handleOf(m_handle) : tryLockMutex(folder);
        if (mutex != INVALID_HANDLE_VALUE) {
            m_handle = reinterpret_cast<qintptr>(mutex);
            const HANDLE file = tryLockFile(folder);
            if (file != INVALID_HANDLE_VALUE || GetLastError() == ERROR_SUCCESS) {
                m_file = reinterpret_cast<qintptr>(file);
                return {};
            }
        }
        const Failure failure = Failure::last();
        if (failure.code() != ERROR_SHARING_VIOLATION)
            return failure;
        if (std::chrono::steady_clock::now() >= deadline) {
            busy = true;
            return {};
        }
        QThread::msleep(50);
    }
}

} // namespace agregar::fs
