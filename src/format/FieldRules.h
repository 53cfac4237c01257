#pragma once

#include "base/FormatSettings.h"
#include "db/RowSource.h"

#include <QString>
#include <QVariant>

#include <utility>

namespace agregar::format {

// How a column value becomes a field of an AGREGAR-RS line.
enum class FieldRule {
    Z, // zeros on the left up to the width; a longer text stays whole
    ZCut, // Z, then only the first width characters
    S, // spaces on the right up to the width; a longer text stays whole
    SCut, // S, then only the first width characters
    AsIs, // the column's text unchanged
    IE, // state registration: "ISENTO" and blanks, or the digits without dots and slashes
    IECut, // IE, then only the first width characters
    Dec12_2, // at least twelve integer digits, a point and two decimals
    Dec3_2, // at least three integer digits, a point and two decimals
    Int6, // a whole number of at least six digits
    Date, // yyyymmdd
};

// What a rule does beyond the value's text, for those that read the lines it wrote.
// Whether a value longer than the width stays whole, so that the field grows.
bool keepsLongerValue(FieldRule rule);
// What a short value is filled with up to the width, on the left and on the right; a null QChar
// for no filling (the date rule's value always has its width). The state registration rules fill
// digits with zeros; their "ISENTO" gets blanks.
struct FieldFill
{
    QChar left;
    QChar right;
};
FieldFill fillOf(FieldRule rule);
// The number rules' least number of integer digits and their decimals; {6, 0} for the rest.
std::pair<int, int> numberDigits(FieldRule rule);

// A column's value as text: texts as stored, Null as an empty text, numbers in their plain
// decimal form with the settings' decimal separator.
QString columnText(const QVariant &value, const FormatSettings &settings);

// The state registration without its "." and "/" characters; everything else stays in place.
QString RemovePontoBarra(const QString &text);

// The field for a column value. The width is the n of the Z and S rules and the 14 of the IE
// rules; the number and date rules carry their own. Raises ConversionError when a number or date
// rule meets a value that is not one.
QString formatField(FieldRule rule, int width, const QVariant &value, const FormatSettings &settings);

// The field for a value as the database holds it, appended to a line in Windows-1252, the same as
// formatField gives for the value the row reads. Covers the common cases (whole numbers, reals in
// the number rules, ASCII texts, stored dates in the date rule); false, with nothing appended, for
// the rest, which go through formatField.
bool appendRawField(
    QByteArray &line, FieldRule rule, int width, const db::RawValue &value, const FormatSettings &settings);

} // namespace agregar::format
