/*
 * Holds what the commands share: the two output streams, parsing with help and stray arguments,
 * the password lookup, strict dates, company codes and the place of shipped files. A command calls
 * parseCommand() first; an exit code from it ends the command, and after nullopt the other
 * functions read the parsed values. Values they refuse are thrown, not printed, so the caller
 * chooses the exit code. endOnOutOfMemory() belongs at the start of a program, since it prepares
 * the text that the terminate handler prints.
 */
#include "CommandLine.h"

#include "base/AgregarError.h"
#include "base/Console.h"
#include "base/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace agregar::cli {

QTextStream &out()
{
    // One stream for the whole program, made at the first call: separate streams over the same
    // file would each keep a buffer and could mix up the order of the output.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

namespace {

// Made beforehand: there may be no memory left to make it when it is needed.
QByteArray g_outOfMemoryLine;

// Terminate handler: rethrows the pending exception to learn its type. For bad_alloc it leaves
// through _Exit, which runs no destructors or exit handlers; another exception, or none, goes on
// to abort().
[[noreturn]] void terminated()
{
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::bad_alloc &) {
        // Written with fwrite, since a QTextStream may need memory of its own.
        std::fwrite(g_outOfMemoryLine.constData(), 1, size_t(g_outOfMemoryLine.size()), stderr);
        std::fflush(stderr);
        std::_Exit(ExitError);
    } catch (...) {
    }
    std::abort();
}

} // namespace

void endOnOutOfMemory()
{
    // The text is made before the handler that reads it is set.
    g_outOfMemoryLine = (outOfMemoryText() + QLatin1Char('\n')).toUtf8();
    std::set_terminate(terminated);
}

QString helpText(const QCommandLineParser &parser, const QString &usage)
{
    QString text = parser.helpText();
    // Qt's help starts with a line like "Usage: /usr/bin/agregar [options]". Searching backwards
    // from the end of that line finds the program's path there and leaves later mentions of it
    // alone.
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const QString program = QCoreApplication::arguments().constFirst();
    const qsizetype at = text.lastIndexOf(program, lineEnd);
    if (at >= 0)
        text.replace(at, program.size(), usage);
    return text;
}

std::optional<int> parseCommand(
    QCommandLineParser &parser, const QStringList &arguments, const QString &usage, qsizetype positionals)
{
    // parse(), unlike process(), never ends the program itself, so errors and help can come back
    // as exit codes.
    if (!parser.parse(arguments)) {
        err() << parser.errorText() << Qt::endl
              << "Use " << usage << " --help para ver as opções." << Qt::endl;
        return ExitUsage;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        out() << helpText(parser, usage) << Qt::flush;
        return ExitOk;
    }
    // "--out my folder" would otherwise write into "my" and pass "folder" over.
    const QStringList stray = parser.positionalArguments().mid(positionals);
    // With positionals at 1, the arguments a b c leave b and c as stray, and a alone leaves none.
    // Too few arguments are for the command itself to notice.
    if (!stray.isEmpty()) {
        err() << (stray.size() == 1 ? "Argumento não esperado: " : "Argumentos não esperados: ")
              << stray.join(QLatin1Char(' ')) << Qt::endl
              << "Um caminho com espaços vai entre aspas. Use " << usage << " --help para ver as opções."
              << Qt::endl;
        return ExitUsage;
    }
    return std::nullopt;
}

void addConnectionOptions(QCommandLineParser &parser)
{
    parser.addOption({ QStringLiteral("server"),
        QStringLiteral("Banco de dados: arquivo .db do ERP embutido."), QStringLiteral("SERVER") });
    parser.addOption(
        { QStringLiteral("user"), QStringLiteral("Usuário do banco de dados."), QStringLiteral("USER") });
    parser.addOption({ QStringLiteral("password-file"),
        QStringLiteral("Arquivo cuja primeira linha é a senha do usuário."), QStringLiteral("FILE") });
    parser.addOption({ QStringLiteral("password"),
        QStringLiteral("Senha do usuário (desaconselhado: fica visível a outros processos; "
                       "prefira --password-file ou AGREGAR_PASSWORD)."),
        QStringLiteral("PASSWORD") });
}

namespace {

QString promptWithoutEcho(const QString &prompt)
{
    // The prompt goes to standard error, so it stays out of a redirected standard output.
    err() << prompt << Qt::flush;
    QString line = console::readLineWithoutEcho();
    // The user's Enter is not echoed either, so the line is ended here.
    err() << Qt::endl;
    return line;
}

} // namespace

QString readPassword(const QCommandLineParser &parser)
{
    // A password file that cannot be read is an error; the next source is not tried in its place.
    if (parser.isSet(QStringLiteral("password-file"))) {
        const QString path = parser.value(QStringLiteral("password-file"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw AgregarError(QStringLiteral("Não foi possível ler o arquivo de senha \"%1\": %2.")
                                   .arg(path, fs::openFailureText(path, false)));
        QString line = QString::fromUtf8(file.readLine());
        // Only line ends are cut, both characters of \r\n included; spaces stay part of the
        // password.
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return line;
    }
    // A variable that is set but empty counts as given and yields an empty password.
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
    throw AgregarError(
        QStringLiteral("Senha não informada: use --password-file, AGREGAR_PASSWORD ou um terminal."));
}

QDate strictDate(const QString &text, const QStringList &formats)
{
    // A format takes the whole text: "2024-12-31 junk" or "2024-12-31T" is no date.
    for (const QString &format : formats) {
        const QDate date = QDate::fromString(text, format);
        // The first format that fits decides, even when the year is then refused. "2024-12-31"
        // fails dd/MM/yyyy and passes yyyy-MM-dd; "31/12/1899" is a date but lies before 1900, so
        // the result is invalid.
        if (date.isValid())
            return date.year() >= kFirstYear && date.year() <= kLastYear ? date : QDate();
    }
    return QDate();
}

QDate parseDate(const QCommandLineParser &parser, const QString &option)
{
    const QString text = parser.value(option);
    // Covers both an option left out and one given an empty value.
    if (text.isEmpty())
        throw UsageError(QStringLiteral("Informe a data com --%1 DATA.").arg(option));
    const QDate date = strictDate(text, { QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyy-MM-dd") });
    if (!date.isValid())
        throw UsageError(
            QStringLiteral("Data inválida em --%1: %2 (use dd/mm/aaaa ou aaaa-mm-dd, ano de %3 a %4).")
                .arg(option, text)
                .arg(kFirstYear)
                .arg(kLastYear));
    return date;
}

double parseCompany(const QCommandLineParser &parser, const QString &option)
{
    bool ok = false;
    const double company = parser.value(option).toDouble(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("Informe a empresa com --%1 N (um número).").arg(option));
    return company;
}

QString shippedFile(const QString &installedFolder, const QString &name)
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // cleanPath takes out the "..": a program in /opt/x/bin with "../share/agregar" looks in
    // /opt/x/share/agregar.
    const QDir installed(QDir::cleanPath(programFolder.filePath(installedFolder)));
    return (installed.exists() ? installed : programFolder).filePath(name);
}

} // namespace agregar::cli
