#include "base/InterruptCleanup.h"
#include "base/InterruptCleanup_p.h"

#include <QDir>

#include <atomic>
#include <cstring>
#include <windows.h>

namespace agregar::interrupt {
namespace {

std::atomic<int> g_holds { 0 };
std::atomic<bool> g_pending { false };
std::atomic<bool> g_installed { false };

// The console runs the handler on a thread of its own: fixed storage and atomics only.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    // Ctrl+C, Ctrl+Break, the console window closed, the user logging off, the machine shutting
    // down: each ends the program, so each first leaves the folder whole.
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    // Files being put in place are undone or finished first; the program ends once the hold is
    // released.
    g_pending.store(true);
    while (g_holds.load() > 0)
        Sleep(10);
    detail::removeRegisteredFiles();
    if (const char *line = detail::notice()) {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, DWORD(strlen(line)), &written, nullptr);
    }
    return FALSE; // the default handling ends the program
}

} // namespace

detail::NativePath detail::nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

static_assert(detail::kPathCapacity == MAX_PATH);

const char detail::kNoticeLineEnd[] = "\r\n";

void detail::removeFile(const PathChar *path) noexcept
{
    DeleteFileW(path);
}

void installCleanup()
{
    if (!g_installed.exchange(true))
        SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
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
