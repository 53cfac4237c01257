/*
 * Checks the routines that turn values into text and back: padding and replacing in strings and
 * SQL lines, Windows-1252 encoding, numbers with a decimal comma or point, and OLE dates. They are
 * called directly with literal values and need no database session. Most checks come from data
 * rows, each holding the input and the exact text expected.
 */
#include "base/Cp1252.h"
#include "base/FormatSettings.h"
#include "base/OleDate.h"
#include "host/U_VORTA7.h"

#include <QTest>

using namespace agregar;

class TextRoutinesTest : public QObject
{
    Q_OBJECT

private slots:
    void padding_data()
    {
        QTest::addColumn<bool>("zeros");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zeros fill") << true << "123" << 6 << "000123";
        // The width is a minimum: seven digits in a width of six come back whole, since cutting
        // would change the number.
        QTest::newRow("zeros never cut") << true << "1234567" << 6 << "1234567";
        QTest::newRow("zeros width 0") << true << "123" << 0 << "123";
        // A width of zero or less adds nothing and is no error.
        QTest::newRow("zeros negative width") << true << "123" << -3 << "123";
        QTest::newRow("blanks fill") << false << "AB" << 4 << "AB  ";
        QTest::newRow("blanks never cut")
            << false << QString(50, QLatin1Char('N')) << 40 << QString(50, QLatin1Char('N'));
        QTest::newRow("blanks empty text") << false << "" << 3 << "   ";
    }

    void padding()
    {
        QFETCH(bool, zeros);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(zeros ? vorta7::ZerosEsquerda(text, width) : vorta7::EspacosDireita(text, width), expected);
    }

    void substituiTexto_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every comma") << "1,234,5"
                                     << ","
                                     << "."
                                     << "1.234.5";
        // The search goes on after each replaced piece. "aaaa" holds two matches of "aa", each
        // becomes "a", and the result is "aa"; searching the result again would shrink it to "a".
        QTest::newRow("no rescan") << "aaaa"
                                   << "aa"
                                   << "a"
                                   << "aa";
        // The new text contains the old one, so a search that returned to its own output would
        // never end.
        QTest::newRow("new brings old") << "ab"
                                        << "a"
                                        << "aa"
                                        << "aab";
        // An empty search text matches nothing, and the text comes back unchanged.
        QTest::newRow("empty old") << "abc"
                                   << ""
                                   << "x"
                                   << "abc";
        QTest::newRow("case-sensitive") << "Abc"
                                        << "a"
                                        << "x"
                                        << "Abc";
        QTest::newRow("absent") << "abc"
                                << "z"
                                << "x"
                                << "abc";
    }

    void substituiTexto()
    {
        QFETCH(QString, text);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, expected);
        QCOMPARE(vorta7::SubstituiTexto(text, oldText, newText), expected);
    }

    void substituiNoSqlWorksLineByLine()
    {
        const QString marker = QStringLiteral("/*FILTRO_PRODUTOS*/");
        // The marker stands once whole after three blanks and once broken over two lines. The
        // lines are searched one at a time, so the broken one stays.
        QStringList lines { QStringLiteral("select 1"), QStringLiteral("   ") + marker,
            QStringLiteral("/*FILTRO_"), QStringLiteral("PRODUTOS*/") };
        vorta7::SubstituiNoSQL(lines, marker, QStringLiteral(" AND X = 1"));
        // The three blanks before the marker are kept and the new text brings its own, which makes
        // four. The list is changed in place and keeps its number of lines.
        QCOMPARE(lines,
            (QStringList { QStringLiteral("select 1"), QStringLiteral("    AND X = 1"),
                QStringLiteral("/*FILTRO_"), QStringLiteral("PRODUTOS*/") }));
    }

    void cp1252RoundTrip()
    {
        const QString text = QStringLiteral("FRIGORÍFICO São João € – “x”");
        const QByteArray bytes = cp1252::encode(text);
        // The literal is split after \xcd because a hex escape takes in all hex digits that
        // follow, and the F of FICO is one.
        QCOMPARE(bytes,
            QByteArray("FRIGOR\xcd"
                       "FICO S\xe3o Jo\xe3o \x80 \x96 \x93x\x94"));
        QCOMPARE(cp1252::decode(bytes), text);
        // A character that Windows-1252 lacks becomes one question mark. The emoji takes two
        // UTF-16 units in a QString and must still give a single mark.
        QCOMPARE(cp1252::encode(QStringLiteral("a\u4e2db\U0001F600c")), QByteArray("a?b?c"));
    }

    void plainNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("comma");
        QTest::addColumn<QString>("point");
        QTest::newRow("whole") << 42.0 << "42"
                               << "42";
        QTest::newRow("fraction") << 1.5 << "1,5"
                                  << "1.5";
        QTest::newRow("negative") << -0.25 << "-0,25"
                                  << "-0.25";
        // The sum is stored as 0.30000000000000004, so the text has to be rounded to fewer digits
        // than a double can show.
        QTest::newRow("binary accident") << 0.1 + 0.2 << "0,3"
                                         << "0.3";
        QTest::newRow("zero") << 0.0 << "0"
                              << "0";
        // Twelve digits come out with no grouping and no exponent.
        QTest::newRow("large") << 123456789012.0 << "123456789012"
                               << "123456789012";
    }

    void plainNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, comma);
        QFETCH(QString, point);
        QCOMPARE(FormatSettings::brazilian().plainNumber(value), comma);
        QCOMPARE(FormatSettings::pointDecimal().plainNumber(value), point);
    }

    void readsNumbersWithTheLocaleSeparator()
    {
        double value = 0;
        QVERIFY(FormatSettings::brazilian().toDouble(QStringLiteral("7,5"), &value));
        QCOMPARE(value, 7.5);
        // Grouping is refused, not skipped: the point in 1.000,5 makes the whole text invalid even
        // where the comma is the decimal separator.
        QVERIFY(!FormatSettings::brazilian().toDouble(QStringLiteral("1.000,5"), &value));
        QVERIFY(!FormatSettings::pointDecimal().toDouble(QStringLiteral("7,5"), &value));
        QVERIFY(!FormatSettings::pointDecimal().toDouble(QStringLiteral("abc"), &value));
        // Empty text is a failure and does not read as zero.
        QVERIFY(!FormatSettings::pointDecimal().toDouble(QString(), &value));
    }

    void oleDates()
    {
        QCOMPARE(oledate::fromDate(QDate(1899, 12, 30)), 0.0);
        // Day 0 is 30 December 1899, so 1 January 1900 is day 2, and three hours are 3/24 = 0.125
        // of a day.
        QCOMPARE(oledate::fromDateTime(QDateTime(QDate(1900, 1, 1), QTime(3, 0))), 2.125);
        QCOMPARE(oledate::toDateTime(2.125), QDateTime(QDate(1900, 1, 1), QTime(3, 0)));
        QCOMPARE(
            FormatSettings::brazilian().formatShortDate(QDate(2026, 3, 9)), QStringLiteral("09/03/2026"));
        QCOMPARE(FormatSettings::fromLocale(QLocale::c()).formatShortDate(QDate(2026, 3, 9)),
            QStringLiteral("09/03/2026"));
        // The separator comes from the locale, while day and month keep two digits and the year
        // four.
        QCOMPARE(FormatSettings::fromLocale(QLocale(QLocale::German)).formatShortDate(QDate(2026, 3, 9)),
            QStringLiteral("09.03.2026"));
    }
};

QTEST_GUILESS_MAIN(TextRoutinesTest)
#include "test_text_routines.moc"
