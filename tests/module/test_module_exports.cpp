/*
 * Calls the module's exported functions from a program that has its own QApplication, and checks
 * the windows, message boxes, error texts and files that result. A typical test loads the module,
 * opens a session with sync, makes its calls and ends with LibExit; unloading follows when the
 * LoadedModule goes out of scope. A modal call returns only once its dialog is closed, so a watch
 * or the window automation has to be in place before it. The tests share one database, whose clock
 * and role password are set again before each of them.
 */
#include "erp/ErpSchema.h"
#include "host/ParameterBlock.h"
#include "module/LoadedModule.h"
#include "support/Dialogs.h"
#include "support/ErpFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace agregar;
using agregar::testing::ErpFixture;
using agregar::testing::exportWindows;
using agregar::testing::LoadedModule;
using agregar::testing::ModalDialogWatch;
using agregar::testing::whenModal;

namespace {

const QString kOtherUser = "outro";
// Contains "=" twice, so a parser that split a line at each "=" would cut the password short and
// the login would fail.
const QString kOtherPassword = "senha=com=igual";

// What a window opened now shows of the session: the user's companies and the current one.
struct SessionSeen
{
    // Item data of the company combo box, in row order, not the texts it displays.
    QVariantList companies;
    QVariant current; // invalid when none is selected
};

// Finds the new window by comparing the lists from before and after the call, so that windows left
// by earlier calls are not taken for it. Returns null if the call created none. The module keeps
// ownership: the window is destroyed when the module is unloaded, not when it is closed.
QWidget *openNonModalWindow(LoadedModule &module, int32_t modal = 0)
{
    const QList<QWidget *> before = exportWindows();
    module.Ex_F_ApuracaoAgregarCarnes(0, modal);
    for (QWidget *window : exportWindows()) {
        if (!before.contains(window))
            return window;
    }
    return nullptr;
}

// Reads the session through the user interface, since the combo box shows which companies the
// logged-in user may use. Without a window the result is empty, which then fails the caller's
// comparison.
SessionSeen sessionSeenByANewWindow(LoadedModule &module)
{
    QWidget *window = openNonModalWindow(module);
    if (!window)
        return {};
    auto *companies = window->findChild<QComboBox *>("cxlkcomboEmpresa");
    SessionSeen seen;
    for (int row = 0; row < companies->count(); ++row)
        seen.companies << companies->itemData(row);
    // The index is -1 when nothing is selected; current then stays an invalid QVariant, as the row
    // "no default company" expects.
    if (companies->currentIndex() >= 0)
        seen.current = companies->currentData();
    // Closing only hides the window, and exportWindows lists hidden windows too.
    window->close();
    return seen;
}

// Answers the next modal dialog while the watch lives: a message box with OK, an export window with
// "&Sair". Records "window" or the message box's text.
std::unique_ptr<ModalDialogWatch> answerNextModalDialog(QStringList &seen)
{
    // The lambda holds a reference to seen, so the list must outlive the returned watch.
    return whenModal<QWidget>([&seen](QWidget &dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
            seen << box->text();
            box->button(QMessageBox::Ok)->click();
        } else {
            // An unexpected dialog is recorded by its class name, so the failed comparison tells
            // what appeared.
            seen << (exportWindows().contains(&dialog) ? "window" : dialog.metaObject()->className());
            // The click goes to the toolbar widget that represents the action, which takes the
            // same path as a user's click.
            auto *sair = dialog.findChild<QAction *>("btnSair");
            QTest::mouseClick(dialog.findChild<QToolBar *>()->widgetForAction(sair), Qt::LeftButton);
        }
    });
}

} // namespace

// Sets environment variables for one test and puts the earlier values back after it.
class EnvironmentGuard
{
public:
    // List each name once: values go back in the order they were saved, so a repeated name would
    // end up with its first override. The names are kept as pointers and must outlive the guard,
    // as string literals do.
    explicit EnvironmentGuard(const QList<std::pair<const char *, QString>> &values)
    {
        for (const auto &[name, value] : values) {
            // The optional tells an unset variable from one set to an empty value, so that the
            // destructor can unset the first and restore the second.
            m_saved.append(
                { name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt });
            qputenv(name, value.toUtf8());
        }
    }
    ~EnvironmentGuard()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    QList<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};

class ModuleExportsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;

    // An empty company gives a block that selects none.
    QByteArray blockFor(const QString &company) const { return fixture->parameterBlock(company); }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<ErpFixture>(QList<int> { 1, 7 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        QSqlDatabase admin = fixture->admin();
        // The second user may use company 2 only, while the fixture's own user has 1 and 7. The
        // company list therefore shows which of the two a session logged in as.
        erp::createUser(admin, kOtherUser, kOtherPassword);
        erp::grantCompany(admin, kOtherUser, 2);
    }

    void init()
    {
        // connectionErrorsComeBackAsText puts a wrong role password here and leaves early if a
        // check fails, so the right one is set again before each test.
        qputenv("AGREGAR_ROLE_PASSWORD", ErpFixture::kRolePassword.toUtf8());
        QSqlDatabase admin = fixture->admin();
        // A clock fixed by one test would otherwise carry over into the next, because the database
        // is shared.
        erp::setServerClockFixed(admin, QDateTime());
    }

    void cleanupTestCase() { fixture.reset(); }

    void exportsOnlyTheHostEntryPoints()
    {
        QProcess nm;
        // Lists the dynamic symbols the library defines. The name is the last field of a line,
        // hence section(' ', -1) below.
        nm.start("nm", { "-D", "--defined-only", LoadedModule::kPath });
        if (!nm.waitForFinished())
            QSKIP("nm is not available");
        QStringList names;
        for (const QString &line :
            QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            names << line.section(' ', -1);
        names.sort();
        // Comparing whole sorted lists makes an additional export fail just as a missing one does.
        QCOMPARE(names,
            (QStringList { "AgregarEscolherEmpresas", "AgregarUltimoErro", "DBSyncXE",
                "Ex_F_ApuracaoAgregarCarnes", "LibExit", "SetEmpresa" }));
    }

    void sessionFollowsTheParameterBlock_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QVariantList>("companies");
        QTest::addColumn<QVariant>("current");
        QTest::newRow("upper-case keys, CR LF") << blockFor("7") << QVariantList { 1, 7 } << QVariant(7);
        // This block names the other user, so success also shows that the user name and the whole
        // password were read from it.
        QTest::newRow("lower-case keys, LF, password with =") << ("server name=" + fixture->path()
            + "\nuser name=" + kOtherUser + "\npassword=" + kOtherPassword + "\ndefault company=2\n")
                                                                     .toUtf8()
                                                              << QVariantList { 2 } << QVariant(2);
        QTest::newRow("no default company") << blockFor("") << QVariantList { 1, 7 } << QVariant();
    }

    void sessionFollowsTheParameterBlock()
    {
        QFETCH(QByteArray, block);
        QFETCH(QVariantList, companies);
        QFETCH(QVariant, current);
        LoadedModule module;
        module.sync(block);
        QVERIFY_NO_MODULE_ERROR(module);
        const SessionSeen seen = sessionSeenByANewWindow(module);
        QCOMPARE(seen.companies, companies);
        QCOMPARE(seen.current, current);
        module.LibExit();
        QVERIFY_NO_MODULE_ERROR(module);
    }

    // SetEmpresa moves the session from company 1 to 7, and a second sync with the same block must
    // bring it back to 1: the block wins over an earlier SetEmpresa.
    void secondSyncLeavesTheCompanyOfItsBlock()
    {
        LoadedModule module;
        module.sync(blockFor("1"));
        module.SetEmpresa(7);
        QVERIFY_NO_MODULE_ERROR(module);
        QCOMPARE(sessionSeenByANewWindow(module).current, QVariant(7));
        module.sync(blockFor("1"));
        QCOMPARE(sessionSeenByANewWindow(module).current, QVariant(1));
        module.LibExit();
    }

    void connectionErrorsComeBackAsText_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QByteArray>("rolePassword");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("expected");
        QByteArray wrongUserPassword = blockFor("1");
        // Only the password differs from a working block, so the failure can have no other cause
        // in it.
        wrongUserPassword.replace(ErpFixture::kPassword.toUtf8(), "errada-123");
        const QString notConnected = "Não foi possível conectar ao banco de dados: ";
        QTest::newRow("wrong password") << wrongUserPassword << ErpFixture::kRolePassword.toUtf8()
                                        << "errada-123" << notConnected + "ORA-01017";
        // The user's own login is valid here and the role is what gets refused, so the expected
        // text starts with the ORA code, without the "not connected" prefix.
        QTest::newRow("wrong role password")
            << blockFor("1") << QByteArray("papel-errado-456") << "papel-errado-456"
            << "ORA-01979";
        QTest::newRow("missing database")
            << QByteArray("SERVER NAME=/nao/existe.db\r\nPASSWORD=x\r\n")
            << ErpFixture::kRolePassword.toUtf8() << "" << notConnected + "Banco de dados não encontrado";
    }

    void connectionErrorsComeBackAsText()
    {
        QFETCH(QByteArray, block);
        QFETCH(QByteArray, rolePassword);
        QFETCH(QString, secret);
        QFETCH(QString, expected);
        qputenv("AGREGAR_ROLE_PASSWORD", rolePassword);
        LoadedModule module;
        module.sync(block);
        const std::optional<QString> error = module.error();
        QVERIFY(error.has_value());
        // Rows give only the beginning of the message, so whatever follows it is free to vary.
        QVERIFY2(error->startsWith(expected), qPrintable(*error));
        if (!secret.isEmpty())
            QVERIFY(!error->contains(secret));

        // A short buffer gets the start of the text, closed; the result still tells the whole size.
        char shortBuffer[8];
        // Filling the buffer first makes sure that a closing zero found later was written by the
        // call.
        std::fill(std::begin(shortBuffer), std::end(shortBuffer), 'x');
        const int32_t size = module.AgregarUltimoErro(shortBuffer, sizeof shortBuffer);
        // The size counts bytes in code page 1252, where "ã" takes one byte and not two as in
        // UTF-8, plus one for the closing zero.
        QCOMPARE(size, int32_t(cp1252::encode(*error).size() + 1));
        // Eight bytes hold seven of text and the zero: "Não foi possível..." comes back as "Não
        // foi".
        QCOMPARE(QByteArray(shortBuffer), cp1252::encode(*error).left(7));

        // The same loaded module must be able to connect after a failed sync, without being
        // unloaded in between.
        qputenv("AGREGAR_ROLE_PASSWORD", ErpFixture::kRolePassword.toUtf8());
        module.sync(blockFor("1"));
        QVERIFY_NO_MODULE_ERROR(module);
        module.LibExit();
    }

    // Walks through the states in order. Before a sync, opening a window fails but LibExit is
    // accepted; after LibExit, SetEmpresa fails with a text that names LibExit, and a second
    // LibExit is an error.
    void callsOutsideTheSessionFail()
    {
        LoadedModule module;
        module.Ex_F_ApuracaoAgregarCarnes(0, 1);
        QVERIFY(module.error().has_value());
        QVERIFY(exportWindows().isEmpty());
        module.LibExit();
        QVERIFY_NO_MODULE_ERROR(module);
        module.SetEmpresa(1);
        QVERIFY2(module.error().value_or("").contains("LibExit"), qPrintable(module.error().value_or("")));
        module.LibExit();
        QVERIFY(module.error().has_value());
    }

    void unreadableServerClockFailsTheCall_data()
    {
        QTest::addColumn<int>("modal");
        QTest::addColumn<int>("windowsLeft");
        // Both calls report an error, but they leave different things behind: the modal call
        // leaves no window, the non-modal one a window that stays hidden.
        QTest::newRow("modal") << 1 << 0;
        QTest::newRow("non-modal: created, not shown") << 0 << 1;
    }

    void unreadableServerClockFailsTheCall()
    {
        QFETCH(int, modal);
        QFETCH(int, windowsLeft);
        // A database of its own, because dropping the table in the shared one would break the
        // other tests.
        ErpFixture withoutClock;
        withoutClock.exec("DROP TABLE ORA_RELOGIO");
        LoadedModule module;
        module.sync(withoutClock.parameterBlock("1"));
        // The missing clock must not disturb the sync; it matters only once a window is opened.
        QVERIFY_NO_MODULE_ERROR(module);
        module.Ex_F_ApuracaoAgregarCarnes(0, modal);
        QVERIFY(module.error().has_value());
        QCOMPARE(exportWindows().size(), windowsLeft);
        for (QWidget *window : exportWindows())
            QVERIFY(!window->isVisible());
        module.LibExit();
    }

    void modalWindowChecksTheServerClock_data()
    {
        QTest::addColumn<int>("serverAheadSeconds");
        QTest::addColumn<int>("modal");
        QTest::addColumn<QString>("seen");
        const QString warning = "Data/hora do servidor é muito diferente do computador local.";
        const int minutes = 60;
        // Five minutes on either side of three hours (10500 and 11100 seconds against 10800) leave
        // room for the time that passes between fixing the server clock and the module's check.
        QTest::newRow("server 2h55 ahead") << (2 * 60 + 55) * minutes << 1 << "window";
        QTest::newRow("server 2h55 behind") << -(2 * 60 + 55) * minutes << 1 << "window";
        QTest::newRow("server 3h05 ahead") << (3 * 60 + 5) * minutes << 1 << warning;
        QTest::newRow("server 3h05 behind") << -(3 * 60 + 5) * minutes << 1 << warning;
        // 0x301 has the low byte 0x01, so the call is modal although the whole value is not 1.
        QTest::newRow("only the low byte of modal counts") << 0 << 0x301 << "window";
    }

    void modalWindowChecksTheServerClock()
    {
        QFETCH(int, serverAheadSeconds);
        QFETCH(int, modal);
        QFETCH(QString, seen);
        QSqlDatabase admin = fixture->admin();
        const QDateTime local = QDateTime::currentDateTime();
        erp::setServerClockFixed(admin, local.addSecs(serverAheadSeconds));
        LoadedModule module;
        module.sync(blockFor("1"));

        QStringList dialogs;
        // Set up before the call, which does not return until the dialog has been answered.
        const auto watch = answerNextModalDialog(dialogs);
        module.Ex_F_ApuracaoAgregarCarnes(0, modal);

        QVERIFY_NO_MODULE_ERROR(module);
        // Exactly one entry: with the clocks too far apart the warning takes the place of the
        // window, and the check above shows that this does not count as an error.
        QCOMPARE(dialogs, QStringList { seen });
        QVERIFY(exportWindows().isEmpty()); // a modal window dies when its call returns
        module.LibExit();
    }

    void nonModalWindowsLiveUntilUnload()
    {
        // Remembered so that the end of the test can show that unloading leaves the host's
        // application object in place.
        QCoreApplication *hostApplication = QCoreApplication::instance();
        QSqlDatabase admin = fixture->admin();
        // Non-modal windows open whatever the clocks say.
        erp::setServerClockFixed(admin, QDateTime::currentDateTime().addDays(-2));
        auto module = std::make_unique<LoadedModule>();
        module->sync(blockFor("1"));
        // A QPointer becomes null when its widget is destroyed, which lets the checks below tell a
        // closed window from a deleted one.
        QPointer<QWidget> first = openNonModalWindow(*module);
        // Only the low byte of the flag counts; were this call modal, its dialog would be answered.
        QStringList modalDialogs;
        auto watch = answerNextModalDialog(modalDialogs);
        // 0x100 has the low byte 0, so this call must not be modal.
        QPointer<QWidget> second = openNonModalWindow(*module, 0x100);
        watch.reset();
        QCOMPARE(modalDialogs, QStringList());
        QVERIFY(first && second && first != second);
        QVERIFY(first->isVisible() && second->isVisible());

        // The host's event loop, as agregar-host runs it, ends once the user has closed both.
        QTimer::singleShot(0, [&] {
            // Runs once exec has started; with the last visible window closed, Qt ends the loop
            // with code 0.
            first->close();
            second->close();
        });
        // If the loop fails to end within a minute it is left with code 1, so the comparison fails
        // instead of the test hanging.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(60000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(first && !first->isVisible() && second && !second->isVisible());

        module->LibExit();
        // Releasing the session keeps the hidden windows; only unloading the module, next,
        // destroys them.
        QVERIFY(first && second);
        module.reset();
        QVERIFY(!first && !second);
        QCOMPARE(QCoreApplication::instance(), hostApplication);
    }
    void hostCallErrorsReachTheUserAsTheSettingSays_data()
    {
        QTest::addColumn<QString>("errorDisplay");
        QTest::addColumn<bool>("boxShown");
        QTest::newRow("box") << "box" << true;
        QTest::newRow("last_error") << "last_error" << false;
        QTest::newRow("not set: the host reads it outside Windows") << "" << false;
    }

    // The window automation records every box the module shows, so a failing DBSyncXE leaves the
    // error's own text there exactly when the settings file asks for the box.
    void hostCallErrorsReachTheUserAsTheSettingSays()
    {
        QFETCH(QString, errorDisplay);
        QFETCH(bool, boxShown);
        QTemporaryDir folder;
        const QString config = folder.filePath("agregar.conf");
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // For the row with the empty value, the key is written with nothing after it.
        file.write("[host]\nerror_display=" + errorDisplay.toUtf8() + "\n");
        file.close();
        // Declared before the module, so it is destroyed after it: the variables stay in force
        // until the module has been unloaded.
        const EnvironmentGuard environment(
            { { "AGREGAR_CONFIG", config }, { "AGREGAR_AUTOMACAO", folder.filePath("auto") } });

        LoadedModule module;
        QByteArray wrongPassword = blockFor("1");
        wrongPassword.replace(ErpFixture::kPassword.toUtf8(), "errada-789");
        module.sync(wrongPassword);
        const std::optional<QString> error = module.error();
        QVERIFY(error.has_value());
        QFile messages(folder.filePath("auto/mensagens.txt"));
        if (boxShown) {
            QVERIFY(messages.open(QIODevice::ReadOnly));
            // The file must hold this one message and nothing else, with the same text that the
            // error call returns.
            QCOMPARE(QString::fromUtf8(messages.readAll()), "erro: " + *error + "\n");
        } else {
            // Without a box there is nothing to record, so not even an empty file may be there.
            QVERIFY(!messages.exists());
        }
        module.LibExit();
    }

    // What the Windows checks rely on: the automation fills a modal export window, presses Exportar,
    // answers the confirmation, opens the conference, records the window and closes it, so the
    // modal call returns.
    void windowAutomationExportsThroughTheWindow()
    {
        QTemporaryDir folder;
        const EnvironmentGuard environment({ { "AGREGAR_AUTOMACAO", folder.path() },
            { "AGREGAR_AUTOMACAO_PERIODO", "01/03/2026-31/03/2026" } });
        LoadedModule module;
        module.sync(blockFor("1"));
        QVERIFY_NO_MODULE_ERROR(module);
        module.Ex_F_ApuracaoAgregarCarnes(0, 1);
        QVERIFY_NO_MODULE_ERROR(module);

        QFile company(folder.filePath("janela-1.txt"));
        QVERIFY(company.open(QIODevice::ReadOnly));
        // The company of the parameter block, as the automation recorded it for the first window.
        QCOMPARE(company.readAll(), QByteArray("1\n"));
        // QFileInfo reports size 0 for a missing file, so this covers both existence and content.
        QVERIFY(QFileInfo(folder.filePath("janela-1.png")).size() > 0);
        QFile messages(folder.filePath("mensagens.txt"));
        QVERIFY(messages.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(messages.readAll()).split('\n', Qt::SkipEmptyParts);
        // The confirmation question, the success message and the result of the check on the
        // written files, in that order.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.first().startsWith("pergunta: "), qPrintable(lines.first()));
        QCOMPARE(lines.at(1), QString("informação: Arquivos gerados com sucesso!"));
        // The fixture's month holds faults on purpose: the message sends the clerk to the conference.
        QVERIFY2(lines.last().startsWith("A verificação encontrou ")
                && lines.last().endsWith(" erros nos arquivos gerados: veja a Conferência antes de enviar."),
            qPrintable(lines.last()));
        QVERIFY(QFileInfo::exists(folder.filePath("export-1/EMPRESAS.TXT")));
        // The conference of the written files opened in the preview, and closed.
        QVERIFY(QFileInfo(folder.filePath("dialogo-1-CF_PreviewXE.png")).size() > 0);
        module.LibExit();
    }

    // A non-modal window outlives LibExit: shown again it reaches nothing of the released
    // session, and its export, pressed even so, ends with a plain error.
    void exportWindowAfterLibExit()
    {
        LoadedModule module;
        module.sync(blockFor("1"));
        QPointer<QWidget> window = openNonModalWindow(module);
        QVERIFY(window);
        auto *companies = window->findChild<QComboBox *>("cxlkcomboEmpresa");
        const int listed = companies->count();
        // Makes the later comparison meaningful: with an empty list, the count would match even if
        // showing the window had lost the companies.
        QVERIFY(listed > 0);
        window->close();
        module.LibExit();
        QVERIFY_NO_MODULE_ERROR(module);

        window->show();
        QVERIFY(window->isVisible());
        // The companies already listed must stay when the window is shown again, although the
        // session behind them is gone.
        QCOMPARE(companies->count(), listed);
        auto *notice = window->findChild<QLabel *>("lblConexaoEncerrada");
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("A conexão com o banco de dados foi encerrada."));
        auto *exportar = window->findChild<QAction *>("btnExportar");
        QVERIFY(exportar && !exportar->isEnabled());

        QStringList dialogs;
        const auto watch = answerNextModalDialog(dialogs);
        // Triggering a disabled action does nothing, so it is enabled by force to reach the export
        // code behind it. That code must check the connection for itself and not rely on the
        // disabled button.
        exportar->setEnabled(true);
        exportar->trigger();
        QCOMPARE(dialogs, QStringList { "A conexão com o banco de dados foi encerrada." });
        window->close();
    }

    void multiSelectDemonstrationHandsBackTheTickedCodes()
    {
        LoadedModule module;
        module.sync(blockFor("1"));
        QVERIFY_NO_MODULE_ERROR(module);
        // The dialog runs its first search as it shows: once it is up, tick every company and confirm.
        // Should it never be ready (a button missing), the watch closes it, so the call returns and
        // the test fails instead of hanging.
        const auto watch = whenModal<QDialog>(
            [](QDialog &dialog) {
                // Both buttons are known to exist here, because the condition below requires them
                // before this function runs.
                dialog.findChild<QAbstractButton *>("btnSelecionarTodos")->click();
                dialog.findChild<QAbstractButton *>("B_OK")->click();
            },
            [](QDialog &dialog) {
                return dialog.objectName() == "F_PesquisaGlobal7Report"
                    && dialog.findChild<QAbstractButton *>("btnSelecionarTodos")
                    && dialog.findChild<QAbstractButton *>("B_OK");
            });
        char codes[64] = {};
        // The result is the size of the text with its closing zero: "1;7" is three bytes, plus
        // one.
        QCOMPARE(module.AgregarEscolherEmpresas(codes, sizeof codes), int32_t(4));
        // Tells a dialog that was confirmed from one that the watch had to close.
        QVERIFY(watch->acted());
        QVERIFY_NO_MODULE_ERROR(module);
        QCOMPARE(QByteArray(codes), QByteArray("1;7"));
        module.LibExit();
        // After release the demonstration fails like any other call.
        QCOMPARE(module.AgregarEscolherEmpresas(codes, sizeof codes), int32_t(-1));
        QVERIFY(module.error().has_value());
    }
};

// Creates the QApplication before the tests run, so the module finds a host application already in
// place.
QTEST_MAIN(ModuleExportsTest)
#include "test_module_exports.moc"
