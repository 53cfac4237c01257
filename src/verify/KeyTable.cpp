#include "verify/KeyTable_p.h"

#include "base/AgregarError.h"
#include "verify/Words_p.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <bit>
#include <cstring>

namespace agregar::verify::filecheck {

namespace {

quint64 mixed(quint64 hash)
{
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return hash;
}

// The top bits spread records over the partitions; the rest of the digest orders them there.
int partitionOf(quint64 digest, int partitions)
{
    return int(digest >> 58) % partitions;
}

FileError temporaryFailure(const QString &path, const QString &reason)
{
    return FileError(QStringLiteral("A verificação não conseguiu gravar seus arquivos temporários em \"%1\" "
                                    "(%2): libere espaço ou aponte TMP para outra pasta e verifique de novo.")
                         .arg(QDir::toNativeSeparators(path), reason));
}

// Digests are uniform: spread by their top bits over about one bucket per four records, in the
// order the records came, then each small bucket put in order by insertion, which keeps records
// of one digest in the order they came. The top bits all records share (those of a partition)
// are passed over: buckets on them would hold everything.
void sortByDigest(std::vector<KeyRecord> &records, std::vector<KeyRecord> &sorted)
{
    if (records.size() < 2)
        return;
    quint64 varying = 0;
    for (const KeyRecord &record : records)
        varying |= record.digest ^ records.front().digest;
    if (varying == 0)
        return; // one digest: already in the order the records came
    const int shared = std::countl_zero(varying);
    const int bits = std::clamp(int(std::bit_width(records.size() / 4)), 1, 24);
    const auto bucketOf = [bits, shared](const KeyRecord &record) {
        return size_t((record.digest << shared) >> (64 - bits));
    };
    std::vector<size_t> starts((size_t(1) << bits) + 1, 0);
    for (const KeyRecord &record : records)
        ++starts[bucketOf(record) + 1];
    for (size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    sorted.resize(records.size());
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (const KeyRecord &record : records)
        sorted[next[bucketOf(record)]++] = record;
    for (size_t bucket = 0; bucket + 1 < starts.size(); ++bucket) {
        for (size_t i = starts[bucket] + 1; i < starts[bucket + 1]; ++i) {
            const KeyRecord record = sorted[i];
            size_t at = i;
            for (; at > starts[bucket] && sorted[at - 1].digest > record.digest; --at)
                sorted[at] = sorted[at - 1];
            sorted[at] = record;
        }
    }
    records.swap(sorted);
}

} // namespace

// Eight bytes (four characters) at a time: the files' lines are long and every one is hashed.
quint64 digestOf(QStringView text)
{
    const char *bytes = reinterpret_cast<const char *>(text.data());
    qsizetype left = text.size() * qsizetype(sizeof(QChar));
    quint64 hash = 0x9E3779B97F4A7C15ULL ^ quint64(left);
    // Two lanes of eight bytes, which the processor works on side by side.
    const bool twoLanes = left >= 16;
    quint64 other = 0x632BE59BD9B4E019ULL;
    for (; left >= 16; left -= 16, bytes += 16) {
        quint64 words[2];
        std::memcpy(words, bytes, 16);
        hash = (hash ^ words[0]) * 0xbf58476d1ce4e5b9ULL;
        hash ^= hash >> 29;
        other = (other ^ words[1]) * 0x9fb21c651e98df25ULL;
        other ^= other >> 31;
    }
    if (twoLanes)
        hash ^= mixed(other);
    if (left >= 8) {
        hash = (hash ^ wordAt(bytes)) * 0xbf58476d1ce4e5b9ULL;
        hash ^= hash >> 29;
        left -= 8;
        bytes += 8;
    }
    if (left > 0) {
        // The last bytes: the word that ends with them when the text has eight bytes, or built in
        // a register (see FileCheckWords_p.h).
        quint64 word = 0;
        if (text.size() * qsizetype(sizeof(QChar)) >= 8) {
            word = wordAt(bytes + left - 8);
        } else {
            for (qsizetype i = 0; i < left; ++i)
                word |= quint64(static_cast<unsigned char>(bytes[i])) << (8 * i);
        }
        hash = (hash ^ word) * 0x94d049bb133111ebULL;
    }
    return mixed(hash);
}

quint64 digestAfter(quint64 before, quint64 next)
{
    return mixed(before * 0x9E3779B97F4A7C15ULL + next);
}

quint64 digestOf(std::initializer_list<QStringView> fields)
{
    quint64 hash = 0;
    for (const QStringView field : fields)
        hash = digestAfter(hash, digestOf(field));
    return hash;
}

quint32 lineValue(qint64 line)
{
    return quint32(std::min<qint64>(line, 0x7FFFFFFF));
}

KeyTable::KeyTable(int capacity)
    : m_capacity(capacity)
{
}

quint32 *KeyTable::find(quint64 key)
{
    if (m_lastValue && key == m_lastKey)
        return m_lastValue;
    Slot *slot = slotOf(key);
    if (!slot || !slot->used)
        return nullptr;
    m_lastKey = key;
    m_lastValue = &slot->value;
    return m_lastValue;
}

bool KeyTable::insert(quint64 key, quint32 value)
{
    if (find(key))
        return true;
    if (m_count >= m_capacity) {
        m_overflowed = true;
        return false;
    }
    // At most half full, so that a search stops soon at a free slot.
    if (2 * (m_count + 1) > qsizetype(m_slots.size()))
        grow();
    *slotOf(key) = { key, value, true };
    ++m_count;
    m_lastValue = nullptr; // the insertion may have moved the values
    return true;
}

// The slot of the key, or the free one where it would go; none while the table has no slots.
// Digests are uniform: their low bits place them.
KeyTable::Slot *KeyTable::slotOf(quint64 key)
{
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(key) & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (!slot.used || slot.key == key)
            return &slot;
    }
}

void KeyTable::grow()
{
    std::vector<Slot> old(std::max<size_t>(16, 2 * m_slots.size()));
    old.swap(m_slots);
    for (const Slot &slot : old) {
        if (slot.used)
            *slotOf(slot.key) = slot;
    }
}

KeyStore::KeyStore(qsizetype memoryRecords)
    : m_memoryRecords(std::max<qsizetype>(memoryRecords, 1))
{
    m_records.reserve(size_t(m_memoryRecords));
}

KeyStore::~KeyStore() = default;

void KeyStore::spill()
{
    if (!m_folder) {
        // Qt gives no path for a temporary folder (TMPDIR, TMP) that does not exist.
        const QString base = QDir::tempPath();
        if (base.isEmpty())
            throw temporaryFailure(
                QStringLiteral("TMP"), QStringLiteral("a pasta temporária do sistema não existe"));
        m_folder
            = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("agregar-check-XXXXXX")));
        if (!m_folder->isValid())
            throw temporaryFailure(base, m_folder->errorString());
        for (int i = 0; i < kPartitions; ++i) {
            auto file = std::make_shared<QFile>(m_folder->filePath(QString::number(i)));
            if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
                throw temporaryFailure(file->fileName(), file->errorString());
            m_files.append(file);
            m_buffers.emplace_back();
            m_buffers.back().reserve(kBufferRecords);
        }
    }
    for (const KeyRecord &record : std::as_const(m_records))
        write(partitionOf(record.digest, kPartitions), record);
    m_records.clear();
}

