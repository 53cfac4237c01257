/*
 * Holds the text rules of a numeric field as functions over a text, a caret and a selection, with
 * no widget involved. typeCharacter decides what one key does: it reads the current number with
 * readValue for the sign rules, then refuses the key with a beep, moves the caret or edits a copy
 * of the state. The other direction, from number to text, runs through formatted, which fixedText
 * calls with a null group separator. Nothing is kept between calls.
 */
#include "preview/NumEditRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace agregar::preview::numedit {
namespace {

// The significant digits of an extended floating-point value.
constexpr int kPrecision = 18;

bool isAsciiDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

bool isAccepted(QChar ch, QChar decimalSeparator)
{
    return isAsciiDigit(ch) || ch == decimalSeparator || ch == QLatin1Char('-') || ch == kBackspace
        || ch == kCopy || ch == kPaste || ch == kCut;
}

bool isClipboardCommand(QChar ch)
{
    return ch == kCopy || ch == kPaste || ch == kCut;
}

// The minus key outside a whole selection: the sign flips and the caret keeps its place among the digits.
void toggleSign(EditState &field, long double value)
{
    // Zero has no sign to flip, so a text that reads as 0 stays as it is.
    if (value == 0)
        return;
    const qsizetype lengthBefore = field.text.size();
    if (value > 0)
        field.text.prepend(QLatin1Char('-'));
    else
        field.text.remove(0, 1);
    // "12" with the caret at 1 becomes "-12" with the caret at 2; taking the sign off "-12" with
    // the caret at 0 would give -1, hence the lower bound.
    field.caret = std::max<qsizetype>(0, field.caret + field.text.size() - lengthBefore);
    field.selectionLength = 0;
}

// What the edit control itself does with a character it receives.
void typeIntoControl(EditState &field, QChar ch)
{
    if (ch == kBackspace) {
        if (field.selectionLength > 0) {
            field.text.remove(field.caret, field.selectionLength);
        } else if (field.caret > 0) {
            field.text.remove(field.caret - 1, 1);
            --field.caret;
        }
    } else {
        field.text.replace(field.caret, field.selectionLength, ch);
        ++field.caret;
    }
    field.selectionLength = 0;
}

QString grouped(const QString &integerDigits, QChar thousandSeparator)
{
    if (thousandSeparator.isNull())
        return integerDigits;
    QString text;
    const qsizetype count = integerDigits.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The number of digits still to come decides: "1234567" gets a separator before index 1
        // and index 4.
        if (i > 0 && (count - i) % 3 == 0)
            text.append(thousandSeparator);
        text.append(integerDigits.at(i));
    }
    return text;
}

// Digits in the C notation, whatever the process locale.
QString cNotation(long double value, std::chars_format format, int precision)
{
    std::array<char, 512> buffer {};
    const std::to_chars_result written
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    return QString::fromLatin1(buffer.data(), written.ptr - buffer.data());
}

// "1,5E20": the mantissa with up to 18 significant digits, trailing zeros dropped.
QString scientificText(long double value, QChar decimalSeparator)
{
    // 1.5e20 arrives as "1.50000000000000000e+20": the zeros go, then a point left bare, and toInt
    // turns "+20" into 20. The point stops the loop before it can reach the integer digit.
    const QString text = cNotation(value, std::chars_format::scientific, kPrecision - 1);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    QString mantissa = text.left(e);
    while (mantissa.endsWith(QLatin1Char('0')))
        mantissa.chop(1);
    if (mantissa.endsWith(QLatin1Char('.')))
        mantissa.chop(1);
    mantissa.replace(QLatin1Char('.'), decimalSeparator);
    return mantissa + QLatin1Char('E') + QString::number(text.mid(e + 1).toInt());
}

QString formatted(long double value, int decimals, QChar decimalSeparator, QChar thousandSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const long double magnitude = std::fabs(value);
    if (magnitude >= 1e18L)
        return scientificText(value, decimalSeparator);
    int shownDecimals = decimals;
    // Only 18 significant digits are computed; the remaining decimals are padded with zeros below.
    // 1234.5 has its first digit at power 3, which leaves room for 14 decimals, while
    // 123456789012345678 leaves none and with 2 decimals ends in "00". Zero has no logarithm and
    // skips this. decimals must not be negative, as clamp needs ordered bounds.
    if (magnitude > 0) {
        const int firstDigitPower = int(std::floor(std::log10(magnitude)));
        shownDecimals = std::clamp(kPrecision - 1 - firstDigitPower, 0, decimals);
    }
    const QString digits = cNotation(magnitude, std::chars_format::fixed, shownDecimals);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString text = grouped(point < 0 ? digits : digits.left(point), thousandSeparator);
    if (decimals > 0) {
        text += decimalSeparator;
        if (point >= 0)
            text += digits.mid(point + 1);
        text += QString(decimals - shownDecimals, QLatin1Char('0'));
    }
    // The digits come from the magnitude, so the sign is added last and only if a non-zero digit
    // survived rounding: -0.004 with 2 decimals shows no minus.
    const bool allZero = std::none_of(digits.cbegin(), digits.cend(),
        [](QChar ch) { return ch >= QLatin1Char('1') && ch <= QLatin1Char('9'); });
    return value < 0 && !allZero ? QLatin1Char('-') + text : text;
}

} // namespace

