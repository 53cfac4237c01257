/*
 * Runs the command-line tool, the loaded module and the export code with right and wrong
 * passwords, and searches what they write for those passwords. initTestCase builds the demo
 * database with the tool and reads from its output the company and month that later tests use. The
 * tests share one work folder and depend on running in the order they are declared: the export row
 * of commandLine fills a folder that the check row reads, and filesWrittenHoldNoPassword comes
 * last to search what the others left. Messages of this process gather in qtMessages; those of the
 * started programs come back with their output.
 */
#include "base/AgregarError.h"
#include "base/Cp1252.h"
#include "export/ApuracaoAgregarCarnes.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "host/ui/MessageBoxes.h"
#include "module/LoadedModule.h"
#include "support/RecordingMessageBoxes.h"
#include "verify/CheckReport.h"

#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace agregar;
using agregar::testing::LoadedModule;
using agregar::testing::RecordingMessageBoxes;

namespace {

// Accented, so that the Windows-1252 and UTF-8 forms differ.
const QString kUserPassword = "Sx9-usér-secret";
const QString kRolePassword = "Rq7-rôle-secret";
// The wrong passwords are searched for as well, since a message about a refused login could quote
// what it was given.
const QString kWrongUserPassword = "Wu5-usér-errada";
const QString kWrongRolePassword = "Wr3-rôle-errada";
const QString kUser = "demo";

QStringList qtMessages;

// Puts the category in front just as kLogPattern does for the started programs, so both logs can
// be searched for a text such as "agregar.db: ".
void recordQtMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    qtMessages << QString::fromUtf8(context.category) + ": " + message;
}

// Every logging category of the module on, in this process and in the programs it starts, each
// line tagged with its category so that the test can tell the logs were written at all.
const QString kAllLogs = "agregar.*=true";
const QString kLogPattern = "%{category}: %{message}";

// Whether any password stands in bytes, in any encoding a program might write. The password
// itself is never named in a failure, so the test output stays clean too.
bool holdsASecret(const QByteArray &bytes)
{
    for (const QString &secret : { kUserPassword, kRolePassword, kWrongUserPassword, kWrongRolePassword }) {
        // size() counts UTF-16 units of two bytes each. The QByteArray makes its own copy, in the
        // byte order of the machine.
        const QByteArray utf16(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2);
        // One form would not find another: the é is the two bytes C3 A9 in UTF-8 but the single
        // byte E9 in Windows-1252.
        for (const QByteArray &form : { secret.toUtf8(), cp1252::encode(secret), utf16 }) {
            if (bytes.contains(form))
                return true;
        }
    }
    return false;
}

// A macro, so that a failure is reported at the line that uses it. QVERIFY2 returns from the
// function it stands in, so this fits only functions that return void.
#define QVERIFY_NO_SECRET(bytes, where)                                                                      \
    QVERIFY2(!holdsASecret(bytes), qPrintable(QString("a password shows in %1").arg(where)))

// Says yes to both questions so that the export goes on as far as it can, and keeps the texts it
// is handed for the search afterwards. The overrides with empty bodies receive no text to keep.
class RecordingExportUi : public exporting::ExportUserInterface
{
public:
    QStringList shown;

    bool confirmExport() override
    {
        shown << exporting::ApuracaoAgregarCarnes::exportQuestion();
        return true;
    }
    bool askConfigureProducts(const QList<exporting::ProductWithoutAgregar> &products) override
    {
        shown << exporting::ApuracaoAgregarCarnes::agregarQuestion();
        for (const exporting::ProductWithoutAgregar &product : products)
            shown << product.codigoProduto + QStringLiteral(" - ") + product.descricaoProduto;
        return true;
    }
    void showMessage(exporting::MessageKind, const QString &text) override { shown << text; }
    void setProgressCaption(const QString &caption) override { shown << caption; }
    void hideProgress() override { }
    void focusField(exporting::ExportField) override { }
    void openProductConfiguration(double, const QDate &, const QDate &) override { }
    // The check the window and the command line make of the files in place.
    QString checkFilesInPlace(const QString &folder) override
    {
        // The notice goes back to the caller and is not added to shown here; it is searched only
        // if the export code then shows it.
        return verify::checkErrorsNotice(verify::checkAgregarFolder(folder));
    }
};

} // namespace

