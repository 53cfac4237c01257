#pragma once

#include "export/AgregarFileCheck.h"

#include <QJsonDocument>
#include <QList>
#include <QString>

namespace agregar::exporting {

// One field whose value differs between two lines that share their key. Positions count from 1,
// as the layouts give them; a line longer than its layout has its excess compared as one more
// field without a column name.
struct FieldDifference
{
    QString column;
    int start = 0;
    int end = 0;
    QString oldValue;
    QString newValue;
};

enum class LineDifferenceKind { OnlyInOld, OnlyInNew, Changed };

struct LineDifference
{
    LineDifferenceKind kind = LineDifferenceKind::Changed;
    qint64 oldLine = 0; // 0 when only in the new folder
    qint64 newLine = 0; // 0 when only in the old folder
    QString key; // the key fields with their values: "nrnf 100051, cnpjcpf 11222333000181"
    QString text; // the line, when only in one folder
    QList<FieldDifference> fields; // when changed
};

struct FileComparison
{
    QString fileName;
    bool inOld = false;
    bool inNew = false;
    qint64 oldLines = 0;
    qint64 newLines = 0;
    qint64 onlyInOld = 0;
    qint64 onlyInNew = 0;
    qint64 changed = 0;
    QList<LineDifference> differences; // shown: at most the check's limit per kind
    qint64 omittedOnlyInOld = 0;
    qint64 omittedOnlyInNew = 0;
    qint64 omittedChanged = 0;
    bool identical() const;
};

// The six files in writing order.
struct FolderComparison
{
    QString oldFolder;
    QString newFolder;
    QList<FileComparison> files;
    bool identical() const;
};

// The layout's columns that identify a line of the file, for matching lines in any order.
QStringList comparisonKeyColumns(const QString &fileName);

// Compares the AGREGAR-RS files of two folders line by line: equal lines pair first, whatever
// their order; the rest pair by their key fields, in order of appearance among lines with the same
// key. A file in one folder only is a difference (its lines are counted, not listed). Throws
// FileError when a folder does not exist, holds none of the files, or a file cannot be read.
FolderComparison compareAgregarFolders(
    const QString &oldFolder, const QString &newFolder, const CheckLimits &limits = {});

QString comparisonReportText(const FolderComparison &comparison);
QJsonDocument comparisonReportJson(const FolderComparison &comparison);

} // namespace agregar::exporting
