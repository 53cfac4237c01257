#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace agregar::db {

// The values bound to a statement, by name ignoring letter case.
class StatementBindings
{
public:
    void insert(const QString &name, const QVariant &value) { m_values.insert(name.toUpper(), value); }
    void clear() { m_values.clear(); }
    // The value as bound (ORA-01008 when none is).
    QVariant value(const QString &name) const;
    // The values in the names' order, as the SQLite dialect takes them (embeddedBindValue).
    QVariantList sqliteValues(const QStringList &names) const;

private:
    QHash<QString, QVariant> m_values; // names upper-cased
};

} // namespace agregar::db
