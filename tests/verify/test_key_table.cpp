// The file check's keys: the small tables of parties and products, full at their capacity, which
// they tell instead of growing; the store of the keyed rules, the same in memory or spilled.
#include "verify/KeyTable_p.h"

#include <QTest>

#include <algorithm>

using namespace agregar::verify::filecheck;

namespace {

// Records of some digests, several lines each, in an order that is neither by digest nor by line.
QList<KeyRecord> recordsToStore()
{
    QList<KeyRecord> records;
    for (quint32 line = 1; line <= 500; ++line) {
        const quint64 digest = digestOf(QString::number(line * 7919 % 97));
        records.append({ digest, (line * 389) % 1009, line % 3 });
    }
    return records;
}

QList<QList<KeyRecord>> resolved(qsizetype memoryRecords, bool &spilled)
{
    KeyStore store(memoryRecords);
    for (const KeyRecord &record : recordsToStore())
        store.add(record.digest, record.line, record.tag);
    spilled = store.spilled();
    QList<QList<KeyRecord>> partitions;
    store.resolve([&partitions](const std::vector<KeyRecord> &records) {
        partitions.append(QList<KeyRecord>(records.cbegin(), records.cend()));
    });
    return partitions;
}

} // namespace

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
        QVERIFY(first != second && second != third);

        QVERIFY(table.insert(first, 1));
        QVERIFY(table.insert(second, 2));
        QVERIFY(table.insert(first, 9)); // there already: kept as it was
        QVERIFY(!table.overflowed());
        QVERIFY(!table.insert(third, 3));
        QVERIFY(table.overflowed());

        QCOMPARE(table.find(third), nullptr);
        quint32 *value = table.find(first);
        QVERIFY(value);
        QCOMPARE(*value, 1U);
        *value |= 0x80000000U;
        QCOMPARE(*table.find(first), 0x80000001U);
    }

    // Keys that share their low bits all land on one slot and are found by probing, through
    // every growth of the table.
    void findsKeysThatCollide()
    {
        KeyTable table(5000);
        for (quint32 i = 1; i <= 3000; ++i)
            QVERIFY(table.insert(quint64(i) << 40, i));
        for (quint32 i = 1; i <= 3000; ++i) {
            const quint32 *value = table.find(quint64(i) << 40);
            QVERIFY(value);
            QCOMPARE(*value, i);
        }
        QCOMPARE(table.find(quint64(3001) << 40), nullptr);
        QCOMPARE(table.find(0), nullptr);
        QVERIFY(!table.overflowed());
    }

    void fieldsOfAKeyAreToldApart()
    {
        QVERIFY(digestOf({ u"12", u"345" }) != digestOf({ u"123", u"45" }));
        QCOMPARE(digestOf({ u"12", u"345" }), digestOf({ u"12", u"345" }));
        // Built field by field, as the invoices' keys are, it is the same key.
        QCOMPARE(digestAfter(digestAfter(0, digestOf(u"12")), digestOf(u"345")), digestOf({ u"12", u"345" }));
    }

    // Spilled over its partitions, the store gives every record back, each partition ordered by
    // digest and the records of one digest in the order they came, and no digest in two
    // partitions: what the rules need to stay exact.
    void storeGivesEveryRecordBackInOrder()
    {
        QList<KeyRecord> expected = recordsToStore();
        std::stable_sort(expected.begin(), expected.end(),
            [](const KeyRecord &a, const KeyRecord &b) { return a.digest < b.digest; });
        const auto same = [](const KeyRecord &a, const KeyRecord &b) {
            return a.digest == b.digest && a.line == b.line && a.tag == b.tag;
        };
        bool inMemorySpilled = true;
        const QList<QList<KeyRecord>> inMemory = resolved(1000, inMemorySpilled);
        QVERIFY(!inMemorySpilled);
        QCOMPARE(inMemory.size(), 1);
        QVERIFY(std::equal(
            expected.cbegin(), expected.cend(), inMemory.first().cbegin(), inMemory.first().cend(), same));

        bool spilled = false;
        const QList<QList<KeyRecord>> partitions = resolved(16, spilled);
        QVERIFY(spilled);
        QVERIFY(partitions.size() > 1);
        QList<KeyRecord> all;
        for (const QList<KeyRecord> &partition : partitions) {
            // Digests ascend within a partition and partitions follow the digests' top bits.
            QVERIFY(all.isEmpty() || partition.isEmpty() || all.last().digest < partition.first().digest);
            all += partition;
        }
        QVERIFY(std::equal(expected.cbegin(), expected.cend(), all.cbegin(), all.cend(), same));
    }

    void lineNumbersStopAtTheLargestValue()
    {
        QCOMPARE(lineValue(7), 7U);
        QCOMPARE(lineValue(qint64(1) << 40), 0x7FFFFFFFU);
    }
};

QTEST_GUILESS_MAIN(TestFileCheckKeyTable)
#include "test_key_table.moc"
