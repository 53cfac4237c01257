#pragma once

#include "export/AgregarFileCheck.h"
#include "export/FileCheckFindings_p.h"
#include "export/FileCheckKeyTable_p.h"

#include <QList>

#include <optional>

// What a conference shows of each file beside its findings: the invoices it names, the sums of its
// amounts, quantities, weights and head counts, the span of its emission dates.
namespace agregar::exporting::filecheck {

// A field of an amount, a quantity or a head count in hundredths: digits with at most two decimals
// after a point or a comma, a leading "-", blanks around; nothing for any other text.
std::optional<qint64> hundredthsOf(QStringView text);

class FileTotals
{
public:
    FileTotals(const FileShape &shape, FileCheck &result, const CheckLimits &limits);

    // Each line the check cut into fields.
    void addLine(const ParsedLine &line);
    // Writes what was counted into the file's result.
    void finish();

private:
    void addToTotal(ColumnTotal &total, const QString &text);
    void noteEmission(const QString &text);

    FileCheck &m_result;
    QList<int> m_summedFields; // one per total, in the same order
    int m_number;
    int m_date;
    int m_document;
    std::optional<KeyTable> m_invoices; // only for the files of invoices and their items
};

} // namespace agregar::exporting::filecheck
