#pragma once

#include "export/AgregarFileCheck.h"
#include "export/FileCheckFindings_p.h"

#include <QList>

#include <optional>

// What a conference shows of each file beside its findings: the sums of its amounts, quantities,
// weights and head counts, the span of its emission dates.
namespace agregar::exporting::filecheck {

// A summed field that follows its layout's syntax at its place (digits, and for amounts a point
// before the last two) in hundredths.
qint64 hundredthsOf(const FieldShape &field, QStringView text);

// The sums read each field as the state's programme does: at its place in the layout, whatever the
// length of the line, and only when it follows its syntax; every other line is counted out of the
// sum.
class FileTotals
{
public:
    FileTotals(const FileShape &shape, FileCheck &result);

    // Each line the check cut into fields.
    void addLine(const ParsedLine &line);

private:
    void addToTotal(ColumnTotal &total, const FieldShape &field, QStringView line);
    void noteEmission(QStringView text);

    const FileShape &m_shape;
    FileCheck &m_result;
    QList<int> m_summedFields; // one per total, in the same order
};

} // namespace agregar::exporting::filecheck
