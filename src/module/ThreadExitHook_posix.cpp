#include "module/ThreadExitHook.h"

#include <pthread.h>

namespace agregar::module::thread_exit_hook {
namespace {

// A key's destructor runs when a thread ends, after the thread_local destructors that the C++
// run-time itself registered and before the thread's storage is freed.
pthread_key_t g_key;
bool g_started = false;

} // namespace

bool start(ThreadEnded threadEnded)
{
    g_started = pthread_key_create(&g_key, threadEnded) == 0;
    return g_started;
}

void *value()
{
    return g_started ? pthread_getspecific(g_key) : nullptr;
}

void setValue(void *value)
{
    if (g_started)
        pthread_setspecific(g_key, value);
}

void stop()
{
    if (g_started)
        pthread_key_delete(g_key);
    g_started = false;
}

} // namespace agregar::module::thread_exit_hook
