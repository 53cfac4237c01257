/*
 * Adds up chosen columns of one file line by line and widens the span of its emission dates,
 * writing straight into the FileCheck it was given. The constructor sets up a total, a field index
 * and a remembered value per summed column, and the three lists share one index. addLine() reads a
 * value or reuses the one from the line before, then adds it, so lines have to come in the order
 * in which the check compared them.
 */
#include "verify/Totals_p.h"

#include <QDate>

#include <algorithm>

namespace agregar::verify::filecheck {

using namespace format;

qint64 hundredthsOf(const FieldShape &field, QStringView text)
{
    qint64 value = 0;
    for (const QChar ch : text) {
        // Without a branch: the point is in every amount, at a place the processor cannot guess.
        const bool point = ch == u'.';
        value = point ? value : value * 10 + (ch.unicode() - u'0');
    }
    // Dropping the point already leaves an amount in hundredths, 12.34 giving 1234; a plain number
    // has to be scaled, 15 giving 1500.
    return field.content == Content::Amount ? value : value * 100;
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
        m_summedFields.push_back(shape.indexOf(column));
    }
    // Nothing is remembered yet: an empty value would count as unreadable.
    m_lastValues.resize(m_summedFields.size());
}

void FileTotals::addLine(const ParsedLine &line, const FieldsChecked &fields, int emissionDay)
{
    const bool inPlace = line.text.size() == m_shape.nominalLength;
    ColumnTotal *totals = m_result.totals.data();
    for (size_t i = 0; i < m_summedFields.size(); ++i) {
        const int field = m_summedFields[i];
        // The masks hold 64 bits, so a summed field's index must lie between 0 and 63.
        const quint64 bit = quint64(1) << field;
        // An amount the line before held at the same place is read once.
        if (!(fields.inPlace && (fields.unchanged & bit)))
            m_lastValues[i] = valueAt(m_shape.fields.at(field), line.text, inPlace && (fields.clean & bit));
        addToTotal(totals[i], m_lastValues[i]);
    }
    noteEmission(emissionDay);
}

std::optional<qint64> FileTotals::valueAt(const FieldShape &field, QStringView line, bool clean)
{
    // mid() cuts short at the end of the line, which is why the width is tested before the syntax.
    const QStringView text = line.mid(field.start, field.width);
    // At its place an amount of the layout's width that follows the syntax has no sign.
    if (!clean && (text.size() < field.width || isError(contentFinding(field, text))))
        return std::nullopt;
    return hundredthsOf(field, text);
}

void FileTotals::addToTotal(ColumnTotal &total, std::optional<qint64> value)
{
    // After an overflow the sum is left alone and its number means nothing, while unreadable lines
    // are still counted.
    if (!value)
        ++total.unreadable;
    else if (!total.overflowed)
        total.overflowed = __builtin_add_overflow(total.hundredths, *value, &total.hundredths);
}

void FileTotals::noteEmission(int day)
{
    if (day == 0)
        return;
    if (m_firstDay == 0 || day < m_firstDay) {
        m_firstDay = day;
        m_result.firstEmission = dateOfDay(day);
    }
    // Not an else: the first date sets both ends of the span.
    if (day > m_lastDay) {
        m_lastDay = day;
        m_result.lastEmission = dateOfDay(day);
    }
}

} // namespace agregar::verify::filecheck
