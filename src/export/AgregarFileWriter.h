#pragma once

#include "db/RowSource.h"
#include "export/FileLayouts.h"
#include "host/FormatSettings.h"

#include <QString>

namespace agregar::exporting {

// Writes every row from the current one to the last as one Windows-1252 line ending in CR LF,
// into folder + "/" + the layout's file name. Returns false, touching nothing, when there are no
// rows. The file replaces an older one only once it is complete: on any error the older file
// stays as it was, no partial file is left, and the error goes up (FileError for the file
// system, the row source's own errors as they are).
// The folder text unchanged, the separator, the file name (a trailing separator doubles, harmlessly).
QString agregarFilePath(const QString &folder, const FileLayout &layout);

bool writeAgregarFile(
    const QString &folder, const FileLayout &layout, db::RowSource &rows, const FormatSettings &settings);

} // namespace agregar::exporting
