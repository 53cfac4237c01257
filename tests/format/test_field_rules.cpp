/*
 * Checks how one value becomes one fixed-width field, by two routes that must agree. Each table
 * value goes through formatField with comma and with point settings; it is then turned into a raw
 * database value and offered to appendRawField, which either appends the same text in Windows-1252
 * or declines and leaves the line alone. rawOf and rawPathTakes are the test's own model of that
 * second route and say which values it has to take. The remaining tests cover values that must
 * raise ConversionError and the properties that describe each rule.
 */
#include "base/AgregarError.h"
#include "base/Cp1252.h"
#include "db/SqlStatement.h"
#include "format/FieldRules.h"

#include <QDateTime>
#include <QTest>

using namespace agregar;
using namespace agregar::format;

namespace {

// Null as the database hands it over: a value of the column's type that holds nothing.
QVariant nullOf(QMetaType::Type type)
{
    // The variant is valid and keeps its type but reports isNull, which sets it apart from a plain
    // QVariant(). The table has both kinds for the date rule.
    return QVariant(QMetaType(type));
}

QString zeros(int count)
{
    return QString(count, QLatin1Char('0'));
}

QString spaces(int count)
{
    return QString(count, QLatin1Char(' '));
}

// The value as the embedded database would hold it; Other for the types it does not hold.
db::RawValue rawOf(const QVariant &value, QByteArray &utf8)
{
    using Kind = db::RawValue::Kind;
    db::RawValue raw;
    // Null is tested before the type, since a typed null still reports LongLong or QString and
    // would otherwise be taken for 0 or an empty text.
    if (!value.isValid() || value.isNull()) {
        raw.kind = Kind::Null;
    } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
        raw.kind = Kind::Integer;
        raw.integer = value.toLongLong();
    } else if (value.typeId() == QMetaType::Double) {
        raw.kind = Kind::Real;
        raw.real = value.toDouble();
    } else if (value.typeId() == QMetaType::QString) {
        // The bytes go into the caller's array, so they still exist after this function returns,
        // whether or not raw holds a copy of its own.
        utf8 = value.toString().toUtf8();
        raw.utf8 = utf8;
        // Text that embeddedStamp recognises as a date is a kind of its own, so the text rules
        // decline it and the date rule takes it.
        raw.kind = db::embeddedStamp(utf8) ? Kind::Stamp : Kind::Text;
    }
    return raw;
}

// Whether the byte path promises to take the value: whole numbers except in the date rule, reals
// in the number rules, ASCII texts in the text rules, stored dates in the date rule.
bool rawPathTakes(FieldRule rule, const db::RawValue &raw)
{
    using Kind = db::RawValue::Kind;
    // The three rules that read their value as a number. Z and ZCut are not among them: they fill
    // text with zeros, even when the value is numeric.
    const bool numberRule
        = rule == FieldRule::Dec12_2 || rule == FieldRule::Dec3_2 || rule == FieldRule::Int6;
    const bool dateRule = rule == FieldRule::Date;
    // A set high bit marks a byte of a multi-byte UTF-8 character. Empty text counts as ASCII.
    const bool ascii = std::all_of(raw.utf8.begin(), raw.utf8.end(), [](char c) { return (c & 0x80) == 0; });
    // Real 450.5 under rule Z is declined, because its text depends on the decimal separator,
    // while whole number 12 is taken. The text 1234.5 under Dec12_2 is declined too, as is a null
    // under each rule.
    switch (raw.kind) {
    case Kind::Integer:
        return !dateRule;
    case Kind::Real:
        return numberRule;
    case Kind::Text:
        return !numberRule && !dateRule && ascii;
    case Kind::Stamp:
        return dateRule;
    default:
        return false;
    }
}

} // namespace

// Three tests, each with its own data table; the object holds no state between them.
class TestFieldRules : public QObject
{
    Q_OBJECT

private slots:
    void formatsFieldInBothLocales_data();
    void formatsFieldInBothLocales();
    void rejectsValuesThatDoNotConvert_data();
    void rejectsValuesThatDoNotConvert();
    void rulePropertiesDescribeTheFields_data();
    void rulePropertiesDescribeTheFields();
};

