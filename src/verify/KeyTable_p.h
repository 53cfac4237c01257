#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QFile;
class QTemporaryDir;

namespace agregar::verify::filecheck {

// Digests stand for keys (lines, items, invoices) so that a key costs eight bytes whatever its
// length. A match of digests is only a suspicion where it makes a finding: the rules confirm it
// on the keys' text.
quint64 digestOf(QStringView text);

// A key of several fields (an invoice: its number, emission date and party), each told apart.
quint64 digestOf(std::initializer_list<QStringView> fields);
// The digest of a key of several fields, from that of the fields before (0 for none) and the
// digest of the next one: digestOf({ a, b }) is digestAfter(digestAfter(0, digestOf(a)), digestOf(b)).
quint64 digestAfter(quint64 before, quint64 next);

// A line number as a table's value; beyond 2^31 - 1 lines, the last one counted.
quint32 lineValue(qint64 line);

// Digests with a 32-bit value each, for the keys of the small files (parties, products) that the
// other files refer to; beyond its capacity it takes no more keys and tells so.
class KeyTable
{
public:
    explicit KeyTable(int capacity);

    quint32 *find(quint64 key);
    // Stores the key with its value unless it is there already; false when the table is full.
    bool insert(quint64 key, quint32 value);

    bool overflowed() const { return m_overflowed; }
    int capacity() const { return m_capacity; }

private:
    struct Slot
    {
        quint64 key = 0;
        quint32 value = 0;
        bool used = false;
    };
    Slot *slotOf(quint64 key);
    void grow();

    // Open addressing over a power of two of slots: every item line looks up its party and its
    // product.
    std::vector<Slot> m_slots;
    qsizetype m_count = 0;
    int m_capacity;
    bool m_overflowed = false;
    // The last key found: consecutive lines mostly name the same party and product.
    quint64 m_lastKey = 0;
    quint32 *m_lastValue = nullptr;
};

// A key of a line: its digest, the line, and what the rule that keeps it tells of it.
struct KeyRecord
{
    // Left unset: the store's buffers of millions of records are filled, never cleared first.
    KeyRecord() { }
    KeyRecord(quint64 digestOfKey, quint32 lineOfKey, quint32 tagOfKey)
        : digest(digestOfKey)
        , line(lineOfKey)
        , tag(tagOfKey)
    {
    }

    quint64 digest;
    quint32 line;
    quint32 tag;
};

// Records of a keyed rule, kept in memory up to a set number and beyond it spread by digest over
// partition files of a private temporary folder, removed with the store: the rule is exact for
// files of any size in a memory that does not grow with them. Throws FileError when the
// temporary space fails (full, not writable).
class KeyStore
{
public:
    explicit KeyStore(qsizetype memoryRecords);
    ~KeyStore();
    KeyStore(const KeyStore &) = delete;
    KeyStore &operator=(const KeyStore &) = delete;

    void add(quint64 digest, quint32 line, quint32 tag)
    {
        m_records.push_back({ digest, line, tag });
        if (qsizetype(m_records.size()) >= m_memoryRecords)
            spill();
    }
    // Each partition's records in turn, sorted by digest, those of one digest in the order they
    // were added; records of one digest are always in the same partition. The store is empty
    // afterwards.
    void resolve(const std::function<void(const std::vector<KeyRecord> &)> &visit);

    bool spilled() const { return m_folder != nullptr; }

private:
    static constexpr int kPartitions = 64;

    void spill();
    void write(int partition, const KeyRecord &record);
    void flush(int partition);
    void readPartition(int partition, std::vector<KeyRecord> &records);

    qsizetype m_memoryRecords;
    std::vector<KeyRecord> m_records; // reserved whole: untouched pages cost no memory
    std::vector<KeyRecord> m_sorted; // where each partition is put in order, reused
    std::unique_ptr<QTemporaryDir> m_folder;
    QList<std::shared_ptr<QFile>> m_files;
    static constexpr size_t kBufferRecords = 4096; // 64 KiB for each partition
    std::vector<std::vector<KeyRecord>> m_buffers;
};

} // namespace agregar::verify::filecheck
