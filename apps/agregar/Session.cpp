#include "Session.h"

#include "CommandLine.h"
#include "host/AgregarError.h"
#include "host/ParameterBlock.h"

namespace agregar::cli {

std::unique_ptr<TGlobal_Library> openSession(const QCommandLineParser &parser, const QString &company,
                                             Access access)
{
    if (!parser.isSet(QStringLiteral("server")) || !parser.isSet(QStringLiteral("user")))
        throw AgregarError(QStringLiteral("Informe --server e --user."));
    const QString password = readPassword(parser);
    auto library = std::make_unique<TGlobal_Library>();
    library->DBXConnection.setReadOnly(access == Access::ReadOnly);
    const QString block = QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\nDEFAULT COMPANY=%4\n")
                              .arg(parser.value(QStringLiteral("server")), parser.value(QStringLiteral("user")),
                                   password, company);
    library->DBSyncXE(ParameterBlock::fromText(block));
    return library;
}

} // namespace agregar::cli
