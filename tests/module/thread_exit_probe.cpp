// A library with thread_local objects that have destructors, carrying the module's thread-exit
// destructors as the module does, for test_thread_exit_destructors.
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

// Makes the calling thread's two objects, "primeiro" then "segundo"; each tells recorder when it dies.
extern "C" __attribute__((visibility("default"))) void probe_touch(Recorder recorder)
{
    thread_local Probe first { "primeiro", recorder };
    thread_local Probe second { "segundo", recorder };
    (void)first;
    (void)second;
}
