/*
 * Entry point of the command-line tool: it creates the kind of application the command needs,
 * finds the command by the first argument and runs it. Commands return their own exit code or
 * throw, and the exceptions handled here become a message on err() and a usage or error code. The
 * application object is created before the commands and outlives them.
 */
#include "CommandLine.h"
#include "Commands.h"

#include "base/AgregarError.h"
#include "erp/EmbeddedSession.h"
#include "host/QtTranslations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMap>
#include <functional>
#include <memory>
#include <new>

using namespace agregar::cli;

namespace {

// The caller picks the stream: out() when help was asked for, err() when the command is missing or
// unknown.
void printUsage(QTextStream &stream)
{
    stream << "uso: agregar COMANDO [opções]\n"
              "  export    gera os arquivos do AGREGAR-RS de uma empresa e período\n"
              "  import    importa a tabela de produtos AGREGAR da Secretaria\n"
              "  demo-db   cria um banco de dados ERP de demonstração\n"
              "  check     verifica os arquivos do AGREGAR-RS de uma pasta\n"
              "  compare   compara campo a campo os arquivos do AGREGAR-RS de duas pastas\n"
              "  layout-report  grava em PDF o relatório do layout de importação de produtos\n"
              "Use agregar COMANDO --help para as opções de cada comando.\n"
           << Qt::flush;
}

// Only the reports (the layout report, the conference of --summary) draw text, which takes a GUI
// application; it needs no display.
bool drawsReport(int argc, char *argv[])
{
    // argv is read directly because this choice is made before any application object exists.
    if (argc > 1 && qstrcmp(argv[1], "layout-report") == 0)
        return true;
    // Starts at 2, past the program and command names. Both spellings count: "--summary x.pdf" as
    // two arguments and "--summary=x.pdf" as one.
    for (int i = 2; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--summary" || argument.startsWith("--summary="))
            return true;
    }
    return false;
}

// argc is taken by reference because Qt keeps that reference for the application's whole life; a
// copy local to this function would be left dangling.
std::unique_ptr<QCoreApplication> createApplication(int &argc, char *argv[])
{
    if (drawsReport(argc, argv)) {
        // Must be set before the QGuiApplication is constructed, since that is when Qt picks its
        // platform plugin. A platform already chosen in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    endOnOutOfMemory();
    const std::unique_ptr<QCoreApplication> app = createApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("agregar"));
    agregar::erp::registerEmbeddedSession();
    // The command-line parser's own texts ("Uso", "Opções") come from Qt's translations.
    const auto qtTranslations = agregar::installQtTranslations(QCoreApplication::applicationDirPath());
    // A new command needs an entry here and a line in printUsage, and drawsReport must recognise
    // it if it draws a report.
    const QMap<QString, std::function<int(const QStringList &)>> commands = {
        { QStringLiteral("export"), runExport },
        { QStringLiteral("import"), runImport },
        { QStringLiteral("demo-db"), runDemoDb },
        { QStringLiteral("check"), runCheck },
        { QStringLiteral("compare"), runCompare },
        { QStringLiteral("layout-report"), runLayoutReport },
    };
    QStringList arguments = QCoreApplication::arguments();
    const QStringList helpOptions
        = { QStringLiteral("-h"), QStringLiteral("--help"), QStringLiteral("--help-all") };
    // Only a lone help option is answered here. "agregar export --help" has three arguments and
    // goes on to the command's own parser.
    if (arguments.size() == 2 && helpOptions.contains(arguments.at(1))) {
        printUsage(out());
        return ExitOk;
    }
    // The size test comes first, so at(1) is read only when it exists. Without a command, just the
    // usage text is printed.
    if (arguments.size() < 2 || !commands.contains(arguments.at(1))) {
        if (arguments.size() >= 2)
            err() << "Comando desconhecido: " << arguments.at(1) << Qt::endl;
        printUsage(err());
        return ExitUsage;
    }
    // takeAt also removes the command name: [agregar, import, x.csv] becomes [agregar, x.csv]. The
    // program name stays first, where QCommandLineParser expects it and skips it.
    const auto command = commands.value(arguments.takeAt(1));
    // UsageError has its own handler ahead of AgregarError, so a wrong command line ends with
    // ExitUsage and not ExitError.
    try {
        return command(arguments);
    } catch (const UsageError &error) {
        err() << error.text() << Qt::endl;
        return ExitUsage;
    } catch (const agregar::AgregarError &error) {
        err() << error.text() << Qt::endl;
        return ExitError;
    } catch (const std::bad_alloc &) {
        err() << agregar::outOfMemoryText() << Qt::endl;
        return ExitError;
    }
}
