#include "CommandLine.h"
#include "Commands.h"
#include "Session.h"

#include "products/ProdutoAgregarImportacao.h"

namespace agregar::cli {

int runImport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Importa a tabela de produtos AGREGAR da Secretaria (arquivo CSV)."));
    parser.addHelpOption();
    addConnectionOptions(parser);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Planilha CSV separada por ponto e vírgula."));
    if (const std::optional<int> done = parseCommand(parser, arguments))
        return *done;
    if (parser.positionalArguments().size() != 1) {
        err() << "Informe um arquivo a importar." << Qt::endl;
        return ExitUsage;
    }
    auto library = openSession(parser, QString());
    products::ProdutoAgregarImport import(library->DBXConnection, library->formatSettings());
    const auto report = [](const products::ImportProgress &progress) {
        err() << "linhas lidas: " << progress.rowsRead << ", incluídas: " << progress.inserted
              << ", alteradas: " << progress.updated << ", ignoradas (código 0): " << progress.skipped;
    };
    const products::ImportProgress done =
        import.run(parser.positionalArguments().first(), [&report](const products::ImportProgress &progress) {
            if (progress.rowsRead % 500 == 0) {
                report(progress);
                err() << Qt::endl;
            }
        });
    report(done);
    err() << Qt::endl;
    out() << "Importação do arquivo concluída." << Qt::endl;
    return ExitOk;
}

} // namespace agregar::cli
