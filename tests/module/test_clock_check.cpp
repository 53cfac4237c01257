/*
 * Feeds clocksAgree pairs of server and local times that lie one second inside or outside a
 * three-hour gap. Both times go through oledate::fromDateTime first, so the conversion is tested
 * along with the comparison.
 */
#include "base/OleDate.h"
#include "module/ServerClockCheck.h"

#include <QTest>

using namespace agregar;

class ClockCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void threeHoursApartAtMost_data()
    {
        QTest::addColumn<QDateTime>("server");
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<bool>("agree");
        const QDate day(2026, 5, 4);
        const QDateTime ten(day, QTime(10, 0, 0));
        // 10:00:00 to 12:59:59 is 2h59m59s and agrees; 13:00:01 makes it 3h00m01s and does not.
        QTest::newRow("local 12:59:59") << ten << QDateTime(day, QTime(12, 59, 59)) << true;
        QTest::newRow("local 07:00:01") << ten << QDateTime(day, QTime(7, 0, 1)) << true;
        QTest::newRow("local 13:00:01") << ten << QDateTime(day, QTime(13, 0, 1)) << false;
        QTest::newRow("local 06:59:59") << ten << QDateTime(day, QTime(6, 59, 59)) << false;
        // Comparing the time of day alone would pass this row wrongly and reject the next.
        QTest::newRow("same hour, next day") << ten << QDateTime(day.addDays(1), QTime(10, 0, 0)) << false;
        QTest::newRow("across midnight")
            << QDateTime(day, QTime(23, 0, 0)) << QDateTime(day.addDays(1), QTime(1, 59, 59)) << true;
    }

    void threeHoursApartAtMost()
    {
        QFETCH(QDateTime, server);
        QFETCH(QDateTime, local);
        QFETCH(bool, agree);
        QCOMPARE(module::clocksAgree(oledate::fromDateTime(server), oledate::fromDateTime(local)), agree);
    }
};

QTEST_APPLESS_MAIN(ClockCheckTest)
#include "test_clock_check.moc"
