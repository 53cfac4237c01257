/*
 * Turns counts, sums and file content into report text with stateless functions; hundredthsText()
 * hands its whole part to groupedText().
 */
#include "verify/ReportText.h"

namespace agregar::verify {

QString counted(qint64 count, const char *singular, const char *plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? singular : plural));
}

QString escaped(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        // ESC comes out as \x1B and a tab as \x09; a backslash already in the text stays single.
        if (isControl(ch))
            result += QStringLiteral("\\x")
                + QString::number(ch.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            result += ch;
    }
    return result;
}

QString groupedText(qint64 whole, QChar separator)
{
    QString digits = QString::number(whole);
    if (separator.isNull())
        return digits;
    // Works from the right so that places still to come do not shift: 1234567 is split at 4, then
    // at 1.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, separator);
    return digits;
}

QString hundredthsText(qint64 hundredths, QChar decimalSeparator, QChar groupSeparator)
{
    // The sign is set apart first: for -5 the whole part is 0 and could not carry it, yet the text
    // must be "-0,05".
    const qint64 magnitude = hundredths < 0 ? -hundredths : hundredths;
    return (hundredths < 0 ? QStringLiteral("-") : QString()) + groupedText(magnitude / 100, groupSeparator)
        + decimalSeparator + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace agregar::verify
