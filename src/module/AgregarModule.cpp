#include "module/AgregarModule.h"

#include "base/AgregarError.h"
#include "base/CodeLocation.h"
#include "base/OleDate.h"
#include "base/SettingsFile.h"
#include "erp/EmbeddedSession.h"
#include "host/ModuleConfig.h"
#include "host/ParameterBlock.h"
#include "host/QtTranslations.h"
#include "host/U_VORTA7.h"
#include "host/ui/MessageBoxes.h"
#include "host/ui/WholeFrameStyle.h"
#include "module/ServerClockCheck.h"
#include "products/ui/AbrirConfiguracaoProdutos.h"
#include "products/ui/ImportLayoutPrinter.h"

#include <QApplication>
#include <QDateTime>
#include <QThreadPool>
#include <QTranslator>

namespace agregar::module {
namespace {

// QApplication keeps references to its arguments for its whole life.
int g_applicationArgc = 1;
char g_applicationName[] = "agregarrs";
char *g_applicationArgv[] = { g_applicationName, nullptr };

// The text of the error an action raises, or nothing when it ends normally. Errors become text in
// errorTextOf alone; only here, at the host's boundary, does anything else end as a text too, since
// nothing may cross into the host. Inside the module errorTextOf lets other exceptions pass on
// purpose: the products windows end an action with ActionAbandoned, which is no error to show.
std::optional<QString> failureOf(const std::function<void()> &action)
{
    try {
        return ui::errorTextOf(action);
    } catch (...) {
        return QStringLiteral("Erro inesperado no módulo AGREGAR-RS.");
    }
}

FormatSettings moduleFormatSettings()
{
    FormatSettings settings = FormatSettings::system();
    settings.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    return settings;
}

} // namespace

AgregarModule *AgregarModule::s_instance = nullptr;

AgregarModule::AgregarModule()
{
    s_instance = this;
}

// In this order: the windows, which may still reach the session; the session module with its
// connection; what was added to the application object; the application object the module made.
AgregarModule::~AgregarModule()
{
    if (!m_ownApplication && QCoreApplication::instance())
        qRemovePostRoutine(&AgregarModule::applicationEnding);
    destroyWidgets();
    Global_Library.reset();
    m_automation.reset();
    m_qtTranslations.reset();
    m_ownApplication.reset();
    s_instance = nullptr;
}

void AgregarModule::load()
{
    createApplication();
    // The fields of the module's windows keep their borders at fractional scale factors; the
    // ERP's own windows are not Qt's, so only the module's are drawn by this style. A host with an
    // application object of its own keeps its style: it would outlive the module's code.
    if (m_ownApplication)
        ui::useWholeFrameStyle();
    m_automation = WindowAutomation::fromEnvironment();
    const QString directory = codeFileDirectory();
    SettingsFile::setModuleDirectory(directory);
    erp::registerEmbeddedSession();
    m_qtTranslations = installQtTranslations(directory);
    // The short date format is part of the settings the session module is made with.
    Global_Library = std::make_unique<TGlobal_Library>(moduleFormatSettings());
    // The search dialogs come after Global_Library: their queries bind to its connection.
    F_PesquisaGlobal7 = std::make_unique<search::ui::TF_PesquisaGlobal7>(Global_Library->DBXConnection());
    F_PesquisaGlobal7Report
        = std::make_unique<search::ui::TF_PesquisaGlobal7Report>(Global_Library->DBXConnection());
}

void AgregarModule::createApplication()
{
    QCoreApplication *existing = QCoreApplication::instance();
    if (!existing) {
        m_ownApplication = std::make_unique<QApplication>(g_applicationArgc, g_applicationArgv);
        // Qt converts and draws large images on its global thread pool, whose idle threads would
        // otherwise live until the application object dies. That happens at unload, where Windows
        // holds the loader lock that an ending thread needs: so they end as soon as they are idle.
        QThreadPool::globalInstance()->setExpiryTimeout(0);
        return;
    }
    if (!qobject_cast<QApplication *>(existing))
        throw AgregarError(
            QStringLiteral("O módulo AGREGAR-RS precisa de um programa com janelas: o programa que o "
                           "carregou criou uma aplicação sem interface gráfica."));
    // The host's application object may go first; the module's windows must not outlive it.
    qAddPostRoutine(&AgregarModule::applicationEnding);
}

void AgregarModule::applicationEnding()
{
    if (s_instance)
        s_instance->destroyWidgets();
}

void AgregarModule::destroyWidgets()
{
    m_exportWindows.clear();
    F_PesquisaGlobal7.reset();
    F_PesquisaGlobal7Report.reset();
}

exporting::ui::ProductConfigurationHook AgregarModule::productConfigurationFor(QWidget *exportWindow)
{
    return [this, exportWindow](double company, const QDate &start, const QDate &end) {
        TGlobal_Library &library = session();
        auto printer = std::make_shared<products::ui::ImportLayoutPrinter>(
            library.DBXConnection(), library.formatSettings());
        products::ui::ProdutoAgregarOptions options;
        options.settings = library.formatSettings();
        options.layoutReport = [printer](QWidget *parent) { printer->print(parent); };
        products::ui::AbrirConfiguracaoProdutos(
            exportWindow, library.DBXConnection(), *F_PesquisaGlobal7, company, start, end, options);
    };
}

void AgregarModule::call(const std::function<void(AgregarModule &)> &hostCall)
{
    if (!m_loaded) {
        m_loaded = true;
        m_loadError = failureOf([this] { load(); });
    }
    m_lastError = failureOf([this, &hostCall] { hostCall(*this); });
    if (m_lastError)
        showHostCallError();
}

void AgregarModule::showHostCallError()
{
    // Without an application object (it could not be made) there is nothing to show a box with.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // A broken settings file must not hide the error the user needs to see: the box stays.
    bool showBox = true;
    failureOf([&showBox] { showBox = ModuleConfig::moduleShowsHostCallErrors(); });
    if (showBox)
        ui::MessageBoxes::current().show(
            QApplication::activeWindow(), ui::MessageBoxes::Kind::Error, *m_lastError);
}

TGlobal_Library &AgregarModule::session()
{
    if (m_loadError)
        throw AgregarError(*m_loadError);
    if (m_released)
        throw AgregarError(QStringLiteral("O módulo AGREGAR-RS já foi liberado (LibExit)."));
    return *Global_Library;
}

void AgregarModule::DBSyncXE(const char *parameterBlock)
{
    session().DBSyncXE(ParameterBlock::fromAnsi(parameterBlock));
}

void AgregarModule::SetEmpresa(double company)
{
    session().SetEmpresa(company);
}

std::unique_ptr<exporting::ui::TF_ApuracaoAgregarCarnes> AgregarModule::createExportWindow(
    TGlobal_Library &library)
{
    auto window = std::make_unique<exporting::ui::TF_ApuracaoAgregarCarnes>(library);
    window->setProductConfiguration(productConfigurationFor(window.get()));
    F_ApuracaoAgregarCarnes = window.get();
    if (m_automation)
        m_automation->driveExportWindow(window.get());
    return window;
}

void AgregarModule::Ex_F_ApuracaoAgregarCarnes(bool modal)
{
    TGlobal_Library &library = session();
    // A modal window dies when this call ends, whatever happens; a non-modal one at unload.
    std::unique_ptr<exporting::ui::TF_ApuracaoAgregarCarnes> modalWindow;
    if (modal)
        modalWindow = createExportWindow(library);
    else
        m_exportWindows.push_back(createExportWindow(library));

    const double server = vorta7::GetDataHoraServidor(library.DBXConnection());
    const double local = oledate::fromDateTime(QDateTime::currentDateTime());
    if (!modal) {
        F_ApuracaoAgregarCarnes->show();
        return;
    }
    if (!module::clocksAgree(server, local)) {
        ui::MessageBoxes::current().show(
            nullptr, ui::MessageBoxes::Kind::Warning, module::clockMismatchMessage());
        return;
    }
    F_ApuracaoAgregarCarnes->exec();
}

std::optional<QStringList> AgregarModule::EscolherEmpresas()
{
    session();
    return search::ui::escolherEmpresas(*F_PesquisaGlobal7Report);
}

void AgregarModule::LibExit()
{
    session(); // a second LibExit is reported as an error
    // Export windows outlive the release; they must not reach the session module after it.
    for (const auto &window : m_exportWindows)
        window->sessionClosed();
    if (F_ApuracaoAgregarCarnes)
        F_ApuracaoAgregarCarnes->sessionClosed();
    F_PesquisaGlobal7.reset();
    F_PesquisaGlobal7Report.reset();
    Global_Library.reset();
    m_released = true;
}

} // namespace agregar::module
