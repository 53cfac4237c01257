#include "module/LibraryLifetime.h"

#include <windows.h>

// MinGW's start-up code calls this before it destroys the DLL's static objects. The last argument
// tells the two ways out apart: null for FreeLibrary, when the host goes on and what the module
// made must go; not null at process exit, when the other threads have already been stopped
// wherever they were and the system takes everything back.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && !reserved)
        agregar::module::libraryUnloading();
    return TRUE;
}
