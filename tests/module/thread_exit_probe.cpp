// A library with thread_local objects that have destructors, carrying the module's thread-exit
// destructors as the module does, for test_thread_exit_destructors (Linux) and
// tests/windows/thread_exit_host.cpp (Windows).
#include "module/ThreadExitDestructors.h"

namespace {

using Recorder = void (*)(const char *name);

struct Probe
{
    const char *name;
    Recorder recorder;
    ~Probe() { recorder(name); }
};

__attribute__((destructor)) void unloaded()
{
    agregar::module::runThreadExitDestructors();
}

} // namespace

#if defined(_WIN32)
#define PROBE_EXPORT __declspec(dllexport)
#else
#define PROBE_EXPORT __attribute__((visibility("default")))
#endif

// Makes the calling thread's two objects, "primeiro" then "segundo"; each tells recorder when it dies.
extern "C" PROBE_EXPORT void probe_touch(Recorder recorder)
{
    thread_local Probe first { "primeiro", recorder };
    thread_local Probe second { "segundo", recorder };
    (void)first;
    (void)second;
}
