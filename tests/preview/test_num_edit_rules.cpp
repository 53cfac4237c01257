/*
 * Checks the rules of the numeric field without a widget: what a key does to the text, caret and
 * selection, how a text is read as a number, and how a number is written back. typeCharacter takes
 * an edit state and returns the next one, with a beep for a refused key or a clipboard command
 * that the control must carry out itself. The writeValue rows pass through readValue first, so a
 * change in reading can show up there as well.
 */
#include "preview/NumEditRules.h"

#include <QTest>

using namespace agregar;
using namespace agregar::preview;

// A comma locale throughout: decimal ",", thousands ".".
class NumEditRulesTest : public QObject
{
    Q_OBJECT

    const FormatSettings comma = FormatSettings::brazilian();

private slots:
    void typedCharacter_data()
    {
        QTest::addColumn<QString>("text");
        // The caret is also where the selection starts, and selection is its length: 3 and 2 in
        // "12,34" cover the 34.
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selection");
        QTest::addColumn<QChar>("typed");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("expectedCaret");
        QTest::addColumn<bool>("beep");

        const QChar backspace(numedit::kBackspace);
        QTest::newRow("full stop becomes the separator")
            << "12" << 2 << 0 << QChar('.') << 2 << "12," << 3 << false;
        // A number has one separator. Typing it again only moves the caret to just behind the one
        // in place, here from 4 back to 3.
        QTest::newRow("second separator moves the caret")
            << "12,3" << 4 << 0 << QChar(',') << 2 << "12,3" << 3 << false;
        QTest::newRow("separator from before it moves the caret")
            << "12,3" << 1 << 0 << QChar('.') << 2 << "12,3" << 3 << false;
        // The last decimal makes room before the digit goes in: "12,34" becomes "12,3", and the 9
        // at caret 4 gives "12,39".
        QTest::newRow("full decimal part: digit inside replaces the last")
            << "12,34" << 4 << 0 << QChar('9') << 2 << "12,39" << 5 << false;
        // By the same steps the 4 is dropped, not the 3 that follows the caret: "12,3" with a 5 at
        // caret 3 is "12,53".
        QTest::newRow("full decimal part: right after the separator")
            << "12,34" << 3 << 0 << QChar('5') << 2 << "12,53" << 4 << false;
        // No decimal follows the caret to give way, so the key is refused.
        QTest::newRow("full decimal part: digit at the end refused")
            << "12,34" << 5 << 0 << QChar('9') << 2 << "12,34" << 5 << true;
        // Backspace makes no room first. If it did, the 4 would go along with the 3 and leave
        // "12,".
        QTest::newRow("full decimal part: backspace passes")
            << "12,34" << 4 << 0 << backspace << 2 << "12,4" << 3 << false;
        // The 5 takes the place of the selected 34, so the decimals cannot grow and nothing else
        // has to go.
        QTest::newRow("full decimal part: selection lifts the limit")
            << "12,34" << 3 << 2 << QChar('5') << 2 << "12,5" << 4 << false;
        QTest::newRow("integer part is free")
            << "12,34" << 1 << 0 << QChar('5') << 2 << "152,34" << 2 << false;
        QTest::newRow("decimal part not yet full")
            << "12,3" << 4 << 0 << QChar('4') << 2 << "12,34" << 5 << false;
        // The digits behind the caret turn into decimals: "12,345" would have three, so the 5 is
        // cut.
        QTest::newRow("separator cuts what follows to the decimals")
            << "12345" << 2 << 0 << QChar(',') << 2 << "12,34" << 3 << false;
        QTest::newRow("separator cuts to three decimals")
            << "12345" << 1 << 0 << QChar('.') << 3 << "1,234" << 2 << false;
        QTest::newRow("separator with few digits after it cuts nothing")
            << "12345" << 4 << 0 << QChar(',') << 2 << "1234,5" << 5 << false;
        QTest::newRow("separator without decimals refused")
            << "12" << 2 << 0 << QChar(',') << 0 << "12" << 2 << true;
        // Accepting the digit would give "7-45", which is no number.
        QTest::newRow("nothing before the minus sign")
            << "-45" << 0 << 0 << QChar('7') << 2 << "-45" << 0 << true;
        QTest::newRow("nor a backspace there") << "-45" << 0 << 0 << backspace << 2 << "-45" << 0 << true;
        // The selection covers the sign, so the 7 replaces it instead of standing before it.
        QTest::newRow("minus selected may be replaced")
            << "-45" << 0 << 1 << QChar('7') << 2 << "745" << 1 << false;
        QTest::newRow("minus removes the sign at the start")
            << "-45" << 0 << 0 << QChar('-') << 2 << "45" << 0 << false;
        // The text loses a character in front of the caret, which goes from 3 to 2 and stays just
        // before the comma. In the row above it is already at 0 and stays there.
        QTest::newRow("minus removes the sign, caret keeps its digit")
            << "-12,5" << 3 << 0 << QChar('-') << 2 << "12,5" << 2 << false;
        QTest::newRow("minus makes a positive value negative")
            << "45" << 1 << 0 << QChar('-') << 2 << "-45" << 2 << false;
        // The value is zero and has no sign to change. The key does nothing, but it is not refused
        // either, so there is no beep.
        QTest::newRow("minus leaves zero alone")
            << "0,00" << 2 << 0 << QChar('-') << 2 << "0,00" << 2 << false;
        // Minus normally turns the sign of the number in place. With the whole text selected, or
        // none there as in the next row, it starts a new number and goes in as a character.
        QTest::newRow("minus over the whole text is typed")
            << "12,5" << 0 << 4 << QChar('-') << 2 << "-" << 1 << false;
        QTest::newRow("minus into an empty text is typed")
            << "" << 0 << 0 << QChar('-') << 2 << "-" << 1 << false;
        QTest::newRow("letter refused") << "12" << 2 << 0 << QChar('a') << 2 << "12" << 2 << true;
        QTest::newRow("blank refused") << "12" << 1 << 0 << QChar(' ') << 2 << "12" << 1 << true;
        QTest::newRow("enter refused") << "12" << 2 << 0 << QChar('\r') << 2 << "12" << 2 << true;
        QTest::newRow("digit replaces the selection")
            << "123" << 1 << 1 << QChar('9') << 2 << "193" << 2 << false;
        // Only the selected 23 goes; the 1 before the caret stays.
        QTest::newRow("backspace deletes the selection")
            << "1234" << 1 << 2 << backspace << 2 << "14" << 1 << false;
    }

