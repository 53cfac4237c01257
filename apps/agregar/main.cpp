#include "CommandLine.h"
#include "Commands.h"

#include "host/AgregarError.h"

#include <QCoreApplication>
#include <QMap>
#include <functional>

using namespace agregar::cli;

namespace {

void printUsage()
{
    err() << "uso: agregar COMANDO [opções]\n"
             "  export    gera os arquivos do AGREGAR-RS de uma empresa e período\n"
             "  import    importa a tabela de produtos AGREGAR da Secretaria\n"
             "  demo-db   cria um banco de dados ERP de demonstração\n"
             "Use agregar COMANDO --help para as opções de cada comando.\n"
          << Qt::flush;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("agregar"));
    const QMap<QString, std::function<int(const QStringList &)>> commands = {
        {QStringLiteral("export"), runExport},
        {QStringLiteral("import"), runImport},
        {QStringLiteral("demo-db"), runDemoDb},
    };
    QStringList arguments = app.arguments();
    if (arguments.size() < 2 || !commands.contains(arguments.at(1))) {
        printUsage();
        return ExitUsage;
    }
    const auto command = commands.value(arguments.takeAt(1));
    try {
        return command(arguments);
    } catch (const agregar::AgregarError &error) {
        err() << error.text() << Qt::endl;
        return ExitError;
    }
}
