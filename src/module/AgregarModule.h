#pragma once

#include "export/ui/TF_ApuracaoAgregarCarnes.h"
#include "host/TGlobal_Library.h"
#include "module/WindowAutomation.h"
#include "search/ui/TF_PesquisaGlobal7.h"
#include "search/ui/TF_PesquisaGlobal7Report.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QApplication;
class QTranslator;

namespace agregar::module {

// The module from load to unload: its application object, the session module and the export
// windows. Its load sequence runs before the first host call; it is destroyed when the library is
// unloaded, with whatever is still alive.
class AgregarModule
{
public:
    AgregarModule();
    ~AgregarModule();
    AgregarModule(const AgregarModule &) = delete;
    AgregarModule &operator=(const AgregarModule &) = delete;

    // Runs one host call; an error it raises becomes the last error instead of leaving the call.
    void call(const std::function<void(AgregarModule &)> &hostCall);
    const std::optional<QString> &lastError() const { return m_lastError; }

    void DBSyncXE(const char *parameterBlock);
    void SetEmpresa(double company);
    void Ex_F_ApuracaoAgregarCarnes(bool modal);
    void LibExit();
    // The multi-select dialog over the session user's companies; none when the user gave up.
    std::optional<QStringList> EscolherEmpresas();

private:
    void load();
    void createApplication();
    // The error that ended a host call, in an error box, unless the host reads it itself.
    void showHostCallError();
    TGlobal_Library &session();
    std::unique_ptr<exporting::ui::TF_ApuracaoAgregarCarnes> createExportWindow(TGlobal_Library &library);
    void destroyWidgets();
    // What an export window's product check opens: the configuration window over its company and
    // period, with its own layout report (the logo is fetched once per configuration window).
    exporting::ui::ProductConfigurationHook productConfigurationFor(QWidget *exportWindow);
    static void applicationEnding();

    std::unique_ptr<QApplication> m_ownApplication;
    // Presses the windows' buttons for the Windows checks; none in normal use.
    std::unique_ptr<WindowAutomation> m_automation;
    // Qt's own texts in Portuguese, added to whichever application object the module runs in.
    std::unique_ptr<QTranslator> m_qtTranslations;
    std::unique_ptr<TGlobal_Library> Global_Library;
    // The single-choice search dialog, reused by every search of the module.
    std::unique_ptr<search::ui::TF_PesquisaGlobal7> F_PesquisaGlobal7;
    // The multi-select search dialog, offered to callers.
    std::unique_ptr<search::ui::TF_PesquisaGlobal7Report> F_PesquisaGlobal7Report;
    // Non-modal export windows: closing only hides them, they die at unload.
    std::vector<std::unique_ptr<exporting::ui::TF_ApuracaoAgregarCarnes>> m_exportWindows;
    // The export window created last.
    QPointer<exporting::ui::TF_ApuracaoAgregarCarnes> F_ApuracaoAgregarCarnes;
    bool m_loaded = false;
    std::optional<QString> m_loadError;
    std::optional<QString> m_lastError;
    bool m_released = false;

    static AgregarModule *s_instance;
};

} // namespace agregar::module
