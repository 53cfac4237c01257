#pragma once

#include <QString>

// The text console of the command-line tools, where the two platforms differ.
namespace agregar::console {

// True when standard input is an interactive terminal (a person can answer a prompt).
bool inputIsTerminal();
// True when standard error is a terminal (a person watches the progress there).
bool errorIsTerminal();
// Reads one line from standard input without showing what is typed (for passwords).
QString readLineWithoutEcho();

} // namespace agregar::console
