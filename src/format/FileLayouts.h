#pragma once

#include "base/FormatSettings.h"
#include "db/RowSource.h"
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

// Makes the lines of one file from the rows of its query. The columns are looked up once, when
// it is made on the opened query (an unknown column is a DatabaseError); each line is written in
// Windows-1252 straight from the values as the database holds them where it can.
class LineFormatter
{
public:
    LineFormatter(const FileLayout &layout, const db::RowSource &rows, const FormatSettings &settings);
    // Appends the current row's line and its CR LF. A control character in a value (below 0x20, or
    // 0x7F: a line end, a tab, a NUL) would break the line or shift its columns: it is written as a
    // space, and the field's index is set in the returned mask (0 when every value was clean).
    quint64 appendLine(QByteArray &out) const;

private:
    const FileLayout &m_layout;
    const db::RowSource &m_rows;
    const FormatSettings &m_settings;
    QList<int> m_columns; // each field's column position
};

} // namespace agregar::format
