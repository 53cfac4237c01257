#pragma once

#include "base/FileSystem.h"
#include "base/FormatSettings.h"
#include "db/RowSource.h"
#include "export/AgregarFileReplacement.h"
#include "format/FileLayouts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

namespace agregar::exporting {

// The folder text unchanged, the separator, the file name (a trailing separator doubles, harmlessly).
QString agregarFilePath(const QString &folder, const format::FileLayout &layout);

// The files of one run, replaced as a whole. Each is written aside, complete, and only commit()
// puts them in place, all or none (see AgregarFileReplacement.h): until then, and whenever the run
// fails, is cancelled or is interrupted, the folder keeps what it held.
//
// Before the first file is written the set takes the folder for itself (one run at a time per
// folder: another one is waited for, a bounded time), repairs what an interrupted run left there,
// and decides how the files will be put in place: written beside their targets and renamed over
// them; or, where the folder refuses new files to this user, written outside the folder and
// copied over the older files at the end, which then keep their owner. Errors go up: FileError
// for the file system (its text says what the folder holds), the row source's own as they are.
class AgregarFileSet
{
public:
    static constexpr std::chrono::milliseconds kLockWait { 10000 };

    // notice is told at once what the set found or decided about the folder (a repaired earlier
    // run, files to be rewritten in place); the same texts stay in notices().
    explicit AgregarFileSet(QString folder, std::function<void(const QString &)> notice = {},
        std::chrono::milliseconds lockWait = kLockWait);
    // Files not put in place are removed.
    ~AgregarFileSet();
    AgregarFileSet(const AgregarFileSet &) = delete;
    AgregarFileSet &operator=(const AgregarFileSet &) = delete;

    // Writes every row from the current one to the last as one Windows-1252 line ending in CR LF.
    // Returns false, touching nothing, when there are no rows.
    bool write(const format::FileLayout &layout, db::RowSource &rows, const FormatSettings &settings);
    // Puts the written files in place, all of them or, on a failure, none.
    void commit();

    // What the set found or decided about the folder, for the user.
    const QStringList &notices() const { return m_notices; }
    // After commit: the names of the files written over the older ones, because the folder refused
    // new files.
    QStringList writtenInPlace() const;
    // The AGREGAR-RS files in the folder that this set did not write, by name, in writing order.
    QStringList staleFiles() const;
    // Called after each step of the replacement (tests strike there).
    void setReplacementObserver(ReplacementObserver observer) { m_observer = std::move(observer); }

private:
    void prepare(const QString &firstTarget);
    // The first of stagingPlaces that can be made holds the files when they are written in place.
    void decideHowToReplace(const QString &firstTarget, const QStringList &stagingPlaces);
    void tell(const QString &text);
    QString stagedPath(const QString &target) const;

    QString m_folder;
    std::function<void(const QString &)> m_notice;
    std::chrono::milliseconds m_lockWait;
    fs::FolderLock m_lock;
    bool m_prepared = false;
    bool m_inPlace = false;
    bool m_committed = false;
    QString m_staging; // outside the folder: the files to be written in place, and the older copies
    QList<StagedFile> m_pending;
    QStringList m_written;
    QStringList m_notices;
    ReplacementObserver m_observer;
};

// One file written and put in place at once, through a set of its own.
bool writeAgregarFile(const QString &folder, const format::FileLayout &layout, db::RowSource &rows,
    const FormatSettings &settings);

} // namespace agregar::exporting
