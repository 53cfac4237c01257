/*
 * Types, clicks and sets dates in an OptionalDateEdit and checks what it reports through value(),
 * isEmpty() and text(). A slot whose name ends in _data fills the rows for the slot of the same
 * name without that ending, which then runs once per row. Digits go in as day, month, year, and
 * input that makes no whole, real date must read as no date.
 */
#include "host/ui/OptionalDateEdit.h"

#include <QDate>
#include <QTest>
#include <QWidget>

using agregar::ui::OptionalDateEdit;

class OptionalDateEditTest : public QObject
{
    Q_OBJECT

private slots:
    void typedDates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("whole date") << "01032026" << QDate(2026, 3, 1);
        QTest::newRow("with separators") << "31/12/2024" << QDate(2024, 12, 31);
        QTest::newRow("incomplete") << "0103" << QDate();
        QTest::newRow("not a real day") << "31022026" << QDate();
        QTest::newRow("nothing") << "" << QDate();
    }

    void typedDates()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        OptionalDateEdit field;
        field.show();
        field.setFocus();
        field.setCursorPosition(0);
        QTest::keyClicks(&field, typed);
        QCOMPARE(field.value(), expected);
        // A partial or impossible date counts as empty too: after typing 0103, value() is invalid
        // and isEmpty() must still be true.
        QCOMPARE(field.isEmpty(), !expected.isValid());
    }

    // A click anywhere into an empty field, the mouse's way in, types from the day's first digit.
    void clickIntoAnEmptyFieldTypesFromTheStart_data()
    {
        QTest::addColumn<double>("where"); // fraction of the field's width
        QTest::newRow("on the day") << 0.1;
        QTest::newRow("in the middle") << 0.5;
        QTest::newRow("on the year") << 0.8;
    }

    void clickIntoAnEmptyFieldTypesFromTheStart()
    {
        QFETCH(double, where);
        QWidget window;
        OptionalDateEdit other(&window);
        OptionalDateEdit field(&window);
        field.move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Focus starts on the other field, so the click itself has to bring it over; a field that
        // already had focus would not test the mouse's way in.
        other.setFocus();
        const QPoint point(int(field.width() * where), field.height() / 2);
        QTest::mouseClick(&field, Qt::LeftButton, {}, point);
        QVERIFY(field.hasFocus());
        QTest::keyClicks(&field, "01032026");
        QCOMPARE(field.value(), QDate(2026, 3, 1));

        // A field that holds digits keeps the cursor where the click put it.
        QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(field.width() - 4, field.height() / 2));
        QVERIFY(field.cursorPosition() > 0);
    }

    void setAndClear()
    {
        OptionalDateEdit field;
        QVERIFY(field.isEmpty());
        field.setValue(QDate(2026, 4, 30));
        QCOMPARE(field.text(), QStringLiteral("30/04/2026"));
        QCOMPARE(field.value(), QDate(2026, 4, 30));
        field.setValue(QDate());
        QVERIFY(field.isEmpty());
        // Set again first, since clearing a field that is already empty would prove nothing.
        field.setValue(QDate(2026, 4, 30));
        field.clearValue();
        QVERIFY(!field.value().isValid());
    }
};

QTEST_MAIN(OptionalDateEditTest)
#include "test_optional_date_edit.moc"