// Each row gives a rule, a width, a value and the field expected under either kind of settings.
// The two expected texts differ just in the last rows, where a fraction is written as text.
void TestFieldRules::formatsFieldInBothLocales_data()
{
    QTest::addColumn<FieldRule>("rule");
    QTest::addColumn<int>("width");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("withComma");
    QTest::addColumn<QString>("withPoint");

    // For values whose field does not depend on the decimal separator: the same text is expected
    // twice.
    auto row
        = [](const char *name, FieldRule rule, int width, const QVariant &value, const QString &expected) {
              QTest::newRow(name) << rule << width << value << expected << expected;
          };

    row("IE ISENTO", FieldRule::IE, 14, QStringLiteral("ISENTO"), QStringLiteral("ISENTO") + spaces(8));
    // The word is recognised after blanks and control characters around it are dropped. It is then
    // filled with blanks on the right, whereas other registrations get zeros on the left.
    row("IE ISENTO among blanks and controls", FieldRule::IECut, 14, QStringLiteral(" \tISENTO  \r\n"),
        QStringLiteral("ISENTO") + spaces(8));
    row("IE isento in lower case is not the word", FieldRule::IE, 14, QStringLiteral("isento"),
        zeros(8) + QStringLiteral("isento"));
    row("IE slash after third digit", FieldRule::IE, 14, QStringLiteral("123/4567890"),
        QStringLiteral("00001234567890"));
    // Dots go but the hyphen stays and counts toward the width: ten characters remain, so four
    // zeros are added.
    row("IE dots and hyphen", FieldRule::IE, 14, QStringLiteral("12.345.678-9"),
        QStringLiteral("000012345678-9"));
    // The leading blank is kept here and counts as a character: seven are left once the dot is
    // gone, so seven zeros go in front of the blank.
    row("IE not trimmed on the digits path", FieldRule::IE, 14, QStringLiteral(" 123.456"),
        zeros(7) + QStringLiteral(" 123456"));
    row("IE Null", FieldRule::IE, 14, nullOf(QMetaType::QString), zeros(14));
    row("IE longer than 14 left whole", FieldRule::IE, 14, QStringLiteral("1234567890123456"),
        QStringLiteral("1234567890123456"));
    // The dots are removed before the cut: 16 digits remain and the first 14 are kept. Cutting
    // first would have lost digits to the dots.
    row("IE longer than 14 cut", FieldRule::IECut, 14, QStringLiteral("12.345.678.901.234.56"),
        QStringLiteral("12345678901234"));

    row("CPF padded", FieldRule::ZCut, 14, QStringLiteral("12345678901"), QStringLiteral("00012345678901"));
    // ZCut leaves punctuation in, so the 18 characters lose their last four, which include check
    // digits.
    row("punctuated CNPJ cut", FieldRule::ZCut, 14, QStringLiteral("12.345.678/0001-95"),
        QStringLiteral("12.345.678/000"));
    // A double with a whole value has to come out as its plain digits, without an exponent or a
    // decimal part.
    row("CNPJ read as a number", FieldRule::ZCut, 14, 12345678000195.0, QStringLiteral("12345678000195"));
    row("Null product code", FieldRule::ZCut, 14, nullOf(QMetaType::LongLong), zeros(14));
    row("7-digit number cut", FieldRule::ZCut, 6, QStringLiteral("1234567"), QStringLiteral("123456"));
    // The same value as above under the rule that does not cut: Z treats the width as a minimum,
    // ZCut as an exact size.
    row("7-digit number left whole", FieldRule::Z, 6, QStringLiteral("1234567"), QStringLiteral("1234567"));
    row("item number above 999", FieldRule::Z, 3, qlonglong(1000), QStringLiteral("1000"));
    // A character outside the basic plane is written as one '?' byte, so it counts one.
    row("emoji padded as one character", FieldRule::S, 6,
        QString::fromUtf8("A\xF0\x9F\x98\x80"
                          "B"),
        QStringLiteral("A?B") + spaces(3));
    // The accented letter and the animal count one each, so the eight characters run up to the C
    // of CARNES.
    row("emoji cut as one character", FieldRule::SCut, 8,
        QString::fromUtf8("JOS\xC3\x89 \xF0\x9F\x90\x82 CARNES"), QString::fromUtf8("JOS\xC3\x89 ? C"));
    row("emoji in a code zero-padded", FieldRule::ZCut, 4, QString::fromUtf8("\xF0\x9F\x98\x80"),
        QStringLiteral("000?"));
    row("integer head count", FieldRule::Z, 5, qlonglong(12), QStringLiteral("00012"));

    const QString name41 = QStringLiteral("CARNE BOVINA CONGELADA DIANTEIRO SEM OSSO");
    row("41-char name cut", FieldRule::SCut, 40, name41, name41.left(40));
    row("3-char name padded", FieldRule::SCut, 40, QStringLiteral("ABC"), QStringLiteral("ABC") + spaces(37));
    row("Null AGREGAR code", FieldRule::SCut, 14, nullOf(QMetaType::QString), spaces(14));
    row("long operation nature left whole", FieldRule::S, 4, QStringLiteral("51011"),
        QStringLiteral("51011"));
    // AsIs ignores the width: two characters stay two in a field of one.
    row("as is, any length", FieldRule::AsIs, 1, QStringLiteral("AB"), QStringLiteral("AB"));
    row("as is of a date-time", FieldRule::AsIs, 1, QDateTime(QDate(2024, 3, 5), QTime(14, 30)),
        QStringLiteral("05/03/2024 14:30:00"));
    // Non-finite numbers have no digits to count (counting them was undefined behaviour).
    row("as is of NaN", FieldRule::AsIs, 1, qQNaN(), QStringLiteral("nan"));
    row("S of minus infinity", FieldRule::S, 6, -qInf(), QStringLiteral("-inf  "));

    row("Dec 12.2 of 1234.5", FieldRule::Dec12_2, 15, 1234.5, QStringLiteral("000000001234.50"));
    row("Dec 12.2 of 0", FieldRule::Dec12_2, 15, 0.0, QStringLiteral("000000000000.00"));
    // A null amount is written as zero and is no error, unlike an empty text, which has to be
    // rejected.
    row("Dec 12.2 of Null", FieldRule::Dec12_2, 15, nullOf(QMetaType::Double),
        QStringLiteral("000000000000.00"));
    // Text is read with a point as decimal sign under both settings, even where the comma is the
    // separator for output.
    row("Dec 12.2 of driver text", FieldRule::Dec12_2, 15, QStringLiteral("1234.5"),
        QStringLiteral("000000001234.50"));
    row("Dec 3.2 of 12", FieldRule::Dec3_2, 6, qlonglong(12), QStringLiteral("012.00"));
    row("Dec 3.2 of 1000 grows", FieldRule::Dec3_2, 6, 1000.0, QStringLiteral("1000.00"));
    // One eighth is exact in binary, so this is a true half cent; it goes away from zero, where
    // rounding to even would give .12.
    row("one eighth", FieldRule::Dec12_2, 15, 0.125, QStringLiteral("000000000000.13"));
    row("three eighths", FieldRule::Dec12_2, 15, 0.375, QStringLiteral("000000000000.38"));
    // The nearest double to 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67. The rounding has to follow the decimal digits as they are written.
    row("2.675 as written", FieldRule::Dec12_2, 15, 2.675, QStringLiteral("000000000002.68"));
    row("1.005 as written", FieldRule::Dec12_2, 15, 1.005, QStringLiteral("000000000001.01"));
    row("just below a half", FieldRule::Dec12_2, 15, 0.0049, QStringLiteral("000000000000.00"));
    // The carry runs through twelve nines and adds a thirteenth integer digit, so the field grows
    // to 16 characters instead of losing the leading 1.
    row("carry through every digit", FieldRule::Dec12_2, 15, 999999999999.995,
        QStringLiteral("1000000000000.00"));
    row("Dec 3.2 carry", FieldRule::Dec3_2, 6, 17.995, QStringLiteral("018.00"));
    // The sign stands before the zeros and takes a place of its own, which makes the field 16
    // characters wide.
    row("negative eighth", FieldRule::Dec12_2, 15, -0.125, QStringLiteral("-000000000000.13"));
    row("negative amount", FieldRule::Dec12_2, 15, -1234.5, QStringLiteral("-000000001234.50"));
    // The sign is decided after rounding: -0.001 becomes zero, and a zero carries no minus.
    row("negative rounding to zero has no sign", FieldRule::Dec12_2, 15, -0.001,
        QStringLiteral("000000000000.00"));
    row("a trillion", FieldRule::Dec12_2, 15, 1e12, QStringLiteral("1000000000000.00"));

    row("Int 6", FieldRule::Int6, 6, 123.0, QStringLiteral("000123"));
    row("Int 6 of a 7-digit text", FieldRule::Int6, 6, QStringLiteral("1234567"), QStringLiteral("1234567"));
    // Tells this rounding from rounding to even, which would give 2.
    row("Int 6 half away from zero", FieldRule::Int6, 6, 2.5, QStringLiteral("000003"));
    row("Int 6 negative half", FieldRule::Int6, 6, -3.5, QStringLiteral("-000004"));

    // One second before midnight must still give the same day.
    row("date with time of day", FieldRule::Date, 8, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)),
        QStringLiteral("20240305"));
    row("date at midnight", FieldRule::Date, 8, QDateTime(QDate(2024, 12, 31), QTime(0, 0)),
        QStringLiteral("20241231"));
    row("plain date", FieldRule::Date, 8, QDate(2023, 1, 9), QStringLiteral("20230109"));
    row("date as stored text", FieldRule::Date, 8, QStringLiteral("2024-02-29 10:15:00"),
        QStringLiteral("20240229"));
    // A typed null and a missing value both give the fixed date 18991230, not blanks or zeros.
    row("Null date", FieldRule::Date, 8, nullOf(QMetaType::QDateTime), QStringLiteral("18991230"));
    row("missing date", FieldRule::Date, 8, QVariant(), QStringLiteral("18991230"));

    // A head count that falls back to a weight is taken as text, so it keeps the separator.
    QTest::newRow("fractional head count")
        << FieldRule::Z << 5 << QVariant(450.5) << QStringLiteral("450,5") << QStringLiteral("450.5");
    // At seven characters the text is already longer than the width of 5, so it is kept whole with
    // no zeros added.
    QTest::newRow("fractional head count grows")
        << FieldRule::Z << 5 << QVariant(1450.25) << QStringLiteral("1450,25") << QStringLiteral("1450.25");
}

