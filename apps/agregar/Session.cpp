/*
 * Turns the connection options into an open session and checks a company against the session
 * user's list. Commands call openSession first, because rejectUnlistedCompany needs the connection
 * that the returned library holds. The caller owns that library, and the connection reference is
 * good only while it lives.
 */
#include "Session.h"

#include "CommandLine.h"
#include "base/AgregarError.h"
#include "db/SqlStatement.h"
#include "export/ExportStatements.h"
#include "host/ParameterBlock.h"

namespace agregar::cli {

std::unique_ptr<TGlobal_Library> openSession(
    const QCommandLineParser &parser, const QString &company, Access access)
{
    // Tested before the password is read, so a missing option is reported first.
    if (!parser.isSet(QStringLiteral("server")) || !parser.isSet(QStringLiteral("user")))
        throw UsageError(QStringLiteral("Informe --server e --user."));
    const QString password = readPassword(parser);
    auto library = std::make_unique<TGlobal_Library>();
    // The mode is set before DBSyncXE receives the connection parameters, so it is already in
    // place when the connection is made.
    library->DBXConnection().setReadOnly(access == Access::ReadOnly);
    // One arg() call with four texts fills all the places in a single pass. With chained calls, a
    // password containing "%4" would have the company written into it.
    const QString block = QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\nDEFAULT COMPANY=%4\n")
                              .arg(parser.value(QStringLiteral("server")),
                                  parser.value(QStringLiteral("user")), password, company);
    library->DBSyncXE(ParameterBlock::fromText(block));
    return library;
}

namespace {

// Whether the company is one the user may work with, as in the export window's company list.
bool companyIsListed(db::DatabaseConnection &connection, double company)
{
    db::SqlStatement companies(connection, exporting::qryEmpresa());
    for (companies.open(); !companies.eof(); companies.next()) {
        // Exact comparison of doubles holds for whole-number codes, which a double stores exactly
        // up to 2^53.
        if (companies.value(QStringLiteral("codigo_empresa")).toDouble() == company)
            return true;
    }
    return false;
}

} // namespace

std::optional<int> rejectUnlistedCompany(
    db::DatabaseConnection &connection, double company, const QString &given)
{
    if (companyIsListed(connection, company))
        return std::nullopt;
    // Shows the text as typed: a double such as 1234567 would be streamed as 1.23457e+06 by
    // default.
    err() << "Empresa " << given << " não encontrada entre as empresas permitidas ao usuário." << Qt::endl;
    return ExitRejected;
}

} // namespace agregar::cli
