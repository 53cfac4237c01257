#include "module/LibraryLifetime.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>

namespace {

// exit() runs the atexit handlers before it finalises the loaded libraries, while dlclose runs
// this library's destructor functions before its atexit handlers; so the flag is set only when the
// process ends with the library loaded. exit() has then already destroyed static objects of Qt
// that the module's application object would use on its way out.
bool g_processExiting = false;

void processExiting()
{
    g_processExiting = true;
}

int collectQtLibrary(dl_phdr_info *info, size_t, void *names)
{
    if (std::strstr(info->dlpi_name, "/libQt6"))
        static_cast<std::vector<std::string> *>(names)->emplace_back(info->dlpi_name);
    return 0;
}

// Qt's shared libraries stay once the module has brought them in: they keep pointers into one
// another beyond the application object's life (QtGui keeps QtWidgets' accessibility factory), so
// a QtWidgets unloaded with the module and mapped elsewhere at the next load would leave QtGui
// calling into nothing. The module itself still leaves.
void keepQtLoaded()
{
    std::vector<std::string> names;
    dl_iterate_phdr(&collectQtLibrary, &names);
    for (const std::string &name : names)
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

__attribute__((constructor)) void libraryLoaded()
{
    std::atexit(&processExiting);
    keepQtLoaded();
}

__attribute__((destructor)) void libraryUnloaded()
{
    if (!g_processExiting)
        agregar::module::libraryUnloading();
}

} // namespace
