/*
 * Lists the products a company moved in a period and links them to rows of the AGREGAR table. The
 * current row of CompanyListModel supplies the company for load(), which remembers company and
 * period and fills ProductListModel. An edited code leaves that model as a signal; commitTypedCode
 * and linkBySearchResult write a link to the database and then reread the row with the remembered
 * bindings, so a load must come first. What the list shows after a change is therefore what the
 * database returns, not what was typed.
 */
#include "products/ProdutoAgregarConfiguracao.h"

#include "base/AgregarError.h"
#include "base/Log.h"
#include "base/LongWork.h"
#include "db/SqlStatement.h"
#include "products/ProductStatements.h"

namespace agregar::products {
namespace {

// The product list's columns, looked up once per query.
struct ProductColumns
{
    // Built after open() in both load() and reread(), so that the loops read by position instead
    // of searching a name for each row.
    explicit ProductColumns(const db::RowSource &query)
        : sequencial(query.columnIndex(QStringLiteral("SEQUENCIAL_PRODUTO")))
        , codigo(query.columnIndex(QStringLiteral("CODIGO_PRODUTO")))
        , descricao(query.columnIndex(QStringLiteral("DESCRICAO_PRODUTO")))
        , idAgregar(query.columnIndex(QStringLiteral("ID_PRODUTO_AGREGAR")))
        , codigoAgregar(query.columnIndex(QStringLiteral("CODIGO_AGREGAR")))
        , descricaoAgregar(query.columnIndex(QStringLiteral("DESCRICAO_PRODUTO_AGREGAR")))
    {
    }
    int sequencial, codigo, descricao, idAgregar, codigoAgregar, descricaoAgregar;
};

// The key, the AGREGAR id and the AGREGAR code stay variants because null has a meaning there: no
// product record, or no link. The texts become strings, where null turns into an empty one.
ProductRow productRowOf(const db::RowSource &query, const ProductColumns &columns)
{
    return ProductRow { query.value(columns.sequencial), query.value(columns.codigo).toString(),
        query.value(columns.descricao).toString(), query.value(columns.idAgregar),
        query.value(columns.codigoAgregar), query.value(columns.descricaoAgregar).toString() };
}

// Covers a database null as well as a default QVariant(), such as currentCode() gives for an empty
// list. Zero is a value and not blank.
bool isBlank(const QVariant &value)
{
    return value.isNull() || !value.isValid();
}

} // namespace

// The rows are gathered in a local list first, so an exception from the query leaves the old
// companies in place. The position goes back to the first company, or to -1 when there is none; an
// earlier choice has to be located again.
void CompanyListModel::reload(db::DatabaseConnection &connection)
{
    QList<Company> companies;
    db::SqlStatement query(connection, Q_Empresa());
    query.open();
    for (; !query.eof(); query.next())
        companies.append({ query.value(QStringLiteral("CODIGO_EMPRESA")),
            query.value(QStringLiteral("RAZAO_SOCIAL")).toString() });
    beginResetModel();
    m_companies = companies;
    m_current = m_companies.isEmpty() ? -1 : 0;
    endResetModel();
}

// Codes are compared as numbers, so an integer 5 and a decimal 5.0 match whatever type the
// variants hold. Moving emits no signal; a field that shows the company has to take currentRow()
// itself.
bool CompanyListModel::locate(const QVariant &code)
{
    if (isBlank(code))
        return false;
    for (int row = 0; row < m_companies.size(); ++row) {
        if (!isBlank(m_companies.at(row).code) && m_companies.at(row).code.toDouble() == code.toDouble()) {
            m_current = row;
            return true;
        }
    }
    return false;
}

// A row outside the list, such as the -1 of an empty selection, is ignored and the current company
// stays.
void CompanyListModel::setCurrentRow(int row)
{
    if (row >= 0 && row < m_companies.size())
        m_current = row;
}

QVariant CompanyListModel::currentCode() const
{
    return m_current >= 0 ? m_companies.at(m_current).code : QVariant();
}

int CompanyListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_companies.size());
}

QVariant CompanyListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    return role == Qt::DisplayRole ? QVariant(m_companies.at(index.row()).name) : QVariant();
}

ProductListModel::ProductListModel(FormatSettings settings, QObject *parent)
    : QAbstractTableModel(parent)
    , m_settings(std::move(settings))
{
}

