#pragma once

// The functions the host calls in the module library, with the calling conventions of the host.
//
// On 32-bit Windows the host calls DBSyncXE, Ex_F_ApuracaoAgregarCarnes and LibExit with its
// register convention (arguments in EAX, EDX, ECX, nothing on the stack) and SetEmpresa with
// stdcall; everywhere else these macros are empty and the platform's C convention applies.
//
// Errors: no exception ever leaves an export. Each of the four host calls starts by clearing the
// module's last error and, when it fails, records the error's text before returning normally.
// The host then asks AgregarUltimoErro, which is not part of the original four.
//
//   int32_t AgregarUltimoErro(char *texto, int32_t tamanho)
//     Returns 0 when the last host call ended normally; otherwise the number of bytes the error's
//     text needs, its closing NUL included (so always above 0). When texto is not null and
//     tamanho is above 0, copies the text there in the host's 8-bit code page (Windows-1252),
//     cut to tamanho - 1 bytes and always closed by a NUL. Asking does not clear the error.
//     The text is the one the user would see; it never carries a password.
//
// The module's load sequence runs at the host's first call. The host creates its own widgets
// application object before that call, or none: the module then creates one, and destroys it
// again when the library is unloaded.

#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define AGREGAR_REGISTER __attribute__((regparm(3)))
#define AGREGAR_STDCALL __attribute__((stdcall))
#else
#define AGREGAR_REGISTER
#define AGREGAR_STDCALL
#endif

#if defined(AGREGAR_BUILDING_MODULE)
#if defined(_WIN32)
#define AGREGAR_EXPORT __declspec(dllexport)
#else
#define AGREGAR_EXPORT __attribute__((visibility("default")))
#endif
#else
#define AGREGAR_EXPORT
#endif

extern "C" {

// The host's connection hand-over: the 1st and 2nd arguments are ignored; parameterBlock holds
// NAME=VALUE lines ("SERVER NAME", "USER NAME", "PASSWORD", "DEFAULT COMPANY") in Windows-1252.
AGREGAR_EXPORT void AGREGAR_REGISTER DBSyncXE(int32_t, int32_t, const char *parameterBlock);
// Makes company the session's current company.
AGREGAR_EXPORT void AGREGAR_STDCALL SetEmpresa(double company);
// Opens an export window; only the low 8 bits of modal count (0: non-modal).
AGREGAR_EXPORT void AGREGAR_REGISTER Ex_F_ApuracaoAgregarCarnes(int32_t, int32_t modal);
// Releases the search dialogs and the session module; called once, last.
AGREGAR_EXPORT void AGREGAR_REGISTER LibExit();
AGREGAR_EXPORT int32_t AGREGAR_STDCALL AgregarUltimoErro(char *texto, int32_t tamanho);
// A demonstration of the multi-select search dialog, which no window of the module opens: it lists
// the session user's companies and copies the codes ticked, separated by ";", into codigos (cut to
// tamanho - 1 bytes). Returns the size of that text with its NUL, 0 when the user gave up, and -1
// on an error (its text through AgregarUltimoErro).
AGREGAR_EXPORT int32_t AGREGAR_STDCALL AgregarEscolherEmpresas(char *codigos, int32_t tamanho);

} // extern "C"

// What the host resolves by name after loading the library.
namespace agregar::module_exports {

using DBSyncXEFunction = void(AGREGAR_REGISTER *)(int32_t, int32_t, const char *);
using SetEmpresaFunction = void(AGREGAR_STDCALL *)(double);
using ExFApuracaoAgregarCarnesFunction = void(AGREGAR_REGISTER *)(int32_t, int32_t);
using LibExitFunction = void(AGREGAR_REGISTER *)();
using AgregarUltimoErroFunction = int32_t(AGREGAR_STDCALL *)(char *, int32_t);
using AgregarEscolherEmpresasFunction = int32_t(AGREGAR_STDCALL *)(char *, int32_t);

} // namespace agregar::module_exports
