/*
 * Formats a random value with formatField and checks the shape of the text that comes back. The
 * input's bytes choose, in this order, the separator settings, the rule, the width and the value.
 * columnText gives the value's plain text, which checkWidth compares with the field; a field made
 * by the date rule goes on to checkDate. A ConversionError counts as an answer, so only a broken
 * invariant, a crash or another exception ends the run.
 */
#include "FuzzCheck.h"
#include "base/AgregarError.h"
#include "format/FieldRules.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <iterator>
#include <limits>

using namespace agregar;
using namespace agregar::format;
using agregar::fuzz::require;

namespace {

constexpr size_t kMaxTextLength = 48;
constexpr int kMaxWidth = 48;

double takeDouble(FuzzedDataProvider &input)
{
    // Edge cases random bytes seldom form. 999999999999.995 lies at the point where rounding to
    // two decimals could carry into a thirteenth integer digit, and -0.004 is negative yet rounds
    // to zero.
    static constexpr double kSpecial[] = { std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), -0.0,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::denorm_min(), 999999999999.995, 0.005, -0.004, 2.675 };
    if (input.ConsumeBool())
        return kSpecial[input.ConsumeIntegralInRange<size_t>(0, std::size(kSpecial) - 1)];
    // This call gives finite numbers only, so NaN and the infinities come from the table alone.
    return input.ConsumeFloatingPoint<double>();
}

QDate takeDate(FuzzedDataProvider &input)
{
    if (input.ConsumeBool())
        return QDate();
    // A day outside the range QDate supports gives a null date, and many of the others fall far
    // beyond year 9999.
    return QDate::fromJulianDay(input.ConsumeIntegral<qint64>());
}

QVariant takeValue(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange(0, 8)) {
    case 0:
        return QVariant();
    case 1:
        return takeDouble(input);
    case 2:
        // Kept as a float, which QVariant holds as a type apart from double.
        return float(takeDouble(input));
    case 3:
        return input.ConsumeIntegral<int>();
    case 4:
        return input.ConsumeIntegral<qlonglong>();
    case 5:
        return input.ConsumeIntegral<qulonglong>();
    case 6:
        return takeDate(input);
    case 7:
        // An int outside 0 to 86399999 gives an invalid time, and QDateTime then takes midnight if
        // its date is valid.
        return QDateTime(takeDate(input), QTime::fromMSecsSinceStartOfDay(input.ConsumeIntegral<int>()));
    default:
        break;
    }
    return fuzz::takeUtf8Text(input, kMaxTextLength);
}

bool matches(const QString &field, const QString &pattern)
{
    // Anchored, so the whole field has to match; otherwise eight digits inside a longer text would
    // pass.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(field).hasMatch();
}

void checkWidth(FieldRule rule, int width, const QString &text, const QString &field)
{
    switch (rule) {
    case FieldRule::ZCut:
    case FieldRule::SCut:
    case FieldRule::IECut:
        require(field.size() == width, "a cut rule gives exactly its width");
        break;
    case FieldRule::Z:
        // With width 5, "42" must give five characters ending in "42", while "1234567" must come
        // back with all its seven.
        require(field.size() == std::max<qsizetype>(width, text.size()) && field.endsWith(text),
            "zeros on the left up to the width, a longer text whole");
        break;
    case FieldRule::S:
        require(field.size() == std::max<qsizetype>(width, text.size()) && field.startsWith(text),
            "spaces on the right up to the width, a longer text whole");
        break;
    case FieldRule::IE:
        require(field.size() >= width, "the registration fills at least its width");
        break;
    case FieldRule::AsIs:
        require(field == text, "as is keeps the column's text");
        break;
    case FieldRule::Dec12_2:
        // The point is required under both settings, the comma one included. 1.5 passes as
        // 000000000001.50, and a minus sign comes on top of the twelve digits.
        require(matches(field, QStringLiteral(R"(-?\d{12,}\.\d\d)")),
            "twelve integer digits, a point, two decimals");
        break;
    case FieldRule::Dec3_2:
        require(matches(field, QStringLiteral(R"(-?\d{3,}\.\d\d)")),
            "three integer digits, a point, two decimals");
        break;
    case FieldRule::Int6:
        require(matches(field, QStringLiteral(R"(-?\d{6,})")), "a whole number of six digits at least");
        break;
    // The rule's check needs the value and not its text, so it is left to checkDate.
    case FieldRule::Date:
        break;
    }
}

void checkDate(const QVariant &value, const QString &field)
{
    // A text that QVariant can read as a date is checked too. Anything without a valid date passes
    // unchecked, as does a year that four digits cannot hold.
    const QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
    if (date.isValid() && date.year() >= 1 && date.year() <= 9999)
        require(matches(field, QStringLiteral(R"(\d{8})")), "yyyymmdd");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FormatSettings comma = FormatSettings::brazilian();
    static const FormatSettings point = FormatSettings::pointDecimal();

    FuzzedDataProvider input(data, size);
    const FormatSettings &settings = input.ConsumeBool() ? comma : point;
    // A rule numbered outside Z to Date would never be drawn, and one without a case in checkWidth
    // would go unchecked.
    const auto rule = FieldRule(input.ConsumeIntegralInRange(int(FieldRule::Z), int(FieldRule::Date)));
    const int width = input.ConsumeIntegralInRange(0, kMaxWidth);
    const QVariant value = takeValue(input);

    // Outside the try block, so columnText has to accept every value takeValue can make.
    const QString text = columnText(value, settings);
    try {
        const QString field = formatField(rule, width, value, settings);
        checkWidth(rule, width, text, field);
        if (rule == FieldRule::Date)
            checkDate(value, field);
    } catch (const ConversionError &) {
        // A number or date rule refuses a value that is not one.
    }
    return 0;
}
