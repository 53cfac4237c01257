#pragma once

#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>

namespace agregar::exporting {

enum class CheckSeverity { Warning, Error };

// One finding in a file. Lines and positions count from 1; line 0 is the file as a whole and
// position 0 means the finding points at no text.
struct CheckIssue
{
    CheckSeverity severity = CheckSeverity::Error;
    qint64 line = 0;
    int fieldNumber = 0; // the field's place in the layout; 0 when about the line or the file
    QString column; // the layout's column name of that field
    int position = 0;
    int length = 0;
    QString lineText; // the line as read, to show the finding in place; empty when not kept
    QString message;
};

// The findings of one rule beyond the limit of findings shown per rule and file.
struct OmittedFindings
{
    QString rule;
    CheckSeverity severity = CheckSeverity::Error;
    qint64 count = 0;
};

struct FileCheck
{
    QString fileName;
    bool present = false;
    qint64 lines = 0;
    QList<CheckIssue> issues; // by line, then by position
    QList<OmittedFindings> omitted;
    qint64 errors() const; // omitted findings included
    qint64 warnings() const;
};

// The six files in writing order, present or not.
struct FolderCheck
{
    QString folder;
    QList<FileCheck> files;
    qint64 errors() const;
    qint64 warnings() const;
};

// What the check keeps at most, so that its memory stays flat whatever the size of the files.
struct CheckLimits
{
    int findingsPerRule = 50; // per rule and file; the rest are counted
    // Per table of keys (lines, documents, products, invoices): 393 216 keys of 8 bytes, each with
    // a 4-byte value, take about 9 MiB in a hash kept at most half full.
    int trackedKeys = 3 << 17;
};

// Checks the AGREGAR-RS files found in the folder, each line against its layout and the files
// against each other, reading each file once, line by line. With fileNames given only those files
// are read, the others count as absent. Throws FileError when the folder does not exist, holds
// none of the files, or one cannot be read.
FolderCheck checkAgregarFolder(
    const QString &folder, const QStringList &fileNames = {}, const CheckLimits &limits = {});

// The findings grouped by file, each shown under its line, with a summary line per file. Control
// characters of the files' content are shown escaped.
QString checkReportText(const FolderCheck &check);
QJsonDocument checkReportJson(const FolderCheck &check);

} // namespace agregar::exporting
