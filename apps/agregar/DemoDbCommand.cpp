#include "CommandLine.h"
#include "Commands.h"

#include "erp/DemoDatabase.h"
#include "host/ModuleConfig.h"
#include "host/ParameterBlock.h"
#include "host/U_Global_Library.h"
#include "products/ProdutoAgregarImportacao.h"

#include <QCoreApplication>
#include <QDir>

namespace agregar::cli {
namespace {

QString defaultStateFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("produtos_agregar_exemplo.csv"));
}

// The AGREGAR table is loaded the way users load it: through the module's import, in a session of
// the demo user.
void importStateTable(const erp::DemoOptions &options, const QString &stateFile)
{
    TGlobal_Library library;
    library.setRolePassword(options.rolePassword);
    library.DBSyncXE(ParameterBlock::fromText(QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\n")
                                                  .arg(options.path, options.user, options.password)));
    products::ProdutoAgregarImport(library.DBXConnection).run(stateFile);
    QSqlDatabase db = library.DBXConnection.database();
    erp::linkDemoProducts(db);
}

} // namespace

int runDemoDb(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Cria um banco de dados ERP de demonstração (SQLite)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Arquivo .db a criar."));
    parser.addOption({QStringLiteral("scale"), QStringLiteral("Tamanho dos dados (1 = pequeno)."), QStringLiteral("N"),
                      QStringLiteral("1")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Semente dos dados gerados."), QStringLiteral("S"),
                      QStringLiteral("1")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("Usuário de demonstração (padrão: demo)."),
                      QStringLiteral("USER"), QStringLiteral("demo")});
    parser.addOption({QStringLiteral("demo-password"), QStringLiteral("Senha do usuário de demonstração (padrão: demo)."),
                      QStringLiteral("PASSWORD"), QStringLiteral("demo")});
    parser.addOption({QStringLiteral("agregar-file"),
                      QStringLiteral("Arquivo da tabela AGREGAR a importar (padrão: o exemplo que acompanha o programa)."),
                      QStringLiteral("FILE"), defaultStateFile()});
    parser.addOption({QStringLiteral("replace"), QStringLiteral("Substitui o arquivo se ele já existir.")});
    if (const std::optional<int> done = parseCommand(parser, arguments, QStringLiteral("agregar demo-db")))
        return *done;
    bool scaleOk = false;
    bool seedOk = false;
    erp::DemoOptions options;
    options.scale = parser.value(QStringLiteral("scale")).toInt(&scaleOk);
    options.seed = parser.value(QStringLiteral("seed")).toULongLong(&seedOk);
    if (parser.positionalArguments().size() != 1 || !scaleOk || options.scale < 1 || !seedOk)
        throw UsageError(QStringLiteral("uso: agregar demo-db PATH [--scale N] [--seed S] [--user U] "
                                        "[--demo-password P] [--agregar-file FILE] [--replace]"));
    options.path = parser.positionalArguments().first();
    options.user = parser.value(QStringLiteral("user"));
    options.password = parser.value(QStringLiteral("demo-password"));
    options.rolePassword = ModuleConfig::rolePassword();
    options.replaceExisting = parser.isSet(QStringLiteral("replace"));

    const erp::DemoSummary summary = erp::createDemoDatabase(options);
    importStateTable(options, parser.value(QStringLiteral("agregar-file")));
    out() << erp::demoSummaryText(summary) << Qt::flush;
    return ExitOk;
}

} // namespace agregar::cli
