/*
 * Opens the module's windows from a small host program. The options become a parameter block, the
 * library is loaded, and its entry points are called in a fixed order: DBSyncXE, SetEmpresa when
 * asked for, the company picker or the export window, and LibExit at the end. main() parses the
 * options under a short-lived QCoreApplication and only then makes the QApplication that the
 * windows need. Errors of the module calls come back from runModule() as text, while a failed load
 * arrives as an exception; main() prints both and returns ExitError.
 */
#include "CommandLine.h"
#include "ModuleLibrary.h"

#include "base/AgregarError.h"
#include "host/ParameterBlock.h"
#include "host/QtTranslations.h"

#include <QApplication>
#include <QTextStream>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <variant>

using namespace agregar;
using namespace agregar::cli;

namespace {

struct HostOptions
{
    QString modulePath;
    QByteArray parameterBlock;
    // Empty when --set-empresa is not given; openExportWindow() then skips the SetEmpresa call.
    std::optional<double> setEmpresa;
    bool modal = true;
    bool pickCompanies = false;
};

void addHostOptions(QCommandLineParser &parser)
{
    addConnectionOptions(parser);
    parser.addOption({ QStringLiteral("company"),
        QStringLiteral("Empresa padrão da sessão (DEFAULT COMPANY)."), QStringLiteral("N") });
    parser.addOption({ QStringLiteral("set-empresa"),
        QStringLiteral("Troca a empresa da sessão (SetEmpresa) antes de abrir a janela."),
        QStringLiteral("N") });
    parser.addOption({ QStringLiteral("modal"),
        QStringLiteral("Abre a janela modal, depois de comparar os relógios do servidor e deste "
                       "computador (padrão).") });
    parser.addOption({ QStringLiteral("non-modal"),
        QStringLiteral("Abre a janela não modal e espera até que ela seja fechada.") });
    parser.addOption({ QStringLiteral("pick-companies"),
        QStringLiteral("Em vez da janela de exportação, abre a pesquisa de seleção múltipla sobre as "
                       "empresas e mostra os códigos escolhidos.") });
    parser.addOption({ QStringLiteral("module"),
        QStringLiteral("Biblioteca do módulo (padrão: a biblioteca agregarrs da pasta %1 deste programa "
                       "ou, sem essa pasta, ao lado dele).")
            .arg(QStringLiteral(AGREGAR_INSTALLED_MODULE_DIR)),
        QStringLiteral("FILE") });
}

HostOptions readOptions(const QCommandLineParser &parser)
{
    // QCommandLineParser knows no required options, so they are checked by hand. An AgregarError
    // thrown in this function ends as ExitUsage in parseOptions().
    if (!parser.isSet(QStringLiteral("server")) || !parser.isSet(QStringLiteral("user")))
        throw AgregarError(QStringLiteral("Informe --server e --user."));
    if (parser.isSet(QStringLiteral("modal")) && parser.isSet(QStringLiteral("non-modal")))
        throw AgregarError(QStringLiteral("Use --modal ou --non-modal, não os dois."));
    HostOptions options;
    // Modal is the default, so --modal only states it and --non-modal alone changes the value.
    options.modal = !parser.isSet(QStringLiteral("non-modal"));
    options.pickCompanies = parser.isSet(QStringLiteral("pick-companies"));
    // QLibrary adds the platform's prefix and suffix to a name without them.
    options.modulePath = parser.isSet(QStringLiteral("module"))
        ? parser.value(QStringLiteral("module"))
        : shippedFile(QStringLiteral(AGREGAR_INSTALLED_MODULE_DIR), QStringLiteral("agregarrs"));
    if (parser.isSet(QStringLiteral("set-empresa"))) {
        bool ok = false;
        options.setEmpresa = parser.value(QStringLiteral("set-empresa")).toDouble(&ok);
        if (!ok)
            throw AgregarError(QStringLiteral("--set-empresa precisa de um número."));
    }
    // readPassword() may stop to prompt, so the block is built after the other options have been
    // checked. Without --company, DEFAULT COMPANY is an empty text.
    options.parameterBlock = ParameterBlock::build({
        { QStringLiteral("SERVER NAME"), parser.value(QStringLiteral("server")) },
        { QStringLiteral("USER NAME"), parser.value(QStringLiteral("user")) },
        { QStringLiteral("PASSWORD"), readPassword(parser) },
        { QStringLiteral("DEFAULT COMPANY"), parser.value(QStringLiteral("company")) },
    });
    return options;
}

// A non-modal window closes by hiding itself; the event loop ends when no window is left open.
void waitForWindowsToClose()
{
    // The loop ends when the last visible window closes. With none visible nothing would ever end
    // it, so it is not started then.
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::any_of(
            windows.begin(), windows.end(), [](const QWidget *window) { return window->isVisible(); }))
        QApplication::exec();
}

