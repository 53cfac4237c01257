#pragma once

#include "format/FieldRules.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace agregar::format {

struct FieldLayout
{
    QString column;
    FieldRule rule;
    int width; // the field's nominal length
};

// One AGREGAR-RS file: its name and the fields of each line, in order, without separators.
struct FileLayout
{
    QString fileName;
    QList<FieldLayout> fields;
    // The columns that identify a line of the file whatever its place: a party or product by its
    // code, an invoice by its number and its issuer or recipient, an item by its number besides.
    // Not the emission date: an invoice whose date was corrected stays the same invoice.
    QStringList keyColumns {};
};

// Each layout is fed by the source statement of the same name.
const FileLayout &layoutEmpresas();
const FileLayout &layoutProdutos();
const FileLayout &layoutNotasEnt();
const FileLayout &layoutNotasEntFilho();
const FileLayout &layoutNotasSai();
const FileLayout &layoutNotasSaiFilho();
// The six layouts, in writing order: every list of the files is made from this one.
const QList<const FileLayout *> &agregarLayouts();
// The six file names, in writing order.
QStringList agregarFileNames();

} // namespace agregar::format
