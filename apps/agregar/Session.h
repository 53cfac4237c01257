#pragma once

#include "host/TGlobal_Library.h"

#include <QCommandLineParser>
#include <memory>
#include <optional>

namespace agregar::cli {

enum class Access { ReadWrite, ReadOnly };

// Opens the module's session as the host would: the parameter block from the connection options.
// A command that writes nothing opens the embedded database read-only.
std::unique_ptr<TGlobal_Library> openSession(
    const QCommandLineParser &parser, const QString &company, Access access = Access::ReadWrite);

// ExitRejected, with the reason on standard error, when the company given as text is not one of
// the session user's; nothing otherwise.
std::optional<int> rejectUnlistedCompany(
    db::DatabaseConnection &connection, double company, const QString &given);

} // namespace agregar::cli
