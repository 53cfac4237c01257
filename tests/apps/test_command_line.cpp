/*
 * Runs the built command-line programs as child processes and judges them by exit code, output
 * text and the files they leave. initTestCase() prepares one temporary folder that the tests
 * share: a settings file, a demo database, the company and period read from the demo's own output,
 * and folders with broken file sets. exportOptions() depends on that preparation. The tests start
 * their programs through run(), except the password prompt test, which drives its own process on a
 * pseudo-terminal. Cases that need bad data work on copies, so the demo database stays usable for
 * the tests after them.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What a finished process left behind, with both streams decoded from UTF-8 so that accented
// messages can be compared with the literals here.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

// The command-line tools run as an administrator runs them, without a terminal: one row per
// exit code of the README's table and per convention (help, usage lines, missing folders).
class CommandLineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // Written once by initTestCase(); run() hands it to the child as AGREGAR_CONFIG unless the
    // caller's environment says otherwise.
    QString configPath;
    // The company code without leading zeros and the first and last day of its latest month, as
    // printed by demo-db. They are empty until initTestCase() has read them.
    QString company;
    QDate periodStart;
    QDate periodEnd;

    // Starts a program from the build's bin folder, waits for its end and returns what it said.
    // The caller's environment entries are applied last, so they can replace or remove the
    // settings path and the password set here. A crash or a timeout ends the whole test run
    // through qFatal(), so a returned exit code belongs to a normal exit.
    Run run(const QString &program, const QStringList &arguments, const QStringList &environment = {},
        bool asNobody = false)
    {
        QProcess process;
        // Root reads any file: a refusal is seen by another user only.
        if (asNobody)
            process.setChildProcessModifier([] {
                // The order matters: once setuid() has given up root, the process may no longer
                // change its groups. This runs in the child before the program is loaded, so a
                // failure leaves through _exit(), which skips the exit handlers inherited from the
                // test; 127 then arrives as the exit code.
                if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(127);
            });
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert("AGREGAR_CONFIG", configPath);
        variables.insert("AGREGAR_PASSWORD", "demo");
        // Removed so that a value set in the shell that starts the tests does not reach the child.
        variables.remove("AGREGAR_ROLE_PASSWORD");
        for (const QString &each : environment) {
            // Splits at the first equals sign, so a value may contain more of them. "NAME=" sets
            // an empty value, while a bare "DISPLAY" takes the variable away.
            const qsizetype equals = each.indexOf('=');
            if (equals < 0)
                variables.remove(each);
            else
                variables.insert(each.left(equals), each.mid(equals + 1));
        }
        process.setProcessEnvironment(variables);
        // With the null device as input the child finds no terminal there, and a read meets the
        // end of the file at once instead of waiting for someone to type.
        process.setStandardInputFile(QProcess::nullDevice());
        // AGREGAR_BINARY_DIR has to be defined by the build as a string literal, since it is
        // joined to "/bin/" at compile time.
        process.start(QStringLiteral(AGREGAR_BINARY_DIR "/bin/") + program, arguments);
        // Five minutes in place of QProcess's default of 30 seconds, which a slow machine could
        // exceed.
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
            qFatal("%s did not finish", qPrintable(program));
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()) };
    }

    // The server is the path of a database file inside the shared folder. The password is not
    // among the options: run() passes it in the environment.
    QStringList connection(const QString &database = "demo.db") const
    {
        return { "--server", work.filePath(database), "--user", "demo" };
    }

    // Holds neither --out nor --yes: callers add them, and the row about a missing confirmation
    // needs --yes to be absent. Another database name, such as one returned by spoiledDatabase(),
    // keeps the company and period of the demo.
    QStringList exportOptions(const QString &database = "demo.db") const
    {
        return QStringList { "export" } + connection(database)
            + QStringList { "--company", company, "--from", periodStart.toString("dd/MM/yyyy"), "--to",
                  periodEnd.toString("dd/MM/yyyy") };
    }

    // Returns the full path. A name may include a folder, which must already exist, and an
    // existing file is replaced; the content is flushed when the QFile goes out of scope.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(work.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(name));
        file.write(bytes);
        return file.fileName();
    }

    // Two sets the export never writes, made from one it wrote: the sales headers without their
    // items file, and an item line 40 characters longer than its layout.
    void writeBrokenSets()
    {
        // The set in exportado stays whole, as later rows check it and try to write over it; the
        // damage below is done to copies.
        const Run exported
            = run("agregar", exportOptions() + QStringList { "--out", work.filePath("exportado"), "--yes" });
        // A failed check returns from this function alone, but QtTest records it as a failure of
        // initTestCase() and then runs none of the tests.
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
        for (const QString folder : { "sem-itens", "linha-longa" }) {
            QVERIFY(QDir(work.path()).mkpath(folder));
            for (const QString &name : QDir(work.filePath("exportado")).entryList(QDir::Files))
                QVERIFY(QFile::copy(work.filePath("exportado/" + name), work.filePath(folder + "/" + name)));
        }
        // The headers in NOTASSAI.TXT stay behind, now pointing to items that no file holds.
        QVERIFY(QFile::remove(work.filePath("sem-itens/NOTASSA1.TXT")));
        QFile items(work.filePath("linha-longa/NOTASSA1.TXT"));
        QVERIFY(items.open(QIODevice::ReadWrite));
        QByteArray bytes = items.readAll();
        // The layout gives this field 15 characters, so 40 more make the 55 that the row for
        // linha-longa expects in the message. The offset counts from the start of the file, so the
        // lines after the first keep their length.
        bytes.insert(42, QByteArray(40, '0')); // the first item's quantity, 55 digits long
        // Truncating also moves the file position back to 0; after readAll() it stood at the old
        // end, and writing from there would leave a gap at the start.
        items.resize(0);
        items.write(bytes);
    }

private slots:
    // The steps build on one another: the settings file must exist before the first run names it,
    // the database before its output can be read, and the company and period before
    // writeBrokenSets() exports with them.
    void initTestCase()
    {
        QVERIFY(work.isValid());
        configPath = writeFile("agregar.conf", "[database]\nrole_password=papel-de-teste\n");
        const Run demo = run("agregar", { "demo-db", work.filePath("demo.db") });
        QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));
        // The demo links every product that moved in the last month of a company only.
        const QRegularExpressionMatch line = QRegularExpression(
            "^  0*(\\d+) .* - meses: .*(\\d{4}-\\d{2})$", QRegularExpression::MultilineOption)
                                                 .match(demo.out);
        QVERIFY2(line.hasMatch(), qPrintable(demo.out));
        // A line such as "  0001 X - meses: 2024-11, 2024-12" gives "1" and "2024-12": the zeros
        // are matched outside the first group, and the greedy part before the second leaves it the
        // last month on the line. Where several lines match, the first one counts.
        company = line.captured(1);
        periodStart = QDate::fromString(line.captured(2) + "-01", Qt::ISODate);
        // A month forward and a day back finds the last day whatever the month's length:
        // 2024-12-01 becomes 2025-01-01, then 2024-12-31.
        periodEnd = periodStart.addMonths(1).addDays(-1);
        // writeFile() creates no folders, so this one has to come before the empty file in it.
        QVERIFY(QDir(work.path()).mkpath("vazia"));
        writeFile("vazia/NOTASSA1.TXT", QByteArray());
        writeFile("produtos-ruins.csv",
            "id;codigo;descricao;especie;tipo;aliquota;sexo;pauta\r\n1;1.000;A;B;S;1;;0\r\n");
        // Comes last because its export needs the company and period found above.
        writeBrokenSets();
    }

    // A copy of the demo database with one statement applied, for the runs that need bad data.
    QString spoiledDatabase(const QString &name, const QString &statement)
    {
        // Although it stands among the slots, QtTest does not run this as a test, because it takes
        // arguments and returns a value.
        const QString path = work.filePath(name);
        // QFile::copy() does not overwrite, so a name can be used once in a test run; two rows
        // that need the same statement must pass different names.
        if (!QFile::copy(work.filePath("demo.db"), path))
            qFatal("cannot copy the demo database");
        {
            // The file name doubles as the connection name, which keeps this connection apart from
            // the application's default one. The block around it makes the handle go away before
            // the connection is removed below.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(path);
            if (!db.open() || !QSqlQuery(db).exec(statement))
                qFatal("cannot spoil %s: %s", qPrintable(name), qPrintable(db.lastError().text()));
        }
        // Qt requires that no QSqlDatabase or query still uses the connection at this point;
        // otherwise it warns and the connection is left unusable.
        QSqlDatabase::removeDatabase(name);
        // The bare name, not the path: connection() resolves it against the shared folder.
        return name;
    }

    // QtTest builds the whole table before it runs the first row, so the spoiled databases are
    // made here in advance, and a row cannot take its arguments from what another row's run
    // produced.
    void exitCodes_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment"); // NAME=VALUE sets, NAME removes
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stream"); // where the text is expected: out or err
        QTest::addColumn<QString>("text");

        const QStringList none;
        // Not one of the four levels exists beforehand, so the export has to create the whole
        // chain.
        const QString deep = work.filePath("nova/pasta/de/saida");
        QTest::newRow("help") << "agregar" << QStringList { "--help" } << none << 0 << "out"
                              << "uso: agregar COMANDO";
        QTest::newRow("command help names the command")
            << "agregar" << QStringList { "export", "--help" } << none << 0 << "out"
            << "agregar export [";
        QTest::newRow("command help-all")
            << "agregar" << QStringList { "check", "--help-all" } << none << 0 << "out"
            << "agregar check [";
        // The notice about the new folder is expected on standard error although the run succeeds,
        // which keeps it apart from the output proper.
        QTest::newRow("export with a missing nested --out")
            << "agregar" << exportOptions() + QStringList { "--out", deep, "--yes" } << none << 0 << "err"
            << "Pasta criada: " + QDir::toNativeSeparators(deep);
        // Errors found by check give 1, while the same kind of finding after export --check gives
        // 6.
        QTest::newRow("check of sales headers without their items file")
            << "agregar" << QStringList { "check", work.filePath("sem-itens") } << none << 1 << "out"
            << "NOTASSA1.TXT ausente: as notas deste arquivo ficam sem nenhum item";
        QTest::newRow("check of an item line longer than its layout")
            << "agregar" << QStringList { "check", work.filePath("linha-longa") } << none << 1 << "out"
            << "o campo ocupa 55 caracteres (15 no leiaute)";
        // An unquoted "minha pasta" reaches the program as two arguments: the first is taken as
        // the folder, the second is the stray one the message names. The line break in the
        // expected text also fixes that the hint follows directly below.
        QTest::newRow("export with a folder name cut at a space")
            << "agregar"
            << exportOptions() + QStringList { "--out", work.filePath("minha"), "pasta", "--yes" } << none
            << 2 << "err"
            << "Argumento não esperado: pasta\nUm caminho com espaços vai entre aspas.";
        QTest::newRow("check of a folder with an empty file")
            << "agregar" << QStringList { "check", work.filePath("vazia") } << none << 1 << "out"
            << "arquivo vazio";
        QTest::newRow("import stops on a code with a separator")
            << "agregar"
            << QStringList { "import" } + connection() + QStringList { work.filePath("produtos-ruins.csv") }
            << none << 1 << "err"
            << "'1.000' não é um número inteiro válido (linha 2 do arquivo).";
        // This entry replaces the path run() sets by default. A named file that is missing must
        // stop the program with 1 rather than let it go on without settings.
        QTest::newRow("AGREGAR_CONFIG naming a missing file")
            << "agregar" << exportOptions() + QStringList { "--out", work.filePath("x"), "--yes" }
            << QStringList { "AGREGAR_CONFIG=" + work.filePath("agregar.cnof") } << 1 << "err"
            << "AGREGAR_CONFIG não existe";
        QTest::newRow("no command") << "agregar" << QStringList {} << none << 2 << "err"
                                    << "uso: agregar COMANDO";
        QTest::newRow("unknown command") << "agregar" << QStringList { "exportar" } << none << 2 << "err"
                                         << "Comando desconhecido: exportar";
        QTest::newRow("unknown option")
            << "agregar" << QStringList { "export", "--bogus" } << none << 2 << "err"
            << "agregar export --help";
        // Company, period and folder are all given, so the connection is the one thing left to
        // complain about.
        QTest::newRow("export without --server")
            << "agregar"
            << QStringList { "export", "--company", "1", "--from", "01/12/2024", "--to", "31/12/2024",
                   "--out", work.filePath("x") }
            << none << 2 << "err"
            << "Informe --server e --user.";
        // The text has the right shape and fails as a calendar date. The row gives no --server
        // either, so it also fixes that the date is reported in that case.
        QTest::newRow("export with a date that does not exist")
            << "agregar"
            << QStringList { "export", "--company", "1", "--from", "31/02/2024", "--to", "31/12/2024" }
            << none << 2 << "err"
            << "Data inválida em --from: 31/02/2024";
        QTest::newRow("export without a period")
            << "agregar" << QStringList { "export", "--company", "1", "--out", work.filePath("x") } << none
            << 2 << "err"
            << "Informe o período com --from e --to, --month AAAA-MM ou --previous-month.";
        // Month and date would agree here, yet giving the period in two ways is refused.
        QTest::newRow("export with --month and --from")
            << "agregar"
            << QStringList { "export", "--company", "1", "--month", "2024-12", "--from", "01/12/2024" }
            << none << 2 << "err"
            << "Informe o período de um só jeito";
        QTest::newRow("export with a month that does not exist")
            << "agregar" << QStringList { "export", "--company", "1", "--month", "2024-13" } << none << 2
            << "err"
            << "Mês inválido em --month: 2024-13 (use aaaa-mm ou mm/aaaa, ano de 1900 a 2099).";
        QTest::newRow("export with an unknown group")
            << "agregar" << exportOptions() + QStringList { "--out", work.filePath("x"), "--files", "notas" }
            << none << 2 << "err"
            << "Grupo de arquivos desconhecido: notas";
        QTest::newRow("layout-report with a company that is no number")
            << "agregar"
            << QStringList { "layout-report" } + connection()
                + QStringList { "--company", "abc", "--pdf", work.filePath("l.pdf") }
            << none << 2 << "err"
            << "Informe a empresa com --company N";
        // A folder that does not exist counts as wrong usage, 2, unlike a folder whose files have
        // errors, 1.
        QTest::newRow("check of a missing folder")
            << "agregar" << QStringList { "check", work.filePath("nao-existe") } << none << 2 << "err"
            << "Pasta não encontrada";
        // run() offers no terminal to confirm on, so without --yes the export must give up with 3
        // instead of waiting for an answer.
        QTest::newRow("export without --yes and without a terminal")
            << "agregar" << exportOptions() + QStringList { "--out", work.filePath("sem-terminal") } << none
            << 3 << "err"
            << "Use --yes para confirmar sem terminal.";
        QTest::newRow("export of a company the user may not see") << "agregar"
                                                                  << QStringList { "export" } + connection()
                + QStringList { "--company", "999", "--from", "01/12/2024", "--to", "31/12/2024", "--out",
                      work.filePath("x"), "--yes" } << none << 3 << "err"
                                                                  << "Empresa 999 não encontrada";
        QTest::newRow("layout-report of a company the user may not see") << "agregar"
                                                                         << QStringList { "layout-report" }
                + connection() + QStringList { "--company", "999", "--pdf", work.filePath("l.pdf") }
                                                                         << none << 3 << "err"
                                                                         << "Empresa 999 não encontrada";
        // The statement has no WHERE, so whichever products moved in the period lack their link.
        QTest::newRow("export with products without AGREGAR link")
            << "agregar"
            << exportOptions(
                   spoiledDatabase("sem-link.db", "UPDATE VORTA_VEN__PRODUTO SET ID_PRODUTO_AGREGAR = NULL"))
                + QStringList { "--out", work.filePath("sem-link"), "--yes" }
            << none << 5 << "err"
            << "Produtos sem o \"Código do AGREGAR\" informado:";
        // Repeats the case above on a second copy to look at another part of the output: the line
        // breaks inside the expected text fix where each sentence ends.
        QTest::newRow("export with products without AGREGAR link: the notice, one sentence a line")
            << "agregar"
            << exportOptions(spoiledDatabase(
                   "sem-link-aviso.db", "UPDATE VORTA_VEN__PRODUTO SET ID_PRODUTO_AGREGAR = NULL"))
                + QStringList { "--out", work.filePath("sem-link-aviso"), "--yes" }
            << none << 5 << "err"
            << "Existem produtos sem o \"Código do AGREGAR\" informado!\nPara realizar a geração dos "
               "arquivos é "
               "necessário informar todos os códigos do AGREGAR nos produtos!\n";
        // The code "A1" does not stop the export: the files are written and the check that follows
        // reports it on standard output, which is what sets 6 apart from the refusals before
        // writing.
        QTest::newRow("export --check finding errors in the files")
            << "agregar"
            << exportOptions(spoiledDatabase(
                   "codigo-ruim.db", "UPDATE VORTA_VEN__PRODUTO_AGREGAR SET CODIGO_AGREGAR = 'A1'"))
                + QStringList { "--out", work.filePath("codigo-ruim"), "--yes", "--check" }
            << none << 6 << "out"
            << "código AGREGAR com caracteres que não são dígitos";
        // Without --yes the run ends at the confirmation, so there is nothing to summarise; the
        // exit code stays 3 and the message says why no PDF appeared.
        QTest::newRow("export --summary when the run writes nothing")
            << "agregar"
            << exportOptions()
                + QStringList { "--out", work.filePath("sem-confirmacao"), "--summary",
                      work.filePath("nada.pdf") }
            << none << 3 << "err"
            << "Conferência não gravada: nenhum arquivo foi gerado nesta execução.";
        // The folder to check exists and is whole, so the refusal can come from the PDF's folder
        // alone.
        QTest::newRow("check --summary in a missing folder")
            << "agregar"
            << QStringList { "check", work.filePath("exportado"), "--summary",
                   work.filePath("nao-existe/c.pdf") }
            << none << 2 << "err"
            << "Pasta do arquivo da conferência não encontrada";
        // A date or month is the whole argument, in the years a declaration can have.
        for (const QString to : { "2024-12-31 junk words", "2024-12-31x", "2024-12-31T", "31/12/0001" })
            QTest::newRow(qPrintable("export --to " + to))
                << "agregar" << QStringList { "export", "--company", "1", "--from", "01/12/2024", "--to", to }
                << none << 2 << "err"
                << "Data inválida em --to: " + to;
        // In turn a leading sign, a year before 1900, a trailing letter and a trailing space: a
        // lenient parser could accept them by reading just the part it understands.
        for (const QString month : { "-2024-12", "0001-01", "2024-12x", "12/2024 " })
            QTest::newRow(qPrintable("export --month " + month))
                << "agregar" << QStringList { "export", "--company", "1", "--month", month } << none << 2
                << "err"
                << "Mês inválido em --month: " + month;
        // The conference never takes the place of the database, of a file of the export, or of a
        // file that is no PDF.
        QTest::newRow("export --summary over the database")
            << "agregar"
            << exportOptions()
                + QStringList { "--out", work.filePath("x"), "--summary", work.filePath("demo.db") }
            << none << 2 << "err"
            << "O arquivo da conferência não pode ser o banco de dados";
        // The name is in lower case while the export writes NOTASSA1.TXT: the refusal must not
        // depend on letter case, since on some file systems both are the same file.
        QTest::newRow("export --summary over a file of the export")
            << "agregar"
            << exportOptions()
                + QStringList { "--out", work.filePath("exportado"), "--summary",
                      work.filePath("exportado/notassa1.txt") }
            << none << 2 << "err"
            << "O arquivo da conferência não pode ser um dos arquivos do AGREGAR-RS da pasta";
        // The target is the settings file that the other runs read, so accepting it would upset
        // later tests as well.
        QTest::newRow("check --summary over a file that is no PDF")
            << "agregar"
            << QStringList { "check", work.filePath("exportado"), "--summary", work.filePath("agregar.conf") }
            << none << 2 << "err"
            << "O arquivo da conferência já existe e não é um PDF";
        // Names without an equals sign, which run() removes. QT_QPA_PLATFORM is among them because
        // a platform plugin chosen for the tests, such as offscreen, would hide the missing
        // display.
        const QStringList noDisplay { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" };
        QTest::newRow("agregar-host help without a display")
            << "agregar-host" << QStringList { "--help" } << noDisplay << 0 << "out"
            << "agregar-host [";
        QTest::newRow("agregar-host with an unknown option without a display")
            << "agregar-host" << QStringList { "--modo", "x" } << noDisplay << 2 << "err"
            << "Use agregar-host --help";
        // Even with no arguments the missing options are to be reported before a display is
        // needed.
        QTest::newRow("agregar-host without options and without a display")
            << "agregar-host" << QStringList {} << noDisplay << 2 << "err"
            << "Informe --server e --user.";
    }

    // Compares the exit code exactly but looks for the text anywhere in the named stream, so a row
    // stays valid when other lines are added around it.
    void exitCodes()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(int, exitCode);
        QFETCH(QString, stream);
        QFETCH(QString, text);

        const Run result = run(program, arguments, environment);

        // Both streams go into the failure message, cut to 3000 characters each, because the
        // reason for a wrong exit code is often in the stream the row does not name.
        const QString shown = "exit " + QString::number(result.exitCode) + "\nout:\n" + result.out.left(3000)
            + "\nerr:\n" + result.err.left(3000);
        QVERIFY2(result.exitCode == exitCode, qPrintable(shown));
        QVERIFY2((stream == "out" ? result.out : result.err).contains(text), qPrintable(shown));
    }

    // A program ended at its password prompt (Ctrl+C, the terminal closed) gives the terminal back
    // with its echo: the clerk's next typing shows.
    void endedAtThePasswordPromptTheTerminalEchoesAgain_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("terminal closed") << int(SIGHUP);
    }

    // Stands in for a terminal window with a pseudo-terminal: the test keeps the controlling end,
    // terminal, and gives the program the other end, screen. It waits for the prompt, sends the
    // signal and then reads the echo flag through its own descriptor of screen, which stays open
    // after the program is gone.
    void endedAtThePasswordPromptTheTerminalEchoesAgain()
    {
        QFETCH(int, signal);
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's own controlling terminal,
        // where its signals could hit the test itself.
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
        // Both calls must succeed before the other end can be opened by name below.
        QVERIFY(terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0);
        const int screen = ::open(ptsname(terminal), O_RDWR | O_NOCTTY);
        QVERIFY(screen >= 0);
        termios before {};
        // The echo has to be on at the start, or finding it on at the end would prove nothing.
        QVERIFY(tcgetattr(screen, &before) == 0 && (before.c_lflag & ECHO));

        QProcess cli;
        // Input and error output go to the pseudo-terminal in place of what QProcess set up for
        // them, so the prompt can switch off the echo of a real terminal device. Standard output
        // stays with QProcess.
        cli.setChildProcessModifier([screen] {
            dup2(screen, STDIN_FILENO);
            dup2(screen, STDERR_FILENO);
        });
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert("AGREGAR_CONFIG", configPath);
        // run() supplies this password in other tests; here the program must have none, so that it
        // asks.
        variables.remove("AGREGAR_PASSWORD");
        cli.setProcessEnvironment(variables);
        cli.start(QStringLiteral(AGREGAR_BINARY_DIR "/bin/agregar"),
            exportOptions() + QStringList { "--out", work.filePath("senha"), "--yes" });
        // The process id used for the signal below is valid once the program has started.
        QVERIFY(cli.waitForStarted());
        QByteArray shown;
        // At the prompt: it is on the screen and the echo is off.
        const auto prompting = [&] {
            char bytes[256];
            pollfd ready { terminal, POLLIN, 0 };
            // A timeout of 0 returns at once, and the read happens just when bytes are waiting, so
            // the repeated calls never block. The bytes are gathered across calls because the
            // prompt may arrive in pieces.
            if (poll(&ready, 1, 0) == 1) {
                const ssize_t read = ::read(terminal, bytes, sizeof bytes);
                shown.append(bytes, read > 0 ? read : 0);
            }
            termios now {};
            // Both conditions are needed: a signal sent after the prompt is printed but before the
            // echo is off would leave nothing to restore, and the test would pass for no reason.
            return shown.contains("Senha: ") && tcgetattr(screen, &now) == 0 && !(now.c_lflag & ECHO);
        };
        QTRY_VERIFY_WITH_TIMEOUT(prompting(), 60000);
        QCOMPARE(::kill(pid_t(cli.processId()), signal), 0);
        QVERIFY(cli.waitForFinished(60000));
        // On Unix, QProcess reports death by a signal as CrashExit. The program must therefore
        // restore the terminal and still die of the signal, not turn it into an ordinary exit.
        QCOMPARE(cli.exitStatus(), QProcess::CrashExit);
        termios after {};
        QVERIFY(tcgetattr(screen, &after) == 0);
        QVERIFY2(after.c_lflag & ECHO, "the terminal was left without echo");
        ::close(screen);
        ::close(terminal);
    }

    // A month names its whole period: the files equal those of its first and last days, in either
    // way of writing the month; the month before today's is told on standard error.
    void monthPeriods()
    {
        // Leaves out the period, which is what the runs below vary.
        const QStringList base
            = QStringList { "export" } + connection() + QStringList { "--company", company, "--yes" };
        const Run byDates
            = run("agregar", exportOptions() + QStringList { "--out", work.filePath("por-datas"), "--yes" });
        QVERIFY2(byDates.exitCode == 0, qPrintable(byDates.err));
        // For December 2024 these are "2024-12" and "12/2024".
        const QStringList months { periodStart.toString("yyyy-MM"), periodStart.toString("MM/yyyy") };
        for (const QString &month : months) {
            // A slash would add a folder level, so "12/2024" becomes por-mes-12-2024, which also
            // differs from por-mes-2024-12: neither run writes over the other.
            const QString folder = work.filePath("por-mes-" + QString(month).replace('/', '-'));
            const Run byMonth = run("agregar", base + QStringList { "--month", month, "--out", folder });
            QVERIFY2(byMonth.exitCode == 0, qPrintable(byMonth.err));
            QVERIFY2(byMonth.err.contains("Período: " + periodStart.toString("dd/MM/yyyy") + " a "
                         + periodEnd.toString("dd/MM/yyyy")),
                qPrintable(byMonth.err));
            for (const QString name :
                { "EMPRESAS", "PRODFRIG", "NOTASENT", "NOTASEN1", "NOTASSAI", "NOTASSA1" }) {
                // The comparison is byte for byte, so the exported files must not contain anything
                // that changes from run to run, such as the time of the export.
                QFile expected(work.filePath("por-datas/" + name + ".TXT"));
                QFile actual(folder + "/" + name + ".TXT");
                QVERIFY(expected.open(QIODevice::ReadOnly) && actual.open(QIODevice::ReadOnly));
                QVERIFY2(expected.readAll() == actual.readAll(), qPrintable(month + " " + name));
            }
        }

        // The first of this month is the anchor for both ends: from 2025-01-01, a month back gives
        // 2024-12-01 and a day back gives 2024-12-31.
        const QDate thisMonth(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        const Run previous = run("agregar",
            base
                + QStringList {
                    "--previous-month", "--files", "empresas", "--out", work.filePath("anterior") });
        // The run asks for the empresas group alone, and success is expected whether or not the
        // demo has movement in the month before today's.
        QVERIFY2(previous.exitCode == 0, qPrintable(previous.err));
        QVERIFY2(previous.err.contains("Período: " + thisMonth.addMonths(-1).toString("dd/MM/yyyy") + " a "
                     + thisMonth.addDays(-1).toString("dd/MM/yyyy")),
            qPrintable(previous.err));
    }

    // What each month of the demo shows, as the README's table tells it: the last month of every
    // company the demo user works with passes its own check; one earlier month shows what the check
    // finds; the first months stop at the checks before writing.
    void demoMonthsShowWhatTheyTell_data()
    {
        QTest::addColumn<QString>("companyCode");
        QTest::addColumn<QString>("month");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("told");
        // The export's own result and the check of the written files are two separate statements,
        // and a clean month must make both.
        const QStringList clean { "Resultado: 0 erros, 0 avisos.",
            "Verificação dos arquivos gerados: 0 erros e 0 avisos." };
        QTest::newRow("company 1, December: clean") << "1"
                                                    << "2024-12" << 0 << clean;
        QTest::newRow("company 2, December: clean") << "2"
                                                    << "2024-12" << 0 << clean;
        QTest::newRow("company 3, December: clean") << "3"
                                                    << "2024-12" << 0 << clean;
        // Errors in the written files give 6; the warnings listed beside them must be told in the
        // same run.
        QTest::newRow("company 1, November: what the check finds")
            << "1"
            << "2024-11" << 6
            << QStringList { "campo 5 quantidade_cabecas", "aviso: GTA não informada",
                   "aviso: item sem nota no NOTASENT.TXT", "data não informada" };
        // This row and the next stop before writing, with a code for each reason: 4 for raw
        // material without an enabled product, 5 for products without a link.
        QTest::newRow("company 1, October: raw material without product")
            << "1"
            << "2024-10" << 4 << QStringList { "TOURO - RECEBIMENTO não habilitado" };
        QTest::newRow("company 3, October: products without their link")
            << "3"
            << "2024-10" << 5 << QStringList { "Produtos sem o \"Código do AGREGAR\" informado:" };
    }

    void demoMonthsShowWhatTheyTell()
    {
        QFETCH(QString, companyCode);
        QFETCH(QString, month);
        QFETCH(int, exitCode);
        QFETCH(QStringList, told);
        // A folder for each company and month, so that no row finds the files of another.
        const QString folder = work.filePath("demo-" + companyCode + "-" + month);
        const Run exported = run("agregar",
            QStringList { "export" } + connection("demo.db")
                + QStringList {
                    "--company", companyCode, "--month", month, "--out", folder, "--yes", "--check" });
        QVERIFY2(exported.exitCode == exitCode, qPrintable(exported.out + exported.err));
        // The streams are searched together, since the rows do not say on which of them a text
        // belongs.
        for (const QString &text : told)
            QVERIFY2((exported.out + exported.err).contains(text),
                qPrintable(text + "\n" + exported.out + exported.err));
    }

    // The conference as a PDF from export and from check, drawn without a display; a PDF that
    // cannot be written is refused before any file is exported.
    void summaryPdfs()
    {
        // Bare names, which run() removes from the environment: drawing the PDF must work without
        // a window system.
        const QStringList noDisplay { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" };
        const QString folder = work.filePath("conferida");
        const Run exported = run("agregar",
            exportOptions()
                + QStringList { "--out", folder, "--yes", "--summary", work.filePath("exportacao.pdf") },
            noDisplay);
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
        QVERIFY(exported.out.contains("Arquivos gerados com sucesso!"));
        QVERIFY2(exported.err.contains("Conferência gravada em " + work.filePath("exportacao.pdf")),
            qPrintable(exported.err));

        const Run checked
            = run("agregar", { "check", folder, "--summary", work.filePath("pasta.pdf") }, noDisplay);
        // Whether this month has findings is not the point here, so 0 and 1 both pass; any other
        // code means that the check or its PDF failed.
        QVERIFY2(checked.exitCode == 0 || checked.exitCode == 1, qPrintable(checked.err));
        QVERIFY(checked.out.contains("Resultado:"));
        // The export told the same result on standard error, on a line of its own.
        const QRegularExpressionMatch result
            = QRegularExpression("Resultado: (\\d+ erros?), (\\d+ avisos?)\\.").match(checked.out);
        // Each group takes the number with its noun, "1 erro" or "0 erros", so the text can be put
        // into the export's sentence without forming the plural again.
        QVERIFY2(result.hasMatch(), qPrintable(checked.out));
        QVERIFY2(exported.err.contains(QStringLiteral("\nVerificação dos arquivos gerados: %1 e %2.\n")
                                           .arg(result.captured(1), result.captured(2))),
            qPrintable(exported.err));
        // The title in the PDF's information, as Qt writes it: UTF-16 with its byte order mark.
        QByteArray title("\xFE\xFF");
        // Writes the high byte first: "C" becomes 00 43 and "ê" 00 EA. The zero bytes survive
        // because QByteArray keeps its own length and does not stop at them.
        for (const QChar ch : QStringLiteral("Conferência AGREGAR-RS"))
            title += char(ch.unicode() >> 8) + QByteArray(1, char(ch.unicode() & 0xFF));
        for (const QString pdf : { "exportacao.pdf", "pasta.pdf" }) {
            QFile file(work.filePath(pdf));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(pdf));
            const QByteArray bytes = file.readAll();
            // The end marker may be followed by a line break, hence the trimming. Together the two
            // tests show that the file was written from its first bytes to its last.
            QVERIFY2(bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF"), qPrintable(pdf));
            QVERIFY2(bytes.contains(title), qPrintable(pdf));
            // The line break in the pattern keeps out "/Type /Pages", the page tree, which is
            // there even when no page was drawn.
            QVERIFY2(bytes.count("/Type /Page\n") >= 1, qPrintable(pdf));
        }

        const Run refused = run("agregar",
            exportOptions()
                + QStringList { "--out", work.filePath("nao-gerada"), "--yes", "--summary",
                    work.filePath("nao-existe/c.pdf") });
        // The folder's absence shows that the PDF's path is examined before the export creates
        // anything.
        QCOMPARE(refused.exitCode, 2);
        QVERIFY(!QDir(work.filePath("nao-gerada")).exists());
    }

    // A settings file named by AGREGAR_CONFIG that its user may not read stops the program; it
    // is not passed over for another file.
    void unreadableSettingsFile()
    {
        // The content is the same as in the working settings file, so the permissions alone make
        // the difference.
        const QString closed = writeFile("fechado.conf", "[database]\nrole_password=papel-de-teste\n");
        const bool root = geteuid() == 0;
        // Root can read a file whatever its permissions. Under root the file therefore stays open
        // to its owner and the program runs as another user; otherwise all permissions are taken
        // away and the program runs as the same user.
        QVERIFY(QFile::setPermissions(
            closed, root ? QFileDevice::ReadOwner | QFileDevice::WriteOwner : QFileDevice::Permissions()));
        // QTemporaryDir makes its folder accessible to its owner alone. The other user must be
        // able to enter it, so that the refusal comes from the settings file and not from the
        // folder.
        chmod(QFile::encodeName(work.path()).constData(), 0755);

        const Run result
            = run("agregar", exportOptions() + QStringList { "--out", work.filePath("fechado"), "--yes" },
                { "AGREGAR_CONFIG=" + closed }, root);

        // Given back before the comparisons, because a failing one returns from the test at once.
        QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(
            result.err.contains("O arquivo de configuração indicado em AGREGAR_CONFIG não pode ser lido: "
                + closed + " (permissão negada)."),
            qPrintable(result.err));
    }
};

// Creates a QCoreApplication without a graphical part, so the test program itself starts on a
// machine without a display. The moc file is included below because the class with Q_OBJECT is
// defined in a source file.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
