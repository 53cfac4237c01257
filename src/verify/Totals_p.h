#pragma once

#include "verify/Findings_p.h"
#include "verify/FolderCheck.h"

#include <QList>

#include <optional>
#include <vector>

// What a conference shows of each file beside its findings: the sums of its amounts, quantities,
// weights and head counts, the span of its emission dates.
namespace agregar::verify::filecheck {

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

    // Each line the check cut into fields, with what the check found of them; emissionDay: dayIn
    // of its emission date.
    void addLine(const ParsedLine &line, const FieldsChecked &fields, int emissionDay);

private:
    // Nothing when the field breaks its syntax at its place; clean: the check found it clean there.
    static std::optional<qint64> valueAt(const FieldShape &field, QStringView line, bool clean);
    static void addToTotal(ColumnTotal &total, std::optional<qint64> value);
    void noteEmission(int day);

    const FileShape &m_shape;
    FileCheck &m_result;
    std::vector<int> m_summedFields; // one per total, in the same order
    std::vector<std::optional<qint64>> m_lastValues; // of the line before, one per total
    int m_firstDay = 0; // yyyymmdd of the emission dates' span, 0 before the first
    int m_lastDay = 0;
};

} // namespace agregar::verify::filecheck
