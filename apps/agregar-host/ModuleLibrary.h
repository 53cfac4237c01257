#pragma once

#include "host/ModuleExports.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <QStringList>
#include <optional>

namespace agregar::host_program {

// The module library, loaded at run time and released when this object goes. Each call hands
// on the error the module reports for it as an AgregarError with the module's text.
class ModuleLibrary
{
public:
    // Throws AgregarError when the library cannot be loaded or lacks an entry point.
    explicit ModuleLibrary(const QString &path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    void DBSyncXE(const QByteArray &parameterBlock);
    void SetEmpresa(double company);
    void Ex_F_ApuracaoAgregarCarnes(bool modal);
    void LibExit();
    // The chosen company codes, or none when the user gave up.
    std::optional<QStringList> AgregarEscolherEmpresas();

private:
    template <typename Function> Function resolve(const char *name);
    void raiseModuleError();

    QLibrary m_library;
    module_exports::DBSyncXEFunction m_dbSyncXE = nullptr;
    module_exports::SetEmpresaFunction m_setEmpresa = nullptr;
    module_exports::ExFApuracaoAgregarCarnesFunction m_exportWindow = nullptr;
    module_exports::LibExitFunction m_libExit = nullptr;
    module_exports::AgregarEscolherEmpresasFunction m_escolherEmpresas = nullptr;
    module_exports::AgregarUltimoErroFunction m_lastError = nullptr;
};

} // namespace agregar::host_program
