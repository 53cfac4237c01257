// Loads the module library, connects, changes the company, releases and unloads it, again and
// again, as a host that opens and closes the module many times a day. Prints the resident memory
// after the first cycle, the tenth and the last, so that growth per cycle shows, and whether the
// library really left the process after each unload; run it under valgrind or LeakSanitizer
// (bench/module_leak_check.sh) for the leaks themselves.
//
// Usage: bench_module_cycles DATABASE [CYCLES [COMPANY]]    (defaults: 100 cycles, company 1)
// The user is AGREGAR_USER (default demo) and the password AGREGAR_PASSWORD (default demo), as
// `agregar demo-db` creates them. The library is the libagregarrs.so beside this program.

#include "ModuleLibrary.h"
#include "base/AgregarError.h"
#include "host/ParameterBlock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <dlfcn.h>
#include <stdexcept>
#include <unistd.h>

using namespace agregar;

namespace {

struct Options
{
    QString database;
    int cycles = 100;
    QString company = QStringLiteral("1");
};

long residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Whether the library is still in the process (RTLD_NOLOAD finds it without loading it).
bool stillLoaded(const QString &path)
{
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

QString environmentOr(const char *name, const QString &fallback)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : fallback;
}

// One cycle as the host runs it; the library is unloaded when the object goes, however the
// cycle ends.
void runCycle(const QString &modulePath, const QByteArray &parameterBlock, double company)
{
    host_program::ModuleLibrary module(modulePath);
    try {
        module.DBSyncXE(parameterBlock);
        module.SetEmpresa(company);
    } catch (...) {
        module.LibExit();
        throw;
    }
    module.LibExit();
}

Options parseOptions(const QStringList &arguments)
{
    Options options;
    bool cyclesOk = true;
    if (arguments.size() < 2 || arguments.size() > 4)
        throw std::invalid_argument("usage: bench_module_cycles DATABASE [CYCLES [COMPANY]]");
    options.database = arguments.at(1);
    if (arguments.size() > 2)
        options.cycles = arguments.at(2).toInt(&cyclesOk);
    if (arguments.size() > 3)
        options.company = arguments.at(3);
    if (!cyclesOk || options.cycles < 1)
        throw std::invalid_argument("CYCLES must be a whole number above 0");
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    // The host's own widgets application, as the ERP has one: Qt stays loaded across cycles, so
    // what grows is the module's.
    QApplication application(argc, argv);
    try {
        const Options options = parseOptions(QCoreApplication::arguments());
        const QString modulePath
            = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libagregarrs.so"));
        const QByteArray parameterBlock = ParameterBlock::build({
            { QStringLiteral("SERVER NAME"), options.database },
            { QStringLiteral("USER NAME"), environmentOr("AGREGAR_USER", QStringLiteral("demo")) },
            { QStringLiteral("PASSWORD"), environmentOr("AGREGAR_PASSWORD", QStringLiteral("demo")) },
            { QStringLiteral("DEFAULT COMPANY"), options.company },
        });
        int unloaded = 0;
        for (int cycle = 1; cycle <= options.cycles; ++cycle) {
            runCycle(modulePath, parameterBlock, options.company.toDouble());
            if (stillLoaded(modulePath))
                std::printf("cycle %d: the library stayed in the process after its unload\n", cycle);
            else
                ++unloaded;
            if (cycle == 1 || cycle == 10 || cycle == options.cycles)
                std::printf("cycle %d: resident %ld KiB\n", cycle, residentKilobytes());
        }
        std::printf("library unloaded after %d of %d cycles\n", unloaded, options.cycles);
    } catch (const std::invalid_argument &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    } catch (const AgregarError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.text()));
        return 1;
    }
    return 0;
}
