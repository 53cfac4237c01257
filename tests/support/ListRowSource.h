#pragma once

#include "base/AgregarError.h"
#include "db/RowSource.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace agregar::testing {

// Rows as a query hands them over: column names in upper case, read ignoring case. A hook runs
// on each move to the next row, where a lost connection would strike.
class ListRowSource : public db::RowSource
{
public:
    explicit ListRowSource(const QVariantList &rows, std::function<void(qsizetype)> onMove = {})
        : m_rows(rows)
        , m_onMove(std::move(onMove))
    {
    }

    bool isEmpty() const override { return m_rows.isEmpty(); }
    bool eof() const override { return m_current >= m_rows.size(); }
    void next() override
    {
        ++m_current;
        if (m_onMove)
            m_onMove(m_current);
    }
    // The columns are those of the first row, as a query's are the same on every row.
    int columnIndex(const QString &column) const override
    {
        const QStringList columns = m_rows.isEmpty() ? QStringList() : m_rows.first().toMap().keys();
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
                return i;
        }
        throw DatabaseError(QStringLiteral("Coluna desconhecida: ") + column);
    }
    QVariant value(int index) const override
    {
        const QVariantMap row = m_rows.at(m_current).toMap();
        return std::next(row.cbegin(), index).value();
    }

private:
    QVariantList m_rows;
    std::function<void(qsizetype)> m_onMove;
    qsizetype m_current = 0;
};

} // namespace agregar::testing
