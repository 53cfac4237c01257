#pragma once

#include "host/U_Global_Library.h"

#include <QCommandLineParser>
#include <memory>

namespace agregar::cli {

// Opens the module's session as the host would: the parameter block from the connection options.
std::unique_ptr<TGlobal_Library> openSession(const QCommandLineParser &parser, const QString &company);

// Whether the company is one the user may work with, as in the export window's company list.
bool companyIsListed(db::DatabaseConnection &connection, double company);

} // namespace agregar::cli
