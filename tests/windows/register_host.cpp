// Plays the ERP as it really calls the module: a plain 32-bit Windows program, no Qt, that loads
// the DLL, looks the four exports up by name and calls DBSyncXE, Ex_F_ApuracaoAgregarCarnes and
// LibExit with the register convention (arguments in EAX, EDX, ECX, nothing on the stack) and
// SetEmpresa with stdcall (an 8-byte double pushed, removed by the callee). After every call it
// checks that ESP is back where it was and that EBX, ESI, EDI and EBP were preserved.
//
//   register_host DLL SERVER USER COMPANY MODE...     (the password in AGREGAR_PASSWORD)
//
// The parameter block names company 2; SetEmpresa then makes COMPANY the session's company, which
// each export window must preselect.
//
// MODE is "nao-modal" or "modal" (none: only connect and release); each opens one export window.
// The module's window automation (AGREGAR_AUTOMACAO) presses its buttons; a non-modal window is
// served by this program's own message loop, as the ERP's would. Only to know that a call
// succeeded, this program also reads AgregarUltimoErro, which the ERP does not know. Exit 0 when
// every call kept the conventions, none failed and FreeLibrary took the DLL out of the process.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
// What the calls below leave: the registers right after the call returned, and the stack and frame
// pointers right before it.
volatile uint32_t agregar_after_esp, agregar_after_ebx, agregar_after_esi, agregar_after_edi,
    agregar_after_ebp;
volatile uint32_t agregar_before_esp, agregar_before_ebp;
void agregar_call_register(void *function, uint32_t eax, uint32_t edx, uint32_t ecx);
void agregar_call_stdcall_double(void *function, double value);
}

// Values the callee must give back unchanged are distinctive, so a clobbered register shows. Before a
// register call the words where a stack convention would look for arguments hold poison (the caller's
// own locals, not pushed arguments), so a callee reading its arguments from the stack fails loudly.
asm(R"(
    .text
    .globl _agregar_call_register
_agregar_call_register:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %ebp, _agregar_before_ebp
    movl 8(%ebp), %eax
    movl %eax, agregar_target
    movl 12(%ebp), %eax
    movl 16(%ebp), %edx
    movl 20(%ebp), %ecx
    movl $0x0B0B0B0B, %ebx
    movl $0x05050505, %esi
    movl $0x0D0D0D0D, %edi
    pushl $0xBAD00003
    pushl $0xBAD00002
    pushl $0xBAD00001
    movl %esp, _agregar_before_esp
    call *agregar_target
    jmp agregar_record

    .globl _agregar_call_stdcall_double
_agregar_call_stdcall_double:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %ebp, _agregar_before_ebp
    movl 8(%ebp), %eax
    movl %eax, agregar_target
    movl $0x0B0B0B0B, %ebx
    movl $0x05050505, %esi
    movl $0x0D0D0D0D, %edi
    movl %esp, _agregar_before_esp
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *agregar_target

agregar_record:
    movl %esp, _agregar_after_esp
    movl %ebx, _agregar_after_ebx
    movl %esi, _agregar_after_esi
    movl %edi, _agregar_after_edi
    movl %ebp, _agregar_after_ebp
    movl _agregar_before_ebp, %ebp
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .data
    .balign 4
agregar_target:
    .long 0
    .text
)");

