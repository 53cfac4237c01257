#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>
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
    // Another program has the file open in a way that keeps this step out, for now.
    bool isInUse() const;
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

// Which file a regular file is (not a link's target), to tell later whether a name still holds the
// very file a run made or moved: the same volume and file number, and the same size.
struct FileIdentity
{
    quint64 volume = 0;
    quint64 index = 0;
    qint64 size = -1;

    bool isKnown() const { return size >= 0; }
    // The same file, whatever its size now (a file rewritten in place keeps its number).
    bool isSameFile(const FileIdentity &other) const
    {
        return isKnown() && volume == other.volume && index == other.index;
    }
    bool operator==(const FileIdentity &) const = default;
};
// Unknown (size -1) when the name holds no regular file.
FileIdentity identityOf(const QString &path);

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

// A file that another program holds for a moment (an antivirus scanner reading a new file) does not
// fail a step at once: the step is tried again, attempts times in all, pause apart, while it fails
// that way.
Failure retriedWhileInUse(
    const std::function<Failure()> &step, int attempts, std::chrono::milliseconds pause);

// Renames a file; fails rather than replace a file of the new name.
Failure moveFile(const QString &from, const QString &to);
// Renames a file over an existing one, replacing it in one step.
Failure replaceFile(const QString &from, const QString &to);
Failure removeFile(const QString &path);
// Makes the renames and creations in the folder durable (nothing to do on Windows).
Failure syncFolder(const QString &folder);
// Creates the folder with its missing parents.
Failure makePath(const QString &path);
// A folder for this user alone in the system's temporary folder (not made here): where the
// temporary folder is shared, its name tells the user apart.
QString temporaryFolderOfUser();
// Makes the folder with access for this user only; an existing one is used only when it is this
// user's own folder (not a link), and it is then closed to others.
Failure makePrivateFolder(const QString &path);
// Whether the name holds a folder (not a link) of this user: only there may what a run left be read.
bool isOwnFolder(const QString &path);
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
