#include "host/ModuleExports.h"

#include "base/AnsiCodePage.h"
#include "module/AgregarModule.h"
#include "module/LibraryLifetime.h"
#include "module/ThreadExitDestructors.h"

#include <algorithm>
#include <cstring>

using agregar::module::AgregarModule;

namespace {

AgregarModule *g_module = nullptr;

// The module is made at the host's first call: by then every static initialiser of the library
// has run, and the application object is not created while the loader is still at work.
AgregarModule &loadedModule()
{
    if (!g_module)
        g_module = new AgregarModule;
    return *g_module;
}

void callModule(const std::function<void(AgregarModule &)> &hostCall)
{
    try {
        loadedModule().call(hostCall);
    } catch (...) {
        // Only making the module itself can get here (out of memory); nothing may reach the host.
    }
}

int32_t copyText(const QString &text, char *buffer, int32_t size)
{
    const QByteArray bytes = agregar::ansi::encode(text);
    if (buffer && size > 0) {
        const qsizetype copied = std::min<qsizetype>(bytes.size(), size - 1);
        std::memcpy(buffer, bytes.constData(), size_t(copied));
        buffer[copied] = '\0';
    }
    return int32_t(bytes.size() + 1);
}

} // namespace

void agregar::module::libraryUnloading()
{
    delete g_module;
    g_module = nullptr;
    runThreadExitDestructors();
}

extern "C" {

AGREGAR_EXPORT void AGREGAR_REGISTER DBSyncXE(int32_t, int32_t, const char *parameterBlock)
{
    callModule([parameterBlock](AgregarModule &module) { module.DBSyncXE(parameterBlock); });
}

AGREGAR_EXPORT void AGREGAR_STDCALL SetEmpresa(double company)
{
    callModule([company](AgregarModule &module) { module.SetEmpresa(company); });
}

AGREGAR_EXPORT void AGREGAR_REGISTER Ex_F_ApuracaoAgregarCarnes(int32_t, int32_t modal)
{
    const bool isModal = (modal & 0xFF) != 0;
    callModule([isModal](AgregarModule &module) { module.Ex_F_ApuracaoAgregarCarnes(isModal); });
}

AGREGAR_EXPORT void AGREGAR_REGISTER LibExit()
{
    callModule([](AgregarModule &module) { module.LibExit(); });
}

AGREGAR_EXPORT int32_t AGREGAR_STDCALL AgregarUltimoErro(char *texto, int32_t tamanho)
{
    const std::optional<QString> error = g_module ? g_module->lastError() : std::nullopt;
    if (!error) {
        if (texto && tamanho > 0)
            texto[0] = '\0';
        return 0;
    }
    return copyText(*error, texto, tamanho);
}

AGREGAR_EXPORT int32_t AGREGAR_STDCALL AgregarEscolherEmpresas(char *codigos, int32_t tamanho)
{
    std::optional<QStringList> chosen;
    callModule([&chosen](AgregarModule &module) { chosen = module.EscolherEmpresas(); });
    if (g_module && g_module->lastError())
        return -1;
    if (!chosen)
        return 0;
    return copyText(chosen->join(QLatin1Char(';')), codigos, tamanho);
}

} // extern "C"
