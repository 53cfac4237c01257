#include "base/InterruptCleanup.h"

#include <QDir>

#include <array>
#include <atomic>
#include <cstring>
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
std::atomic<bool> g_pending { false };
std::atomic<bool> g_noticeSet { false };
char g_notice[4096];
std::atomic<bool> g_installed { false };

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // Files being put in place are undone or finished first; the program ends once the hold is
    // released.
    g_pending.store(true);
    while (g_holds.load() > 0)
        Sleep(10);
    for (Slot &slot : g_slots) {
        if (slot.used.load())
            DeleteFileW(slot.path);
    }
    if (g_noticeSet.load()) {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), g_notice, DWORD(strlen(g_notice)), &written, nullptr);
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

void setNotice(const QString &text)
{
    g_noticeSet.store(false);
    if (text.isEmpty())
        return;
    const QByteArray line = (text + QStringLiteral("\r\n")).toUtf8().left(qsizetype(sizeof g_notice) - 1);
    std::memcpy(g_notice, line.constData(), size_t(line.size()) + 1);
    g_noticeSet.store(true);
}

bool pending()
{
    return g_pending.load();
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
