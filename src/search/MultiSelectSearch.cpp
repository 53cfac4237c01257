/*
 * Runs a search statement and presents its rows in a grid with a fixed number of columns, where
 * rows can be ticked. selectionGridLayout() maps grid columns to result columns, bind() hands that
 * map to SelectionGridModel, and the model reads and writes through it to the ResultSetModel,
 * keeping no rows of its own. chosenValues() later reads the ticks straight from the result.
 * MultiSelectSearch keeps the SQL it was opened with and builds each search from it afresh, so
 * conditions do not pile up.
 */
#include "search/MultiSelectSearch.h"

namespace agregar::search {
namespace {

// The comparison is made on text, so the number 1 and the string "1" both count as ticked, while
// null and 0 do not.
bool isTickedValue(const QVariant &sel)
{
    return sel.toString() == QLatin1String("1");
}

} // namespace

QString activeFlagColumnFor(const QString &nomeCampoAtivo, const QString &sql)
{
    // A name given by the caller wins, whether or not the statement contains it; the SQL is looked
    // into only when that name is empty.
    if (nomeCampoAtivo.isEmpty() && sql.toUpper().contains(QLatin1String("ATIVO")))
        return QStringLiteral("ATIVO");
    return nomeCampoAtivo;
}

// Both flags on give an empty line, which restricts nothing, and both off give no line at all.
// With ATIVO as the column and only ativos on, the result is " AND ATIVO = 1 ".
std::optional<QString> activeFilterLine(const QString &flagColumn, bool ativos, bool inativos)
{
    if (ativos && inativos)
        return QString();
    if (ativos)
        return QStringLiteral(" AND ") + flagColumn + QStringLiteral(" = 1 ");
    if (inativos)
        return QStringLiteral(" AND ") + flagColumn + QStringLiteral(" = 0 ");
    return std::nullopt;
}

SelectionGridLayout selectionGridLayout(
    const QStringList &columnNames, const QString &flagColumn, bool multiSelect, int defaultField)
{
    SelectionGridLayout layout;
    layout.resultColumn.fill(-1);
    // Grid column 0 is kept for the tick box. With multiSelect the result's first column falls
    // there; without it the result moves one to the right, so result column 0 goes to grid column
    // 1 and grid column 0 is hidden below.
    const int firstDataColumn = multiSelect ? 0 : 1;
    int flagEntry = -1;
    int selEntry = -1;
    for (int i = 0; i < columnNames.size(); ++i) {
        const QString name = columnNames.at(i).toUpper();
        // The caller's name is compared as given, so a flag named in lower case stays a field.
        if (!flagColumn.isEmpty() && name == flagColumn)
            flagEntry = i;
        if (multiSelect && name == QLatin1String("SEL"))
            selEntry = i;
        // Result columns that would reach kFlagGridColumn are not mapped here, as that place is
        // reserved for the flag.
        if (i + firstDataColumn < kFlagGridColumn)
            layout.resultColumn[i + firstDataColumn] = i;
        if (!flagColumn.isEmpty() && name == flagColumn.toUpper())
            layout.resultColumn[kFlagGridColumn] = i;
    }

    // The flag is not counted as a data column. With A, B and ATIVO, the flag being ATIVO and
    // multiSelect off, the count is 2, so grid columns from 3 on are hidden, the one holding ATIVO
    // among them.
    const int countWithoutFlag = int(columnNames.size()) - (flagEntry >= 0 ? 1 : 0);
    for (int column = 0; column < kGridColumns; ++column) {
        layout.hidden[column] = column >= countWithoutFlag + firstDataColumn || column < firstDataColumn
            || column == kFlagGridColumn;
    }
    layout.sizedToContents = countWithoutFlag > 3;

    // Walking backwards and prepending keeps the fields in the statement's order.
    for (int i = int(columnNames.size()) - 1; i >= 0; --i) {
        if (i != flagEntry && i != selEntry)
            layout.fields.prepend(columnNames.at(i));
    }
    // defaultField counts from 1 among the fields left after the flag and SEL are taken out: 2
    // selects index 1. Zero or a number past the end keeps the layout's initial selection.
    if (defaultField >= 1 && defaultField <= layout.fields.size())
        layout.selectedField = defaultField - 1;
    return layout;
}

SelectionGridModel::SelectionGridModel(ResultSetModel &result, QObject *parent)
    : QAbstractTableModel(parent)
    , m_result(result)
{
    m_resultColumn.fill(-1);
    connect(&m_result, &QAbstractItemModel::modelAboutToBeReset, this, &SelectionGridModel::beginResetModel);
    connect(&m_result, &QAbstractItemModel::modelReset, this, &SelectionGridModel::endResetModel);
    // Result and grid columns are numbered differently, and one result column can stand in two
    // grid places, so the changed rows are announced across their full width.
    connect(&m_result, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), kGridColumns - 1));
        });
}

