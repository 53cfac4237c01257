#pragma once

#include <QLoggingCategory>

// One logging category per area, silent unless enabled through QT_LOGGING_RULES
// (for example QT_LOGGING_RULES="agregar.*=true"). They tell what ran and how long it took:
// statement names and times, connections, files and their line counts. Never a value read or
// written, never a password.
namespace agregar::log {

Q_DECLARE_LOGGING_CATEGORY(db)
Q_DECLARE_LOGGING_CATEGORY(erp)
Q_DECLARE_LOGGING_CATEGORY(host)
Q_DECLARE_LOGGING_CATEGORY(exporting)
Q_DECLARE_LOGGING_CATEGORY(products)
Q_DECLARE_LOGGING_CATEGORY(search)
Q_DECLARE_LOGGING_CATEGORY(preview)

} // namespace agregar::log
