#include "host/ui/OptionalDateEdit.h"

#include <QDate>
#include <QTest>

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
        QCOMPARE(field.isEmpty(), !expected.isValid());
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
        field.setValue(QDate(2026, 4, 30));
        field.clearValue();
        QVERIFY(!field.value().isValid());
    }
};

QTEST_MAIN(OptionalDateEditTest)
#include "test_optional_date_edit.moc"
