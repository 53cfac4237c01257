/*
 * Shrinks the keys of the file checks to 64-bit digests and keeps them in a table of bounded size.
 * Texts pass through digestOf (invoices through invoiceKey first), and the table then sees only
 * numbers.
 */
#include "export/FileCheckKeyTable_p.h"

#include <QString>

#include <algorithm>

namespace agregar::exporting::filecheck {

quint64 digestOf(QStringView text)
{
    quint64 hash = 14695981039346656037ULL;
    for (const QChar ch : text) {
        hash ^= ch.unicode();
        hash *= 1099511628211ULL;
    }
    hash ^= hash >> 31;
    hash *= 0x7fb5d329728ea185ULL;
    hash ^= hash >> 27;
    return hash;
}

// The separators keep neighbouring fields apart: "1" and "23" give "1|23|", "12" and "3" give
// "12|3|".
QString invoiceKey(QStringView number, QStringView date, QStringView document)
{
    QString key;
    key.reserve(number.size() + date.size() + document.size() + 2);
    key += number;
    key += QLatin1Char('|');
    key += date;
    key += QLatin1Char('|');
    key += document;
    return key;
}

quint32 lineValue(qint64 line)
{
    return quint32(std::min<qint64>(line, 0x7FFFFFFF));
}

KeyTable::KeyTable(int capacity)
    : m_capacity(capacity)
{
}

// The pointer lets the caller change the value in place; a later insert may move the entries and
// invalidate it.
quint32 *KeyTable::find(quint64 key)
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found.value();
}

bool KeyTable::insert(quint64 key, quint32 value)
{
    // A known key keeps its first value and succeeds even in a full table; only a new key sets the
    // overflow mark, which then stays.
    if (m_entries.contains(key))
        return true;
    if (m_entries.size() >= m_capacity) {
        m_overflowed = true;
        return false;
    }
    m_entries.insert(key, value);
    return true;
}

} // namespace agregar::exporting::filecheck
