#pragma once

#include <QString>

namespace agregar {

// A file is built under a temporary name beside its final one and renamed when complete. The
// names are recognisable, so that what a killed program left can be found and removed later.
// A purpose ("anterior") tells apart temporary files kept for another use.
QString temporaryNameBeside(const QString &path, const QString &purpose = QString());
// The name filter matching every temporary name made for a file of this name.
QString temporaryNameFilter(const QString &fileName);
// Renames a complete file over its final name, replacing what is there in one step. Returns the
// system's reason when it fails, otherwise an empty text.
QString renameOver(const QString &from, const QString &to);

} // namespace agregar
