/*
 * Runs the compare command: two folders, the old one first, go to verify::compareAgregarFolders,
 * and the result is printed as text or JSON. Exit code 0 means identical and 1 different; a
 * FileError while reading gives 2 and no report, so a script can tell a difference from a failed
 * read.
 */
#include "CommandLine.h"
#include "Commands.h"

#include "verify/ComparisonReport.h"

namespace agregar::cli {

int runCompare(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Compara campo a campo os arquivos do AGREGAR-RS de duas pastas (por exemplo, os do sistema "
        "anterior e os do módulo). Código de saída 0 idênticos, 1 diferentes, 2 quando uma pasta ou um "
        "arquivo não pode ser lido."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("json"), QStringLiteral("Relatório em JSON, para outros programas.") });
    parser.addPositionalArgument(QStringLiteral("OLD"), QStringLiteral("Pasta com os arquivos antigos."));
    parser.addPositionalArgument(QStringLiteral("NEW"), QStringLiteral("Pasta com os arquivos novos."));
    if (const std::optional<int> done = parseCommand(parser, arguments, QStringLiteral("agregar compare"), 2))
        return *done;
    // parseCommand() lets up to two arguments through, so only none or one ends here.
    if (parser.positionalArguments().size() != 2)
        throw UsageError(QStringLiteral("Informe as duas pastas a comparar: a antiga e a nova."));
    // Declared outside the try, so that the catch covers the comparison alone and not the making
    // of the report.
    verify::FolderComparison comparison;
    try {
        comparison = verify::compareAgregarFolders(
            parser.positionalArguments().at(0), parser.positionalArguments().at(1));
    } catch (const FileError &error) {
        err() << error.text() << Qt::endl;
        return ExitUnreadable;
    }
    if (parser.isSet(QStringLiteral("json")))
        out() << QString::fromUtf8(verify::comparisonReportJson(comparison).toJson()) << Qt::flush;
    else
        out() << verify::comparisonReportText(comparison) << Qt::flush;
    return comparison.identical() ? ExitOk : ExitError;
}

} // namespace agregar::cli
