/*
 * Adds up chosen columns of an exported file and tracks its earliest and latest emission date,
 * writing both straight into the FileCheck it was given. The constructor picks the columns by file
 * name and opens one total for each; addLine then feeds every line to all of them. Fields that
 * can't be read are counted beside the sum instead of stopping it.
 */
#include "export/FileCheckTotals_p.h"

#include <QDate>

#include <algorithm>

namespace agregar::exporting::filecheck {

// Accepts a point or a comma as the separator, once, with at most two digits after it. "12.345", a
// second separator or a text without digits gives no value.
std::optional<qint64> hundredthsOf(QStringView text)
{
    text = text.trimmed();
    const bool negative = text.startsWith(u'-');
    if (negative)
        text = text.mid(1);
    qint64 hundredths = 0;
    int decimals = -1; // digits seen after the separator; -1 before it
    bool digits = false;
    for (const QChar ch : text) {
        if ((ch == u'.' || ch == u',') && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (ch < u'0' || ch > u'9' || decimals >= 2)
            return std::nullopt;
        // Eighteen digits already exceed any field of the layouts; a longer text is no amount.
        if (hundredths > 99'999'999'999'999'999LL / 10)
            return std::nullopt;
        hundredths = hundredths * 10 + (ch.unicode() - u'0');
        digits = true;
        if (decimals >= 0)
            ++decimals;
    }
    if (!digits)
        return std::nullopt;
    // Brings every text to two decimals: "12,5" arrives as 125 with one decimal and becomes 1250;
    // "7" has no separator and is scaled twice, to 700.
    for (int missing = std::max(decimals, 0); missing < 2; ++missing)
        hundredths *= 10;
    return negative ? -hundredths : hundredths;
}

QStringList summedColumns(const QString &fileName)
{
    if (fileName == layoutNotasEnt().fileName)
        return { QStringLiteral("valor_total") };
    if (fileName == layoutNotasEntFilho().fileName)
        return { QStringLiteral("quantidade_cabecas"), QStringLiteral("peso_vivo_cabeca"),
            QStringLiteral("peso_da_carcaca") };
    if (fileName == layoutNotasSai().fileName)
        return { QStringLiteral("valor_total"), QStringLiteral("valor_icms"), QStringLiteral("icms_st") };
    if (fileName == layoutNotasSaiFilho().fileName)
        return { QStringLiteral("quantidade"), QStringLiteral("peso") };
    return {};
}

FileTotals::FileTotals(const FileShape &shape, FileCheck &result)
    : m_shape(shape)
    , m_result(result)
{
    for (const QString &column : summedColumns(shape.fileName)) {
        m_result.totals.append({ column, 0, 0, false });
        // Total i and field i belong together in addLine, so result.totals must be empty when this
        // object is built.
        m_summedFields.append(shape.indexOf(column));
    }
}

void FileTotals::addLine(const ParsedLine &line)
{
    for (int i = 0; i < m_summedFields.size(); ++i)
        addToTotal(m_result.totals[i], m_shape.fields.at(m_summedFields.at(i)), line.text);
    noteEmission(line.value(m_shape.emission));
}

void FileTotals::addToTotal(ColumnTotal &total, const FieldShape &field, QStringView line)
{
    const QStringView text = line.mid(field.start, field.width);
    // A line that ends early yields a shorter text here; the width test comes first, so
    // contentFinding sees full-width fields only.
    const bool readable = text.size() == field.width && !isError(contentFinding(field, text));
    const std::optional<qint64> value = readable ? hundredthsOf(text) : std::nullopt;
    if (!value) {
        ++total.unreadable;
        return;
    }
    // Once a sum has overflowed its mark stays and nothing more is added, so hundredths is no
    // longer a sum to show.
    if (!total.overflowed)
        total.overflowed = __builtin_add_overflow(total.hundredths, *value, &total.hundredths);
}

void FileTotals::noteEmission(QStringView text)
{
    const QDate date = dateIn(text);
    if (!date.isValid())
        return;
    // Both dates start out invalid, so the first valid one becomes the earliest and the latest at
    // once.
    if (!m_result.firstEmission.isValid() || date < m_result.firstEmission)
        m_result.firstEmission = date;
    if (!m_result.lastEmission.isValid() || date > m_result.lastEmission)
        m_result.lastEmission = date;
}

} // namespace agregar::exporting::filecheck
