/*
 * Starts the built programs as child processes and judges them by exit code and by both output
 * streams joined. Help must appear in Portuguese, and a start of agregar-host that goes wrong must
 * end by itself with the expected code and message and without printing a password. Two databases
 * serve all the rows: an intact one and one that has lost its ORA_RELOGIO table.
 */
#include "support/ErpFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using agregar::testing::ErpFixture;

// agregar-host as a person runs it, in cases that end without anyone closing a window.
class HostProgramTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<ErpFixture> withoutClock;
    QTemporaryDir folder;

    QString passwordFile(const QString &password)
    {
        // The password is part of the file name, so different passwords get separate files. A
        // program that quoted this path in a message would also trip the search for "errada-" in
        // the output.
        const QString path = folder.filePath("senha-" + password);
        QFile file(path);
        // qFatal stands in for QVERIFY here, because that macro returns without a value and this
        // function must return a QString.
        if (!file.open(QIODevice::WriteOnly) || file.write(password.toUtf8() + "\n") < 0)
            qFatal("cannot write the password file");
        return path;
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<ErpFixture>(QList<int> { 1, 7 });
        withoutClock = std::make_unique<ErpFixture>(QList<int> { 1, 7 });
        withoutClock->exec("DROP TABLE ORA_RELOGIO");
    }

    void cleanupTestCase()
    {
        fixture.reset();
        withoutClock.reset();
    }

    // The command-line parser's own texts come in Portuguese, in both programs.
    void helpInPortuguese_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("agregar export") << "agregar" << QStringList { "export", "--help" };
        QTest::newRow("agregar-host") << "agregar-host" << QStringList { "--help" };
    }

    void helpInPortuguese()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(AGREGAR_BINARY_DIR "/bin/" + program, arguments);
        QVERIFY(process.waitForFinished(120000));
        const QString output
            = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(output.contains("Uso: ") && output.contains("Opções:"), qPrintable(output));
        // Looking for the English headings as well catches help that is only partly translated.
        QVERIFY2(!output.contains("Usage:") && !output.contains("Options:"), qPrintable(output));
    }

    void reportsWhatGoesWrong_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environmentPassword");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("warnsOfCommandLinePassword");
        // No password is included, so a row decides by itself how one is supplied, if at all.
        const QStringList connection { "--server", fixture->path(), "--user", ErpFixture::kUser, "--company",
            "1" };
        const QString right = ErpFixture::kPassword;
        const QString refused = "ORA-01017: invalid username/password; logon denied";
        // In these rows, code 1 goes with a start that got as far as the login, the module or the
        // server clock, and code 2 with arguments or input that do not suffice to begin.
        QTest::newRow("password from the environment") << connection << "errada-1" << 1 << refused << false;
        QTest::newRow("password from a file")
            << connection + QStringList { "--password-file", passwordFile("errada-2") } << "" << 1 << refused
            << false;
        QTest::newRow("password on the command line")
            << connection + QStringList { "--password", "errada-3" } << "" << 1 << refused << true;
        QTest::newRow("no password and no terminal")
            << connection << "" << 2 << "Senha não informada" << false;
        QTest::newRow("both modes") << connection + QStringList { "--modal", "--non-modal" } << right << 2
                                    << "--modal ou --non-modal" << false;
        QTest::newRow("module missing") << connection + QStringList { "--module", folder.filePath("nada.so") }
                                        << right << 1 << "Não foi possível carregar o módulo" << false;
        QTest::newRow("server clock unreadable, after SetEmpresa") << QStringList { "--server",
            withoutClock->path(), "--user", ErpFixture::kUser, "--set-empresa", "7", "--non-modal" }
                                                                   << right << 1 << "ORA_RELOGIO" << false;
    }

    void reportsWhatGoesWrong()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environmentPassword);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(bool, warnsOfCommandLinePassword);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("AGREGAR_ROLE_PASSWORD", ErpFixture::kRolePassword);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // A password set in the shell that runs the tests would be inherited and hide what the row
        // supplies. An empty environmentPassword therefore means that the variable is absent, not
        // that it is empty.
        environment.remove("AGREGAR_PASSWORD");
        if (!environmentPassword.isEmpty())
            environment.insert("AGREGAR_PASSWORD", environmentPassword);
        QProcess host;
        host.setProcessEnvironment(environment);
        // With the null device as input there is no terminal to ask at, so the row without a
        // password ends instead of waiting for typing.
        host.setStandardInputFile(QProcess::nullDevice());
        host.start(AGREGAR_BINARY_DIR "/bin/agregar-host", arguments);
        QVERIFY(host.waitForFinished(120000));

        const QString output = QString::fromUtf8(host.readAllStandardOutput() + host.readAllStandardError());
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), exitCode);
        QVERIFY2(output.contains(message), qPrintable(output));
        // Compared as a value, so the warning must appear in the row that passes --password and
        // must be absent from the others.
        QCOMPARE(output.contains("aviso: a senha dada na linha de comando"), warnsOfCommandLinePassword);
        // "errada-" is the common start of the three wrong passwords, so one search covers them.
        for (const QString &secret : { QString("errada-"), ErpFixture::kPassword, ErpFixture::kRolePassword })
            QVERIFY2(!output.contains(secret), qPrintable(secret));
    }
};

QTEST_GUILESS_MAIN(HostProgramTest)
#include "test_host_program.moc"
