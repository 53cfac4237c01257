#pragma once

#include "verify/FolderCheck.h"

#include <QJsonDocument>
#include <QList>
#include <QString>

namespace agregar::verify {

// One field whose value differs between two lines that share their key. Positions count from 1,
// as the layouts give them; a line longer than its layout has its excess compared as one more
// field without a column name.
struct FieldDifference
{
    QString column;
    int start = 0;
    qint64 end = 0;
    QString oldValue;
    QString newValue;
    bool cut = false; // a line too long to show: the values are only their start
};

enum class LineDifferenceKind { OnlyInOld, OnlyInNew, Changed };

struct LineDifference
{
    LineDifferenceKind kind = LineDifferenceKind::Changed;
    qint64 oldLine = 0; // 0 when only in the new folder
    qint64 newLine = 0; // 0 when only in the old folder
    QString key; // the key fields with their values: "nrnf 100051, cnpjcpf 11222333000181"
    QString text; // the line, when only in one folder
    qint64 length = 0; // of that line, in bytes without its line end
    bool cut = false; // the line is too long to show: text is only its start
    QList<FieldDifference> fields; // when changed
};

// How one side's file is written, beyond its fields.
struct FileForm
{
    bool byteOrderMark = false; // a UTF-8 BOM before the first line
    qint64 crLfLines = 0;
    qint64 lfLines = 0;
    bool lastLineUnended = false; // the last line has no line end
    qint64 utf8Lines = 0; // lines with accents, written in UTF-8
    qint64 windows1252Lines = 0; // lines with accents, written in Windows-1252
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
    // Lines paired with the same fields, or the same key, whose bytes still differ:
    qint64 lineEndDifferences = 0; // CR LF against LF
    qint64 encodingDifferences = 0; // the same text in other bytes (UTF-8, Windows-1252)
    FileForm oldForm;
    FileForm newForm;
    bool reordered = false; // every line paired, not all at the same line number
    // The same bytes, line order aside.
    bool identical() const;
    // Only the bytes differ: every line pairs with one of the same fields.
    bool sameFields() const;
};

// The six files in writing order.
struct FolderComparison
{
    QString oldFolder;
    QString newFolder;
    QList<FileComparison> files;
    bool identical() const;
};

// Compares the AGREGAR-RS files of two folders line by line: lines of the same bytes pair first,
// whatever their order, then lines of the same fields in other bytes, then lines of the same key
// fields, each in order of appearance. A file in one folder only is a difference (its lines are
// counted, not listed). The files are sorted through temporary files, so any size takes the
// same memory. Throws FileError when a folder does not exist, holds none of the files, or a file
// (or a temporary file) cannot be read or written.
FolderComparison compareAgregarFolders(
    const QString &oldFolder, const QString &newFolder, const CheckLimits &limits = {});

} // namespace agregar::verify
