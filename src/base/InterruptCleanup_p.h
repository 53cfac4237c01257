#pragma once

#include <QString>

#include <cstddef>
#include <string>

// The table of files to remove on an interrupt, shared by both platforms' handlers. The handlers
// run where only fixed storage and atomics are safe (a signal handler, the console's own thread),
// so the table holds each path in the platform's own characters, ready for its delete call.
namespace agregar::interrupt::detail {

#ifdef Q_OS_WIN
using PathChar = wchar_t;
inline constexpr std::size_t kPathCapacity = 260; // MAX_PATH
#else
using PathChar = char;
inline constexpr std::size_t kPathCapacity = 4096;
#endif
using NativePath = std::basic_string<PathChar>;

// The platform part: a path as the platform's delete call takes it, the end of the notice line,
// and the delete call itself (safe in the handler).
NativePath nativePath(const QString &path);
extern const char kNoticeLineEnd[];
void removeFile(const PathChar *path) noexcept;

// For the handlers: removes every registered file; the notice line, or nullptr when none is set.
void removeRegisteredFiles() noexcept;
const char *notice() noexcept;

} // namespace agregar::interrupt::detail
