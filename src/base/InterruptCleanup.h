#pragma once

#include <QString>

namespace agregar::interrupt {

// Files that must not outlive an interrupted program (Ctrl+C, a termination request): the
// temporary files of a run in progress. Nothing happens on an interrupt until a program asks for
// it with installCleanup; a module loaded by a host leaves the host's own handling alone.
void installCleanup();

// Registers a file to remove on an interrupt, or takes it off the list. A small fixed number of
// files fits; registering more is harmless, the extra files are then only left behind.
void removeOnInterrupt(const QString &path);
void keepOnInterrupt(const QString &path);

// The line written to standard error when an interrupt ends the program: what became of the
// files. An empty text writes nothing. Long texts are cut.
void setNotice(const QString &text);

// While held, an interrupt waits: the files being put in place are either all in place or none is
// touched by the handler, and the interrupt takes effect when the hold ends.
class Hold
{
public:
    Hold();
    ~Hold();
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
};

// Whether an interrupt came during a hold and waits for it to end: the work held can undo what it
// did before it lets the program end.
bool pending();

} // namespace agregar::interrupt
