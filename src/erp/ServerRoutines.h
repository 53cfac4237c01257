#pragma once

struct sqlite3;

namespace agregar::erp {

// Makes an open SQLite connection behave as an ERP session: registers the emulated server
// routines and Oracle's functions (named as db/OracleDialect.h writes them) with the state of one
// session (database user, current company), and turns on Oracle's case-sensitive LIKE.
// Without Qt, so that one definition of each routine serves both the connections the module opens
// itself and, built as a loadable SQLite extension (libagregar_routines), those that the SQLite
// ODBC driver opens, in whatever process and for whatever architecture that driver runs.
// Throws std::runtime_error with SQLite's message.
void installServerRoutines(sqlite3 *db);

} // namespace agregar::erp
