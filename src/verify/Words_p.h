#pragma once

#include <QtGlobal>

#include <cstring>

// Text read eight bytes at a time. A run whose length is no multiple of eight ends with the word
// of its last eight bytes, which overlaps the word before: a word copied onto the stack in pieces
// and read back whole would wait for every piece to be written, longer than the rest of the run.
namespace agregar::verify::filecheck {

inline quint64 wordAt(const char *data)
{
    quint64 word;
    std::memcpy(&word, data, 8);
    return word;
}

// Calls visit(word, offset) for the words of the size bytes at data, size at least eight; the
// bytes of the last word may have been in the one before.
template <typename Visit> Q_ALWAYS_INLINE void forEachWord(const char *data, qsizetype size, Visit visit)
{
    qsizetype at = 0;
    for (; at + 8 <= size; at += 8)
        visit(wordAt(data + at), at);
    if (at < size)
        visit(wordAt(data + size - 8), size - 8);
}

} // namespace agregar::verify::filecheck
