/*
 * Opens the product configuration window for a given company and period, with its product
 * statement narrowed first, and shows it only if loading was not abandoned.
 */
#include "products/ui/AbrirConfiguracaoProdutos.h"

#include "host/U_VORTA7.h"
#include "products/ui/ActionAbandoned.h"

namespace agregar::products::ui {

void AbrirConfiguracaoProdutos(QWidget *parent, db::DatabaseConnection &connection,
    search::ui::TF_PesquisaGlobal7 &pesquisa, double codigoEmpresa, const QDate &dataInicial,
    const QDate &dataFinal, const ProdutoAgregarOptions &options)
{
    TF_ProdutoAgregar F_ProdutoAgregar(connection, pesquisa, options, parent);
    F_ProdutoAgregar.setComboEmpresaKey(codigoEmpresa);
    F_ProdutoAgregar.setPeriodo(dataInicial, dataFinal);
    // Must come before localizar, so that the first load already uses the narrowed statement.
    vorta7::SubstituiNoSQL(
        F_ProdutoAgregar.configuracao().productStatement(), kProductFilterMarker, kProductKeyListFilter);
    try {
        F_ProdutoAgregar.localizar();
    } catch (const ActionAbandoned &) {
        return; // the period message was shown; the window is released unseen
    }
    F_ProdutoAgregar.exec();
}

} // namespace agregar::products::ui
