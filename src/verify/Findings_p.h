#pragma once

#include "verify/FieldChecks_p.h"
#include "verify/FolderCheck.h"
#include "verify/ReportText.h"
#include "verify/Words_p.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <functional>

// The findings of one file as the rules report them, kept to a set number per rule.
namespace agregar::verify::filecheck {

struct ParsedLine
{
    qint64 number;
    QString text;
    QList<Slice> fields; // the fields the line holds whole, in layout order

    // Null when the line does not hold the field whole.
    QStringView value(int field) const
    {
        if (field < 0 || field >= fields.size())
            return QStringView();
        return QStringView(text).mid(fields.at(field).start, fields.at(field).length);
    }
};

// Fields are short: compared in place, four characters at a time, rather than through a call;
// without a branch per stretch.
inline bool sameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const qsizetype bytes = a.size() * qsizetype(sizeof(QChar));
    if (bytes < 8)
        return std::equal(a.begin(), a.end(), b.begin());
    const char *left = reinterpret_cast<const char *>(a.data());
    const char *right = reinterpret_cast<const char *>(b.data());
    quint64 differ = 0;
    forEachWord(
        left, bytes, [&differ, right](quint64 word, qsizetype at) { differ |= word ^ wordAt(right + at); });
    return differ == 0;
}

// What checking a line found of its fields, one bit each.
struct FieldsChecked
{
    quint64 clean = 0; // no finding
    quint64 unchanged = 0; // the same text as in the line before
    bool inPlace = false; // both lines of the layout's length: each field at its layout's place
};

// A finding the keyed rules suspect at a line once the whole file was read, told when the file is
// read again: the line's text shows it, and a repeat is confirmed on the text of both lines.
enum class Revisit : quint8 { Repeat, ItemWithoutHeader, NumberCut };

struct PendingFinding
{
    quint32 line;
    quint32 other; // Repeat: the earlier line it repeats
    Revisit kind;
};

// A file being checked: its layout, what was found, and the findings kept to a set number per rule.
struct FileFindings
{
    const FileShape *shape;
    FileCheck *result;
    const CheckLimits *limits;
    QHash<QString, qint64> shownPerRule;
    QList<PendingFinding> pending {};
    // Reads the file again for the pending findings and tells them; called by addPending when a
    // batch is full, so that the pending findings of a file of any size take bounded memory.
    std::function<void(FileFindings &)> revisit {};

    void addPending(const PendingFinding &finding)
    {
        pending.append(finding);
        if (pending.size() >= kPendingBatch)
            revisit(*this);
    }
    static constexpr qsizetype kPendingBatch = 1 << 17;

    // line: null for the file as a whole; field: -1 when about no field; position 0 points at no
    // text and keeps no copy of the line.
    void addIssue(const QString &rule, CheckSeverity severity, const ParsedLine *line, int field,
        int position, int length, const QString &message);
    void addLineIssue(const QString &rule, CheckSeverity severity, qint64 lineNumber, const QString &message);
    // Under the rule "campo <column>" unless another is named.
    void addFieldIssue(
        const ParsedLine &line, int field, const Finding &finding, const QString &rule = QString());
    // Told once for the file, however many lines lead to it.
    void addFileIssue(CheckSeverity severity, const QString &message);

private:
    void omit(const QString &rule, CheckSeverity severity);
};

} // namespace agregar::verify::filecheck
