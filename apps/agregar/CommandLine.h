#pragma once

#include <QCommandLineParser>
#include <QDate>
#include <QString>
#include <QTextStream>
#include <optional>

namespace agregar::cli {

// Exit codes of the command-line tool.
enum ExitCode {
    ExitOk = 0,
    ExitError = 1,            // a database, file or conversion error
    ExitUsage = 2,            // wrong options
    ExitRejected = 3,         // an input check failed or the confirmation was declined
    ExitRawMaterial = 4,      // a received raw material has no sales product
    ExitWithoutAgregar = 5,   // products lack their AGREGAR link
    ExitCheckFailed = 6,      // export --check: the files were written, the check found errors
};

QTextStream &out();
QTextStream &err();

// Parses a command's options; an exit code when the command ends here (wrong options, --help).
std::optional<int> parseCommand(QCommandLineParser &parser, const QStringList &arguments);

// The connection options every database command takes: --server, --user and the password.
void addConnectionOptions(QCommandLineParser &parser);
// The password from --password-file, then AGREGAR_PASSWORD, then --password (with a warning),
// then a prompt without echo on a terminal. Throws AgregarError when there is none.
QString readPassword(const QCommandLineParser &parser);
// dd/mm/yyyy or yyyy-mm-dd; an invalid date when the text is neither.
QDate parseDate(const QString &text);

} // namespace agregar::cli
