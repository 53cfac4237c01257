#include "module/LoadedModule.h"
#include "support/ErpFixture.h"

#include <QPointer>
#include <QTest>

using agregar::testing::ErpFixture;
using agregar::testing::exportWindows;
using agregar::testing::LoadedModule;

// A host without an application object of its own: the module brings one and takes it away again.
class ModuleOwnApplicationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("AGREGAR_ROLE_PASSWORD", ErpFixture::kRolePassword.toUtf8()); }

    void moduleCreatesAndDestroysItsApplication()
    {
        ErpFixture fixture;
        QVERIFY(!QCoreApplication::instance());
        auto module = std::make_unique<LoadedModule>();
        module->sync(fixture.parameterBlock("1"));
        QVERIFY(qobject_cast<QApplication *>(QCoreApplication::instance()));
        module->Ex_F_ApuracaoAgregarCarnes(0, 0);
        QVERIFY_NO_MODULE_ERROR(*module);
        QCOMPARE(exportWindows().size(), 1);
        QPointer<QWidget> window = exportWindows().first();
        QVERIFY(window->isVisible());
        module->LibExit();
        QVERIFY_NO_MODULE_ERROR(*module);

        module.reset();
        QVERIFY(!window);
        QVERIFY(!QCoreApplication::instance());
    }

    void hostApplicationWithoutWindowsIsRefused()
    {
        ErpFixture fixture;
        int argc = 1;
        char name[] = "host";
        char *argv[] = {name, nullptr};
        QCoreApplication hostApplication(argc, argv);
        {
            LoadedModule module;
            module.sync(fixture.parameterBlock("1"));
            QVERIFY2(module.error().value_or("").contains("janelas"), qPrintable(module.error().value_or("")));
            module.Ex_F_ApuracaoAgregarCarnes(0, 0);
            QVERIFY(module.error().has_value());
        }
        QCOMPARE(QCoreApplication::instance(), &hostApplication);
    }
};

QTEST_APPLESS_MAIN(ModuleOwnApplicationTest)
#include "test_module_own_application.moc"