void ProductListModel::setRows(QList<ProductRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// The row must exist, as there is no range check. Signalling the whole row, columns 0 to 4, makes
// views redraw it without a reset, which would lose their selection.
void ProductListModel::replaceRow(int row, const ProductRow &product)
{
    m_rows[row] = product;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int ProductListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProductListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ProductListModel::numberText(const QVariant &value) const
{
    return isBlank(value) ? QString() : m_settings.plainNumber(value.toDouble());
}

QVariant ProductListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const ProductRow &product = m_rows.at(index.row());
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() == CodigoProduto || index.column() == IdProdutoAgregar;
        return QVariant((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    // Display and edit share one text, so an editor opens with the code as shown, or empty for an
    // unlinked product.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (index.column()) {
    case CodigoProduto:
        return product.codigoProduto;
    case DescricaoProduto:
        return product.descricaoProduto;
    case IdProdutoAgregar:
        return numberText(product.idProdutoAgregar);
    case CodigoAgregar:
        return numberText(product.codigoAgregar);
    case DescricaoProdutoAgregar:
        return product.descricaoProdutoAgregar;
    default:
        return QVariant();
    }
}

// True means the text was handed on, not stored: m_rows is unchanged and no dataChanged is emitted
// here. The cell changes when replaceRow() brings the reread row.
bool ProductListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)
        || index.column() != CodigoAgregar)
        return false;
    emit codeCommitted(index.row(), value.toString());
    return true;
}

Qt::ItemFlags ProductListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == CodigoAgregar)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant ProductListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case CodigoProduto:
    case CodigoAgregar:
        return QStringLiteral("Código");
    case DescricaoProduto:
    case DescricaoProdutoAgregar:
        return QStringLiteral("Descrição");
    // The AGREGAR id column has no title.
    default:
        return QVariant();
    }
}

// The members are initialised in the order of their declaration, so m_settings copies the settings
// before m_products moves them away. The statement is a copy of Q_Produtos, and a filter put into
// it stays with this object.
ProdutoAgregarConfiguracao::ProdutoAgregarConfiguracao(
    db::DatabaseConnection &connection, FormatSettings settings)
    : m_connection(connection)
    , m_settings(settings)
    , m_products(std::move(settings))
    , m_productStatement(Q_Produtos())
{
}

std::optional<QString> ProdutoAgregarConfiguracao::periodProblem(const QDate &start, const QDate &end)
{
    // Validity is tested first because an invalid date sorts before a valid one: a missing end
    // would otherwise be reported as a start after the end. Equal dates pass, as a period of one
    // day.
    if (!end.isValid() || !start.isValid())
        return QStringLiteral("Periodo não preenchido corretamente!");
    if (start > end)
        return QStringLiteral("Data inicial maior que a data final!");
    return std::nullopt;
}

// Uses the values remembered by load(), not the company selected now, so a reread matches the list
// on screen even after the company field has moved. A blank company is bound as null, which equals
// nothing in SQL and gives no rows.
void ProdutoAgregarConfiguracao::bindProductQuery(db::SqlStatement &query) const
{
    query.bindVariant(QStringLiteral("codigo_empresa"),
        isBlank(m_loadedCompany) ? QVariant() : QVariant(m_loadedCompany.toDouble()));
    query.bindDate(QStringLiteral("data_ini"), m_loadedStart);
    query.bindDate(QStringLiteral("data_fim"), m_loadedEnd);
}

void ProdutoAgregarConfiguracao::load(const QDate &start, const QDate &end)
{
    m_products.setRows({});
    // These must be set before bindProductQuery(), which reads them.
    m_loadedCompany = m_companies.currentCode();
    m_loadedStart = start;
    m_loadedEnd = end;
    // Named so that it lasts until load() returns or throws; an unnamed temporary would end on
    // this line.
    const LongWork loading;
    db::SqlStatement query(m_connection, m_productStatement);
    bindProductQuery(query);
    query.open();
    const ProductColumns columns(query);
    QList<ProductRow> rows;
    for (; !query.eof(); query.next())
        rows << productRowOf(query, columns);
    // Counted before the move, which leaves rows without its contents.
    const qsizetype loaded = rows.size();
    m_products.setRows(std::move(rows));
    qCInfo(log::products) << "lista de produtos carregada:" << loaded << "produtos";
}

QVariant ProdutoAgregarConfiguracao::lookupAgregarKey(double codigoAgregar)
{
    db::SqlStatement lookup(m_connection, codeLookupStatement());
    lookup.bindDouble(QStringLiteral("codigo_agregar"), codigoAgregar);
    lookup.open();
    return lookup.eof() ? QVariant() : lookup.value(QStringLiteral("ID_PRODUTO_AGREGAR"));
}

