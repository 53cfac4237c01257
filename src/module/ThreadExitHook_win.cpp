#include "module/ThreadExitHook.h"

#include <windows.h>

namespace agregar::module::thread_exit_hook {
namespace {

DWORD g_slot = TLS_OUT_OF_INDEXES;
ThreadEnded g_threadEnded = nullptr;

// The loader calls the DLL's TLS callbacks in the order of their sections whenever a thread starts
// or ends. This one sits in .CRT$XLB, before the MinGW run-time's (.CRT$XLC onwards, among them
// winpthreads', which destroys the POSIX thread keys and with them the emulated thread_local
// storage): the objects are still there when their destructors run.
void NTAPI threadCallback(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_DETACH || g_slot == TLS_OUT_OF_INDEXES)
        return;
    // Cleared only afterwards: a destructor that registers one more joins the list being run.
    if (void *value = TlsGetValue(g_slot)) {
        g_threadEnded(value);
        TlsSetValue(g_slot, nullptr);
    }
}

[[gnu::section(".CRT$XLB"), gnu::used]] const PIMAGE_TLS_CALLBACK threadExitCallback = threadCallback;

} // namespace

bool start(ThreadEnded threadEnded)
{
    g_threadEnded = threadEnded;
    g_slot = TlsAlloc();
    return g_slot != TLS_OUT_OF_INDEXES;
}

void *value()
{
    return g_slot == TLS_OUT_OF_INDEXES ? nullptr : TlsGetValue(g_slot);
}

void setValue(void *value)
{
    if (g_slot != TLS_OUT_OF_INDEXES)
        TlsSetValue(g_slot, value);
}

void stop()
{
    if (g_slot != TLS_OUT_OF_INDEXES)
        TlsFree(g_slot);
    g_slot = TLS_OUT_OF_INDEXES;
}

} // namespace agregar::module::thread_exit_hook
