/*
 * Runs the layout-report subcommand, which writes the import layout report to a PDF. The options
 * are checked first, then the session is opened, and only then can a given company be checked,
 * since its list is queried through the session's connection. The report is built from that same
 * connection and the session's format settings.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "Session.h"

#include "preview/ReportOutput.h"
#include "products/ImportLayoutReport.h"

namespace agregar::cli {

int runLayoutReport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Grava em PDF o relatório do layout de importação de produtos AGREGAR, com o logotipo "
                       "da empresa e o usuário da sessão."));
    parser.addHelpOption();
    addConnectionOptions(parser);
    parser.addOption({ QStringLiteral("company"),
        QStringLiteral("Empresa da sessão, cujo logotipo sai no relatório."), QStringLiteral("N") });
    parser.addOption(
        { QStringLiteral("pdf"), QStringLiteral("Arquivo PDF a gravar."), QStringLiteral("FILE") });
    if (const std::optional<int> done
        = parseCommand(parser, arguments, QStringLiteral("agregar layout-report")))
        return *done;
    // value() is empty both when --pdf is missing and when it is given with no text, so one test
    // covers both cases.
    const QString pdf = parser.value(QStringLiteral("pdf"));
    if (pdf.isEmpty())
        throw UsageError(QStringLiteral("Informe o arquivo com --pdf ARQUIVO."));
    const bool withCompany = parser.isSet(QStringLiteral("company"));
    // The 0 only fills the variable when --company is absent; the check below is then skipped and
    // never sees it.
    const double company = withCompany ? parseCompany(parser, QStringLiteral("company")) : 0;
    // The session takes the company as typed, or an empty text without the option, while the check
    // below compares the parsed number.
    auto library = openSession(parser, parser.value(QStringLiteral("company")));
    if (withCompany) {
        if (const std::optional<int> rejected = rejectUnlistedCompany(
                library->DBXConnection(), company, parser.value(QStringLiteral("company"))))
            return *rejected;
    }
    products::ImportLayoutReport layout(
        products::LayoutReportSource::of(library->DBXConnection()), library->formatSettings());
    // An exception thrown while producing or writing the report skips the success message below.
    preview::writePdf(layout.report().produce(), pdf);
    out() << "Relatório gravado em " << pdf << Qt::endl;
    return ExitOk;
}

} // namespace agregar::cli
