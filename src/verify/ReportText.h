#pragma once

#include <QChar>
#include <QString>

// The pieces of text the check, the comparison and the conference share, so that their reports
// write counts, sums and file content alike.
namespace agregar::verify {

// "1 linha", "2 linhas".
QString counted(qint64 count, const char *singular, const char *plural);

// C0 controls, DEL and C1 controls.
inline bool isControl(QChar ch)
{
    return ch.unicode() < 0x20 || (ch.unicode() >= 0x7F && ch.unicode() <= 0x9F);
}

// Content of the files reaches a terminal only with its control characters written out (\x1B), so
// that an escape sequence in a file cannot retitle or clear the terminal.
QString escaped(const QString &text);

// A whole number with its digits grouped by threes when a separator is given.
QString groupedText(qint64 whole, QChar separator);

// A sum in hundredths as decimal text: a leading "-", the whole part (grouped by threes when a group
// separator is given), the decimal separator and two decimals.
QString hundredthsText(qint64 hundredths, QChar decimalSeparator, QChar groupSeparator = QChar());

} // namespace agregar::verify
