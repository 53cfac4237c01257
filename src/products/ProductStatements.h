#pragma once

#include <QStringList>

namespace agregar::products {

// The configuration window's product list (with its "/*FILTRO_PRODUTOS*/" marker in each
// branch) and company list, line by line as they are sent to the ERP database.

const QStringList &Q_Produtos();
const QStringList &Q_Empresa();

} // namespace agregar::products
