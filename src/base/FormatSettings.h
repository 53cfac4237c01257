#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

namespace agregar {

// The module's number and date formatting settings: the system locale's separators with the
// short date format "dd/mm/yyyy". Taken once at load and passed to whoever formats or parses.
struct FormatSettings
{
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");

    static FormatSettings fromLocale(const QLocale &locale);
    static FormatSettings system() { return fromLocale(QLocale::system()); }
    // The two locales the tests pin: Brazilian Portuguese (comma) and a point locale.
    static FormatSettings brazilian() { return fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    static FormatSettings pointDecimal()
    {
        return fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Text to number with the decimal separator of these settings; no group separators.
    // Returns false when the whole text is not a number.
    bool toDouble(const QString &text, double *value) const;
    // A number as its plain decimal form: digits, a leading "-", the decimal separator and the
    // fraction digits when there is a fraction; up to 15 significant digits, no exponent.
    QString plainNumber(double value) const;
    // The short date format applied to a date ("/" stands for the date separator).
    QString formatShortDate(const QDate &date) const;
};

// Strict reading of a decimal number with the given decimal separator: optional sign,
// digits, at most one separator; leading and trailing blanks allowed; nothing else.
bool parseDecimal(const QString &text, QChar decimalSeparator, double *value);

} // namespace agregar
