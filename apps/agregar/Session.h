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

// Whether the company is one the user may work with, as in the export window's company list.
bool companyIsListed(db::DatabaseConnection &connection, double company);

} // namespace agregar::cli
