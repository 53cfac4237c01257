// What test_thread_exit_destructors checks on Linux, under Windows: loads thread_exit_probe.dll,
// whose thread_local objects go through the module's own thread-exit destructors, and checks that a
// thread's objects die when the thread ends, the unloading thread's when the DLL goes (last made,
// first gone), and that nothing keeps the DLL loaded.
//
//   thread_exit_host PROBE_DLL          exit 0 when all holds
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using Recorder = void (*)(const char *name);
using Touch = void (*)(Recorder recorder);

std::string g_destroyed;
bool g_failed = false;

void recordDestroyed(const char *name)
{
    g_destroyed += std::string(g_destroyed.empty() ? "" : " ") + name;
}

void expect(const char *when, const std::string &expected)
{
    std::printf("%s: \"%s\"\n", when, g_destroyed.c_str());
    if (g_destroyed != expected) {
        std::printf("FALHA: esperado \"%s\"\n", expected.c_str());
        g_failed = true;
    }
    g_destroyed.clear();
}

DWORD WINAPI touchOnThisThread(LPVOID touch)
{
    reinterpret_cast<Touch>(touch)(&recordDestroyed);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    HMODULE probe = LoadLibraryA(argv[1]);
    const auto touch = probe
        ? reinterpret_cast<Touch>(reinterpret_cast<void *>(GetProcAddress(probe, "probe_touch")))
        : nullptr;
    if (!touch) {
        std::printf("FALHA: %s não carregou\n", argv[1]);
        return 1;
    }
    HANDLE thread = CreateThread(nullptr, 0, &touchOnThisThread, reinterpret_cast<LPVOID>(touch), 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    expect("fim da thread", "segundo primeiro");

    touch(&recordDestroyed);
    touch(&recordDestroyed);
    expect("antes do FreeLibrary", "");
    FreeLibrary(probe);
    expect("FreeLibrary", "segundo primeiro");
    const std::string path = argv[1];
    const bool gone = !GetModuleHandleA(path.substr(path.find_last_of("\\/") + 1).c_str());
    std::printf("a DLL %s do processo\n", gone ? "saiu" : "CONTINUA (FALHA)");
    return g_failed || !gone ? 1 : 0;
}
