/*
 * Builds a demonstration SQLite database: createDemoDatabase makes it, the module's own import
 * loads the AGREGAR table, and linkDemoProducts finishes it. The work is done on a temporary file
 * beside the target, which takes the target's name only once everything has succeeded. That file
 * and its SQLite companions are registered for removal on an interrupt, and success and failure
 * alike end by deleting what remains and taking the registration back. runDemoDb() fills
 * erp::DemoOptions from the command line and leaves errors to its caller.
 */
#include "CommandLine.h"
#include "Commands.h"

#include "base/AgregarError.h"
#include "base/InterruptCleanup.h"
#include "base/TemporaryFileName.h"
#include "erp/DemoDatabase.h"
#include "host/ModuleConfig.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "products/ProdutoAgregarImportacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace agregar::cli {
namespace {

QString defaultStateFile()
{
    return shippedFile(
        QStringLiteral(AGREGAR_INSTALLED_DATA_DIR), QStringLiteral("produtos_agregar_exemplo.csv"));
}

// The AGREGAR table is loaded the way users load it: through the module's import, in a session of
// the demo user.
void importStateTable(const erp::DemoOptions &options, const QString &stateFile)
{
    // Local to this function, so the session object is gone before buildDemoDatabase() renames the
    // file.
    TGlobal_Library library;
    library.setRolePassword(options.rolePassword);
    // The file being built has a temporary name, which does not tell that it is a SQLite file.
    library.DBSyncXE(
        ParameterBlock::fromText(QStringLiteral("SERVER NAME=sqlite:%1\nUSER NAME=%2\nPASSWORD=%3\n")
                                     .arg(options.path, options.user, options.password)));
    products::ProdutoAgregarImportacao(library.DBXConnection()).run(stateFile);
    // QSqlDatabase is a handle: even a copy works on the session's own connection.
    QSqlDatabase db = library.DBXConnection().database();
    erp::linkDemoProducts(db);
}

// The database file and the files SQLite keeps beside it while it is open.
QStringList databaseFiles(const QString &path)
{
    // For x.db these are x.db-wal, x.db-shm and x.db-journal; which of them exist depends on the
    // journal mode and the moment.
    return { path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
        path + QStringLiteral("-journal") };
}

void removeDatabaseFiles(const QString &path)
{
    for (const QString &file : databaseFiles(path)) {
        // Removing a missing file merely returns false, which is the normal case for the database
        // itself after a successful rename. The registration is taken back last, so an interrupt
        // in between still cleans up.
        QFile::remove(file);
        interrupt::keepOnInterrupt(file);
    }
}

// What a killed earlier build left beside the target.
void removeLeftovers(const QString &target)
{
    const QFileInfo info(target);
    const QDir dir = info.absoluteDir();
    // The filter is made from the target's own file name. QDir::Hidden is needed to list names
    // that begin with a dot.
    for (const QString &name :
        dir.entryList({ temporaryNameFilter(info.fileName()) }, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}

// Builds the database under a temporary name and gives it its name only when complete: a
// failure or an interrupt leaves no half-built database, and an older one stays until then.
erp::DemoSummary buildDemoDatabase(erp::DemoOptions options, const QString &stateFile)
{
    // options is a copy, so its path can point to the temporary file while target keeps the name
    // asked for.
    const QString target = options.path;
    // Tested before anything is removed or built, so a refusal changes nothing on disk.
    if (QFileInfo::exists(target) && !options.replaceExisting)
        throw FileError(QStringLiteral("O arquivo já existe: %1").arg(target));
    removeLeftovers(target);
    options.path = temporaryNameBeside(target);
    interrupt::installCleanup();
    // Registered before the first of the files is created, so an interrupt never finds one that is
    // not on the list.
    for (const QString &file : databaseFiles(options.path))
        interrupt::removeOnInterrupt(file);
    try {
        erp::DemoSummary summary = erp::createDemoDatabase(options);
        importStateTable(options, stateFile);
        // renameOver tells a failure as text, empty on success. The FileError made from it passes
        // through the catch below, which removes the temporary files.
        const QString failure = renameOver(options.path, target);
        if (!failure.isEmpty())
            throw FileError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(target, failure));
        removeDatabaseFiles(options.path);
        // The summary was made for the temporary path; the user is told the final one.
        summary.path = target;
        return summary;
    } catch (...) {
        removeDatabaseFiles(options.path);
        throw;
    }
}

} // namespace

int runDemoDb(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Cria um banco de dados ERP de demonstração (SQLite)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Arquivo .db a criar."));
    parser.addOption({ QStringLiteral("scale"), QStringLiteral("Tamanho dos dados (1 = pequeno)."),
        QStringLiteral("N"), QStringLiteral("1") });
    parser.addOption({ QStringLiteral("seed"), QStringLiteral("Semente dos dados gerados."),
        QStringLiteral("S"), QStringLiteral("1") });
    parser.addOption({ QStringLiteral("user"), QStringLiteral("Usuário de demonstração (padrão: demo)."),
        QStringLiteral("USER"), QStringLiteral("demo") });
    parser.addOption(
        { QStringLiteral("demo-password"), QStringLiteral("Senha do usuário de demonstração (padrão: demo)."),
            QStringLiteral("PASSWORD"), QStringLiteral("demo") });
    parser.addOption({ QStringLiteral("agregar-file"),
        QStringLiteral("Arquivo da tabela AGREGAR a importar (padrão: o exemplo que acompanha o programa)."),
        QStringLiteral("FILE"), defaultStateFile() });
    parser.addOption({ QStringLiteral("replace"), QStringLiteral("Substitui o arquivo se ele já existir.") });
    if (const std::optional<int> done = parseCommand(parser, arguments, QStringLiteral("agregar demo-db"), 1))
        return *done;
    bool scaleOk = false;
    bool seedOk = false;
    erp::DemoOptions options;
    options.scale = parser.value(QStringLiteral("scale")).toInt(&scaleOk);
    options.seed = parser.value(QStringLiteral("seed")).toULongLong(&seedOk);
    // One usage text answers all these faults: no path, --scale 0, --scale abc or --seed abc. A
    // seed of 0 is accepted.
    if (parser.positionalArguments().size() != 1 || !scaleOk || options.scale < 1 || !seedOk)
        throw UsageError(QStringLiteral("uso: agregar demo-db PATH [--scale N] [--seed S] [--user U] "
                                        "[--demo-password P] [--agregar-file FILE] [--replace]"));
    options.path = parser.positionalArguments().first();
    options.user = parser.value(QStringLiteral("user"));
    options.password = parser.value(QStringLiteral("demo-password"));
    // Not an option of the command: it comes from ModuleConfig, and the same value goes to the
    // creation of the database and to the import's session.
    options.rolePassword = ModuleConfig::rolePassword();
    options.replaceExisting = parser.isSet(QStringLiteral("replace"));

    const erp::DemoSummary summary = buildDemoDatabase(options, parser.value(QStringLiteral("agregar-file")));
    out() << erp::demoSummaryText(summary) << Qt::flush;
    return ExitOk;
}

} // namespace agregar::cli
