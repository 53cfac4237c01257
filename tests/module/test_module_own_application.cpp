/*
 * Loads the module under three kinds of host: one without an application object, one with a
 * QApplication and one with a plain QCoreApplication. In the first the module must create an
 * application and remove it again, in the second use the host's and leave its translations alone,
 * and in the third refuse to work. The module is unloaded before the checks on what remains, by
 * reset or by the end of an inner block.
 */
#include "module/LoadedModule.h"
#include "support/ErpFixture.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTranslator>

using agregar::testing::ErpFixture;
using agregar::testing::exportWindows;
using agregar::testing::LoadedModule;

namespace {

// A host program's own translation, which the module must leave in place.
class HostTranslator : public QTranslator
{
public:
    // A null QString means "not known here", and Qt then asks the next installed translator; that
    // is how the module's texts and the host's can work side by side.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return qstrcmp(context, "Host") == 0 && qstrcmp(source, "Hello") == 0 ? QStringLiteral("Olá")
                                                                              : QString();
    }
    // A QTranslator without a loaded file counts as empty; this one has its text in code and must
    // say otherwise.
    bool isEmpty() const override { return false; }
};

QString qtYes()
{
    // Qt returns the source text when no translator knows it, so "&Yes" as a result means that no
    // Portuguese translation is installed.
    return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

} // namespace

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
        // The application must exist as soon as sync returns, before a window is asked for.
        QVERIFY(qobject_cast<QApplication *>(QCoreApplication::instance()));
        module->Ex_F_ApuracaoAgregarCarnes(0, 0);
        QVERIFY_NO_MODULE_ERROR(*module);
        QCOMPARE(exportWindows().size(), 1);
        QPointer<QWidget> window = exportWindows().first();
        QVERIFY(window->isVisible());
        module->LibExit();
        QVERIFY_NO_MODULE_ERROR(*module);

        // Unloading has to take both the window and the application with it, although LibExit left
        // the window in place.
        module.reset();
        QVERIFY(!window);
        QVERIFY(!QCoreApplication::instance());
    }

    // Qt's own texts (here the Yes of every question) are Portuguese in the module's own
    // application and in a host's, whose translations stay; the module's leaves with it.
    void qtTextsInPortuguese()
    {
        ErpFixture fixture;
        {
            LoadedModule module;
            module.sync(fixture.parameterBlock("1"));
            QVERIFY_NO_MODULE_ERROR(module);
            QCOMPARE(qtYes(), "&Sim");
            module.LibExit();
        }
        // The first module is gone by now, and its application with it; Qt allows only one
        // application object at a time.
        int argc = 1;
        char name[] = "host";
        char *argv[] = { name, nullptr };
        QApplication hostApplication(argc, argv);
        HostTranslator hostTranslations;
        QCoreApplication::installTranslator(&hostTranslations);
        // Shows the state before loading, so that "&Sim" below can only come from the module.
        QCOMPARE(qtYes(), "&Yes");
        {
            LoadedModule module;
            module.sync(fixture.parameterBlock("1"));
            QVERIFY_NO_MODULE_ERROR(module);
            QCOMPARE(qtYes(), "&Sim");
            QCOMPARE(QCoreApplication::translate("Host", "Hello"), "Olá");
            module.LibExit();
        }
        QCOMPARE(qtYes(), "&Yes");
        QCOMPARE(QCoreApplication::translate("Host", "Hello"), "Olá");
    }

    void hostApplicationWithoutWindowsIsRefused()
    {
        ErpFixture fixture;
        int argc = 1;
        char name[] = "host";
        char *argv[] = { name, nullptr };
        QCoreApplication hostApplication(argc, argv);
        {
            LoadedModule module;
            module.sync(fixture.parameterBlock("1"));
            QVERIFY2(
                module.error().value_or("").contains("janelas"), qPrintable(module.error().value_or("")));
            // A refused sync leaves no session, so opening a window must fail as well.
            module.Ex_F_ApuracaoAgregarCarnes(0, 0);
            QVERIFY(module.error().has_value());
        }
        QCOMPARE(QCoreApplication::instance(), &hostApplication);
    }
};

QTEST_APPLESS_MAIN(ModuleOwnApplicationTest)
#include "test_module_own_application.moc"