// Checks formatField under both settings first, then the route from raw bytes against the same
// expected text.
void TestFieldRules::formatsFieldInBothLocales()
{
    QFETCH(FieldRule, rule);
    QFETCH(int, width);
    QFETCH(QVariant, value);
    QFETCH(QString, withComma);
    QFETCH(QString, withPoint);

    QCOMPARE(format::formatField(rule, width, value, FormatSettings::brazilian()), withComma);
    QCOMPARE(format::formatField(rule, width, value, FormatSettings::pointDecimal()), withPoint);

    // The export writes most values from the database's own bytes: the same field, in Windows-1252.
    QByteArray utf8;
    const db::RawValue raw = rawOf(value, utf8);
    const std::pair<FormatSettings, QString> locales[]
        = { { FormatSettings::brazilian(), withComma }, { FormatSettings::pointDecimal(), withPoint } };
    for (const auto &[settings, expected] : locales) {
        // The line starts with a mark, so the check shows that a field is added behind what is
        // already there and that a declined value leaves the line as it was.
        QByteArray line("|");
        const bool taken = format::appendRawField(line, rule, width, raw, settings);
        // Compared both ways: declining a value that should be taken fails just like taking one
        // that should be left to formatField.
        QCOMPARE(taken, rawPathTakes(rule, raw));
        // The expected text is encoded to Windows-1252 because appendRawField writes the final
        // bytes, while formatField returns a QString.
        QCOMPARE(line, taken ? QByteArray("|") + cp1252::encode(expected) : QByteArray("|"));
    }
}

