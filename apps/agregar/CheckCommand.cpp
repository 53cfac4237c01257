/*
 * Runs the check command: one folder is checked by verify::checkAgregarFolder, the result is saved
 * as a summary if one was asked for, and the report goes to standard output as text or JSON. The
 * count of errors decides between exit codes 0 and 1, while a folder or file that cannot be read
 * gives 2 and no report.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "SummaryOption.h"

#include "verify/CheckReport.h"

namespace agregar::cli {

int runCheck(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Verifica os arquivos do AGREGAR-RS de uma pasta antes do envio à Secretaria. "
        "Código de saída 0 sem erros, 1 com erros, 2 quando a pasta ou um arquivo não pode ser lido."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("json"), QStringLiteral("Relatório em JSON, para outros programas.") });
    addSummaryOption(parser);
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("Pasta com os arquivos gerados."));
    if (const std::optional<int> done = parseCommand(parser, arguments, QStringLiteral("agregar check"), 1))
        return *done;
    // parseCommand() has already turned down a second argument, so only a missing folder ends
    // here.
    if (parser.positionalArguments().size() != 1)
        throw UsageError(QStringLiteral("Informe uma pasta a verificar."));
    const QString folder = parser.positionalArguments().first();
    // The path is settled before the check but written to only after it, so an unreadable folder
    // produces no summary.
    const QString summary = summaryFile(parser, folder);
    verify::FolderCheck check;
    try {
        check = verify::checkAgregarFolder(folder);
    } catch (const FileError &error) {
        err() << error.text() << Qt::endl;
        return ExitUnreadable;
    }
    // A folder conferred on its own: its company and generation are not known from the files.
    if (!summary.isEmpty())
        writeSummary(summary, verify::ConferenceHeader { {}, {}, {}, {}, folder, {} }, check);
    if (parser.isSet(QStringLiteral("json")))
        out() << QString::fromUtf8(verify::checkReportJson(check).toJson()) << Qt::flush;
    else
        out() << verify::checkReportText(check) << Qt::flush;
    return check.errors() == 0 ? ExitOk : ExitError;
}

} // namespace agregar::cli