// Every way a password reaches the module, with the right and wrong ones: nothing a person or a
// log can see, and no file, holds any of them.
class SecretsInOutputTest : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // These five are set once by initTestCase and only read afterwards.
    QString databasePath;
    QString configPath;
    QString company;
    QDate periodStart;
    QDate periodEnd;

    QProcessEnvironment cliEnvironment(const QString &userPassword, const QString &rolePassword) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("AGREGAR_CONFIG", configPath);
        environment.insert("AGREGAR_PASSWORD", userPassword);
        environment.insert("QT_LOGGING_RULES", kAllLogs);
        environment.insert("QT_MESSAGE_PATTERN", kLogPattern);
        // Removed first because the variable may be inherited from the shell. Setting it to an
        // empty text would leave it defined, which is not the same as leaving the choice to
        // agregar.conf.
        environment.remove("AGREGAR_ROLE_PASSWORD");
        if (!rolePassword.isEmpty())
            environment.insert("AGREGAR_ROLE_PASSWORD", rolePassword);
        return environment;
    }

    // Runs the command-line tool; its output must hold no password whatever it says.
    QByteArray runCli(const QStringList &arguments, const QProcessEnvironment &environment, int &exitCode)
    {
        QProcess cli;
        cli.setProcessEnvironment(environment);
        // A program that asked for a password or an answer would meet the end of its input at once
        // instead of waiting for someone to type.
        cli.setStandardInputFile(QProcess::nullDevice());
        cli.start(AGREGAR_BINARY_DIR "/bin/agregar", arguments);
        // Waits up to 300000 ms, five minutes. QVERIFY cannot be used in a function that returns a
        // value, so a hang or a crash ends the whole test program through qFatal.
        if (!cli.waitForFinished(300000) || cli.exitStatus() != QProcess::NormalExit)
            qFatal("agregar did not finish");
        exitCode = cli.exitCode();
        // All of standard output comes first and then all of standard error, so the order of lines
        // between the two is not the order of writing.
        return cli.readAllStandardOutput() + cli.readAllStandardError();
    }

    QByteArray parameterBlock(const QString &password) const
    {
        return ParameterBlock::build({ { "SERVER NAME", databasePath }, { "USER NAME", kUser },
            { "PASSWORD", password }, { "DEFAULT COMPANY", company } });
    }

    // A failure here returns from this helper only, not from the test that called it. The callers
    // therefore make it their last step.
    void verifyNoQtMessageHoldsASecret()
    {
        QVERIFY_NO_SECRET(qtMessages.join('\n').toUtf8(), "a Qt message");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(QDir(work.path()).mkpath("export"));
        configPath = work.filePath("agregar.conf");
        QFile config(configPath);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[database]\nrole_password=" + kRolePassword.toUtf8() + "\n");
        // Closed now so that the text is on disk before the tool, another process, reads it.
        config.close();
        // This is for the code that runs inside this process; the started programs get the same
        // path from cliEnvironment.
        qputenv("AGREGAR_CONFIG", QFile::encodeName(configPath));
        qunsetenv("AGREGAR_ROLE_PASSWORD");
        qInstallMessageHandler(recordQtMessage);
        QLoggingCategory::setFilterRules(kAllLogs);

        databasePath = work.filePath("demo.db");
        int exitCode = -1;
        const QByteArray output
            = runCli({ "demo-db", databasePath, "--user", kUser, "--demo-password", kUserPassword },
                cliEnvironment(QString(), QString()), exitCode);
        // Comes before the exit code check, because that check prints the whole output when it
        // fails. commandLine keeps the same order.
        QVERIFY_NO_SECRET(output, "the output of demo-db");
        QVERIFY2(exitCode == 0, output.constData());
        // The first company the demo user may work with, in its last month: the demo links every
        // product that moved in that month only, so only that month exports.
        const QRegularExpressionMatch line = QRegularExpression(
            "^  0*(\\d+) .* - meses: .*(\\d{4}-\\d{2})$", QRegularExpression::MultilineOption)
                                                 .match(QString::fromUtf8(output));
        // A line like "  0012 Nome - meses: 2026-01 2026-02" would give company 12 and month
        // 2026-02: the leading zeros stay outside the group, and the greedy .* runs on to the last
        // month.
        QVERIFY2(line.hasMatch(), output.constData());
        company = line.captured(1);
        periodStart = QDate::fromString(line.captured(2) + "-01", Qt::ISODate);
        // Finds the last day for a month of any length: 2026-02-01 plus a month is 2026-03-01, and
        // a day less is 2026-02-28.
        periodEnd = periodStart.addMonths(1).addDays(-1);
    }

    // Brings back Qt's default handler, so that a message sent while the program shuts down does
    // not touch qtMessages, a global that is destroyed then.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    // The order of the rows counts: "check" reads the files that "export" wrote. The exports that
    // must be refused get a folder of their own, so they cannot disturb those files.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("userPassword");
        QTest::addColumn<QString>("rolePassword"); // empty: the one in agregar.conf
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("logs"); // categories that must have written to the output
        // The password is not among these arguments; it travels in AGREGAR_PASSWORD.
        const QStringList connection { "--server", work.filePath("demo.db"), "--user", kUser };
        const QStringList exportRun = QStringList { "export" } + connection
            + QStringList { "--company", company, "--from", periodStart.toString(Qt::ISODate), "--to",
                  periodEnd.toString(Qt::ISODate), "--yes" };
        // The demo's last month passes its own check: export --check and check both end with 0.
        QTest::newRow("export") << exportRun + QStringList { "--out", work.filePath("export"), "--check" }
                                << kUserPassword << QString() << 0
                                << QStringList { "agregar.db", "agregar.host", "agregar.export" };
        QTest::newRow("export, wrong user password")
            << exportRun + QStringList { "--out", work.filePath("recusado") } << kWrongUserPassword
            << QString() << 1 << QStringList {};
        // Only the role password is wrong here. Asking for agregar.db lines makes sure that the
        // log of a refused run is part of the output searched.
        QTest::newRow("export, wrong role password")
            << exportRun + QStringList { "--out", work.filePath("recusado") } << kUserPassword
            << kWrongRolePassword << 1 << QStringList { "agregar.db" };
        QTest::newRow("import") << QStringList { "import" } + connection
                + QStringList { AGREGAR_SOURCE_DIR "/data/produtos_agregar_exemplo.csv" }
                                << kUserPassword << QString() << 0
                                << QStringList { "agregar.db", "agregar.products" };
        // Needs no connection, but the password is still in its environment and is searched for
        // all the same.
        QTest::newRow("check") << QStringList { "check", work.filePath("export"), "--json" } << kUserPassword
                               << QString() << 0 << QStringList {};
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, userPassword);
        QFETCH(QString, rolePassword);
        QFETCH(int, exitCode);
        QFETCH(QStringList, logs);
        int exited = -1;
        const QByteArray output = runCli(arguments, cliEnvironment(userPassword, rolePassword), exited);
        QVERIFY_NO_SECRET(output, "the output");
        QVERIFY2(exited == exitCode, output.constData());
        for (const QString &category : logs)
            QVERIFY2(output.contains((category + ": ").toUtf8()), qPrintable(category + " wrote nothing"));
    }

    void moduleErrorTexts_data()
    {
        QTest::addColumn<QString>("userPassword");
        QTest::addColumn<QString>("rolePassword"); // empty: the one in agregar.conf
        QTest::addColumn<bool>("connects");
        QTest::newRow("right passwords") << kUserPassword << QString() << true;
        QTest::newRow("wrong user password") << kWrongUserPassword << QString() << false;
        QTest::newRow("wrong role password") << kUserPassword << kWrongRolePassword << false;
    }

    // The module runs inside this process, so the role password is passed with qputenv and the
    // module's log lines arrive in qtMessages.
    void moduleErrorTexts()
    {
        QFETCH(QString, userPassword);
        QFETCH(QString, rolePassword);
        QFETCH(bool, connects);
        if (rolePassword.isEmpty())
            qunsetenv("AGREGAR_ROLE_PASSWORD");
        else
            qputenv("AGREGAR_ROLE_PASSWORD", rolePassword.toUtf8());
        // A SET line left over from the row with the right passwords would make the rows that must
        // not connect fail below.
        qtMessages.clear();
        {
            // The module object is destroyed at the end of this block, before the messages are
            // examined, so what is logged up to then is searched too.
            LoadedModule module;
            module.sync(parameterBlock(userPassword));
            const QString syncError = module.error().value_or(QString());
            QCOMPARE(syncError.isEmpty(), connects);
            QVERIFY_NO_SECRET(syncError.toUtf8(), "the error of DBSyncXE");
            // Also called after a refused connection, where its error may be a different text.
            // Whether it fails is not checked, only what the text holds.
            module.SetEmpresa(company.toDouble());
            QVERIFY_NO_SECRET(module.error().value_or(QString()).toUtf8(), "the error of SetEmpresa");
            module.LibExit();
        }
        // Back to the state initTestCase left, so that the wrong role password of the last row
        // does not reach the next test.
        qunsetenv("AGREGAR_ROLE_PASSWORD");
        // The role is set with the password inside the statement: the log names the statement.
        QVERIFY(qtMessages.join('\n').contains("agregar.db: SET executada em") == connects);
        verifyNoQtMessageHoldsASecret();
    }

    // Uses TGlobal_Library directly, without the module, and then runs the export over the
    // connection that was refused. That run must end in exactly one message box, and its text is
    // searched together with what the export showed before it.
    void coreExportWithWrongPassword()
    {
        qtMessages.clear();
        TGlobal_Library library;
        try {
            // The temporary block lives until the end of the full statement, so the pointer stays
            // valid for the whole of DBSyncXE.
            library.DBSyncXE(ParameterBlock::fromAnsi(parameterBlock(kWrongUserPassword).constData()));
            QFAIL("the wrong password was accepted");
        } catch (const AgregarError &error) {
            // Both forms of the error are searched, since what() need not hold the same bytes as
            // text().
            QVERIFY_NO_SECRET(error.text().toUtf8() + error.what(), "the connection error");
        }

        RecordingMessageBoxes boxes;
        RecordingExportUi ui;
        exporting::ApuracaoAgregarCarnes exportRun(library.DBXConnection(), library.formatSettings(), ui);
        const exporting::ExportInputs inputs { company.toDouble(), periodStart, periodEnd,
            work.filePath("core"), exporting::AllGroups };
        agregar::ui::runShowingErrors(nullptr, [&] { exportRun.run(inputs); });
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY_NO_SECRET((boxes.shown + ui.shown).join('\n').toUtf8(), "a message shown");
        verifyNoQtMessageHoldsASecret();
    }

    void filesWrittenHoldNoPassword()
    {
        // Proves that the export row did write its files; without them the search below would pass
        // with little to look at.
        QVERIFY(QFile::exists(work.filePath("export/EMPRESAS.TXT")));
        // demo.db lies in this folder too, so the password given to demo-db must not stand in it
        // in readable form either.
        QDirIterator files(work.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // Here the role password is expected, as initTestCase wrote it.
            if (path == configPath)
                continue;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QVERIFY_NO_SECRET(file.readAll(), path);
        }
    }
};

QTEST_MAIN(SecretsInOutputTest)
#include "test_secrets_in_output.moc"