namespace {

using LastErrorFunction = int32_t(__stdcall *)(char *, int32_t);

HMODULE g_library = nullptr;
LastErrorFunction g_lastError = nullptr;
bool g_failed = false;

void fail(const std::string &what)
{
    std::printf("FALHA: %s\n", what.c_str());
    g_failed = true;
}

void *exportNamed(const char *name)
{
    void *function = reinterpret_cast<void *>(GetProcAddress(g_library, name));
    if (!function) {
        std::printf("FALHA: o módulo não exporta %s\n", name);
        std::exit(1);
    }
    return function;
}

// The registers the host relies on after any call, whatever its convention.
void checkConvention(const char *call)
{
    const bool stack = agregar_after_esp == agregar_before_esp;
    const bool saved = agregar_after_ebx == 0x0B0B0B0Bu && agregar_after_esi == 0x05050505u
        && agregar_after_edi == 0x0D0D0D0Du && agregar_after_ebp == agregar_before_ebp;
    std::printf("%s: ESP %s (diferença %ld), EBX/ESI/EDI/EBP %s\n", call, stack ? "igual" : "DIFERENTE",
        long(int32_t(agregar_after_esp - agregar_before_esp)), saved ? "preservados" : "ALTERADOS");
    if (!stack || !saved)
        fail(std::string(call) + " não respeitou a convenção de chamada");
}

void checkNoError(const char *call)
{
    char text[2048] = {};
    if (g_lastError(text, sizeof text) != 0)
        fail(std::string(call) + " terminou com erro: " + text);
}

// Serves the module's windows as the ERP's own message loop does, until the automation has closed
// the window it was given (it writes janela-N.txt) or two minutes pass.
void pumpMessagesUntil(const std::string &path)
{
    const ULONGLONG deadline = GetTickCount64() + 120000;
    while (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() > deadline) {
            fail("a janela não modal não terminou: " + path + " não apareceu");
            return;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
}

// FreeLibrary returning TRUE is not enough: the DLL must have left the process.
void unload(const std::string &path)
{
    if (!FreeLibrary(g_library))
        fail("FreeLibrary: erro " + std::to_string(GetLastError()));
    else if (GetModuleHandleA(path.substr(path.find_last_of("\\/") + 1).c_str()))
        fail("FreeLibrary devolveu TRUE, mas o módulo continua carregado");
    else
        std::printf("FreeLibrary: o módulo saiu do processo\n");
}

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::printf("uso: register_host DLL SERVER USER COMPANY [nao-modal|modal]...\n");
        return 2;
    }
    g_library = LoadLibraryA(argv[1]);
    if (!g_library) {
        std::printf("FALHA: LoadLibrary(%s): erro %lu\n", argv[1], GetLastError());
        return 1;
    }
    std::printf("LoadLibrary: %s\n", argv[1]);
    void *dbSyncXE = exportNamed("DBSyncXE");
    void *setEmpresa = exportNamed("SetEmpresa");
    void *exportWindow = exportNamed("Ex_F_ApuracaoAgregarCarnes");
    void *libExit = exportNamed("LibExit");
    g_lastError = reinterpret_cast<LastErrorFunction>(exportNamed("AgregarUltimoErro"));

    const std::string block = std::string("SERVER NAME=") + argv[2] + "\r\nUSER NAME=" + argv[3]
        + "\r\nPASSWORD=" + environment("AGREGAR_PASSWORD") + "\r\nDEFAULT COMPANY=2\r\n";
    // The ignored arguments carry noise: the module must not read them.
    agregar_call_register(dbSyncXE, 0xDEAD0001u, 0xDEAD0002u, uint32_t(uintptr_t(block.c_str())));
    checkConvention("DBSyncXE");
    checkNoError("DBSyncXE");

    agregar_call_stdcall_double(setEmpresa, std::atof(argv[4]));
    checkConvention("SetEmpresa");
    checkNoError("SetEmpresa");

    const std::string automation = environment("AGREGAR_AUTOMACAO");
    int windows = 0;
    for (int i = 5; i < argc; ++i) {
        const bool modal = std::strcmp(argv[i], "modal") == 0;
        // Only the low 8 bits of Modal count: 0xFF00 is non-modal, 0x0101 modal.
        agregar_call_register(exportWindow, 0xDEAD0003u, modal ? 0x0101u : 0xFF00u, 0xDEAD0004u);
        checkConvention(
            modal ? "Ex_F_ApuracaoAgregarCarnes (modal)" : "Ex_F_ApuracaoAgregarCarnes (não modal)");
        checkNoError("Ex_F_ApuracaoAgregarCarnes");
        ++windows;
        if (!modal && !automation.empty())
            pumpMessagesUntil(automation + "\\janela-" + std::to_string(windows) + ".txt");
    }

    agregar_call_register(libExit, 0xDEAD0005u, 0xDEAD0006u, 0xDEAD0007u);
    checkConvention("LibExit");
    checkNoError("LibExit");
    unload(argv[1]);
    std::printf("%s\n", g_failed ? "resultado: FALHOU" : "resultado: ok");
    return g_failed ? 1 : 0;
}
