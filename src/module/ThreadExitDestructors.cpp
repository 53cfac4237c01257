#include "module/ThreadExitDestructors.h"

#include "module/ThreadExitHook.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__ELF__)
#define AGREGAR_LIBRARY_LOCAL __attribute__((visibility("hidden")))
#else
#define AGREGAR_LIBRARY_LOCAL
#endif

namespace {

// Destructors are member functions: on 32-bit MinGW they take the object as thiscall does.
#ifdef _GLIBCXX_CDTOR_CALLABI
using Destructor = void(_GLIBCXX_CDTOR_CALLABI *)(void *);
#else
using Destructor = void (*)(void *);
#endif

struct Registration
{
    Destructor destructor;
    void *object;
};

// One thread's registrations, in order; only that thread touches them, or the one unloading.
using ThreadRegistrations = std::vector<Registration>;

std::mutex g_mutex;
// Every thread's registrations, so that unload can release those of threads still running.
std::vector<ThreadRegistrations *> g_threads;
bool g_hookStarted = false;

void runLastFirst(ThreadRegistrations &registrations)
{
    // A destructor may touch another thread_local object and so register one more.
    while (!registrations.empty()) {
        const Registration last = registrations.back();
        registrations.pop_back();
        last.destructor(last.object);
    }
}

void forget(ThreadRegistrations *registrations)
{
    {
        const std::lock_guard lock(g_mutex);
        g_threads.erase(std::remove(g_threads.begin(), g_threads.end(), registrations), g_threads.end());
    }
    delete registrations;
}

void threadEnded(void *value)
{
    auto *registrations = static_cast<ThreadRegistrations *>(value);
    runLastFirst(*registrations);
    forget(registrations);
}

ThreadRegistrations *currentThreadRegistrations()
{
    if (auto *registrations = static_cast<ThreadRegistrations *>(agregar::module::thread_exit_hook::value()))
        return registrations;
    const std::lock_guard lock(g_mutex);
    if (!g_hookStarted)
        g_hookStarted = agregar::module::thread_exit_hook::start(&threadEnded);
    if (!g_hookStarted)
        return nullptr;
    auto registrations = std::make_unique<ThreadRegistrations>();
    g_threads.push_back(registrations.get());
    agregar::module::thread_exit_hook::setValue(registrations.get());
    return registrations.release();
}

} // namespace

// Replaces the C++ run-time's version for the code of this library (see the header). It never
// leaves the library: other libraries' objects must not be recorded in one that may go away. (A
// DLL exports only what is marked for export.)
extern "C" AGREGAR_LIBRARY_LOCAL int __cxa_thread_atexit(Destructor destructor, void *object, void *) noexcept
{
    try {
        ThreadRegistrations *registrations = currentThreadRegistrations();
        if (!registrations)
            return -1;
        registrations->push_back({ destructor, object });
        return 0;
    } catch (...) {
        // Out of memory: the object is never destroyed, which is all the run-time could do.
        return -1;
    }
}

namespace agregar::module {

void runThreadExitDestructors()
{
    // The thread's record stays its current one meanwhile, so a destructor that registers one
    // more adds it to the list being run.
    if (void *own = thread_exit_hook::value()) {
        threadEnded(own);
        thread_exit_hook::setValue(nullptr);
    }
    // A thread still running keeps its objects: their destructors cannot run on it any more, and
    // running them on this one would tear objects from under it. Only the records go.
    const std::lock_guard lock(g_mutex);
    for (ThreadRegistrations *registrations : g_threads)
        delete registrations;
    g_threads.clear();
    if (g_hookStarted)
        thread_exit_hook::stop();
    g_hookStarted = false;
}

} // namespace agregar::module
