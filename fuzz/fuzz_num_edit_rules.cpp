/*
 * Checks the number formatting and the key handling of a numeric edit without a window. The input
 * first gives the decimals, the separator and a raw number to format, then a text and a series of
 * keys. Each key goes through typeCharacter, and the state it returns is where the next key
 * starts. At the end readValue turns the text left over into a number, which has to pass the same
 * notation checks.
 */
#include "FuzzCheck.h"
#include "preview/NumEditRules.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace agregar;
using namespace agregar::preview::numedit;
using agregar::fuzz::require;

namespace {

constexpr size_t kMaxTextLength = 40;
constexpr int kMaxKeys = 32;

// The keys worth typing: everything the filter accepts or turns into the separator, and a few it refuses.
constexpr char16_t kKeys[] = { u'0', u'1', u'5', u'9', u',', u'.', u'-', kBackspace, kCopy, kPaste, kCut,
    u'a', u' ', u'\r', u'+', u'e' };

bool isDigit(QChar ch)
{
    // Compared by range because QChar::isDigit also accepts the digits of other scripts.
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

// At most one separator, with no more than `decimals` characters after it.
bool decimalPartWithin(const QString &text, int decimals, QChar separator)
{
    const qsizetype position = text.indexOf(separator);
    if (position < 0)
        return true;
    // Counts characters of whatever kind, not digits alone: "12,345" has three after the comma and
    // fails with two decimals.
    return text.count(separator) == 1 && text.size() - position - 1 <= decimals;
}

bool isValidState(const EditState &state)
{
    // The caret is taken as the start of the selection, and may stand just after the last
    // character.
    return state.caret >= 0 && state.selectionLength >= 0
        && state.caret + state.selectionLength <= state.text.size();
}

// Fixed notation: an optional "-", integer digits (grouped when a thousands separator is given),
// and exactly `decimals` digits after the separator.
void checkFixedNotation(const QString &text, int decimals, QChar separator, QChar thousands)
{
    // Exponent notation, infinities and NaN have no fixed digits to check.
    if (text.contains(QLatin1Char('E')) || text.endsWith(QLatin1String("INF"))
        || text == QLatin1String("NAN"))
        return;
    const QString unsignedText = text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
    const qsizetype position = unsignedText.indexOf(separator);
    require((position >= 0) == (decimals > 0), "a separator exactly when there are decimals");
    const QString integerPart = position >= 0 ? unsignedText.left(position) : unsignedText;
    const QString fraction = position >= 0 ? unsignedText.mid(position + 1) : QString();
    require(fraction.size() == decimals && std::all_of(fraction.cbegin(), fraction.cend(), isDigit),
        "exactly the decimals' digits after the separator");
    require(!integerPart.isEmpty(), "at least one integer digit");
    for (qsizetype i = 0; i < integerPart.size(); ++i) {
        // Counted from the right, where each group of three digits and its separator take four
        // places. In "1.234.567", nine characters long, the places are i = 1 (8 left) and i = 5 (4
        // left). A null separator turns grouping off.
        const bool groupPlace = !thousands.isNull() && i > 0 && (integerPart.size() - i) % 4 == 0;
        require(groupPlace ? integerPart.at(i) == thousands : isDigit(integerPart.at(i)),
            "digits, grouped by three when grouping");
    }
}

long double takeRawValue(FuzzedDataProvider &input)
{
    long double value = 0;
    // Raw bytes also reach NaN, the infinities and other unusual bit patterns. Near the end of the
    // input fewer bytes may come than asked for, and the rest of the value then stays zero.
    const std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(sizeof value);
    // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
    if (!bytes.empty())
        std::memcpy(&value, bytes.data(), bytes.size());
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // Gives 0 to 19 decimals; a byte of 47 gives 7.
    const int decimals = input.ConsumeIntegral<uint8_t>() % 20;
    const QChar separator = input.ConsumeBool() ? QLatin1Char(',') : QLatin1Char('.');
    const QChar thousands = separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    FormatSettings settings;
    settings.decimalSeparator = separator;
    settings.thousandSeparator = thousands;

    const long double raw = takeRawValue(input);
    // fixedText never groups, hence the null thousands separator, while numberText has to group.
    checkFixedNotation(fixedText(raw, decimals, separator), decimals, separator, QChar());
    checkFixedNotation(numberText(raw, decimals, settings), decimals, separator, thousands);

    // The starting text is arbitrary and may already break the decimal rule.
    EditState field { fuzz::takeUtf8Text(input, kMaxTextLength), 0, 0 };
    const int keys = input.ConsumeIntegralInRange(0, kMaxKeys);
    for (int i = 0; i < keys && input.remaining_bytes() > 0; ++i) {
        field.caret = input.ConsumeIntegralInRange<qsizetype>(0, field.text.size());
        // Drawn from what the caret leaves: in a text of 5 with the caret at 3, at most 2 are
        // selected.
        field.selectionLength = input.ConsumeIntegralInRange<qsizetype>(0, field.text.size() - field.caret);
        const QChar key = kKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(kKeys) - 1)];
        // Noted before the key is typed, since typing is only required to preserve a decimal part
        // that was within bounds, not to repair one.
        const bool wellFormed = decimalPartWithin(field.text, decimals, separator);
        const KeyResult result = typeCharacter(field, key, decimals, separator);
        require(isValidState(result.state), "caret and selection stay inside the text");
        require(!result.beep || result.state == field, "a refused character changes nothing");
        if (wellFormed)
            require(decimalPartWithin(result.state.text, decimals, separator),
                "typing keeps the decimal part within the decimals");
        field = result.state;
    }
    // The text may be no number at all; readValue must still return something that can be
    // formatted.
    const long double value = readValue(field.text, separator);
    checkFixedNotation(fixedText(value, decimals, separator), decimals, separator, QChar());
    checkFixedNotation(numberText(value, decimals, settings), decimals, separator, thousands);
    return 0;
}
