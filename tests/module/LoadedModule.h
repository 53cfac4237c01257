#pragma once

#include "base/Cp1252.h"
#include "host/ModuleExports.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QWidget>
#include <dlfcn.h>
#include <optional>

// Shows the module's error text when a call that should succeed failed.
#define QVERIFY_NO_MODULE_ERROR(module)                                                                      \
    QVERIFY2(!(module).error(), qPrintable((module).error().value_or(QString())))

namespace agregar::testing {

// The memory map of this process: a line for each mapped part of each file.
inline QByteArray processMaps()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll();
}

// Whether the library at path is mapped into this process now.
inline bool isMapped(const char *path)
{
    const QByteArray file = QFile::encodeName(QFileInfo(QFile::decodeName(path)).canonicalFilePath());
    if (file.isEmpty())
        qFatal("no library at %s", path);
    return processMaps().contains(file);
}

// The built module library, loaded as the host loads it: by path at run time, its entry points
// resolved by name. Unloaded when this object goes.
class LoadedModule
{
public:
    static constexpr const char *kPath = AGREGAR_BINARY_DIR "/bin/libagregarrs.so";

    LoadedModule()
        : m_handle(dlopen(kPath, RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle)
            qFatal("cannot load the module library: %s", dlerror());
        DBSyncXE = entry<module_exports::DBSyncXEFunction>("DBSyncXE");
        SetEmpresa = entry<module_exports::SetEmpresaFunction>("SetEmpresa");
        Ex_F_ApuracaoAgregarCarnes
            = entry<module_exports::ExFApuracaoAgregarCarnesFunction>("Ex_F_ApuracaoAgregarCarnes");
        LibExit = entry<module_exports::LibExitFunction>("LibExit");
        AgregarUltimoErro = entry<module_exports::AgregarUltimoErroFunction>("AgregarUltimoErro");
        AgregarEscolherEmpresas
            = entry<module_exports::AgregarEscolherEmpresasFunction>("AgregarEscolherEmpresas");
    }
    ~LoadedModule() { dlclose(m_handle); }
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    void sync(const QByteArray &block) { DBSyncXE(0, 0, block.constData()); }

    // The error of the last call, as the host reads it; nothing when that call succeeded.
    std::optional<QString> error() const
    {
        const int32_t size = AgregarUltimoErro(nullptr, 0);
        if (size == 0)
            return std::nullopt;
        QByteArray text(size, '\0');
        AgregarUltimoErro(text.data(), size);
        text.chop(1);
        return cp1252::decode(text);
    }

    module_exports::DBSyncXEFunction DBSyncXE;
    module_exports::SetEmpresaFunction SetEmpresa;
    module_exports::ExFApuracaoAgregarCarnesFunction Ex_F_ApuracaoAgregarCarnes;
    module_exports::LibExitFunction LibExit;
    module_exports::AgregarUltimoErroFunction AgregarUltimoErro;
    module_exports::AgregarEscolherEmpresasFunction AgregarEscolherEmpresas;

private:
    template <typename Function> Function entry(const char *name)
    {
        void *address = dlsym(m_handle, name);
        if (!address)
            qFatal("the module does not export %s", name);
        return reinterpret_cast<Function>(address);
    }

    void *m_handle;
};

// The module's export windows alive in this process. The module carries its own copy of the
// window class, so they are told by class name.
inline QList<QWidget *> exportWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("agregar::exporting::ui::TF_ApuracaoAgregarCarnes"))
            windows << widget;
    }
    return windows;
}

} // namespace agregar::testing
