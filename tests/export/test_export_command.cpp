#include "export/ApuracaoAgregarCarnes.h"
#include "format/FileLayouts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace agregar::exporting;
using namespace agregar::format;

namespace {

const QString kProgram = QStringLiteral(AGREGAR_BINARY_DIR "/bin/agregar");
const QString kRolePassword = QStringLiteral("papel-de-teste");
// Large enough that writing the files takes a while, so that a run can be caught at it.
const QString kScale = QStringLiteral("40");

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file in the folder, hidden ones included, with its bytes.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        contents.insert(name, fileBytes(folder + QLatin1Char('/') + name));
    return contents;
}

// A word for sh -c, in single quotes.
QString shellQuoted(QString word)
{
    return QLatin1Char('\'') + word.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

QStringList temporaryFiles(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.~agregar-*") }, QDir::Files | QDir::Hidden);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The SQLite header's read version: 1 for a rollback journal, 2 for a write-ahead log.
char journalModeOf(const QString &database)
{
    const QByteArray header = fileBytes(database).left(20);
    return header.size() == 20 ? header.at(19) : '\0';
}

void openToEveryone(const QString &path, mode_t mode)
{
    if (chmod(QFile::encodeName(path).constData(), mode) != 0)
        qFatal("cannot change the mode of %s", qPrintable(path));
}

constexpr uid_t kNobody = 65534;

} // namespace

// The command-line export and demo-db as a user runs them: interrupted, over a folder holding an
// older set, against a read-only or a foreign database file.
class ExportCommandTest : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // Holds an empty settings file: no agregar.conf of the machine is read, the role password
    // comes from the environment.
    QTemporaryDir settings;
    QString database;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("AGREGAR_CONFIG"), settings.filePath(QStringLiteral("vazio.conf")));
        env.insert(QStringLiteral("AGREGAR_ROLE_PASSWORD"), kRolePassword);
        env.insert(QStringLiteral("AGREGAR_PASSWORD"), QStringLiteral("demo"));
        return env;
    }

    QStringList exportArguments(const QString &folder, const QString &server) const
    {
        return { QStringLiteral("export"), QStringLiteral("--server"), server, QStringLiteral("--user"),
            QStringLiteral("demo"), QStringLiteral("--company"), QStringLiteral("1"),
            QStringLiteral("--from"), QStringLiteral("01/12/2024"), QStringLiteral("--to"),
            QStringLiteral("31/12/2024"), QStringLiteral("--out"), folder, QStringLiteral("--yes") };
    }

    // asNobody: root runs the tool as another user, whom permission bits stop; cache is that
    // user's cache folder.
    void start(
        QProcess &cli, const QStringList &arguments, bool asNobody = false, const QString &cache = {}) const
    {
        if (asNobody)
            cli.setChildProcessModifier([] {
                if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                    _exit(127);
            });
        QProcessEnvironment env = environment();
        if (!cache.isEmpty())
            env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        cli.setProcessEnvironment(env);
        cli.setStandardInputFile(QProcess::nullDevice());
        cli.start(kProgram, arguments);
        QVERIFY(cli.waitForStarted());
    }

    // Runs the tool to its end: exit code, standard output, standard error.
    std::tuple<int, QString, QString> run(
        const QStringList &arguments, bool asNobody = false, const QString &cache = {}) const
    {
        QProcess cli;
        start(cli, arguments, asNobody, cache);
        if (!cli.waitForFinished(600000) || cli.exitStatus() != QProcess::NormalExit)
            qFatal("agregar did not finish");
        return { cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError()) };
    }

    // A folder holding the six files of an earlier run, each changed so that a replacement shows.
    QString folderWithOlderSet(const QString &name) const
    {
        const QString folder = work.filePath(name);
        QDir().mkpath(folder);
        const auto [code, out, err] = run(exportArguments(folder, database));
        if (code != 0)
            qWarning("%s", qPrintable(err));
        for (const QString &file : agregarFileNames()) {
            QFile older(folder + QLatin1Char('/') + file);
            if (older.open(QIODevice::Append))
                older.write("older\r\n");
        }
        return folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QFile emptySettings(settings.filePath(QStringLiteral("vazio.conf")));
        QVERIFY(emptySettings.open(QIODevice::WriteOnly));
        emptySettings.close();
        database = work.filePath(QStringLiteral("demo.db"));
        const auto [code, out, err]
            = run({ QStringLiteral("demo-db"), database, QStringLiteral("--scale"), kScale });
        QVERIFY2(code == 0, qPrintable(err));
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList { QStringLiteral("demo.db") });
        // At rest the database is one file, which a reader may open read-only.
        QCOMPARE(journalModeOf(database), char(1));
        // Other users reach the programs' files and the settings through these.
        openToEveryone(work.path(), 0755);
        openToEveryone(settings.path(), 0755);
        openToEveryone(settings.filePath(QStringLiteral("vazio.conf")), 0644);
    }

    void interruptedRunLeavesTheFolderAsItWas_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }

    void interruptedRunLeavesTheFolderAsItWas()
    {
        QFETCH(int, signal);
        const QString folder = folderWithOlderSet(QStringLiteral("interrupted-%1").arg(signal));
        const QMap<QString, QByteArray> before = folderContents(folder);
        QCOMPARE(before.size(), 6);

        QProcess cli;
        start(cli, exportArguments(folder, database));
        // Caught while its files are being written aside, before any is put in place.
        QVERIFY(QTest::qWaitFor([&] { return !temporaryFiles(folder).isEmpty(); }, 300000));
        QCOMPARE(::kill(pid_t(cli.processId()), signal), 0);
        QVERIFY(cli.waitForFinished(300000));
        QCOMPARE(cli.exitStatus(), QProcess::CrashExit);

        QMap<QString, QByteArray> after = folderContents(folder);
        const QStringList leftovers = temporaryFiles(folder);
        if (signal != SIGKILL)
            QCOMPARE(leftovers, QStringList {});
        for (const QString &name : leftovers)
            after.remove(name);
        QCOMPARE(after, before);

        // The next run removes what a killed one left, and replaces the set.
        const auto [code, out, err] = run(exportArguments(folder, database));
        QVERIFY2(code == 0, qPrintable(err));
        QCOMPARE(temporaryFiles(folder), QStringList {});
        for (const QString &name : agregarFileNames())
            QVERIFY(!fileBytes(folder + QLatin1Char('/') + name).endsWith("older\r\n"));
    }

    // A reader of the progress that went away (agregar export ... 2>&1 | head -5) makes writing to
    // it fail; the run goes on and puts its whole set in place.
    void closedPipeForTheProgressEndsNothing()
    {
        const QString folder = folderWithOlderSet(QStringLiteral("pipe"));
        const QMap<QString, QByteArray> before = folderContents(folder);
        QProcess cli;
        start(cli, exportArguments(folder, database));
        cli.closeReadChannel(QProcess::StandardError);
        QVERIFY(cli.waitForFinished(300000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(temporaryFiles(folder), QStringList {});
        const QMap<QString, QByteArray> after = folderContents(folder);
        QCOMPARE(after.keys(), before.keys());
        for (const QString &name : agregarFileNames())
            QVERIFY2(after.value(name) != before.value(name), qPrintable(name));
    }

    void staleFilesAreWarnedAndChecked()
    {
        const QString folder = folderWithOlderSet(QStringLiteral("stale"));
        QStringList arguments = exportArguments(folder, database);
        arguments << QStringLiteral("--files") << QStringLiteral("empresas,produtos")
                  << QStringLiteral("--check");
        const auto [code, out, err] = run(arguments);
        Q_UNUSED(code); // the older files carry an extra line the check may report
        QVERIFY2(out.startsWith(QStringLiteral("Arquivos gerados com sucesso!\n")), qPrintable(out));
        for (const QString name : { "NOTASENT.TXT", "NOTASEN1.TXT", "NOTASSAI.TXT", "NOTASSA1.TXT" }) {
            QVERIFY2(err.contains(QStringLiteral(
                         "aviso: O arquivo \"%1\" da pasta não foi gerado nesta execução: é de "
                         "uma execução anterior.\n")
                                      .arg(name)),
                qPrintable(err));
            QVERIFY2(!out.contains(name + QStringLiteral(": ausente")), qPrintable(out));
        }
        QVERIFY(!err.contains(QStringLiteral("\"EMPRESAS.TXT\" da pasta")));
        QVERIFY(!out.contains(QStringLiteral("ausente")));
    }

    // On a terminal, each file's caption is written over with its count of lines, the last count
    // its whole; the per-file lines stay. In a log nothing is written over.
    void progressCountsLinesOnATerminalOnly()
    {
        const QString folder = work.filePath(QStringLiteral("terminal"));
        QDir().mkpath(folder);
        QStringList command { shellQuoted(kProgram) };
        for (const QString &argument : exportArguments(folder, database))
            command << shellQuoted(argument);
        QProcess terminal;
        terminal.setProcessEnvironment(environment());
        terminal.setStandardInputFile(QProcess::nullDevice());
        // script(1) gives the program a pseudo-terminal for its standard streams.
        terminal.start(QStringLiteral("script"),
            { QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                command.join(QLatin1Char(' ')), QStringLiteral("/dev/null") });
        QVERIFY(terminal.waitForFinished(600000));
        const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
        QVERIFY2(terminal.exitCode() == 0, qPrintable(shown));
        for (const QString &name : agregarFileNames()) {
            const int lines = int(fileBytes(folder + QLatin1Char('/') + name).count("\r\n"));
            QVERIFY(lines > 0);
            // The terminal turns each line end into CR LF: a lone CR is the program's own.
            QVERIFY2(shown.contains(QStringLiteral("\r")
                         + ApuracaoAgregarCarnes::lineCountCaption(name, lines) + QStringLiteral("\r\n")),
                qPrintable(name));
            QVERIFY2(
                shown.contains(QStringLiteral("\r\n  %1/%2: %3 linhas\r\n").arg(folder, name).arg(lines)),
                qPrintable(shown));
        }

        const auto [code, out, err] = run(exportArguments(work.filePath(QStringLiteral("log")), database));
        QCOMPARE(code, 0);
        QVERIFY2(!err.contains(QLatin1Char('\r')), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("\nGerando arquivo \"NOTASSA1.TXT\"...\n")), qPrintable(err));
    }

    // The export only reads: a clerk who may only read the database file and its folder exports,
    // and the folder keeps nothing beside the file. Root is not stopped by permission bits, so the
    // tool runs as nobody then.
    void readOnlyDatabaseFile()
    {
        const QString databaseFolder = work.filePath(QStringLiteral("banco-somente-leitura"));
        QDir().mkpath(databaseFolder);
        const QString copy = databaseFolder + QStringLiteral("/somente-leitura.db");
        QVERIFY(QFile::copy(database, copy));
        openToEveryone(copy, 0444);
        openToEveryone(databaseFolder, 0555);
        const QByteArray hash = QCryptographicHash::hash(fileBytes(copy), QCryptographicHash::Sha256);
        const QString folder = work.filePath(QStringLiteral("read-only"));
        QDir().mkpath(folder);
        openToEveryone(folder, 0777);

        const auto [code, out, err] = run(exportArguments(folder, copy), geteuid() == 0);

        openToEveryone(databaseFolder, 0755);
        QVERIFY2(code == 0, qPrintable(err));
        QCOMPARE(folderContents(folder).size(), 6);
        QCOMPARE(QCryptographicHash::hash(fileBytes(copy), QCryptographicHash::Sha256), hash);
        QCOMPARE(entriesOf(databaseFolder), QStringList { QStringLiteral("somente-leitura.db") });
    }

    // Two exports into one folder at once: the second waits for the first (a bounded time) or
    // stops with its message; neither touches the other's files, and the folder ends with one
    // whole set, the same bytes as an export of its own.
    void twoExportsIntoOneFolder()
    {
        const QString reference = work.filePath(QStringLiteral("referencia"));
        QDir().mkpath(reference);
        QCOMPARE(std::get<0>(run(exportArguments(reference, database))), 0);
        const QString folder = work.filePath(QStringLiteral("duas"));
        QDir().mkpath(folder);

        QProcess first;
        start(first, exportArguments(folder, database));
        QVERIFY(QTest::qWaitFor([&] { return !temporaryFiles(folder).isEmpty(); }, 300000));
        const auto [code, out, err] = run(exportArguments(folder, database));
        QVERIFY(first.waitForFinished(300000));

        QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0,
            first.readAllStandardError().constData());
        QVERIFY2(code == 0
                || (code == 1
                    && err.contains(QStringLiteral("Outra exportação está gravando os arquivos na pasta"))),
            qPrintable(err));
        QCOMPARE(folderContents(folder), folderContents(reference));
    }

    // A folder that refuses new files, one of the six missing: the run says at once that it will
    // rewrite the files in place, then stops before touching any.
    void folderRefusingNewFilesWithOneMissing()
    {
        if (geteuid() != 0)
            QSKIP("needs root to run the export as another user");
        const QString folder = folderWithOlderSet(QStringLiteral("recusa"));
        QVERIFY(QFile::remove(folder + QStringLiteral("/NOTASSA1.TXT")));
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            openToEveryone(folder + QLatin1Char('/') + name, 0666);
        const QMap<QString, QByteArray> before = folderContents(folder);
        const QString cache = work.filePath(QStringLiteral("cache-nobody"));
        QDir().mkpath(cache);
        QCOMPARE(chown(QFile::encodeName(cache).constData(), kNobody, kNobody), 0);

        const auto [code, out, err] = run(exportArguments(folder, database), true, cache);

        QCOMPARE(code, 1);
        QVERIFY2(err.contains(
                     QStringLiteral("aviso: A pasta \"%1\" não permite criar arquivos novos").arg(folder)),
            qPrintable(err));
        QVERIFY2(
            err.contains(QStringLiteral("\"%1/NOTASSA1.TXT\": a pasta não permite criar arquivos novos e o "
                                        "arquivo não existe nela. A pasta ficou como estava")
                             .arg(folder)),
            qPrintable(err));
        QCOMPARE(folderContents(folder), before);
    }

    void fileThatIsNotADatabaseIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("CODIGO;DESCRICAO\r\n");
    }

    void fileThatIsNotADatabaseIsRefused()
    {
        QFETCH(QByteArray, bytes);
        const QString path = work.filePath(QStringLiteral("nao-e-banco.db"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const QString folder = work.filePath(QStringLiteral("foreign"));
        QDir().mkpath(folder);

        const auto [code, out, err] = run(exportArguments(folder, path));

        QCOMPARE(code, 1);
        QVERIFY2(err.contains(QStringLiteral("O arquivo \"%1\" não é um banco de dados SQLite.").arg(path)),
            qPrintable(err));
        QCOMPARE(fileBytes(path), bytes);
        QCOMPARE(QDir(work.path()).entryList({ QStringLiteral("nao-e-banco.db*") }, QDir::Files),
            QStringList { QStringLiteral("nao-e-banco.db") });
        QVERIFY(folderContents(folder).isEmpty());
    }

    // demo-db failing after the database is built (the state file to import is missing): no
    // database under the final name, an older one kept, no temporary file left.
    void failedDemoDbLeavesNoHalfBuiltDatabase()
    {
        const QString fresh = work.filePath(QStringLiteral("novo.db"));
        const QString missing = work.filePath(QStringLiteral("nao-existe.csv"));
        auto [code, out, err]
            = run({ QStringLiteral("demo-db"), fresh, QStringLiteral("--agregar-file"), missing });
        QVERIFY(code != 0);
        QVERIFY(!QFile::exists(fresh));

        const QString older = work.filePath(QStringLiteral("antigo.db"));
        QVERIFY(QFile::copy(database, older));
        const QByteArray olderBytes = fileBytes(older);
        std::tie(code, out, err) = run({ QStringLiteral("demo-db"), older, QStringLiteral("--replace"),
            QStringLiteral("--agregar-file"), missing });
        QVERIFY(code != 0);
        QCOMPARE(fileBytes(older), olderBytes);
        QCOMPARE(temporaryFiles(work.path()), QStringList {});
    }
};

QTEST_GUILESS_MAIN(ExportCommandTest)
#include "test_export_command.moc"