void KeyStore::write(int partition, const KeyRecord &record)
{
    std::vector<KeyRecord> &buffer = m_buffers[size_t(partition)];
    buffer.push_back(record);
    if (buffer.size() == kBufferRecords)
        flush(partition);
}

void KeyStore::flush(int partition)
{
    std::vector<KeyRecord> &buffer = m_buffers[size_t(partition)];
    QFile &file = *m_files.at(partition);
    const qint64 bytes = qint64(buffer.size() * sizeof(KeyRecord));
    if (file.write(reinterpret_cast<const char *>(buffer.data()), bytes) != bytes)
        throw temporaryFailure(file.fileName(), file.errorString());
    buffer.clear();
}

void KeyStore::readPartition(int partition, std::vector<KeyRecord> &records)
{
    flush(partition);
    QFile &file = *m_files.at(partition);
    records.resize(size_t(file.size()) / sizeof(KeyRecord));
    const qint64 bytes = qint64(records.size() * sizeof(KeyRecord));
    if (!file.seek(0) || file.read(reinterpret_cast<char *>(records.data()), bytes) != bytes)
        throw temporaryFailure(file.fileName(), file.errorString());
    file.resize(0);
}

void KeyStore::resolve(const std::function<void(const std::vector<KeyRecord> &)> &visit)
{
    if (!m_folder) {
        sortByDigest(m_records, m_sorted);
        visit(m_records);
        m_records = {};
        m_sorted = {};
        return;
    }
    spill();
    for (int i = 0; i < kPartitions; ++i) {
        readPartition(i, m_records);
        sortByDigest(m_records, m_sorted);
        visit(m_records);
    }
    m_records = {};
    m_files.clear();
    m_buffers.clear();
    m_folder.reset();
    m_sorted = {};
}

} // namespace agregar::verify::filecheck
