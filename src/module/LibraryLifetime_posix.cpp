#include "module/LibraryLifetime.h"

#include <cstdlib>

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

__attribute__((constructor)) void watchProcessExit()
{
    std::atexit(&processExiting);
}

__attribute__((destructor)) void libraryUnloaded()
{
    if (!g_processExiting)
        agregar::module::libraryUnloading();
}

} // namespace
