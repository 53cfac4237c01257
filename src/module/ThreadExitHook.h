#pragma once

namespace agregar::module::thread_exit_hook {

// One value per thread, and a call when a thread that holds one ends while the library is loaded,
// made before the run-time frees that thread's thread_local objects.
using ThreadEnded = void (*)(void *value);

// False when the system has no per-thread slot left.
bool start(ThreadEnded threadEnded);
void *value();
void setValue(void *value);
// After this, no thread's end is reported any more; the values are forgotten.
void stop();

} // namespace agregar::module::thread_exit_hook
