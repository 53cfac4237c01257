#pragma once

#include "host/U_Global_Library.h"

#include <QCommandLineParser>
#include <memory>

namespace agregar::cli {

enum class Access { ReadWrite, ReadOnly };

// Opens the module's session as the host would: the parameter block from the connection options.
// A command that writes nothing opens the embedded database read-only.
std::unique_ptr<TGlobal_Library> openSession(const QCommandLineParser &parser, const QString &company,
                                             Access access = Access::ReadWrite);

} // namespace agregar::cli
