/*
 * Runs the import subcommand: it parses the options, opens a session, tells which encoding the
 * file was read as and then hands the path to the importer. The importer passes running counts
 * back through a callback. Progress goes to err() and the closing summary to out(), so the two can
 * be redirected apart. Errors leave as exceptions, which main turns into exit codes.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "Session.h"

#include "products/ProdutoAgregarImportacao.h"

namespace agregar::cli {

int runImport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Importa a tabela de produtos AGREGAR da Secretaria (arquivo CSV)."));
    parser.addHelpOption();
    addConnectionOptions(parser);
    parser.addPositionalArgument(QStringLiteral("FILE"),
        QStringLiteral("Planilha CSV separada por ponto e vírgula, em Windows-1252 ou UTF-8 (detectado)."));
    // A value here means the command is already finished, and it becomes the exit code.
    if (const std::optional<int> done = parseCommand(parser, arguments, QStringLiteral("agregar import"), 1))
        return *done;
    if (parser.positionalArguments().size() != 1)
        throw UsageError(QStringLiteral("Informe um arquivo a importar."));
    const QString path = parser.positionalArguments().first();
    // No company is passed, and the access argument is left at its read-write default because the
    // import changes the product table.
    auto library = openSession(parser, QString());
    err() << "Arquivo lido como "
          << products::encodingName(products::ProdutoAgregarImportacao::encodingOf(path)) << "." << Qt::endl;
    products::ProdutoAgregarImportacao import(library->DBXConnection());
    const products::ImportProgress done = import.run(path, [](const products::ImportProgress &progress) {
        // Only multiples of 500 are shown: with 1200 rows read, 500 and 1000 can print but 1200
        // cannot. The final counts come from the summary below.
        if (progress.rowsRead % 500 == 0)
            err() << "linhas lidas: " << progress.rowsRead << ", incluídas: " << progress.inserted
                  << ", alteradas: " << progress.updated << ", ignoradas (código 0): " << progress.skipped
                  << Qt::endl;
    });
    out() << products::importSummary(done) << Qt::endl;
    return ExitOk;
}

} // namespace agregar::cli
