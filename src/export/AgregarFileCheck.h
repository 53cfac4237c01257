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
    int line = 0;
    int fieldNumber = 0; // the field's place in the layout; 0 when about the line or the file
    QString column; // the layout's column name of that field
    int position = 0;
    int length = 0;
    QString lineText; // the line as read, to show the finding in place
    QString message;
};

struct FileCheck
{
    QString fileName;
    bool present = false;
    int lines = 0;
    QList<CheckIssue> issues; // by line, then by position
    int errors() const;
    int warnings() const;
};

// The six files in writing order, present or not.
struct FolderCheck
{
    QString folder;
    QList<FileCheck> files;
    int errors() const;
    int warnings() const;
};

// Checks the AGREGAR-RS files found in the folder, each line against its layout and the files
// against each other. With fileNames given only those files are read, the others count as absent.
// Throws FileError when the folder does not exist, holds none of the files, or one cannot be read.
FolderCheck checkAgregarFolder(const QString &folder, const QStringList &fileNames = {});

// The findings grouped by file, each shown under its line, with a summary line per file.
QString checkReportText(const FolderCheck &check);
QJsonDocument checkReportJson(const FolderCheck &check);

} // namespace agregar::exporting
