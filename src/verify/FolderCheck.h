#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace agregar::verify {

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

// A column of amounts, quantities, weights or head counts summed over a file, in hundredths: the
// layouts write them with two decimals at most, so the sum is exact.
struct ColumnTotal
{
    QString column;
    qint64 hundredths = 0;
    qint64 unreadable = 0; // lines whose field is no number, left out of the sum (the findings tell them)
    bool overflowed = false; // beyond what 64 bits hold; the sum is not told
};

struct FileCheck
{
    QString fileName;
    bool present = false;
    qint64 lines = 0;
    QList<CheckIssue> issues; // by line, then by position
    QList<OmittedFindings> omitted;
    // The invoices the lines name (number, emission date and party told apart); -1 for the files of
    // parties and products. Counted exactly: documentsCapped stays false, kept for the readers of
    // the JSON report.
    qint64 documents = -1;
    bool documentsCapped = false;
    QList<ColumnTotal> totals {}; // the layout's summed columns, in layout order
    QDate firstEmission {}; // the earliest and latest valid emission dates; invalid when none
    QDate lastEmission {};
    QByteArray sha256 {}; // of the file's bytes as read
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
    // The earliest and latest emission dates of all files; invalid when none holds one.
    QDate firstEmission() const;
    QDate lastEmission() const;
};

// The columns that are summed in a file: its amounts, quantities, weights and head counts.
QStringList summedColumns(const QString &fileName);

// What the check keeps at most, so that its memory stays flat whatever the size of the files.
struct CheckLimits
{
    int findingsPerRule = 50; // per rule and file; the rest are counted
    // The parties and products the other files refer to, kept in memory: 2 097 152 keys of 8 bytes,
    // each with a 4-byte value, take at most about 50 MiB; beyond that, an error.
    int referenceKeys = 1 << 21;
    // The records of the rules on repeated lines and on invoices kept in memory (16 bytes each):
    // beyond them they go to temporary files, so that those rules are exact at any size.
    qsizetype memoryRecords = 1 << 21;
};

// Checks the AGREGAR-RS files found in the folder, each line against its layout and the files
// against each other, reading each file once, line by line. With fileNames given only those files
// are read, the others count as absent. Throws FileError when the folder does not exist, holds
// none of the files, or one cannot be read.
FolderCheck checkAgregarFolder(
    const QString &folder, const QStringList &fileNames = {}, const CheckLimits &limits = {});

} // namespace agregar::verify
