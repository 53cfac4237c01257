#pragma once

#include "base/FormatSettings.h"
#include "db/RowSource.h"
#include "export/FileLayouts.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace agregar::exporting {

// The folder text unchanged, the separator, the file name (a trailing separator doubles, harmlessly).
QString agregarFilePath(const QString &folder, const FileLayout &layout);

// The files of one run, replaced as a whole: each is written under a temporary name beside its
// final one, and only commit() puts them in place, one after another. Until then, and whenever
// the run fails or is interrupted, the folder keeps what it held. Where the folder refuses new
// files but an older file may be written, that file is written in place instead (emptied first),
// as the lines come. Errors go up: FileError for the file system, the row source's own as they are.
class AgregarFileSet
{
public:
    // Removes the temporary files that an earlier run, killed before it could, left in the folder.
    explicit AgregarFileSet(QString folder);
    // Temporary files not put in place are removed.
    ~AgregarFileSet();
    AgregarFileSet(const AgregarFileSet &) = delete;
    AgregarFileSet &operator=(const AgregarFileSet &) = delete;

    // Writes every row from the current one to the last as one Windows-1252 line ending in CR LF.
    // Returns false, creating nothing, when there are no rows.
    bool write(const FileLayout &layout, db::RowSource &rows, const FormatSettings &settings);
    // Puts the written files in place. A replaced file keeps its permissions, and its owner: a
    // file of another owner is overwritten rather than replaced.
    void commit();

    // The names of the files written in place, because the folder refused new files.
    const QStringList &writtenInPlace() const { return m_inPlace; }
    // The AGREGAR-RS files in the folder that this set did not write, by name, in writing order.
    QStringList staleFiles() const;

private:
    struct Pending
    {
        QString temporary;
        QString target;
    };

    qint64 writeInPlace(const QString &target, const QString &refusal, const FileLayout &layout,
        db::RowSource &rows, const FormatSettings &settings);
    void putInPlace(const Pending &file);

    QString m_folder;
    QList<Pending> m_pending;
    QStringList m_written;
    QStringList m_inPlace;
};

// One file written and put in place at once, through a set of its own.
bool writeAgregarFile(
    const QString &folder, const FileLayout &layout, db::RowSource &rows, const FormatSettings &settings);

} // namespace agregar::exporting
