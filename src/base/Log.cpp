#include "base/Log.h"

namespace agregar::log {

// Debug and information messages are off until a rule enables them.
Q_LOGGING_CATEGORY(db, "agregar.db", QtWarningMsg)
Q_LOGGING_CATEGORY(erp, "agregar.erp", QtWarningMsg)
Q_LOGGING_CATEGORY(host, "agregar.host", QtWarningMsg)
Q_LOGGING_CATEGORY(exporting, "agregar.export", QtWarningMsg)
Q_LOGGING_CATEGORY(products, "agregar.products", QtWarningMsg)
Q_LOGGING_CATEGORY(search, "agregar.search", QtWarningMsg)
Q_LOGGING_CATEGORY(preview, "agregar.preview", QtWarningMsg)

} // namespace agregar::log
