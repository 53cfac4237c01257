#include "base/EndingSignals_posix.h"
#include "base/InterruptCleanup.h"
#include "base/InterruptCleanup_p.h"

#include <QFile>
#include <atomic>
#include <csignal>
#include <cstring>
#include <iterator>
#include <unistd.h>

namespace agregar::interrupt {
namespace {

std::atomic<int> g_holds { 0 };
std::atomic<int> g_pendingSignal { 0 };
std::atomic<bool> g_installed { false };

using posix::kEndingSignals;
struct sigaction g_previous[std::size(kEndingSignals)];

struct sigaction &previousFor(int signal)
{
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        if (kEndingSignals[i] == signal)
            return g_previous[i];
    }
    return g_previous[0];
}

// The handler may only use what is safe in a signal handler: fixed storage, atomics, unlink.
void writeNotice()
{
    const char *line = detail::notice();
    if (!line)
        return;
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, strlen(line));
}

// Removes the files, tells what became of them, then lets the signal do what it did before
// (normally end the program).
void finish(int signal)
{
    detail::removeRegisteredFiles();
    writeNotice();
    sigaction(signal, &previousFor(signal), nullptr);
    raise(signal);
}

void onSignal(int signal)
{
    if (g_holds.load() > 0) {
        g_pendingSignal.store(signal);
        return;
    }
    finish(signal);
}

} // namespace

detail::NativePath detail::nativePath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

const char detail::kNoticeLineEnd[] = "\n";

void detail::removeFile(const PathChar *path) noexcept
{
    unlink(path);
}

void installCleanup()
{
    if (g_installed.exchange(true))
        return;
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    action.sa_flags = SA_RESTART; // a deferred signal must not make the renames fail
    sigemptyset(&action.sa_mask);
    // A signal the program was started to ignore (a background job's Ctrl+C, nohup's hang-up)
    // stays ignored.
    for (const int signal : kEndingSignals) {
        struct sigaction &previous = previousFor(signal);
        sigaction(signal, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
    // A reader that went away (agregar export ... | head) makes a write to the pipe fail, which the
    // run survives, instead of ending the program in the middle of its replacement.
    std::signal(SIGPIPE, SIG_IGN);
}

bool pending()
{
    return g_pendingSignal.load() != 0;
}

Hold::Hold()
{
    g_holds.fetch_add(1);
}

Hold::~Hold()
{
    if (g_holds.fetch_sub(1) == 1) {
        const int signal = g_pendingSignal.exchange(0);
        if (signal != 0)
            finish(signal);
    }
}

} // namespace agregar::interrupt
