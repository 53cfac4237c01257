#pragma once

#include "db/RowSource.h"
#include "export/FieldRules.h"
#include "base/FormatSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace agregar::exporting {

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
};

// Each layout is fed by the source statement of the same name.
const FileLayout &layoutEmpresas();
const FileLayout &layoutProdutos();
const FileLayout &layoutNotasEnt();
const FileLayout &layoutNotasEntFilho();
const FileLayout &layoutNotasSai();
const FileLayout &layoutNotasSaiFilho();
// The six file names, in writing order.
QStringList agregarFileNames();

// The line for the current row, without its line end.
QString buildLine(const FileLayout &layout, const db::RowSource &row, const FormatSettings &settings);

} // namespace agregar::exporting
