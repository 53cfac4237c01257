#pragma once

#include <csignal>

namespace agregar::posix {

// The requests that end a program: Ctrl+C, a termination request, the terminal closed (an SSH
// session dropped) and Ctrl+\. A run ends the same way for each, and the terminal is put back.
inline constexpr int kEndingSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

} // namespace agregar::posix
