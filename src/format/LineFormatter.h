#pragma once

#include "base/FormatSettings.h"
#include "db/RowSource.h"
#include "format/FileLayouts.h"

#include <QByteArray>
#include <QList>

namespace agregar::format {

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