void openExportWindow(host_program::ModuleLibrary &module, const HostOptions &options)
{
    module.DBSyncXE(options.parameterBlock);
    if (options.setEmpresa)
        module.SetEmpresa(*options.setEmpresa);
    if (options.pickCompanies) {
        // A dialog given up prints the fixed text; the codes 1 and 3 print as "1 3".
        const std::optional<QStringList> codes = module.AgregarEscolherEmpresas();
        QTextStream(stdout) << (codes ? codes->join(QLatin1Char(' ')) : QStringLiteral("(nenhuma escolha)"))
                            << Qt::endl;
        return;
    }
    module.Ex_F_ApuracaoAgregarCarnes(options.modal);
    if (!options.modal)
        waitForWindowsToClose();
}

// The host's calls in order; LibExit comes last even after a failure. Returns the first error.
std::optional<QString> runModule(const HostOptions &options)
{
    // A failure to load leaves this function as an exception, past both try blocks: there is then
    // no module on which LibExit could be called.
    host_program::ModuleLibrary module(options.modulePath);
    std::optional<QString> failure;
    try {
        openExportWindow(module, options);
    } catch (const AgregarError &error) {
        failure = error.text();
    }
    try {
        module.LibExit();
    } catch (const AgregarError &error) {
        // value_or keeps an earlier error, so an error of LibExit shows only when the calls before
        // it succeeded.
        failure = failure.value_or(error.text());
    }
    return failure;
}

} // namespace

// Help, wrong options and their messages need no display: they are answered before the window
// system is started. Returns the options, or the exit code when the program ends here.
std::variant<HostOptions, int> parseOptions(int &argc, char *argv[])
{
    // Destroyed on return, because Qt allows one application object at a time and main() makes the
    // QApplication afterwards. It takes argc by reference, so the caller's own variable is handed
    // through.
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("agregar-host"));
    const auto qtTranslations = installQtTranslations(QCoreApplication::applicationDirPath());
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Abre a janela de exportação do AGREGAR-RS como o ERP a abre."));
    parser.addHelpOption();
    addHostOptions(parser);
    if (const std::optional<int> done
        = parseCommand(parser, QCoreApplication::arguments(), QStringLiteral("agregar-host")))
        return *done;
    try {
        return readOptions(parser);
    } catch (const AgregarError &error) {
        err() << error.text() << Qt::endl;
        return int(ExitUsage);
    }
}

int main(int argc, char *argv[])
{
    endOnOutOfMemory();
    const std::variant<HostOptions, int> parsed = parseOptions(argc, argv);
    // An int means that the run ended while parsing: 0 after the help, 2 after wrong options.
    if (const int *exitCode = std::get_if<int>(&parsed))
        return *exitCode;
    // The ERP's desktop program has its own application object; the module works inside it.
    const QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("agregar-host"));
    const auto qtTranslations = installQtTranslations(QCoreApplication::applicationDirPath());
    try {
        if (const std::optional<QString> failure = runModule(std::get<HostOptions>(parsed))) {
            err() << failure.value() << Qt::endl;
            return ExitError;
        }
    } catch (const AgregarError &error) {
        // Reached when the library cannot be loaded or lacks an entry point.
        err() << error.text() << Qt::endl;
        return ExitError;
    } catch (const std::bad_alloc &) {
        err() << outOfMemoryText() << Qt::endl;
        return ExitError;
    }
    return ExitOk;
}