KeyResult typeCharacter(const EditState &field, QChar typed, int decimals, QChar decimalSeparator)
{
    KeyResult refused { field, true, QChar() };
    // Comma and dot both count as the decimal separator, whichever of them it is.
    const QChar ch = typed == QLatin1Char(',') || typed == QLatin1Char('.') ? decimalSeparator : typed;
    if (!isAccepted(ch, decimalSeparator))
        return refused;
    const long double value = readValue(field.text, decimalSeparator);
    // Nothing may be typed in front of the minus sign.
    if (value < 0 && field.caret == 0 && field.selectionLength == 0 && ch != QLatin1Char('-'))
        return refused;
    if (ch == decimalSeparator && decimals == 0)
        return refused;

    KeyResult result { field, false, QChar() };
    EditState &edit = result.state;
    // An empty text counts as wholly selected (0 == 0), so a minus typed there is entered as a
    // character, just as when it replaces a full selection.
    const bool wholeTextSelected = field.selectionLength == field.text.size();
    if (ch == QLatin1Char('-') && !wholeTextSelected) {
        toggleSign(edit, value);
        return result;
    }
    if (ch == decimalSeparator && !wholeTextSelected) {
        const qsizetype existing = edit.text.indexOf(decimalSeparator);
        // No second separator is typed; the key jumps behind the one already there.
        if (existing >= 0) {
            edit.caret = existing + 1;
            edit.selectionLength = 0;
            return result;
        }
        // The digits after the caret become the decimal part: keep no more of them than it takes.
        if (edit.caret + decimals < edit.text.size()) {
            // With 2 decimals, "12345" with the caret at 1 is cut to "123", which the separator
            // typed below turns into "1,23".
            edit.text.truncate(edit.caret + decimals);
            edit.selectionLength = 0;
        }
    }
    const qsizetype separatorPosition = edit.text.indexOf(decimalSeparator) + 1; // 1-based, 0: none
    const bool decimalPartFull = separatorPosition > 0 && edit.caret >= separatorPosition
        && edit.text.size() - separatorPosition >= decimals && edit.selectionLength == 0;
    // A new digit in a full decimal part pushes the last one out: with 2 decimals, typing 9 into
    // "1,23" at caret 2 gives "1,92". At the end of the text there is no digit after the caret to
    // give up, so the key is refused.
    if (decimalPartFull && ch != kBackspace) {
        if (edit.caret >= edit.text.size())
            return refused;
        edit.text.chop(1);
    }
    if (isClipboardCommand(ch))
        result.clipboardCommand = ch;
    else
        typeIntoControl(edit, ch);
    return result;
}

long double readValue(const QString &text, QChar decimalSeparator)
{
    // The leading zero lets ",5" parse as 0.5 and makes a text without digits compare equal to
    // "0". Group separators drop out, so "1.234,5" with a decimal comma reads as 1234.5.
    std::string number = "0";
    bool separatorSeen = false;
    for (const QChar ch : text) {
        if (isAsciiDigit(ch)) {
            number += char(ch.unicode());
        } else if (ch == decimalSeparator && !separatorSeen) {
            separatorSeen = true;
            number += '.';
        }
    }
    if (number == "0")
        return 0;
    long double magnitude = 0;
    const std::from_chars_result read
        = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    // Out of range is an overflow only with a non-zero integer digit; a fraction too small reads as 0.
    if (read.ec == std::errc::result_out_of_range)
        magnitude = number.find_first_not_of('0') < number.find('.') ? HUGE_VALL : 0;
    return text.startsWith(QLatin1Char('-')) ? -magnitude : magnitude;
}

QString fixedText(long double value, int decimals, QChar decimalSeparator)
{
    return formatted(value, decimals, decimalSeparator, QChar());
}

QString numberText(long double value, int decimals, const FormatSettings &settings)
{
    return formatted(value, decimals, settings.decimalSeparator, settings.thousandSeparator);
}

} // namespace agregar::preview::numedit
