/*
 * Turns a column value into the text of one field in a fixed-width line, following the rule and
 * width its layout gives. Two paths lead there: formatField takes a QVariant and returns a
 * QString, while appendRawField writes the commonest values straight into the line's bytes and
 * answers false for those it leaves to formatField. Both must give the same characters, so a
 * change to padding, cutting or state registration in one needs its twin in the other. The number
 * rules share appendRoundedNumber, which keeps their rounding the same on both paths.
 */
#include "format/FieldRules.h"

#include "base/AgregarError.h"
#include "base/Cp1252.h"
#include "base/OleDate.h"
#include "base/Trim.h"
#include "host/U_VORTA7.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace agregar::format {
namespace {

bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

bool isSignedInteger(int typeId)
{
    return typeId == QMetaType::Int || typeId == QMetaType::LongLong || typeId == QMetaType::Long
        || typeId == QMetaType::Short;
}

bool isUnsignedInteger(int typeId)
{
    return typeId == QMetaType::UInt || typeId == QMetaType::ULongLong || typeId == QMetaType::ULong
        || typeId == QMetaType::UShort;
}

bool isFloatingPoint(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

QString dateTimeText(const QDateTime &dateTime, const FormatSettings &settings)
{
    QString text = settings.formatShortDate(dateTime.date());
    if (dateTime.time() != QTime(0, 0)) {
        const QString separator(settings.timeSeparator);
        text += QLatin1Char(' ') + dateTime.time().toString(QStringLiteral("hh%1mm%1ss").arg(separator));
    }
    return text;
}

// Null counts as 0, so a column without a value still fills its number field with zeros.
double numberOf(const QVariant &value, const FormatSettings &settings)
{
    if (isNullValue(value))
        return 0;
    const int typeId = value.typeId();
    if (isFloatingPoint(typeId) || isSignedInteger(typeId) || isUnsignedInteger(typeId))
        return value.toDouble();
    // Database drivers hand numbers over as text with a point, whatever the system's separator.
    const QString text = columnText(value, settings);
    double number = 0;
    // The settings' own separator is tried first and the point only when that reading fails; text
    // that fits neither raises ConversionError instead of passing as 0.
    if (settings.toDouble(text, &number) || parseDecimal(text, QLatin1Char('.'), &number))
        return number;
    throw ConversionError(QStringLiteral("\"%1\" não é um valor numérico válido.").arg(text));
}

// Adds one unit in the last place of a string of decimal digits; true when it carries out of the
// first digit, which the caller writes as a "1" in the place before it.
bool incrementDigits(char *digits, qsizetype size)
{
    // Runs from the last digit leftwards: 267 becomes 268 at once, while 199 turns its nines to
    // zeros and stops at 200. Only a string of nines leaves the loop: 999 becomes 000 with a 1
    // written before it, in a byte the caller must own.
    for (qsizetype i = size - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    digits[-1] = '1';
    return true;
}

// The value rounded half away from zero to the given decimals, with zeros on the left up to
// integerDigits and a point before the decimals. Rounding works on the shortest decimal text that
// reads back as the same double, the digits as written, not on the binary approximation (2.675 is
// stored as 2.67499999...).
void appendRoundedNumber(QByteArray &out, double value, int integerDigits, int decimals)
{
    // Infinity and NaN would come out of to_chars as letters, which the loop below would take for
    // digits. The throw comes before out is touched, so the line stays as it was.
    if (!std::isfinite(value))
        throw ConversionError(QStringLiteral("\"%1\" não é um valor numérico válido.").arg(value));
    // Every row of the sales files passes here several times: the digits stay in local buffers.
    std::array<char, 512> text;
    // The sign is dropped here and put back after rounding. Fixed notation keeps exponents out;
    // the largest double has 309 integer digits and the smallest need well under 400 characters,
    // so 512 is enough.
    const char *end
        = std::to_chars(text.data(), text.data() + text.size(), std::fabs(value), std::chars_format::fixed)
              .ptr;
    // One spare place on the left for a carry that adds a digit.
    std::array<char, 513> digits;
    char *const allDigits = digits.data() + 1;
    qsizetype digitCount = 0;
    qsizetype integerCount = -1;
    // Splits the text into bare digits and the place of the point: 2.675 gives 2675 with
    // integerCount 1.
    for (const char *c = text.data(); c != end; ++c) {
        if (*c == '.')
            integerCount = digitCount;
        else
            allDigits[digitCount++] = *c;
    }
    if (integerCount < 0)
        integerCount = digitCount;

    // For 2.675 with two decimals keptCount is 3: the fourth digit, 5, rounds 267 up to 268,
    // giving 2.68. The size test comes first because a short number such as 2.5 has no digit there
    // to look at.
    const qsizetype keptCount = integerCount + decimals;
    const bool roundsUp = digitCount > keptCount && allDigits[keptCount] >= '5';
    std::fill(allDigits + std::min(digitCount, keptCount), allDigits + keptCount, '0');
    char *kept = allDigits;
    qsizetype keptSize = keptCount;
    // A carry out of the first digit makes the number one digit longer: 999.995 leaves 00000 with
    // a 1 in the spare place, which is then read as 100000 and written as 1000.00.
    if (roundsUp && incrementDigits(kept, keptSize)) {
        --kept;
        ++keptSize;
    }

    const qsizetype keptIntegers = keptSize - decimals;
    // Decided after rounding, so that -0.001 with two decimals gives zeros without a minus. The
    // sign goes before the padding and is not counted in integerDigits: -5 under Dec12_2 is
    // -000000000005.00, sixteen characters.
    const bool negative = value < 0 && std::any_of(kept, kept + keptSize, [](char c) { return c != '0'; });
    if (negative)
        out += '-';
    if (keptIntegers < integerDigits)
        out.append(integerDigits - keptIntegers, '0');
    out.append(kept, keptIntegers);
    if (decimals > 0) {
        out += '.';
        out.append(kept + keptIntegers, decimals);
    }
}

// The field's decimal separator: the settings' own, except that a comma becomes a point.
QChar numberFieldSeparator(const FormatSettings &settings)
{
    return settings.decimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : settings.decimalSeparator;
}

QString roundedNumberField(double value, int integerDigits, int decimals, const FormatSettings &settings)
{
    QByteArray bytes;
    appendRoundedNumber(bytes, value, integerDigits, decimals);
    QString field = QString::fromLatin1(bytes);
    if (decimals > 0)
        field.replace(QLatin1Char('.'), numberFieldSeparator(settings));
    return field;
}

QDate dateOf(const QVariant &value)
{
    // Null becomes the epoch date rather than an error. Dates held as text must be in ISO form; a
    // value of another type leaves the date invalid and ends in the throw below.
    if (isNullValue(value))
        return oledate::epoch();
    QDate date;
    if (value.typeId() == QMetaType::QDate)
        date = value.toDate();
    else if (value.typeId() == QMetaType::QDateTime)
        date = value.toDateTime().date();
    else if (value.typeId() == QMetaType::QString)
        date = QDateTime::fromString(value.toString(), Qt::ISODate).date();
    if (!date.isValid())
        throw ConversionError(QStringLiteral("\"%1\" não é uma data válida.").arg(value.toString()));
    return date;
}

QString stateRegistrationField(const QString &text, int width)
{
    const QString isento = QStringLiteral("ISENTO");
    // The match is exact, so "isento" in small letters takes the digits path. The trimming serves
    // only this test: the other branch starts from the untrimmed text.
    if (trimmedOfBlanksAndControls(text) == isento)
        return vorta7::EspacosDireita(isento, width);
    return vorta7::ZerosEsquerda(RemovePontoBarra(text), width);
}

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

void appendPadded(QByteArray &out, QByteArrayView text, int width, char pad, bool padOnLeft, bool cut)
{
    // Cutting before padding gives what formatField gets by padding first and cutting afterwards,
    // since a text is never both too long and too short.
    if (cut && text.size() > width)
        text = text.first(width);
    const qsizetype padding = std::max<qsizetype>(0, width - text.size());
    if (padOnLeft)
        out.append(padding, pad);
    out.append(text.data(), text.size());
    if (!padOnLeft)
        out.append(padding, pad);
}

// The state registration rules on ASCII text, as stateRegistrationField does them.
void appendStateRegistration(QByteArray &out, QByteArrayView text, int width, bool cut)
{
    const QByteArrayView trimmed = trimmedOfBlanksAndControls(text);
    if (trimmed == "ISENTO") {
        appendPadded(out, trimmed, width, ' ', false, cut);
        return;
    }
    std::array<char, 256> kept;
    // The size is tested before the removal, which can only shorten the text, so the local buffer
    // cannot overflow; longer texts take a heap copy.
    if (text.size() > qsizetype(kept.size())) {
        QByteArray removed = text.toByteArray();
        removed.replace('.', QByteArrayView()).replace('/', QByteArrayView());
        appendPadded(out, removed, width, '0', true, cut);
        return;
    }
    const char *end = std::remove_copy_if(
        text.begin(), text.end(), kept.data(), [](char c) { return c == '.' || c == '/'; });
    appendPadded(out, QByteArrayView(kept.data(), end - kept.data()), width, '0', true, cut);
}

// The text rules on a column text that is ASCII, so that each character is one byte.
void appendTextField(QByteArray &out, FieldRule rule, int width, QByteArrayView text)
{
    switch (rule) {
    case FieldRule::Z:
    case FieldRule::ZCut:
        appendPadded(out, text, width, '0', true, rule == FieldRule::ZCut);
        return;
    case FieldRule::S:
    case FieldRule::SCut:
        appendPadded(out, text, width, ' ', false, rule == FieldRule::SCut);
        return;
    case FieldRule::IE:
    case FieldRule::IECut:
        appendStateRegistration(out, text, width, rule == FieldRule::IECut);
        return;
    default:
        out.append(text.data(), text.size());
        return;
    }
}

bool isTextRule(FieldRule rule)
{
    return rule != FieldRule::Dec12_2 && rule != FieldRule::Dec3_2 && rule != FieldRule::Int6
        && rule != FieldRule::Date;
}

} // namespace

bool keepsLongerValue(FieldRule rule)
{
    switch (rule) {
    case FieldRule::Z:
    case FieldRule::S:
    case FieldRule::IE:
    case FieldRule::AsIs:
    case FieldRule::Dec12_2:
    case FieldRule::Dec3_2:
    case FieldRule::Int6:
        return true;
    case FieldRule::ZCut:
    case FieldRule::SCut:
    case FieldRule::IECut:
    case FieldRule::Date:
        break;
    }
    return false;
}

FieldFill fillOf(FieldRule rule)
{
    switch (rule) {
    case FieldRule::S:
    case FieldRule::SCut:
        return { QChar(), QChar(u' ') };
    case FieldRule::AsIs:
    case FieldRule::Date:
        return {};
    case FieldRule::Z:
    case FieldRule::ZCut:
    case FieldRule::IE:
    case FieldRule::IECut:
    case FieldRule::Dec12_2:
    case FieldRule::Dec3_2:
    case FieldRule::Int6:
        break;
    }
    return { QChar(u'0'), QChar() };
}

std::pair<int, int> numberDigits(FieldRule rule)
{
    switch (rule) {
    case FieldRule::Dec12_2:
        return { 12, 2 };
    case FieldRule::Dec3_2:
        return { 3, 2 };
    default:
        return { 6, 0 };
    }
}

QString columnText(const QVariant &value, const FormatSettings &settings)
{
    if (isNullValue(value))
        return QString();
    const int typeId = value.typeId();
    if (isSignedInteger(typeId))
        return QString::number(value.toLongLong());
    if (isUnsignedInteger(typeId))
        return QString::number(value.toULongLong());
    if (isFloatingPoint(typeId))
        return settings.plainNumber(value.toDouble());
    if (typeId == QMetaType::QDate)
        return settings.formatShortDate(value.toDate());
    if (typeId == QMetaType::QDateTime)
        return dateTimeText(value.toDateTime(), settings);
    // Fields are counted and cut as the file's bytes will be.
    return cp1252::oneUnitPerByte(value.toString());
}

QString RemovePontoBarra(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char('.'));
    result.remove(QLatin1Char('/'));
    return result;
}

QString formatField(FieldRule rule, int width, const QVariant &value, const FormatSettings &settings)
{
    switch (rule) {
    case FieldRule::Z:
        return vorta7::ZerosEsquerda(columnText(value, settings), width);
    case FieldRule::ZCut:
        return vorta7::ZerosEsquerda(columnText(value, settings), width).left(width);
    case FieldRule::S:
        return vorta7::EspacosDireita(columnText(value, settings), width);
    case FieldRule::SCut:
        return vorta7::EspacosDireita(columnText(value, settings), width).left(width);
    case FieldRule::AsIs:
        return columnText(value, settings);
    case FieldRule::IE:
        return stateRegistrationField(columnText(value, settings), width);
    case FieldRule::IECut:
        return stateRegistrationField(columnText(value, settings), width).left(width);
    case FieldRule::Dec12_2:
    case FieldRule::Dec3_2:
    case FieldRule::Int6: {
        const auto [integers, decimals] = numberDigits(rule);
        return roundedNumberField(numberOf(value, settings), integers, decimals, settings);
    }
    case FieldRule::Date:
        return dateOf(value).toString(QStringLiteral("yyyyMMdd"));
    }
    Q_UNREACHABLE();
    return QString();
}

bool appendRawField(
    QByteArray &line, FieldRule rule, int width, const db::RawValue &value, const FormatSettings &settings)
{
    using Kind = db::RawValue::Kind;
    // Each return of false comes before anything is appended, so the caller can add formatField's
    // text to the same line.
    if (rule == FieldRule::Date) {
        if (value.kind != Kind::Stamp)
            return false;
        // Takes the digits by position from a stamp that starts yyyy-mm-dd: 2024-03-05 gives
        // 20240305. At least ten bytes must be there.
        line.append(value.utf8.first(4)).append(value.utf8.sliced(5, 2)).append(value.utf8.sliced(8, 2));
        return true;
    }
    if (!isTextRule(rule)) {
        const QChar separator = numberFieldSeparator(settings);
        // The bytes are written with a point, so another separator goes to formatField, which
        // replaces it. A comma already counts as a point here, and Int6 has no decimals to
        // separate.
        if (separator != QLatin1Char('.') && rule != FieldRule::Int6)
            return false;
        double number = 0;
        // Text is refused under the number rules, because numberOf reads it with the settings.
        // Integers become doubles as they do there, so very large ones round alike on both paths.
        if (value.kind == Kind::Integer)
            number = double(value.integer);
        else if (value.kind == Kind::Real)
            number = value.real;
        else
            return false;
        const auto [integers, decimals] = numberDigits(rule);
        appendRoundedNumber(line, number, integers, decimals);
        return true;
    }
    if (value.kind == Kind::Integer) {
        std::array<char, 24> digits;
        const char *end = std::to_chars(digits.data(), digits.data() + digits.size(), value.integer).ptr;
        appendTextField(line, rule, width, QByteArrayView(digits.data(), end - digits.data()));
        return true;
    }
    // Other text must first be converted to Windows-1252, or a character of several UTF-8 bytes
    // would be counted more than once when padding or cutting.
    if (value.kind == Kind::Text && isAscii(value.utf8)) {
        appendTextField(line, rule, width, value.utf8);
        return true;
    }
    // Reals under a text rule end here too, because columnText writes them with the settings.
    return false;
}

} // namespace agregar::format
