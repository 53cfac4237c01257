#pragma once

#include <QStringList>

namespace agregar::exporting {

// The export window's statements, line by line as they are sent to the ERP database.
// They take :codigo_empresa (a number) and :data_ini, :data_fim (dates), except qryEmpresa.

const QStringList &qryEmpresa();
const QStringList &Q_ExpEmpresas();
const QStringList &Q_ExpProdutos();
const QStringList &Q_ExpNotasEnt();
const QStringList &Q_ExpNotasEntFilho();
const QStringList &Q_ExpNotasSai();
const QStringList &Q_ExpNotasSaiFilho();
const QStringList &Q_ValidaProdutosMateriaPrima();
const QStringList &Q_ValidaProdutosAgregar();

} // namespace agregar::exporting
