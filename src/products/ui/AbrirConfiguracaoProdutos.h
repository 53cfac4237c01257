#pragma once

#include "products/ui/TF_ProdutoAgregar.h"

#include <QDate>

class QWidget;

namespace agregar::products::ui {

// The export's product check hands over here once key list 2 holds the products without a link:
// the configuration window is created, set to the export's company and period, its product list
// restricted to the key list for the rest of its life, loaded, shown modally and released.
// Database errors propagate to the export run.
void AbrirConfiguracaoProdutos(QWidget *parent, db::DatabaseConnection &connection,
    search::ui::TF_PesquisaGlobal7 &pesquisa, double codigoEmpresa, const QDate &dataInicial,
    const QDate &dataFinal, const ProdutoAgregarOptions &options = {});

} // namespace agregar::products::ui
