/*
 * Loads a shared library at run time, looks up its six entry points by name and wraps the exported
 * calls in methods that turn the module's recorded error into an AgregarError. The constructor
 * either ends with all six pointers set or throws, so the methods call them without a check. After
 * a call, raiseModuleError() asks the module for its error text, so a failure crosses the library
 * boundary as text.
 */
#include "ModuleLibrary.h"

#include "base/AgregarError.h"
#include "base/AnsiCodePage.h"

#include <QDir>
#include <algorithm>

namespace agregar::host_program {

ModuleLibrary::ModuleLibrary(const QString &path)
    : m_library(path)
{
    if (!m_library.load())
        throw AgregarError(
            QStringLiteral("Não foi possível carregar o módulo: %1").arg(m_library.errorString()));
    m_dbSyncXE = resolve<module_exports::DBSyncXEFunction>("DBSyncXE");
    m_setEmpresa = resolve<module_exports::SetEmpresaFunction>("SetEmpresa");
    m_exportWindow = resolve<module_exports::ExFApuracaoAgregarCarnesFunction>("Ex_F_ApuracaoAgregarCarnes");
    m_libExit = resolve<module_exports::LibExitFunction>("LibExit");
    m_lastError = resolve<module_exports::AgregarUltimoErroFunction>("AgregarUltimoErro");
    m_escolherEmpresas = resolve<module_exports::AgregarEscolherEmpresasFunction>("AgregarEscolherEmpresas");
}

ModuleLibrary::~ModuleLibrary()
{
    m_library.unload();
}

template <typename Function> Function ModuleLibrary::resolve(const char *name)
{
    const auto function = reinterpret_cast<Function>(m_library.resolve(name));
    if (!function) {
        // The destructor does not run when the constructor throws, so the library is released
        // here.
        m_library.unload();
        throw AgregarError(
            QStringLiteral("O módulo %1 não exporta %2.")
                .arg(QDir::toNativeSeparators(m_library.fileName()), QString::fromLatin1(name)));
    }
    return function;
}

void ModuleLibrary::raiseModuleError()
{
    // Without a buffer the module only tells the size, final zero byte included; 0 means no error.
    // For "abc" the size is 4, the second call fills 4 bytes and the chop leaves 3.
    const int32_t size = m_lastError(nullptr, 0);
    if (size == 0)
        return;
    QByteArray text(size, '\0');
    m_lastError(text.data(), size);
    text.chop(1);
    throw AgregarError(ansi::decode(text));
}

void ModuleLibrary::DBSyncXE(const QByteArray &parameterBlock)
{
    m_dbSyncXE(0, 0, parameterBlock.constData());
    raiseModuleError();
}

void ModuleLibrary::SetEmpresa(double company)
{
    m_setEmpresa(company);
    raiseModuleError();
}

void ModuleLibrary::Ex_F_ApuracaoAgregarCarnes(bool modal)
{
    m_exportWindow(0, modal ? 1 : 0);
    raiseModuleError();
}

std::optional<QStringList> ModuleLibrary::AgregarEscolherEmpresas()
{
    // One call opens the dialog once, so the buffer is large enough for any list of codes.
    QByteArray text(64 * 1024, '\0');
    const int32_t size = m_escolherEmpresas(text.data(), int32_t(text.size()));
    raiseModuleError();
    if (size <= 0)
        return std::nullopt;
    // The size counts the final zero byte: "1;2" comes as 4 and is cut to 3. The min keeps the cut
    // inside the buffer.
    text.truncate(std::min<qsizetype>(size, text.size()) - 1);
    return ansi::decode(text).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void ModuleLibrary::LibExit()
{
    m_libExit();
    raiseModuleError();
}

} // namespace agregar::host_program