    void typedCharacter()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, selection);
        QFETCH(QChar, typed);
        QFETCH(int, decimals);
        QFETCH(QString, expectedText);
        QFETCH(int, expectedCaret);
        QFETCH(bool, beep);

        const numedit::KeyResult result
            = numedit::typeCharacter({ text, caret, selection }, typed, decimals, comma.decimalSeparator);
        QCOMPARE(result.state.text, expectedText);
        QCOMPARE(result.state.caret, expectedCaret);
        QCOMPARE(result.beep, beep);
        // None of the rows types a clipboard key, so no command may come back.
        QVERIFY(result.clipboardCommand.isNull());
    }

    void clipboardCommandsAreLeftToTheControl()
    {
        // Pasting into a full decimal part still makes room by dropping the last digit first.
        const numedit::KeyResult paste
            = numedit::typeCharacter({ "12,34", 4, 0 }, QChar(numedit::kPaste), 2, ',');
        // This is the state the control must take over before it pastes: the 4 is gone and the
        // caret is still at 4.
        QCOMPARE(paste.state, (numedit::EditState { "12,3", 4, 0 }));
        QCOMPARE(paste.clipboardCommand, QChar(numedit::kPaste));
        QVERIFY(!paste.beep);

        const numedit::KeyResult copy
            = numedit::typeCharacter({ "12,34", 0, 5 }, QChar(numedit::kCopy), 2, ',');
        // Copying changes nothing, and the selection must come back whole, as the control still
        // has to copy it.
        QCOMPARE(copy.state, (numedit::EditState { "12,34", 0, 5 }));
        QCOMPARE(copy.clipboardCommand, QChar(numedit::kCopy));
    }

    void readValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // Reading skips the thousands separator like any other character that has no meaning in
        // its place; the minus counts because it comes first.
        QTest::newRow("grouped negative") << "-1.234,50" << -1234.5;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("lone minus") << "-" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        // The first comma starts the decimals and the second is passed over, so 2 and 3 are both
        // decimals.
        QTest::newRow("later separators skipped") << "1,2,3" << 1.23;
        // The blank takes the first place, so the minus is skipped along with it and the result is
        // 5, not -5.
        QTest::newRow("minus not first") << " -5" << 5.0;
        QTest::newRow("minus inside") << "12-3" << 123.0;
        QTest::newRow("separator first") << ",5" << 0.5;
        QTest::newRow("separator last") << "12," << 12.0;
        // The 1 stands at decimal place 5002, too small even for a long double, and the result
        // must be a plain zero.
        QTest::newRow("fraction below the smallest value")
            << ",0" + QString(5000, QLatin1Char('0')) + "1" << 0.0;
    }

    void readValue()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // The cast brings the result to the precision of the table: 1.23 held in a wider type
        // would not equal the double 1.23.
        QCOMPARE(double(numedit::readValue(text, comma.decimalSeparator)), value);
    }

    // The text a field holds, rewritten as the focus enters it (fixed) and as shown without the focus.
    void writeValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("number");
        QTest::newRow("two decimals") << "1234,5" << 2 << "1234,50"
                                      << "1.234,50";
        QTest::newRow("negative millions") << "-1234567,891" << 2 << "-1234567,89"
                                           << "-1.234.567,89";
        QTest::newRow("no decimals") << "1000" << 0 << "1000"
                                     << "1.000";
        QTest::newRow("rounded to no decimals") << "2,6" << 0 << "3"
                                                << "3";
        QTest::newRow("empty") << "" << 2 << "0,00"
                               << "0,00";
        // The sign goes when the rounded value is zero; "-0,00" must not appear.
        QTest::newRow("negative rounding to zero") << "-0,001" << 2 << "0,00"
                                                   << "0,00";
        // 0.1 has no exact binary form, so writing twenty decimals from the stored value would
        // bring out stray digits. After 18 significant digits zeros follow.
        QTest::newRow("18 significant digits, then zeros") << "0,1" << 20 << "0,10000000000000000000"
                                                           << "0,10000000000000000000";
        QTest::newRow("18 integer digits") << "123456789012345678" << 1 << "123456789012345678,0"
                                           << "123.456.789.012.345.678,0";
        // The number has 21 integer digits, over the limit of 18, so both forms change to an
        // exponent and the decimals setting no longer counts.
        QTest::newRow("more than 18 integer digits") << "150000000000000000000" << 2 << "1,5E20"
                                                     << "1,5E20";
    }

    void writeValue()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(QString, fixed);
        QFETCH(QString, number);
        // Kept as long double because a double cannot hold 123456789012345678 exactly: it is above
        // 2^53, about 9.0 × 10^15.
        const long double value = numedit::readValue(text, comma.decimalSeparator);
        QCOMPARE(numedit::fixedText(value, decimals, comma.decimalSeparator), fixed);
        QCOMPARE(numedit::numberText(value, decimals, comma), number);
    }

    void pointLocaleUsesItsOwnSeparators()
    {
        // The roles are swapped here: the comma groups and is skipped in reading, so "1,234.50" is
        // 1234.5.
        const FormatSettings point = FormatSettings::pointDecimal();
        QCOMPARE(numedit::numberText(1234.5, 2, point), QString("1,234.50"));
        QCOMPARE(double(numedit::readValue("1,234.50", point.decimalSeparator)), 1234.5);
        // Both keys still type the locale's separator.
        QCOMPARE(numedit::typeCharacter({ "12", 2, 0 }, QChar(','), 2, point.decimalSeparator).state.text,
            QString("12."));
    }
};

QTEST_GUILESS_MAIN(NumEditRulesTest)
#include "test_num_edit_rules.moc"
