#include "CommandLine.h"
#include "Commands.h"

#include "export/AgregarFileCheck.h"

namespace agregar::cli {

int runCheck(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Verifica os arquivos do AGREGAR-RS de uma pasta antes do envio à Secretaria. "
                       "Código de saída 0 sem erros, 1 com erros."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("json"), QStringLiteral("Relatório em JSON, para outros programas.") });
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("Pasta com os arquivos gerados."));
    if (const std::optional<int> done = parseCommand(parser, arguments))
        return *done;
    if (parser.positionalArguments().size() != 1) {
        err() << "Informe a pasta a verificar." << Qt::endl;
        return ExitUsage;
    }
    const exporting::FolderCheck check = exporting::checkAgregarFolder(parser.positionalArguments().first());
    if (parser.isSet(QStringLiteral("json")))
        out() << QString::fromUtf8(exporting::checkReportJson(check).toJson()) << Qt::flush;
    else
        out() << exporting::checkReportText(check) << Qt::flush;
    return check.errors() == 0 ? ExitOk : ExitError;
}

} // namespace agregar::cli
