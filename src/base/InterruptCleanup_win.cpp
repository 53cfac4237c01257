#include "base/InterruptCleanup.h"

#include <QDir>

#include <array>
#include <atomic>
#include <windows.h>

namespace agregar::interrupt {
namespace {

// The console runs the handler on a thread of its own: fixed storage and atomics only.
struct Slot
{
    std::atomic<bool> used { false };
    wchar_t path[MAX_PATH];
};

std::array<Slot, 16> g_slots;
std::atomic<int> g_holds { 0 };
std::atomic<bool> g_installed { false };

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // Files being put in place finish first; the program ends once the hold is released.
    while (g_holds.load() > 0)
        Sleep(10);
    for (Slot &slot : g_slots) {
        if (slot.used.load())
            DeleteFileW(slot.path);
    }
    return FALSE; // the default handling ends the program
}

} // namespace

void installCleanup()
{
    if (!g_installed.exchange(true))
        SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
}

void removeOnInterrupt(const QString &path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    for (Slot &slot : g_slots) {
        if (slot.used.load() || native.size() >= MAX_PATH)
            continue;
        native.copy(slot.path, native.size());
        slot.path[native.size()] = L'\0';
        slot.used.store(true);
        return;
    }
}

void keepOnInterrupt(const QString &path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    for (Slot &slot : g_slots) {
        if (slot.used.load() && native == slot.path)
            slot.used.store(false);
    }
}

Hold::Hold()
{
    g_holds.fetch_add(1);
}

Hold::~Hold()
{
    g_holds.fetch_sub(1);
}

} // namespace agregar::interrupt
