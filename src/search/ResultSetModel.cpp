/*
 * Runs a query to its end, keeps the rows in memory and serves them to Qt views as a table.
 * Loading fills local lists first and hands them over inside one model reset, so views see either
 * an empty model or a complete result. Painting reads cells through the same range-checked lookup
 * that other code uses, and an edit changes one stored cell and signals just that cell.
 */
#include "search/ResultSetModel.h"

#include "base/Log.h"
#include "db/SqlStatement.h"

namespace agregar::search {
namespace {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

void ResultSetModel::open(db::DatabaseConnection &connection, const QStringList &lines)
{
    // The old result goes before the query runs, so an exception from the database leaves the
    // model closed and empty instead of showing stale rows.
    close();
    db::SqlStatement query(connection, lines);
    query.open();
    QStringList names;
    for (int column = 0; column < query.columnCount(); ++column)
        names << query.columnName(column);
    QList<QVariantList> rows;
    for (; !query.eof(); query.next()) {
        QVariantList row;
        row.reserve(names.size());
        // Each row gets exactly one value per column name; setValue relies on this when it checks
        // the column against the names alone.
        for (int column = 0; column < names.size(); ++column)
            row << query.value(column);
        rows << row;
    }
    beginResetModel();
    m_columnNames = names;
    m_rows = rows;
    m_open = true;
    endResetModel();
    qCInfo(log::search) << "pesquisa aberta:" << m_rows.size() << "linhas," << m_columnNames.size()
                        << "colunas";
}

void ResultSetModel::close()
{
    beginResetModel();
    m_columnNames.clear();
    m_rows.clear();
    m_open = false;
    endResetModel();
}

QVariant ResultSetModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    // QList::value gives a null QVariant for a column out of range, so only the row needs a check.
    return m_rows.at(row).value(column);
}

void ResultSetModel::setValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columnNames.size())
        return;
    m_rows[row][column] = value;
    emit dataChanged(index(row, column), index(row, column));
}

int ResultSetModel::rowCount(const QModelIndex &parent) const
{
    // In a table model cells have no children, so a valid parent counts zero.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ResultSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columnNames.size());
}

QVariant ResultSetModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    QVariant cell = value(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell;
    case Qt::TextAlignmentRole:
        return isNumber(cell) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant ResultSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_columnNames.value(section);
    return QVariant();
}

} // namespace agregar::search
