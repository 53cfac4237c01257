#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

// The file system as the export's all-or-nothing replacement needs it: every failure carries the
// system's own reason, told in Portuguese (Qt tells some reasons in English and loses others),
// and files can be flushed to the disk before the step that depends on them.
namespace agregar::fs {

// A system call that failed: its code as the system gives it (errno; GetLastError on Windows),
// 0 when nothing failed.
class Failure
{
public:
    Failure() = default;
    explicit Failure(int code)
        : m_code(code)
    {
    }
    // The code of the system call that has just failed on this thread.
    static Failure last();
    // Where a file was expected there is something else: a link (never followed), a pipe or a
    // device (never opened for its data, which may never end or never come).
    static Failure notRegularFile() { return Failure(kNotRegularFile); }

    explicit operator bool() const { return m_code != 0; }
    int code() const { return m_code; }
    // The folder or file refuses this user (as opposed to a full disk, a missing folder...).
    bool isPermissionRefusal() const;
    // The reason, in Portuguese, in lower case to follow a colon.
    QString text() const;

private:
    // No system gives this code: errno and GetLastError are never negative.
    static constexpr int kNotRegularFile = -1;
    int m_code = 0;
};

// What a name in a folder is, seen without following a link.
enum class EntryKind {
    Missing,
    RegularFile,
    Folder,
    Other, // a link (symbolic, junction), a pipe, a device, a socket
};
EntryKind entryKind(const QString &path);

// A file opened without buffering: what is written has reached the system when write returns. Only a
// regular file opens: a link in its place is not followed and a pipe or device is not waited on
// (notRegularFile), a folder fails as such.
class File
{
public:
    enum class Mode {
        CreateNew, // fails when the name exists
        ReadOnly,
        WriteExisting, // an existing file, not emptied
    };

    File() = default;
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    Failure open(const QString &path, Mode mode);
    bool isOpen() const;
    Failure write(const char *data, qint64 size);
    // Reads up to size bytes; read is 0 at the end of the file.
    Failure read(char *data, qint64 size, qint64 &read);
    Failure resize(qint64 size);
    // Waits until what was written is on the disk.
    Failure sync();
    Failure close();

private:
    qintptr m_handle = -1;
};

// Renames a file; fails rather than replace a file of the new name.
Failure moveFile(const QString &from, const QString &to);
// Renames a file over an existing one, replacing it in one step.
Failure replaceFile(const QString &from, const QString &to);
Failure removeFile(const QString &path);
// Makes the renames and creations in the folder durable (nothing to do on Windows).
Failure syncFolder(const QString &folder);
// Creates the folder with its missing parents.
Failure makePath(const QString &path);
// Bytes this user may still write on the folder's file system; none when it cannot be told.
std::optional<qint64> freeSpace(const QString &folder);
// Whether the file (not a link's target) belongs to the running user: only such a file, left by an
// earlier run of this user, may be trusted, acted on or removed. A file system that keeps no owner
// (the owner cannot be read) counts as this user's.
bool isOwnedByCurrentUser(const QString &path);
// The name of the file's owner, for a warning; its number or identifier when it has no name.
QString ownerName(const QString &path);
// Whether this user may rename the file out of its folder: a folder with the sticky bit set lets
// only the file's or the folder's owner do it.
bool mayRenameOut(const QString &folder, const QString &file);
// Why a file cannot be opened, for code that opened it through Qt: the open is tried again here.
QString openFailureText(const QString &path, bool forWriting);

// One holder at a time for a folder, across processes: the export's files of a folder are written
// and replaced by one run at a time. Released by the destructor, or by the system when the
// process ends, even when killed.
class FolderLock
{
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Waits up to wait for another holder to let go. busy is true when one still holds it.
    Failure acquire(const QString &folder, std::chrono::milliseconds wait, bool &busy);

private:
    qintptr m_handle = -1;
#ifdef _WIN32
    qintptr m_file = -1; // the lock file beside the mutex
#endif
};

} // namespace agregar::fs
