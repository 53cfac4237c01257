#pragma once

#include "base/AgregarError.h"

#include <QCommandLineParser>
#include <QDate>
#include <QString>
#include <QTextStream>
#include <optional>

namespace agregar::cli {

// Exit codes of the command-line tool.
enum ExitCode {
    ExitOk = 0,
    ExitError = 1, // a database, file or conversion error
    ExitUsage = 2, // wrong options
    ExitRejected = 3, // an input check failed or the confirmation was declined
    ExitRawMaterial = 4, // a received raw material has no sales product
    ExitWithoutAgregar = 5, // products lack their AGREGAR link
    ExitCheckFailed = 6, // export --check: the files were written, the check found errors
    ExitUnreadable = 2, // check, compare: a folder or one of its files cannot be read
};

// Options that are missing, unknown or malformed; the tool exits with ExitUsage.
class UsageError : public AgregarError
{
public:
    using AgregarError::AgregarError;
};

QTextStream &out();
QTextStream &err();

// From here on an allocation failure that nothing catches (on another thread, under a noexcept
// function) still ends the program with the text of outOfMemoryText() and ExitError, not with
// an abort. Programs also catch std::bad_alloc in main, so that what they made is cleaned up.
void endOnOutOfMemory();

// Parses a command's options; an exit code when the command ends here (wrong options or more than
// positionals arguments besides them on standard error, --help and --help-all on standard
// output). usage names the command: "agregar export".
std::optional<int> parseCommand(QCommandLineParser &parser, const QStringList &arguments,
    const QString &usage, qsizetype positionals = 0);
// The parser's help with the usage line naming the command instead of the program's path.
QString helpText(const QCommandLineParser &parser, const QString &usage);

// The connection options every database command takes: --server, --user and the password.
void addConnectionOptions(QCommandLineParser &parser);
// The password from --password-file, then AGREGAR_PASSWORD, then --password (with a warning),
// then a prompt without echo on a terminal. Throws AgregarError when there is none.
QString readPassword(const QCommandLineParser &parser);
// The years a period may fall in: a typing slip (0001, -2024, 20245) is an error, not a period.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2099;
// The first of the formats that reads the whole text as a date in those years; invalid otherwise.
QDate strictDate(const QString &text, const QStringList &formats);
// dd/mm/yyyy or yyyy-mm-dd, the whole argument; throws UsageError naming the option otherwise.
QDate parseDate(const QCommandLineParser &parser, const QString &option);
// A company code given with the option; throws UsageError when it is not a number.
double parseCompany(const QCommandLineParser &parser, const QString &option);

// A file shipped with the programs (the module library, the sample AGREGAR table). Installed, it lies
// in installedFolder, given relative to the program's folder ("../share/agregar"), so any install
// root works; in the build tree, where that folder does not exist, beside the program.
QString shippedFile(const QString &installedFolder, const QString &name);

} // namespace agregar::cli
