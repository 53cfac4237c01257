#pragma once

namespace agregar::erp {

// Makes every SQLite connection of this process an ERP session (routines installed, user logged
// on), embedded or through the SQLite ODBC driver. Programs, the module and test fixtures call it once before
// connecting.
void registerEmbeddedSession();

} // namespace agregar::erp
