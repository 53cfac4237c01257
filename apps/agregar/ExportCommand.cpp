/*
 * Runs the export command: the options become ExportInputs, a read-only session is opened, and
 * ApuracaoAgregarCarnes does the export. ConsoleExportUi stands in for the window: the run calls
 * back into it for the confirmation, the progress, the notices and the check of the files, and it
 * keeps the check's result for runExport(). The options are read before the session opens, and the
 * output folder is made only after the company is accepted, so a wrong call leaves no folder
 * behind. Progress goes to standard error, the closing message and the full check report to
 * standard output.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "Session.h"
#include "SummaryOption.h"

#include "base/AgregarError.h"
#include "base/Console.h"
#include "base/FileSystem.h"
#include "base/InterruptCleanup.h"
#include "db/DatabaseConnection.h"
#include "db/SqlStatement.h"
#include "export/ApuracaoAgregarCarnes.h"
#include "export/ExportStatements.h"
#include "verify/CheckReport.h"
#include "verify/ConferenceReport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <optional>
#include <tuple>
#include <utility>

namespace agregar::cli {
namespace {

using namespace agregar::exporting;
using namespace agregar::verify;

// The names --files accepts, each with its bit in the set of groups. No group may have the value
// 0, which parseGroups() takes for an unknown name.
const QMap<QString, int> kGroupNames = {
    { QStringLiteral("empresas"), GroupEmpresas },
    { QStringLiteral("produtos"), GroupProdutos },
    { QStringLiteral("notas-produtor"), GroupNotasProdutor },
    { QStringLiteral("notas-vendas"), GroupNotasVendas },
};

// On a terminal the latest caption stays on its line, written over as its file's lines are counted;
// anything else printed ends that line first. Elsewhere (a log, a pipe) each caption is one line.
class ConsoleExportUi : public ExportUserInterface
{
public:
    ConsoleExportUi(bool confirmed, bool terminal)
        : m_confirmed(confirmed)
        , m_terminal(terminal)
    {
    }
    // When the run throws, a caption may still be open; ending its line keeps the error text from
    // being attached to it.
    ~ConsoleExportUi() override { endCaptionLine(); }
    ConsoleExportUi(const ConsoleExportUi &) = delete;
    ConsoleExportUi &operator=(const ConsoleExportUi &) = delete;

    // --yes answers in advance. Without it the answer must come from a terminal, so a scheduled
    // run is refused at once instead of reading its answer from a pipe.
    bool confirmExport() override
    {
        if (m_confirmed)
            return true;
        const QString question = ApuracaoAgregarCarnes::exportQuestion();
        if (!console::inputIsTerminal()) {
            err() << question << Qt::endl << "Use --yes para confirmar sem terminal." << Qt::endl;
            return false;
        }
        err() << question << " [s/N] " << Qt::flush;
        const QString answer = QTextStream(stdin).readLine().trimmed().toLower();
        // Anything but "s" or "sim" is a no, an empty line and the end of input included.
        return answer == QLatin1String("s") || answer == QLatin1String("sim");
    }

    // Linking products needs the configuration window; here the run reports them instead.
    bool askConfigureProducts(const QList<ProductWithoutAgregar> &) override
    {
        endCaptionLine();
        // The notice separates its lines with \r, which on a terminal would write each line over
        // the one before. The products themselves are listed later, by exitCodeFor().
        err() << ApuracaoAgregarCarnes::missingAgregarNotice().replace(QLatin1Char('\r'), QLatin1Char('\n'))
              << Qt::endl;
        return false;
    }

    void showMessage(MessageKind kind, const QString &text) override
    {
        endCaptionLine();
        (kind == MessageKind::Warning ? err() : out()) << text << Qt::endl;
    }

    void setProgressCaption(const QString &caption) override
    {
        endCaptionLine();
        if (!m_terminal) {
            err() << caption << Qt::endl;
            return;
        }
        err() << caption << Qt::flush;
        // Set on a terminal only, so updateProgressCaption() prints nothing into a log or pipe.
        m_captionLineOpen = true;
    }
    // The count only grows, so each text covers the one before it.
    void updateProgressCaption(const QString &caption) override
    {
        if (m_captionLineOpen)
            err() << '\r' << caption << Qt::flush;
    }
    void hideProgress() override { endCaptionLine(); }
    // The console has no input fields and no configuration window, so both requests are dropped.
    void focusField(ExportField) override { }
    void openProductConfiguration(double, const QDate &, const QDate &) override { }
    void fileWritten(const QString &path, int lines) override
    {
        // Brings an open caption to the final count and ends its line before the path is printed
        // below it.
        updateProgressCaption(ApuracaoAgregarCarnes::lineCountCaption(QFileInfo(path).fileName(), lines));
        endCaptionLine();
        err() << "  " << QDir::toNativeSeparators(path) << ": " << lines
              << (lines == 1 ? " linha" : " linhas") << Qt::endl;
    }
    void folderNotice(const QString &text) override
    {
        err() << "aviso: " << text << Qt::endl;
        // Remembered so that showClosingMessage() does not tell it a second time among the notes.
        m_told << text;
    }
    // The check's result comes on a line of its own after the closing message.
    QString checkFilesInPlace(const QString &folder) override
    {
        // If the check throws, m_filesCheck stays empty, and runExport() takes that as a check
        // without a result.
        m_filesCheck = checkAgregarFolder(folder);
        return QString();
    }
    // The check of the run's files in place; none when no file was written or they could not be
    // read (the reason is then among the closing notes).
    const std::optional<FolderCheck> &filesCheck() const { return m_filesCheck; }
    void showClosingMessage(const QString &text, const QStringList &notes) override
    {
        endCaptionLine();
        out() << text << Qt::endl;
        for (const QString &note : notes) {
            if (!m_told.contains(note))
                err() << "aviso: " << note << Qt::endl;
        }
    }

private:
    void endCaptionLine()
    {
        // Reads and clears the flag in one step, so a caller need not know whether a line is open
        // and a second call prints nothing.
        if (std::exchange(m_captionLineOpen, false))
            err() << Qt::endl;
    }

    bool m_confirmed;
    QStringList m_told; // notices already on standard error
    bool m_terminal;
    bool m_captionLineOpen = false;
    std::optional<FolderCheck> m_filesCheck;
};

int parseGroups(const QString &text)
{
    int groups = 0;
    for (const QString &name : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Spaces and case do not matter: "Produtos, empresas" sets two bits. A name given twice
        // changes nothing, because the bits are joined with or.
        const int group = kGroupNames.value(name.trimmed().toLower(), 0);
        if (!group)
            throw UsageError(QStringLiteral("Grupo de arquivos desconhecido: %1 (use %2).")
                                 .arg(name, kGroupNames.keys().join(QLatin1Char(','))));
        groups |= group;
    }
    return groups;
}

// Turns the run's outcome into an exit code. It also prints the list of products without a link,
// so a second call would print that list again.
int exitCodeFor(ExportOutcome outcome, const ApuracaoAgregarCarnes &run)
{
    switch (outcome) {
    // An export that ends without files still counts as a success.
    case ExportOutcome::NoFiles:
    case ExportOutcome::FilesWritten:
        return ExitOk;
    case ExportOutcome::RawMaterialWithoutProduct:
        return ExitRawMaterial;
    case ExportOutcome::ProductsWithoutAgregar:
    case ExportOutcome::ConfigurationOpened:
        err() << "Produtos sem o \"Código do AGREGAR\" informado:" << Qt::endl;
        for (const ProductWithoutAgregar &product : run.productsWithoutAgregar())
            err() << "  " << product.codigoProduto << " - " << product.descricaoProduto << Qt::endl;
        return ExitWithoutAgregar;
    case ExportOutcome::InputRejected:
    case ExportOutcome::Cancelled:
    case ExportOutcome::Interrupted:
        return ExitRejected;
    }
    // The switch has no default, so a compiler can warn about an outcome added later; this line
    // serves a value that no case names.
    return ExitError;
}

// A missing output folder is made with its parents, as mkdir -p does.
void createFolder(const QString &folder)
{
    // A folder that is already there is used without a word; only one made here is announced.
    if (QFileInfo(folder).isDir())
        return;
    if (const fs::Failure failure = fs::makePath(folder))
        throw FileError(QStringLiteral("Não foi possível criar a pasta \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(folder), failure.text()));
    err() << "Pasta criada: " << QDir::toNativeSeparators(folder) << Qt::endl;
}

// Prints the full report. Errors give 6, not 1, so a script can tell files that were written but
// failed the check from an export that went wrong.
int checkResult(const FolderCheck &check)
{
    out() << checkReportText(check) << Qt::flush;
    return check.errors() == 0 ? ExitOk : ExitCheckFailed;
}

void addPeriodOptions(QCommandLineParser &parser)
{
    parser.addOption({ QStringLiteral("from"), QStringLiteral("Data inicial (dd/mm/aaaa ou aaaa-mm-dd)."),
        QStringLiteral("DATE") });
    parser.addOption({ QStringLiteral("to"), QStringLiteral("Data final (dd/mm/aaaa ou aaaa-mm-dd)."),
        QStringLiteral("DATE") });
    parser.addOption({ QStringLiteral("month"),
        QStringLiteral("O mês inteiro como período (aaaa-mm ou mm/aaaa), em vez de --from e --to."),
        QStringLiteral("MONTH") });
    parser.addOption({ QStringLiteral("previous-month"),
        QStringLiteral("O mês anterior ao de hoje como período, em vez de --from e --to.") });
}

// first must be the first day of a month: 2024-02-01 plus a month is 2024-03-01, and a day less is
// 2024-02-29, so month lengths and leap years need no table.
std::pair<QDate, QDate> wholeMonth(const QDate &first)
{
    return { first, first.addMonths(1).addDays(-1) };
}

QDate firstDayOfMonth(const QString &text)
{
    // Qt takes the day as 1 when the format has none, which is what wholeMonth() needs: 02/2024
    // becomes 2024-02-01.
    const QDate first = strictDate(text, { QStringLiteral("yyyy-MM"), QStringLiteral("MM/yyyy") });
    if (!first.isValid())
        throw UsageError(
            QStringLiteral("Mês inválido em --month: %1 (use aaaa-mm ou mm/aaaa, ano de %2 a %3).")
                .arg(text)
                .arg(kFirstYear)
                .arg(kLastYear));
    return first;
}

// The period from --from and --to, --month or --previous-month; a scheduled run names the month
// instead of editing dates. A month period is told on standard error for the run's log.
std::pair<QDate, QDate> parsePeriod(const QCommandLineParser &parser)
{
    // One of the two is enough to choose dates; with --from alone, parseDate() then names the
    // missing --to.
    const bool byDates = parser.isSet(QStringLiteral("from")) || parser.isSet(QStringLiteral("to"));
    const bool byMonth = parser.isSet(QStringLiteral("month"));
    const bool byPreviousMonth = parser.isSet(QStringLiteral("previous-month"));
    // Counts the ways used: --from with --to is one way, --month with --previous-month is two and
    // is refused.
    if (int(byDates) + int(byMonth) + int(byPreviousMonth) > 1)
        throw UsageError(
            QStringLiteral("Informe o período de um só jeito: --from e --to, --month ou --previous-month."));
    if (!byDates && !byMonth && !byPreviousMonth)
        throw UsageError(
            QStringLiteral("Informe o período com --from e --to, --month AAAA-MM ou --previous-month."));
    if (byDates)
        return { parseDate(parser, QStringLiteral("from")), parseDate(parser, QStringLiteral("to")) };
    // Read once, so that the year and the month come from the same day even when the run passes
    // midnight.
    const QDate today = QDate::currentDate();
    // Steps back from the first of the month: on 2025-01-15 that is 2025-01-01, then 2024-12-01,
    // and the period runs from 2024-12-01 to 2024-12-31.
    const auto period = wholeMonth(byMonth ? firstDayOfMonth(parser.value(QStringLiteral("month")))
                                           : QDate(today.year(), today.month(), 1).addMonths(-1));
    err() << "Período: " << period.first.toString(QStringLiteral("dd/MM/yyyy")) << " a "
          << period.second.toString(QStringLiteral("dd/MM/yyyy")) << Qt::endl;
    return period;
}

} // namespace

int runExport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Gera os arquivos do AGREGAR-RS de uma empresa e período."));
    parser.addHelpOption();
    addConnectionOptions(parser);
    parser.addOption(
        { QStringLiteral("company"), QStringLiteral("Código da empresa."), QStringLiteral("N") });
    addPeriodOptions(parser);
    parser.addOption({ QStringLiteral("out"), QStringLiteral("Pasta onde os arquivos são gravados."),
        QStringLiteral("FOLDER") });
    parser.addOption({ QStringLiteral("files"),
        QStringLiteral("Grupos de arquivos, separados por vírgula: empresas, produtos, "
                       "notas-produtor, notas-vendas (padrão: todos)."),
        QStringLiteral("LIST") });
    parser.addOption({ QStringLiteral("yes"), QStringLiteral("Confirma a geração sem perguntar.") });
    parser.addOption({ QStringLiteral("check"),
        QStringLiteral("Verifica os arquivos gerados, como agregar check; "
                       "com erros na verificação, o código de saída é 6.") });
    addSummaryOption(parser);
    if (const std::optional<int> done = parseCommand(parser, arguments, QStringLiteral("agregar export")))
        return *done;
    const double company = parseCompany(parser, QStringLiteral("company"));
    ExportInputs inputs;
    inputs.companyCode = company;
    std::tie(inputs.start, inputs.end) = parsePeriod(parser);
    inputs.folder = parser.value(QStringLiteral("out"));
    if (inputs.folder.isEmpty())
        throw UsageError(QStringLiteral("Informe a pasta com --out PASTA."));
    // Settled before the session opens, so whatever summaryFile() throws ends the command while no
    // folder has been made and no file written.
    const QString summary = summaryFile(
        parser, inputs.folder, db::embeddedDatabaseFile(parser.value(QStringLiteral("server"))));
    // Without --files all groups are exported.
    inputs.groups = parser.isSet(QStringLiteral("files")) ? parseGroups(parser.value(QStringLiteral("files")))
                                                          : AllGroups;

    // The session gets the company as typed; parseCompany() above has made sure that the text is a
    // number.
    auto library = openSession(parser, parser.value(QStringLiteral("company")), Access::ReadOnly);
    // Comes before createFolder(), so a refused company leaves no empty folder.
    if (const std::optional<int> rejected
        = rejectUnlistedCompany(library->DBXConnection(), company, parser.value(QStringLiteral("company"))))
        return *rejected;
    createFolder(inputs.folder);
    // Ctrl+C or a termination request removes the files of the run not yet in place, or undoes their
    // replacement, and tells what the folder holds.
    interrupt::installCleanup();
    // Captions go to standard error, so that stream decides how they are shown, even when standard
    // output is redirected. ui is declared before run, which calls back into it, and so outlives
    // it.
    ConsoleExportUi ui(parser.isSet(QStringLiteral("yes")), console::errorIsTerminal());
    ApuracaoAgregarCarnes run(library->DBXConnection(), library->formatSettings(), ui);
    const bool checked = parser.isSet(QStringLiteral("check"));
    const ExportOutcome outcome = run.run(inputs);
    // Needed for each outcome, since it also lists the products without a link before the early
    // return below.
    const int exitCode = exitCodeFor(outcome, run);
    if (outcome != ExportOutcome::FilesWritten) {
        // Said openly, because a summary from an earlier run may still lie at that path.
        if (!summary.isEmpty())
            err() << "Conferência não gravada: nenhum arquivo foi gerado nesta execução." << Qt::endl;
        return exitCode;
    }
    // The run checked the folder while it held it; its failure is among the closing notes.
    const std::optional<FolderCheck> &check = ui.filesCheck();
    // Without a check result the command fails only if --check or a summary was asked for, as both
    // depend on it; otherwise the written files count as a success.
    if (!check)
        return checked || !summary.isEmpty() ? int(ExitError) : exitCode;
    // The one-line result is shown with or without --check.
    err() << checkResultLine(*check) << Qt::endl;
    if (!summary.isEmpty())
        writeSummary(summary,
            exportConferenceHeader(library->DBXConnection(), inputs, QDateTime::currentDateTime()), *check);
    // --check adds the full report and exit code 6. Without it, errors found by the check leave
    // the exit code as exitCodeFor() gave it.
    return checked ? checkResult(*check) : exitCode;
}

} // namespace agregar::cli