void TestFieldRules::rejectsValuesThatDoNotConvert_data()
{
    QTest::addColumn<FieldRule>("rule");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shownValue");

    QTest::newRow("Dec of a word") << FieldRule::Dec12_2 << QVariant(QStringLiteral("abc"))
                                   << QStringLiteral("abc");
    // Empty text is a value and not a null, so it may not quietly become zero. The message then
    // shows a pair of quotes with nothing between them.
    QTest::newRow("Dec of an empty text") << FieldRule::Dec3_2 << QVariant(QString()) << QString();
    // Digits at the start are not enough: the whole text has to be a number.
    QTest::newRow("Int of a mixed number")
        << FieldRule::Int6 << QVariant(QStringLiteral("12A")) << QStringLiteral("12A");
    QTest::newRow("Date of a word") << FieldRule::Date << QVariant(QStringLiteral("ontem"))
                                    << QStringLiteral("ontem");
}

void TestFieldRules::rejectsValuesThatDoNotConvert()
{
    QFETCH(FieldRule, rule);
    QFETCH(QVariant, value);
    QFETCH(QString, shownValue);

    // Neither kind of settings may make these texts acceptable. The message must quote the value
    // as it came, so that the user can find it in the data.
    for (const FormatSettings &settings : { FormatSettings::brazilian(), FormatSettings::pointDecimal() }) {
        try {
            format::formatField(rule, 8, value, settings);
            QFAIL("no ConversionError");
        } catch (const ConversionError &error) {
            QVERIFY2(error.text().contains(QLatin1Char('"') + shownValue + QLatin1Char('"')),
                qPrintable(error.text()));
        }
    }
}

