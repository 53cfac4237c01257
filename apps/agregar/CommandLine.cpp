#include "CommandLine.h"

#include "host/AgregarError.h"
#include "host/Console.h"

#include <QFile>

namespace agregar::cli {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

std::optional<int> parseCommand(QCommandLineParser &parser, const QStringList &arguments)
{
    if (!parser.parse(arguments)) {
        err() << parser.errorText() << Qt::endl;
        return ExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out() << parser.helpText();
        return ExitOk;
    }
    return std::nullopt;
}

void addConnectionOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("server"), QStringLiteral("Banco de dados: arquivo .db do ERP embutido."),
                      QStringLiteral("SERVER")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("Usuário do banco de dados."), QStringLiteral("USER")});
    parser.addOption({QStringLiteral("password-file"),
                      QStringLiteral("Arquivo cuja primeira linha é a senha do usuário."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("password"),
                      QStringLiteral("Senha do usuário (desaconselhado: fica visível a outros processos; "
                                     "prefira --password-file ou AGREGAR_PASSWORD)."),
                      QStringLiteral("PASSWORD")});
}

namespace {

QString promptWithoutEcho(const QString &prompt)
{
    err() << prompt << Qt::flush;
    const QString line = console::readLineWithoutEcho();
    err() << Qt::endl;
    return line;
}

} // namespace

QString readPassword(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("password-file"))) {
        QFile file(parser.value(QStringLiteral("password-file")));
        if (!file.open(QIODevice::ReadOnly))
            throw AgregarError(QStringLiteral("Não foi possível ler o arquivo de senha: %1").arg(file.errorString()));
        QString line = QString::fromUtf8(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return line;
    }
    if (qEnvironmentVariableIsSet("AGREGAR_PASSWORD"))
        return qEnvironmentVariable("AGREGAR_PASSWORD");
    if (parser.isSet(QStringLiteral("password"))) {
        err() << "aviso: a senha dada na linha de comando fica visível a outros processos; "
                 "prefira --password-file ou AGREGAR_PASSWORD."
              << Qt::endl;
        return parser.value(QStringLiteral("password"));
    }
    if (console::inputIsTerminal())
        return promptWithoutEcho(QStringLiteral("Senha: "));
    throw AgregarError(QStringLiteral("Senha não informada: use --password-file, AGREGAR_PASSWORD ou um terminal."));
}

QDate parseDate(const QString &text)
{
    const QDate brazilian = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    return brazilian.isValid() ? brazilian : QDate::fromString(text, Qt::ISODate);
}

} // namespace agregar::cli
