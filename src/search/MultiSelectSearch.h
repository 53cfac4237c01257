#pragma once

#include "search/ResultSetModel.h"
#include "search/SearchStatement.h"
#include "search/SingleChoiceSearch.h"

#include <QAbstractTableModel>
#include <array>
#include <optional>

namespace agregar::db {
class DatabaseConnection;
}

namespace agregar::search {

// The flag column of the active filter: the caller's name, or ATIVO when the caller named none
// and the statement mentions ATIVO anywhere (a comment or INATIVO count too).
QString activeFlagColumnFor(const QString &nomeCampoAtivo, const QString &sql);

// The line that continues the WHERE condition by the filter boxes: the flag column stands bare.
// Both boxes give an empty line; neither gives none, since there is nothing to search for.
std::optional<QString> activeFilterLine(const QString &flagColumn, bool ativos, bool inativos);

// The selection grid's columns: 0 the selection box, 1 to 9 the data, 10 the hidden flag.
inline constexpr int kGridColumns = 11;
inline constexpr int kFlagGridColumn = 10;

// How a result lands on the selection grid and in the field list. In multi-select mode grid
// column i shows result column i (SEL first); otherwise grid column i + 1 does and the selection
// column stays hidden. The flag column and SEL never become search fields; defaultField counts
// the entries left after both leave the list.
struct SelectionGridLayout
{
    std::array<int, kGridColumns> resultColumn {}; // -1: no result column
    std::array<bool, kGridColumns> hidden {};
    QStringList fields;
    int selectedField = -1;
    bool sizedToContents = false; // otherwise the columns share the grid's width
};
SelectionGridLayout selectionGridLayout(
    const QStringList &columnNames, const QString &flagColumn, bool multiSelect, int defaultField);

// The grid over the in-memory result, bound by position as the layout says. The selection
// column shows SEL as a check box and writes 1 or 0 into the in-memory result only.
class SelectionGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SelectionGridModel(ResultSetModel &result, QObject *parent = nullptr);

    void bind(const SelectionGridLayout &layout, bool multiSelect, bool activeFilterShown);

    bool isTicked(int row) const;
    // Red rows: the filter is shown and the flag, as text, is not "1".
    bool isInactive(int row) const;
    void setTicked(int row, bool ticked);
    enum class Selection { All, None, Inverted };
    void changeSelection(Selection selection);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant cell(int row, int gridColumn) const;
    bool isSelectionColumn(int gridColumn) const { return m_multiSelect && gridColumn == 0; }

    ResultSetModel &m_result;
    std::array<int, kGridColumns> m_resultColumn;
    bool m_multiSelect = false;
    bool m_activeFilterShown = false;
};

// The values a confirmation hands back, as text (Null gives an empty text). Single mode: column
// resultField of the current row. Multi-select: column resultField + 1 of the only row, ticked or
// not, or else of every ticked row in result order.
QStringList chosenValues(const ResultSetModel &result, bool multiSelect, int resultField, int currentRow);

// The multi-select pick list's statement and result. Every search rebuilds the statement from
// the caller's SELECT, so no earlier clause survives; the dialog never orders it.
class MultiSelectSearch
{
public:
    explicit MultiSelectSearch(db::DatabaseConnection &connection);

    // Throws DatabaseError.
    void open(const QString &sql);
    void close();
    SearchMatch search(const QString &whereLine, const std::optional<QString> &filterLine);

    const SearchStatement &statement() const { return m_statement; }
    ResultSetModel &result() { return m_result; }
    const ResultSetModel &result() const { return m_result; }

private:
    db::DatabaseConnection &m_connection;
    QString m_sql;
    SearchStatement m_statement;
    ResultSetModel m_result;
};

} // namespace agregar::search
