// A host that ends with the module library still loaded, as an ERP that never unloads it: loads
// the library, connects, opens a non-modal export window, calls LibExit when told so, and returns
// from main. test_module_cycles expects a quiet end with exit code 0.
//
//   module_left_loaded PARAMETER_BLOCK libexit|sem-libexit
#include "module/LoadedModule.h"

#include <cstdio>
#include <cstring>

using agregar::testing::LoadedModule;

namespace {

// Reachable to the end, so that a leak checker does not count the module as lost.
LoadedModule *g_module = nullptr;

bool failed(const char *call)
{
    if (const std::optional<QString> error = g_module->error()) {
        std::fprintf(stderr, "%s: %s\n", call, qPrintable(*error));
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    g_module = new LoadedModule;
    g_module->sync(argv[1]);
    if (failed("DBSyncXE"))
        return 1;
    g_module->Ex_F_ApuracaoAgregarCarnes(0, 0);
    if (failed("Ex_F_ApuracaoAgregarCarnes") || agregar::testing::exportWindows().size() != 1)
        return 1;
    std::printf("janela aberta\n");
    if (std::strcmp(argv[2], "libexit") == 0) {
        g_module->LibExit();
        if (failed("LibExit"))
            return 1;
    }
    return 0;
}
