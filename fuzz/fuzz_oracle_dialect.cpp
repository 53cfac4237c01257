#include "FuzzCheck.h"
#include "base/AgregarError.h"
#include "db/OracleDialect.h"
#include "erp/EmbeddedRoutines.h"
#include "erp/ErpSchema.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

using namespace agregar;
using agregar::fuzz::require;

namespace {

// An embedded ERP database in memory: translated statements are prepared against the real
// schema and routines, so that name and function rewrites reach SQLite's own checks.
sqlite3 *erpDatabase()
{
    static sqlite3 *handle = [] {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        require(db.open(), "the in-memory database opens");
        erp::createSchema(db);
        erp::installRoutines(db);
        return *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
    }();
    return handle;
}

void checkPrepares(const db::SqliteStatement &statement)
{
    const QByteArray sql = statement.sql.toUtf8();
    sqlite3_stmt *prepared = nullptr;
    const char *tail = nullptr;
    // An SQL error is an acceptable answer; only a crash or a sanitizer report is a finding.
    if (sqlite3_prepare_v2(erpDatabase(), sql.constData(), int(sql.size()), &prepared, &tail) != SQLITE_OK)
        return;
    if (prepared) {
        require(sqlite3_bind_parameter_count(prepared) == statement.parameterNames.size(),
            "one parameter name per placeholder");
        require(
            *tail == '\0' || QByteArray(tail).trimmed().isEmpty(), "one statement per translated statement");
    }
    sqlite3_finalize(prepared);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The SQL driver plugin loads only with an application object.
    static QCoreApplication application(*argc, *argv);
    erpDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    db::SqliteTranslation translation;
    try {
        translation = db::translateOracleToSqlite(fuzz::utf8Text(data, size));
    } catch (const DatabaseError &) {
        return 0;
    }
    require(
        !translation.statements.isEmpty() || translation.isBlock, "a plain statement gives one statement");
    for (const db::SqliteStatement &statement : translation.statements)
        checkPrepares(statement);
    return 0;
}
