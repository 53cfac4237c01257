#pragma once

#include <QStringList>

namespace agregar::products {

// The configuration window's product list (with its "/*FILTRO_PRODUTOS*/" marker in each
// branch) and company list, line by line as they are sent to the ERP database.

const QStringList &Q_Produtos();
const QStringList &Q_Empresa();

// The configuration window's code lookup (takes :codigo_agregar), and the link and unlink of a
// product (:ID_PRODUTO_AGREGAR, :SEQUENCIAL_PRODUTO).
const QStringList &codeLookupStatement();
const QStringList &linkStatement();
const QStringList &unlinkStatement();

// The import's lookup by code (:CODIGO_AGREGAR) and its insert and update blocks, each a unit
// that commits.
const QStringList &importLookupStatement();
const QStringList &importInsertBlock();
const QStringList &importUpdateBlock();
// The AGREGAR table's rows as the import starts, so that it can tell a row it stores unchanged.
const QStringList &importStoredRowsStatement();

} // namespace agregar::products
