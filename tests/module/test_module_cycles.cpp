#include "module/LoadedModule.h"
#include "support/ErpFixture.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using agregar::testing::ErpFixture;
using agregar::testing::isMapped;
using agregar::testing::LoadedModule;
using agregar::testing::processMaps;

namespace {

const QStringList kFileNames
    = { "EMPRESAS.TXT", "PRODFRIG.TXT", "NOTASENT.TXT", "NOTASEN1.TXT", "NOTASSAI.TXT", "NOTASSA1.TXT" };

QMap<QString, QByteArray> exportedFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : kFileNames) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The module lives a host's whole life, as an ERP without Qt of its own uses it: loaded, used,
// released and unloaded again and again in one process, each session as fresh as the first, and
// quiet when the process ends with the module still loaded.
class ModuleCyclesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        qputenv("AGREGAR_ROLE_PASSWORD", ErpFixture::kRolePassword.toUtf8());
        fixture = std::make_unique<ErpFixture>(QList<int> { 1, 7 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
    }

    void cleanupTestCase() { fixture.reset(); }

    // Load, DBSyncXE, SetEmpresa, a modal export pressed by the window automation, LibExit, unload.
    void fiveSessionsInOneProcess()
    {
        qputenv("AGREGAR_AUTOMACAO_PERIODO", "01/03/2026-31/03/2026");
        QMap<QString, QByteArray> firstFiles;
        for (int cycle = 1; cycle <= 5; ++cycle) {
            const QString automation = folder.filePath(QString("ciclo-%1").arg(cycle));
            qputenv("AGREGAR_AUTOMACAO", automation.toUtf8());
            {
                LoadedModule module;
                module.sync(fixture->parameterBlock("7"));
                QVERIFY_NO_MODULE_ERROR(module);
                module.SetEmpresa(1);
                QVERIFY_NO_MODULE_ERROR(module);
                module.Ex_F_ApuracaoAgregarCarnes(0, 1);
                QVERIFY_NO_MODULE_ERROR(module);
                module.LibExit();
                QVERIFY_NO_MODULE_ERROR(module);
            }
            QVERIFY2(!isMapped(LoadedModule::kPath), qPrintable(QString("cycle %1").arg(cycle)));
            // Qt's libraries stay: QtGui keeps pointers into QtWidgets, which this program does
            // not link, beyond the application object's life.
            QVERIFY(processMaps().contains("/libQt6Widgets.so"));
            QVERIFY(!QCoreApplication::instance());

            QCOMPARE(fileContents(automation + "/janela-1.txt"), QByteArray("1\n"));
            QVERIFY2(fileContents(automation + "/mensagens.txt")
                         .contains("informação: Arquivos gerados com sucesso!\n"),
                fileContents(automation + "/mensagens.txt").constData());
            const QMap<QString, QByteArray> files = exportedFiles(automation + "/export-1");
            QVERIFY(files.contains("EMPRESAS.TXT") && files.contains("NOTASSAI.TXT"));
            if (cycle == 1)
                firstFiles = files;
            else
                QCOMPARE(files, firstFiles);
        }
        qunsetenv("AGREGAR_AUTOMACAO");
        qunsetenv("AGREGAR_AUTOMACAO_PERIODO");
    }

    void processEndsWithTheModuleLoaded_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("after LibExit") << "libexit";
        QTest::newRow("without LibExit") << "sem-libexit";
    }

    // A non-modal window is open; the process returns from main without unloading the module.
    void processEndsWithTheModuleLoaded()
    {
        QFETCH(QString, how);
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        host.setProcessEnvironment(environment);
        host.start(
            AGREGAR_BINARY_DIR "/bin/module_left_loaded", { QString(fixture->parameterBlock("1")), how });
        QVERIFY(host.waitForFinished(60000));
        const QByteArray output = host.readAllStandardOutput() + host.readAllStandardError();
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QVERIFY2(host.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("janela aberta"), output.constData());
    }
};

QTEST_APPLESS_MAIN(ModuleCyclesTest)
#include "test_module_cycles.moc"
