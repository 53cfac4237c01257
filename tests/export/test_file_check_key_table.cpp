// The file check's table of keys: full at its capacity, which it tells instead of growing.
#include "export/FileCheckKeyTable_p.h"

#include <QTest>

using namespace agregar::exporting::filecheck;

class TestFileCheckKeyTable : public QObject
{
    Q_OBJECT

private slots:
    void holdsAtMostItsCapacity()
    {
        KeyTable table(2);
        const quint64 first = digestOf(u"100051|20241204|11222333000181");
        const quint64 second = digestOf(u"100052|20241204|11222333000181");
        const quint64 third = digestOf(u"100053|20241204|11222333000181");
        // Equal digests would turn the third insert into a duplicate, which needs no free slot,
        // and the overflow checked below would not happen.
        QVERIFY(first != second && second != third);

        QVERIFY(table.insert(first, 1));
        QVERIFY(table.insert(second, 2));
        QVERIFY(table.insert(first, 9)); // there already: kept as it was
        QVERIFY(!table.overflowed());
        QVERIFY(!table.insert(third, 3));
        QVERIFY(table.overflowed());

        QCOMPARE(table.find(third), nullptr);
        // The pointer leads into the table itself, so a write through it changes the stored value,
        // as the second lookup confirms.
        quint32 *value = table.find(first);
        QVERIFY(value);
        QCOMPARE(*value, 1U);
        *value |= 0x80000000U;
        QCOMPARE(*table.find(first), 0x80000001U);
        QCOMPARE(table.entries().size(), 2);
    }

    void lineNumbersStopAtTheLargestValue()
    {
        QCOMPARE(lineValue(7), 7U);
        // 2^40 does not fit in 32 bits and is held at 2^31 - 1, which leaves clear the top bit
        // that the test above sets.
        QCOMPARE(lineValue(qint64(1) << 40), 0x7FFFFFFFU);
    }
};

QTEST_GUILESS_MAIN(TestFileCheckKeyTable)
#include "test_file_check_key_table.moc"
