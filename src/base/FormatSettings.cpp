#include "base/FormatSettings.h"

#include <QDate>
#include <cmath>

namespace agregar {

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    FormatSettings settings;
    settings.decimalSeparator = locale.decimalPoint().at(0);
    settings.thousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
    // The separator between numeric date parts; locales that spell the month (the C locale)
    // keep "/".
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    for (const QChar ch : dateFormat) {
        if (!ch.isLetter() && !ch.isSpace()) {
            settings.dateSeparator = ch;
            break;
        }
    }
    const QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    for (const QChar ch : timeFormat) {
        if (!ch.isLetter() && !ch.isSpace()) {
            settings.timeSeparator = ch;
            break;
        }
    }
    return settings;
}

bool parseDecimal(const QString &text, QChar decimalSeparator, double *value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    QString normalized;
    normalized.reserve(trimmed.size());
    bool seenSeparator = false;
    bool seenDigit = false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar ch = trimmed.at(i);
        if (ch.isDigit() && ch.unicode() < 128) {
            seenDigit = true;
            normalized.append(ch);
        } else if (ch == decimalSeparator && !seenSeparator) {
            seenSeparator = true;
            normalized.append(QLatin1Char('.'));
        } else if ((ch == QLatin1Char('-') || ch == QLatin1Char('+')) && i == 0) {
            normalized.append(ch);
        } else {
            return false;
        }
    }
    if (!seenDigit)
        return false;
    bool ok = false;
    const double parsed = normalized.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

bool FormatSettings::toDouble(const QString &text, double *value) const
{
    return parseDecimal(text, decimalSeparator, value);
}

QString FormatSettings::plainNumber(double value) const
{
    if (value == 0)
        return QStringLiteral("0");
    // Infinities and NaN have no digits to count; they keep Qt's spelling.
    if (!std::isfinite(value))
        return QString::number(value);
    QString text
        = QString::number(value, 'f', std::max(0, 14 - int(std::floor(std::log10(std::fabs(value))))));
    // 'f' with the digits left for 15 significant ones; then drop trailing fraction zeros.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        text.replace(QLatin1Char('.'), decimalSeparator);
    }
    return text;
}

QString FormatSettings::formatShortDate(const QDate &date) const
{
    if (!date.isValid())
        return QString();
    QString format = shortDateFormat;
    format.replace(QLatin1String("mm"), QLatin1String("MM"));
    QString text = date.toString(format);
    return text.replace(QLatin1Char('/'), dateSeparator);
}

} // namespace agregar
