/*
 * Turns one database value into the text of one field of an export line. formatField picks the
 * path by rule: text rules go through columnText and are then padded or cut, number rules go
 * through numberOf and roundedNumberField, and the date rule goes through dateOf. On these paths
 * null becomes empty text, zero or the epoch date, while a number or date that cannot be read
 * throws ConversionError. No state is kept between calls; separators and the short date format
 * come from the FormatSettings passed in.
 */
#include "export/FieldRules.h"

#include "base/AgregarError.h"
#include "base/Cp1252.h"
#include "base/OleDate.h"
#include "base/Trim.h"
#include "host/U_VORTA7.h"

#include <QDate>
#include <QDateTime>
#include <array>
#include <charconv>
#include <cmath>

namespace agregar::exporting {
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
    // Midnight counts as no time of day and prints the date alone; 14:05:09 with the separator ":"
    // adds " 14:05:09".
    if (dateTime.time() != QTime(0, 0)) {
        const QString separator(settings.timeSeparator);
        text += QLatin1Char(' ') + dateTime.time().toString(QStringLiteral("hh%1mm%1ss").arg(separator));
    }
    return text;
}

// Null counts as 0 and numeric variants convert directly. Everything else is read as text, first
// with the given settings and then with a point as decimal separator; text that fails both throws.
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
    if (settings.toDouble(text, &number) || parseDecimal(text, QLatin1Char('.'), &number))
        return number;
    throw ConversionError(QStringLiteral("\"%1\" não é um valor numérico válido.").arg(text));
}

// Adds one unit in the last place of a string of decimal digits; may grow it by one digit.
void incrementDigits(QByteArray &digits)
{
    // Carries from the right: 0199 stops at the first digit that is not 9 and becomes 0200, while
    // 999 runs through to 000 and gets a leading 1.
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.prepend('1');
}

// The value rounded half away from zero to the given decimals, with zeros on the left up to
// integerDigits and the system's decimal separator turned into a point. Rounding works on the
// shortest decimal text that reads back as the same double, the digits as written, not on the
// binary approximation (2.675 is stored as 2.67499999...).
QString roundedNumberField(double value, int integerDigits, int decimals, const FormatSettings &settings)
{
    // Infinity and NaN would be written as letters, which the loop below would copy as if they
    // were digits.
    if (!std::isfinite(value))
        throw ConversionError(QStringLiteral("\"%1\" não é um valor numérico válido.").arg(value));
    // Every row of the sales files passes here several times: the digits stay in local buffers.
    std::array<char, 512> text;
    const char *end
        = std::to_chars(text.data(), text.data() + text.size(), std::fabs(value), std::chars_format::fixed).ptr;
    std::array<char, 512> allDigits;
    qsizetype digitCount = 0;
    qsizetype integerCount = -1;
    for (const char *c = text.data(); c != end; ++c) {
        if (*c == '.')
            integerCount = digitCount;
        else
            allDigits[digitCount++] = *c;
    }
    if (integerCount < 0)
        integerCount = digitCount;

    // For 2.675 with two decimals the digits are 2675 with one integer digit: kept takes 267, the
    // next digit 5 rounds it to 268, and the number reads 2.68. A value with fewer digits keeps
    // the zeros filled in here, so 7 becomes 700.
    QByteArray kept(integerCount + decimals, '0');
    std::copy_n(allDigits.data(), std::min(digitCount, kept.size()), kept.data());
    // The size test comes first because allDigits holds nothing defined past digitCount.
    const bool roundsUp = digitCount > kept.size() && allDigits[kept.size()] >= '5';
    if (roundsUp)
        incrementDigits(kept);

    // Taken from the size after rounding, since a carry may have added an integer digit: 9.995
    // becomes 1000 and splits into 10 and 00.
    const qsizetype keptIntegers = kept.size() - decimals;
    // A value that rounds to zero, such as -0.004 with two decimals, gets no minus. Otherwise the
    // sign goes before the padded digits and is not counted in integerDigits.
    const bool negative = value < 0 && kept.count('0') != kept.size();
    QString field = negative ? QStringLiteral("-") : QString();
    field += vorta7::ZerosEsquerda(QString::fromLatin1(kept.constData(), keptIntegers), integerDigits);
    if (decimals > 0) {
        field += settings.decimalSeparator;
        field += QLatin1String(kept.constData() + keptIntegers, decimals);
    }
    return vorta7::SubstituiTexto(field, QStringLiteral(","), QStringLiteral("."));
}

// Null gives the epoch date instead of an error. Text must be an ISO date or date-time; other
// text, an empty one included, and other types leave the date invalid and throw.
QDate dateOf(const QVariant &value)
{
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

// The exemption word is matched exactly, in capitals, once surrounding blanks are trimmed, and is
// filled with spaces on the right. Anything else is treated as a number: points and slashes go and
// zeros fill the left.
QString stateRegistrationField(const QString &text, int width)
{
    const QString isento = QStringLiteral("ISENTO");
    if (trimmedOfBlanksAndControls(text) == isento)
        return vorta7::EspacosDireita(isento, width);
    return vorta7::ZerosEsquerda(RemovePontoBarra(text), width);
}

} // namespace

QString columnText(const QVariant &value, const FormatSettings &settings)
{
    if (isNullValue(value))
        return QString();
    const int typeId = value.typeId();
    if (isSignedInteger(typeId))
        return QString::number(value.toLongLong());
    // Kept apart from the signed types so that values above the signed 64-bit maximum do not turn
    // negative.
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

// Other punctuation stays: "12.345/67-8" gives "1234567-8".
QString RemovePontoBarra(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char('.'));
    result.remove(QLatin1Char('/'));
    return result;
}

// The width matters only to the padding and cutting rules; the number rules carry their own digit
// counts and the date rule its own pattern.
QString formatField(FieldRule rule, int width, const QVariant &value, const FormatSettings &settings)
{
    switch (rule) {
    case FieldRule::Z:
        return vorta7::ZerosEsquerda(columnText(value, settings), width);
    // The Cut rules keep the leading characters and drop the end: left(6) of "1234567" is
    // "123456".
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
        return roundedNumberField(numberOf(value, settings), 12, 2, settings);
    // 12.345 gives "012.35": three integer digits, a point and two decimals.
    case FieldRule::Dec3_2:
        return roundedNumberField(numberOf(value, settings), 3, 2, settings);
    case FieldRule::Int6:
        return roundedNumberField(numberOf(value, settings), 6, 0, settings);
    case FieldRule::Date:
        return dateOf(value).toString(QStringLiteral("yyyyMMdd"));
    }
    // Each rule must return inside the switch. Arriving here is undefined behaviour, so a new
    // FieldRule needs its own case.
    Q_UNREACHABLE();
    return QString();
}

} // namespace agregar::exporting
