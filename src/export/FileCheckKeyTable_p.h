#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

namespace agregar::exporting::filecheck {

// Digests stand for keys (lines, documents, invoices) so that a key costs eight bytes whatever its
// length; 64 bits keep a false match out of reach for the keys one table may hold.
quint64 digestOf(QStringView text);

// An invoice as the files name it: its number, emission date and party, in the fields' text.
QString invoiceKey(QStringView number, QStringView date, QStringView document);

// A line number as a table's value; beyond 2^31 - 1 lines, the last one counted.
quint32 lineValue(qint64 line);

// Digests with a 32-bit value each, holding at most a set number of keys: the keyed rules cost the
// same memory for a file of any size.
class KeyTable
{
public:
    explicit KeyTable(int capacity);

    quint32 *find(quint64 key);
    // Stores the key with its value unless it is there already; false when the table is full.
    bool insert(quint64 key, quint32 value);

    bool overflowed() const { return m_overflowed; }
    int capacity() const { return m_capacity; }
    const QHash<quint64, quint32> &entries() const { return m_entries; }

private:
    QHash<quint64, quint32> m_entries;
    int m_capacity;
    bool m_overflowed = false;
};

} // namespace agregar::exporting::filecheck
