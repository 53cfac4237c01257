#pragma once

namespace agregar::module {

// What the library does when it is unloaded while the process goes on (FreeLibrary, dlclose), on
// the unloading thread and before the library's static objects are destroyed: the module's objects
// go in their own order, then the thread-exit destructors run, so nothing depends on the order in
// which static objects die. Defined beside the exports; the platform's file (LibraryLifetime_*.cpp)
// calls it. When the process ends with the library still loaded it is not called: the system
// reclaims everything, and tearing the windows down then is neither needed nor safe.
void libraryUnloading();

} // namespace agregar::module
