#pragma once

#include "host/U_Global_Library.h"

#include <QCommandLineParser>
#include <memory>

namespace agregar::cli {

// Opens the module's session as the host would: the parameter block from the connection options.
std::unique_ptr<TGlobal_Library> openSession(const QCommandLineParser &parser, const QString &company);

} // namespace agregar::cli
