#pragma once

#include <QString>
#include <QVariant>

namespace agregar::db {

// The rows of an opened query, read once from the first to the last. The file writers read
// through this, so they work the same on a database statement and on rows made in a test.
class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual bool isEmpty() const = 0;
    virtual bool eof() const = 0;
    virtual void next() = 0;
    // The current row's column, by name ignoring letter case; Null as an invalid-typed or null
    // QVariant. An unknown column is an error (DatabaseError).
    virtual QVariant value(const QString &column) const = 0;
};

} // namespace agregar::db
