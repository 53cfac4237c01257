#include "base/InterruptCleanup.h"

#include <QFile>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace agregar::interrupt {
namespace {

// The handler may only use what is safe in a signal handler: fixed storage, atomics, unlink.
struct Slot
{
    std::atomic<bool> used { false };
    char path[4096];
};

std::array<Slot, 16> g_slots;
Slot g_notice;
std::atomic<int> g_holds { 0 };
std::atomic<int> g_pendingSignal { 0 };
struct sigaction g_previousInt;
struct sigaction g_previousTerm;
std::atomic<bool> g_installed { false };

void removeRegistered()
{
    for (Slot &slot : g_slots) {
        if (slot.used.load())
            unlink(slot.path);
    }
}

void writeNotice()
{
    if (!g_notice.used.load())
        return;
    const size_t size = strlen(g_notice.path);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, g_notice.path, size);
}

// Removes the files, tells what became of them, then lets the signal do what it did before
// (normally end the program).
void finish(int signal)
{
    removeRegistered();
    writeNotice();
    sigaction(signal, signal == SIGINT ? &g_previousInt : &g_previousTerm, nullptr);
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

void installCleanup()
{
    if (g_installed.exchange(true))
        return;
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    action.sa_flags = SA_RESTART; // a deferred signal must not make the renames fail
    sigemptyset(&action.sa_mask);
    // A signal the program was started to ignore (a background job's Ctrl+C) stays ignored.
    for (const auto &[signal, previous] :
        { std::pair { SIGINT, &g_previousInt }, std::pair { SIGTERM, &g_previousTerm } }) {
        sigaction(signal, nullptr, previous);
        if (previous->sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

void removeOnInterrupt(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    for (Slot &slot : g_slots) {
        if (slot.used.load() || encoded.size() >= qsizetype(sizeof slot.path))
            continue;
        std::memcpy(slot.path, encoded.constData(), encoded.size() + 1);
        slot.used.store(true);
        return;
    }
}

void keepOnInterrupt(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    for (Slot &slot : g_slots) {
        if (slot.used.load() && encoded == slot.path)
            slot.used.store(false);
    }
}

void setNotice(const QString &text)
{
    g_notice.used.store(false);
    if (text.isEmpty())
        return;
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8().left(qsizetype(sizeof g_notice.path) - 1);
    std::memcpy(g_notice.path, line.constData(), size_t(line.size()) + 1);
    g_notice.used.store(true);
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
