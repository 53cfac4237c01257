#pragma once

#include "base/FormatSettings.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace agregar::db {
class DatabaseConnection;
class SqlStatement;
} // namespace agregar::db

namespace agregar::products {

// The product filter marker of the product list and the filter the export's product check puts
// in its place: only the products of key list 2.
inline const QString kProductFilterMarker = QStringLiteral("/*FILTRO_PRODUTOS*/");
inline const QString kProductKeyListFilter = QStringLiteral(
    " AND EXISTS (SELECT 1 FROM VORTA.CLAUSULA_IN WHERE CHAVE = 2 AND NUMERO = PR.SEQUENCIAL_PRODUTO)");

// The companies the user may work with (Q_Empresa), with the row the company field stands on.
class CompanyListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void reload(db::DatabaseConnection &connection);
    // Positions on the company with exactly this code; false (and no move) when it is missing.
    bool locate(const QVariant &code);
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    // CODIGO_EMPRESA of the current row; Null when the list is empty.
    QVariant currentCode() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Company
    {
        QVariant code;
        QString name;
    };
    QList<Company> m_companies;
    int m_current = -1;
};

// One row of the product list.
struct ProductRow
{
    QVariant sequencialProduto; // Null for a raw material without a product record
    QString codigoProduto;
    QString descricaoProduto;
    QVariant idProdutoAgregar;
    QVariant codigoAgregar;
    QString descricaoProdutoAgregar;
};

// The product list (Q_Produtos) held in memory. Only the AGREGAR code is editable: a value
// committed there is handed on as codeCommitted, never stored by the model itself.
class ProductListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        CodigoProduto,
        DescricaoProduto,
        IdProdutoAgregar,
        CodigoAgregar,
        DescricaoProdutoAgregar,
        ColumnCount
    };

    explicit ProductListModel(FormatSettings settings, QObject *parent = nullptr);

    void setRows(QList<ProductRow> rows);
    void replaceRow(int row, const ProductRow &product);
    const ProductRow &row(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void codeCommitted(int row, const QString &typed);

private:
    QString numberText(const QVariant &value) const;

    FormatSettings m_settings;
    QList<ProductRow> m_rows;
};

// The data side of the product configuration: the company list, the product list for a company
// and period, and the links of products to the AGREGAR product table. Each link or unlink is its
// own statement, committed by the session, and the row is then read again from the database.
class ProdutoAgregarConfiguracao
{
public:
    ProdutoAgregarConfiguracao(db::DatabaseConnection &connection, FormatSettings settings);

    CompanyListModel &companies() { return m_companies; }
    ProductListModel &products() { return m_products; }
    // The product statement, line by line; the export's product check puts its filter here.
    QStringList &productStatement() { return m_productStatement; }

    // The period's message when it cannot be loaded: a date missing, or the start after the end.
    static std::optional<QString> periodProblem(const QDate &start, const QDate &end);

    // Loads the products of the company list's current company in the period, as long work
    // (LongWork). The list is emptied first and stays empty when the statement fails. Throws
    // DatabaseError.
    void load(const QDate &start, const QDate &end);

    // The code typed into a row: a code found links the product, an empty one unlinks it, an
    // unknown one changes nothing and gives false; the row is then read again, showing its stored
    // code. Throws ConversionError for a text that is not a number, DatabaseError.
    bool commitTypedCode(int row, const QString &typed);
    // What the clerk is told of a typed code that no AGREGAR row has: silence would look like a
    // link made.
    static QString unknownCodeMessage(const QString &typed);
    // The search dialog's choice (an AGREGAR key, or Null for nothing chosen).
    void linkBySearchResult(int row, const QVariant &chosen);

    // The search dialog's statement over the AGREGAR product table: description and key,
    // ordered by description.
    static QString agregarSearchStatement();

private:
    QVariant lookupAgregarKey(double codigoAgregar);
    void link(int row, double idProdutoAgregar);
    void unlink(int row);
    double sequencialOf(int row) const;
    void reread(int row);
    void bindProductQuery(db::SqlStatement &query) const;

    db::DatabaseConnection &m_connection;
    FormatSettings m_settings;
    CompanyListModel m_companies;
    ProductListModel m_products;
    QStringList m_productStatement;
    // The bindings of the last load, used again to read a changed row.
    QVariant m_loadedCompany;
    QDate m_loadedStart;
    QDate m_loadedEnd;
};

} // namespace agregar::products
