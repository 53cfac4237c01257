#pragma once

#include "base/FormatSettings.h"

#include <QChar>
#include <QString>

namespace agregar::preview::numedit {

// The control codes the numeric field lets through besides the digits: Backspace and the
// clipboard's copy, paste and cut.
inline constexpr char16_t kBackspace = 8;
inline constexpr char16_t kCopy = 3;
inline constexpr char16_t kPaste = 22;
inline constexpr char16_t kCut = 24;

// The field as a typed character finds it. The caret is the selection's start when text is selected.
struct EditState
{
    QString text;
    qsizetype caret = 0;
    qsizetype selectionLength = 0;

    bool operator==(const EditState &) const = default;
};

struct KeyResult
{
    // The field after the character; a character that changes the text leaves nothing selected.
    EditState state;
    bool beep = false;
    // Copy, paste or cut, left for the edit control to carry out on `state` (null when none).
    QChar clipboardCommand;
};

// One character typed into a field with `decimals` digits after the decimal separator: filters it,
// turns the minus key into a sign toggle, keeps the decimal part within `decimals` digits and types
// what remains as a single-line edit control does (Backspace deletes the selection or the character
// before the caret; any other character replaces the selection).
KeyResult typeCharacter(const EditState &field, QChar typed, int decimals, QChar decimalSeparator);

// Values are long doubles, the extended precision of the field's 18 significant digits where the
// platform has it.

// The number a field's text holds: its digits and first decimal separator, negative when the text
// starts with "-"; anything else in the text is ignored, so a text without digits reads as 0.
long double readValue(const QString &text, QChar decimalSeparator);

// The value with exactly `decimals` fraction digits, at most 18 significant digits, no group
// separators; beyond 18 integer digits, scientific notation.
QString fixedText(long double value, int decimals, QChar decimalSeparator);
// The same with the thousands separator between groups of three integer digits.
QString numberText(long double value, int decimals, const FormatSettings &settings);

} // namespace agregar::preview::numedit