// A row without a product record gives 0, the same number that nvl() yields for it in reread().
double ProdutoAgregarConfiguracao::sequencialOf(int row) const
{
    const QVariant sequencial = m_products.row(row).sequencialProduto;
    return isBlank(sequencial) ? 0 : sequencial.toDouble();
}

void ProdutoAgregarConfiguracao::link(int row, double idProdutoAgregar)
{
    db::SqlStatement statement(m_connection, linkStatement());
    statement.bindDouble(QStringLiteral("ID_PRODUTO_AGREGAR"), idProdutoAgregar);
    statement.bindDouble(QStringLiteral("SEQUENCIAL_PRODUTO"), sequencialOf(row));
    statement.execute();
}

void ProdutoAgregarConfiguracao::unlink(int row)
{
    db::SqlStatement statement(m_connection, unlinkStatement());
    statement.bindDouble(QStringLiteral("SEQUENCIAL_PRODUTO"), sequencialOf(row));
    statement.execute();
}

// Typing 12 looks up code 12; if its key is 7, then 7 is what the product stores. A text that is
// not a number throws before any statement runs, so the row is neither changed nor reread.
bool ProdutoAgregarConfiguracao::commitTypedCode(int row, const QString &typed)
{
    bool known = true;
    if (typed.isEmpty()) {
        unlink(row);
    } else {
        double codigo = 0;
        if (!m_settings.toDouble(typed, &codigo))
            throw ConversionError(QStringLiteral("'%1' não é um valor numérico válido.").arg(typed));
        const QVariant key = lookupAgregarKey(codigo);
        known = !isBlank(key);
        if (known)
            link(row, key.toDouble());
    }
    // Runs for an unknown code too: the row's change signal makes the view show the stored code
    // again.
    reread(row);
    return known;
}

QString ProdutoAgregarConfiguracao::unknownCodeMessage(const QString &typed)
{
    return QStringLiteral("Código do AGREGAR %1 não encontrado na tabela.").arg(typed);
}

// The choice is already a key, so no code lookup is needed. Nothing chosen leaves the link as it
// is; it does not unlink.
void ProdutoAgregarConfiguracao::linkBySearchResult(int row, const QVariant &chosen)
{
    if (isBlank(chosen))
        return;
    link(row, chosen.toDouble());
    reread(row);
}

// The changed row is read with the load's own statement, kept unchanged inside an inline view and
// restricted to the row's product, so the server reads one product's movements instead of the
// whole period's. A row without a product record is matched as 0, like the link statements pass it.
void ProdutoAgregarConfiguracao::reread(int row)
{
    // Wraps m_productStatement rather than Q_Produtos(), so a filter put into the loaded statement
    // applies here as well.
    QStringList lines = { QStringLiteral("select * from (") };
    lines << m_productStatement << QStringLiteral(") relido")
          << QStringLiteral("where nvl(relido.sequencial_produto, 0) = :sequencial_relido");
    db::SqlStatement query(m_connection, lines);
    bindProductQuery(query);
    query.bindDouble(QStringLiteral("sequencial_relido"), sequencialOf(row));
    query.open();
    // One product may stand in both branches (as a sale and as a raw material); the row keeps its
    // own code and description.
    const ProductRow &current = m_products.row(row);
    std::optional<ProductRow> found;
    const ProductColumns columns(query);
    for (; !query.eof(); query.next()) {
        const ProductRow candidate = productRowOf(query, columns);
        const bool same = candidate.codigoProduto == current.codigoProduto
            && candidate.descricaoProduto == current.descricaoProduto;
        // The first row is kept as a fallback and a row with the same code and description
        // replaces it. If the sale comes first and the list row is the raw material, found holds
        // the sale for one pass and then the raw material, where the loop stops.
        if (same || !found)
            found = candidate;
        if (same)
            break;
    }
    // When the query returns nothing, the list row keeps its old values.
    if (found)
        m_products.replaceRow(row, *found);
}

// The column headed "Código" holds ID_PRODUTO_AGREGAR, so a choice belongs in linkBySearchResult()
// and not in commitTypedCode(), which expects a CODIGO_AGREGAR.
QString ProdutoAgregarConfiguracao::agregarSearchStatement()
{
    return QStringLiteral(
        " SELECT t.descricao \"Descrição\",            t.ID_PRODUTO_AGREGAR \"Código\"     FROM "
        "vorta_ven.produto_agregar t   Order by t.descricao               ");
}

} // namespace agregar::products
