#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

namespace agregar::db {

// A column's value as the database holds it, for readers that format rows without building a
// QVariant. Other: the source does not say; read value() instead. Stamp: a text in the embedded
// date form "yyyy-MM-dd HH:mm:ss" holding a valid date and time (value() gives its QDateTime).
struct RawValue
{
    enum class Kind { Other, Null, Integer, Real, Text, Stamp };
    Kind kind = Kind::Other;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView utf8; // a Text's or Stamp's bytes, valid until the row changes
};

// The rows of an opened query, read once from the first to the last. The file writers read
// through this, so they work the same on a database statement and on rows made in a test.
class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual bool isEmpty() const = 0;
    virtual bool eof() const = 0;
    virtual void next() = 0;
    // The position of a column, by name ignoring letter case; an unknown column is an error
    // (DatabaseError). Readers of many rows look a column up once and read it by position.
    virtual int columnIndex(const QString &column) const = 0;
    // The current row's column; Null as an invalid-typed or null QVariant.
    virtual QVariant value(int index) const = 0;
    virtual RawValue rawValue(int) const { return {}; }

    QVariant value(const QString &column) const { return value(columnIndex(column)); }
};

} // namespace agregar::db
