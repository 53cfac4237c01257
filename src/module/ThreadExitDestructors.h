#pragma once

namespace agregar::module {

// The library keeps its own record of the destructors of thread_local objects, which the compiler
// registers through __cxa_thread_atexit: this library defines that function for its own code and
// for the code linked into it (the static Qt of the Windows build has such objects: the PCRE2 JIT
// stack of every regular expression match, the animation timers). The C++ run-time's version keeps
// the whole library loaded until the registering thread ends (MinGW takes a reference on the DLL,
// glibc marks the object undeletable); that thread is the host's user-interface thread, which lives
// as long as the host, so the library could never be unloaded nor loaded again fresh. Here nothing
// holds the library: a thread's destructors run, last registered first, when the thread ends while
// the library is loaded, and the ones left run when the library is unloaded.

// Runs every destructor still registered, the calling thread's first, and forgets them all. Called
// at unload, once the module's objects are gone and before the library's static objects are.
void runThreadExitDestructors();

} // namespace agregar::module