// What the file check reads from each rule (growth, filling, integer digits) is what formatField
// does: a short value filled up to the width, a longer one whole or cut.
void TestFieldRules::rulePropertiesDescribeTheFields_data()
{
    QTest::addColumn<FieldRule>("rule");
    QTest::addColumn<int>("width");
    QTest::addColumn<QVariant>("shortValue");
    QTest::addColumn<QVariant>("longValue");

    // For a width of 5 the first text is shorter and the second longer, so one row shows both the
    // filling and the growth. Neither starts with a zero or ends with a blank, which would be
    // mistaken for filling.
    const QVariant text(QStringLiteral("12"));
    const QVariant longText(QStringLiteral("1234567"));
    QTest::newRow("Z") << FieldRule::Z << 5 << text << longText;
    QTest::newRow("ZCut") << FieldRule::ZCut << 5 << text << longText;
    QTest::newRow("S") << FieldRule::S << 5 << text << longText;
    QTest::newRow("SCut") << FieldRule::SCut << 5 << text << longText;
    QTest::newRow("AsIs") << FieldRule::AsIs << 5 << text << longText;
    QTest::newRow("IE") << FieldRule::IE << 5 << text << longText;
    QTest::newRow("IECut") << FieldRule::IECut << 5 << text << longText;
    // 1e13 needs 14 integer digits and gives 17 characters, more than the 15 of the field; 1234.5
    // outgrows Dec3_2 in the same way, with 7 against 6.
    QTest::newRow("Dec12_2") << FieldRule::Dec12_2 << 15 << QVariant(1.5) << QVariant(1e13);
    QTest::newRow("Dec3_2") << FieldRule::Dec3_2 << 6 << QVariant(1.5) << QVariant(1234.5);
    QTest::newRow("Int6") << FieldRule::Int6 << 6 << QVariant(12) << QVariant(1234567);
    // A date has eight digits whatever its value, so there is no longer case and the same date
    // serves twice. 20241204 neither starts with a zero nor ends with a blank, as fits a rule
    // without filling.
    QTest::newRow("Date") << FieldRule::Date << 8 << QVariant(QDate(2024, 12, 4))
                          << QVariant(QDate(2024, 12, 4));
}

void TestFieldRules::rulePropertiesDescribeTheFields()
{
    QFETCH(FieldRule, rule);
    QFETCH(int, width);
    QFETCH(QVariant, shortValue);
    QFETCH(QVariant, longValue);
    // With a point as separator, the decimal point can be looked up in the text further down.
    const FormatSettings settings = FormatSettings::pointDecimal();

    const QString filled = format::formatField(rule, width, shortValue, settings);
    const format::FieldFill fill = format::fillOf(rule);
    // A null fill character on both sides means that the rule does not fill. AsIs then leaves 12
    // at two characters, so the width is not to be expected.
    if (!fill.left.isNull() || !fill.right.isNull())
        QCOMPARE(filled.size(), width);
    QCOMPARE(filled.startsWith(u'0'), !fill.left.isNull());
    QCOMPARE(filled.endsWith(u' '), !fill.right.isNull());
    const QString longer = format::formatField(rule, width, longValue, settings);
    // Longer than the width means that the value was kept whole; exactly the width means that it
    // was cut.
    QCOMPARE(longer.size() > width, format::keepsLongerValue(rule));
    if (rule == FieldRule::Dec12_2 || rule == FieldRule::Dec3_2 || rule == FieldRule::Int6) {
        const auto [integers, decimals] = format::numberDigits(rule);
        const qsizetype point = filled.indexOf(u'.');
        // The position of the point is the number of integer digits: 001.50 has it at 3, and 6 - 3
        // - 1 leaves 2 decimals. Int6 writes 000012 with no point, so its whole length counts as
        // integer digits and the decimals are 0.
        QCOMPARE(point < 0 ? filled.size() : point, integers);
        QCOMPARE(point < 0 ? 0 : filled.size() - point - 1, decimals);
    }
}

QTEST_GUILESS_MAIN(TestFieldRules)
#include "test_field_rules.moc"
