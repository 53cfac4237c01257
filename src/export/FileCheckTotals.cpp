#include "export/FileCheckTotals_p.h"

#include <QDate>

#include <algorithm>

namespace agregar::exporting::filecheck {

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

FileTotals::FileTotals(const FileShape &shape, FileCheck &result, const CheckLimits &limits)
    : m_result(result)
    , m_number(shape.indexOf(QStringLiteral("nrnf")))
    , m_date(shape.indexOf(QStringLiteral("data_emissao")))
    , m_document(shape.indexOf(QStringLiteral("cnpjcpf")))
{
    for (const QString &column : summedColumns(shape.fileName)) {
        m_result.totals.append({ column, 0, 0, false });
        m_summedFields.append(shape.indexOf(column));
    }
    if (m_number >= 0)
        m_invoices.emplace(limits.trackedKeys);
}

void FileTotals::addLine(const ParsedLine &line)
{
    for (int i = 0; i < m_summedFields.size(); ++i)
        addToTotal(m_result.totals[i], line.value(m_summedFields.at(i)));
    if (m_date >= 0)
        noteEmission(line.value(m_date));
    if (m_invoices)
        m_invoices->insert(
            digestOf(invoiceKey(line.value(m_number), line.value(m_date), line.value(m_document))), 0);
}

void FileTotals::addToTotal(ColumnTotal &total, const QString &text)
{
    const std::optional<qint64> value = text.isNull() ? std::nullopt : hundredthsOf(text);
    if (!value) {
        ++total.unreadable;
        return;
    }
    if (!total.overflowed)
        total.overflowed = __builtin_add_overflow(total.hundredths, *value, &total.hundredths);
}

void FileTotals::noteEmission(const QString &text)
{
    const QDate date = dateIn(text);
    if (!date.isValid())
        return;
    if (!m_result.firstEmission.isValid() || date < m_result.firstEmission)
        m_result.firstEmission = date;
    if (!m_result.lastEmission.isValid() || date > m_result.lastEmission)
        m_result.lastEmission = date;
}

void FileTotals::finish()
{
    if (!m_invoices)
        return;
    m_result.documents = m_invoices->entries().size();
    m_result.documentsCapped = m_invoices->overflowed();
}

} // namespace agregar::exporting::filecheck
