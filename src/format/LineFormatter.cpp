#include "format/LineFormatter.h"

#include "base/Cp1252.h"

namespace agregar::format {

LineFormatter::LineFormatter(
    const FileLayout &layout, const db::RowSource &rows, const FormatSettings &settings)
    : m_layout(layout)
    , m_rows(rows)
    , m_settings(settings)
{
    Q_ASSERT(layout.fields.size() <= 64); // one bit of the cleaned mask each
    for (const FieldLayout &field : layout.fields)
        m_columns << rows.columnIndex(field.column);
}

namespace {

// Turns the control characters of the bytes from start on into spaces; whether there were any.
// In Windows-1252 every byte below 0x20, and 0x7F, is a control character and nothing else.
bool blankControlCharacters(QByteArray &out, qsizetype start)
{
    bool cleaned = false;
    char *bytes = out.data();
    for (qsizetype at = start; at < out.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x20 || byte == 0x7F) {
            bytes[at] = ' ';
            cleaned = true;
        }
    }
    return cleaned;
}

} // namespace

quint64 LineFormatter::appendLine(QByteArray &out) const
{
    quint64 cleaned = 0;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const FieldLayout &field = m_layout.fields.at(i);
        const int column = m_columns.at(i);
        const qsizetype start = out.size();
        if (!appendRawField(out, field.rule, field.width, m_rows.rawValue(column), m_settings))
            out += cp1252::encode(formatField(field.rule, field.width, m_rows.value(column), m_settings));
        if (blankControlCharacters(out, start))
            cleaned |= quint64(1) << i;
    }
    out += "\r\n";
    return cleaned;
}

} // namespace agregar::format
