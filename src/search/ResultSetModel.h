#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace agregar::db {
class DatabaseConnection;
}

namespace agregar::search {

// An in-memory copy of a query's whole result, for a read-only grid: the columns in the
// statement's order under the names the database reports, and every row.
class ResultSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Runs the statement and loads every row; the model is emptied first and stays empty (and
    // closed) when the statement fails. Throws DatabaseError.
    void open(db::DatabaseConnection &connection, const QStringList &lines);
    void close();
    bool isOpen() const { return m_open; }

    const QStringList &columnNames() const { return m_columnNames; }
    // The value as the database typed it; Null outside the result.
    QVariant value(int row, int column) const;
    // Changes the in-memory copy only; nothing goes back to the database.
    void setValue(int row, int column, const QVariant &value);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_columnNames;
    QList<QVariantList> m_rows;
    bool m_open = false;
};

} // namespace agregar::search
