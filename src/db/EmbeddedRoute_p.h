#pragma once

#include "db/StatementRoute_p.h"

#include <memory>
#include <vector>

namespace agregar::db {

class EmbeddedQuery;

// The embedded database (QSQLITE): the text through the dialect adapter, run through SQLite's own
// interface, prepared once and run again for as long as the text stays the same.
class EmbeddedRoute final : public StatementRoute
{
public:
    explicit EmbeddedRoute(DatabaseConnection &connection);
    ~EmbeddedRoute() override;

    bool open(const QString &sql, const StatementBindings &bindings) override;
    void execute(const QString &sql, const StatementBindings &bindings) override;
    bool next() override;
    void close() override;
    bool isOpen() const override { return m_rows != nullptr; }
    QStringList columnNames() const override;
    QVariant value(int index) const override;
    RawValue rawValue(int index) const override;

private:
    const std::vector<std::unique_ptr<EmbeddedQuery>> &prepared(const QString &sql);

    QString m_preparedText;
    SqliteTranslation m_translation;
    std::vector<std::unique_ptr<EmbeddedQuery>> m_prepared;
    EmbeddedQuery *m_rows = nullptr; // the one whose rows are being read
};

} // namespace agregar::db