// A reset of the result leaves the map as it was, so a statement with other columns needs a new
// bind().
void SelectionGridModel::bind(const SelectionGridLayout &layout, bool multiSelect, bool activeFilterShown)
{
    beginResetModel();
    m_resultColumn = layout.resultColumn;
    m_multiSelect = multiSelect;
    m_activeFilterShown = activeFilterShown;
    endResetModel();
}

QVariant SelectionGridModel::cell(int row, int gridColumn) const
{
    const int column = m_resultColumn.at(gridColumn);
    return column < 0 ? QVariant() : m_result.value(row, column);
}

bool SelectionGridModel::isTicked(int row) const
{
    return m_multiSelect && isTickedValue(cell(row, 0));
}

bool SelectionGridModel::isInactive(int row) const
{
    // While the active filter is shown, anything other than 1 counts as inactive, including null
    // and a flag column that is not mapped.
    return m_activeFilterShown && cell(row, kFlagGridColumn).toString() != QLatin1String("1");
}

void SelectionGridModel::setTicked(int row, bool ticked)
{
    if (m_multiSelect)
        m_result.setValue(row, m_resultColumn.at(0), ticked ? 1 : 0);
}

void SelectionGridModel::changeSelection(Selection selection)
{
    for (int row = 0; row < rowCount(); ++row) {
        switch (selection) {
        case Selection::All:
            setTicked(row, true);
            break;
        case Selection::None:
            setTicked(row, false);
            break;
        case Selection::Inverted:
            // An empty value converts to 0, so inverting ticks that row.
            setTicked(row, cell(row, 0).toInt() == 0);
            break;
        }
    }
}

int SelectionGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_result.rowCount();
}

int SelectionGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kGridColumns;
}

QVariant SelectionGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    if (isSelectionColumn(index.column())) {
        switch (role) {
        case Qt::CheckStateRole:
            return isTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return QVariant(Qt::AlignCenter);
        default:
            return QVariant();
        }
    }
    const int column = m_resultColumn.at(index.column());
    // The map can be older than the result: after a statement with fewer columns is opened, it may
    // point past the last one until bind() runs.
    if (column < 0 || column >= m_result.columnCount())
        return QVariant();
    return m_result.data(m_result.index(index.row(), column), role);
}

bool SelectionGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !isSelectionColumn(index.column())
        || role != Qt::CheckStateRole)
        return false;
    // A partially checked state is not Checked, so it clears the tick.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags SelectionGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return isSelectionColumn(index.column()) ? flags | Qt::ItemIsUserCheckable : flags;
}

QVariant SelectionGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kGridColumns
        || isSelectionColumn(section))
        return QVariant();
    // For an unmapped column the position is -1, for which value() gives an empty title instead of
    // failing.
    return m_result.columnNames().value(m_resultColumn.at(section));
}

QStringList chosenValues(const ResultSetModel &result, bool multiSelect, int resultField, int currentRow)
{
    if (!multiSelect)
        return { result.value(currentRow, resultField).toString() };
    // With multiSelect the tick column comes before the fields, so resultField 0 means result
    // column 1. A lone row is returned whether ticked or not; with several rows and no tick the
    // list is empty.
    const int column = resultField + 1;
    if (result.rowCount() == 1)
        return { result.value(0, column).toString() };
    QStringList values;
    for (int row = 0; row < result.rowCount(); ++row) {
        if (isTickedValue(result.value(row, 0)))
            values << result.value(row, column).toString();
    }
    return values;
}

MultiSelectSearch::MultiSelectSearch(db::DatabaseConnection &connection)
    : m_connection(connection)
    , m_statement(SearchStatement::multiSelect(QString()))
{
}

void MultiSelectSearch::open(const QString &sql)
{
    m_result.close();
    // search() rebuilds its statement from this text, so open() has to come before it.
    m_sql = sql;
    m_statement = SearchStatement::multiSelect(sql);
    m_result.open(m_connection, m_statement.lines());
}

void MultiSelectSearch::close()
{
    m_result.close();
}

SearchMatch MultiSelectSearch::search(const QString &whereLine, const std::optional<QString> &filterLine)
{
    m_statement = SearchStatement::multiSelect(m_sql);
    m_statement.applySearch(whereLine);
    // The filter line begins with AND, so it is appended after the search condition has been
    // applied; without a value no line is added.
    if (filterLine)
        m_statement.lines() << *filterLine;
    m_result.open(m_connection, m_statement.lines());
    return matchOf(m_result);
}

} // namespace agregar::search
