#pragma once

#include "format/FileLayouts.h"
#include "verify/FolderCheck.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The check's view of each field: what syntax its text must follow, and how the writer's rule
// lets it grow; the findings of a field's text on its own.
namespace agregar::verify::filecheck {

// What a field holds beyond its width; it decides the syntax the field must follow.
enum class Content {
    Digits,
    ItemNumber,
    Document,
    StateRegistration,
    Date,
    Amount,
    Text,
    StateCode,
    Nature,
    Gta,
    AgregarCode,
    Flag,
};

struct FieldShape
{
    QString column;
    int start; // 0-based, when every field before has its nominal width
    int width;
    bool grows; // the writer's rule leaves a longer value whole
    Content content;
    int integerDigits; // amounts: the least number of integer digits
    QString flags; // one-letter fields: the letters allowed; empty allows any letter or digit
    // What the rule fills a short value with: "0" on the left, " " on the right, none. A value that
    // grew needed no filling, so it hardly starts (or ends) with it.
    QChar leadingFill;
    QChar trailingFill;
};

// Characters in eight bytes of UTF-16: lines are compared that many at a time.
constexpr int kCharactersPerWord = 4;

// Where a field lies in its line.
struct Slice
{
    int start;
    int length;
};

struct FileShape
{
    const format::FileLayout *layout = nullptr; // the export's layout it comes from
    QString fileName;
    QList<FieldShape> fields;
    int nominalLength = 0;
    QList<int> nominalWidths; // each field's width in the layout
    QList<Slice> nominalSlices; // each field's place in a line of the layout's length
    // In a line of the layout's length, the stretches of kCharactersPerWord each field overlaps,
    // one bit each, and those that lie wholly inside it.
    bool comparedInPlace = false;
    QList<quint64> stretchesOfField;
    QList<quint64> ownStretchesOfField;
    // The places of the columns the rules between lines and files read; -1 where there is none.
    int number = -1;
    int emission = -1;
    int document = -1;
    int itemNumber = -1;
    int product = -1;
    int registration = -1;
    int state = -1;

    int indexOf(const QString &column) const
    {
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).column == column)
                return i;
        }
        return -1;
    }
};

// Whether the text is one or more ASCII digits.
bool isDigits(QStringView text);

// The six files' shapes, in writing order, from the export's own layouts.
const QList<FileShape> &fileShapes();

// The text the writer gives an empty date: day zero of the host's calendar.
const QString &zeroDate();

// The day a date field names as the number yyyymmdd; 0 for the empty date and for text that is no
// day. Every line has dates: numbers compare and group by month without building a date.
int dayIn(QStringView text);
// The date of such a number; invalid for 0.
QDate dateOfDay(int day);

struct Finding
{
    CheckSeverity severity;
    QString message;
};
using MaybeFinding = std::optional<Finding>;

Finding error(const QString &message);
Finding warning(const QString &message);
bool isError(const MaybeFinding &finding);

// The field's syntax alone, the field's width aside.
MaybeFinding contentFinding(const FieldShape &field, QStringView text);
// The field's syntax, and a field longer than the layout's, an error: it moves every later field
// of its line to the right, where the state reads other fields.
MaybeFinding fieldFinding(const FieldShape &field, QStringView text);

// The check digit and length of a registration of RS; nothing when the text is no registration
// of digits (ISENTO, zeros, letters), which contentFinding judges.
MaybeFinding rsRegistrationFinding(QStringView text);

// Beyond this many extra characters a line is taken as broken rather than grown.
constexpr int kMaxGrowth = 40;

// How a line's length fits its layout.
enum class LineFit { Nominal, Short, Grown, Unexplained };

struct LineCut
{
    LineFit fit = LineFit::Nominal;
    QList<int> widths; // the nominal ones unless one field grew; none for a line of the layout's length
    bool ambiguous = false; // Grown: another field explains the length as well
};

// The widths the check cuts a line into, the same each time the line is read.
LineCut cutOf(const FileShape &file, QStringView line);

// The widths of the fields of a line longer than its layout, when one growing field alone explains
// the extra characters, the one that leaves the fewest fields breaking their syntax; empty when
// none does. Each field is checked three times at most (before, at and after the grown field), so
// the time grows with the line's length. ambiguous tells that another field explains it as well.
QList<int> resolveGrowth(const FileShape &file, QStringView line, bool &ambiguous);

} // namespace agregar::verify::filecheck
