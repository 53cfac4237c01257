/*
 * Drives the export window from outside, as a user would, and checks the message boxes, the
 * progress panel, the focus and the files it leaves. One fixture database and one library session
 * serve the whole run, while each test gets its own window, output folder and message recorder. A
 * test fills the fields, queues the answers to the coming questions and clicks "Exportar"; the
 * click returns once the run is over, and the recorded texts and the folder are compared after it.
 * What must be seen during the run is gathered by event filters and callbacks set up before the
 * click. The pulse intervals are global state, so they are set before each test and put back after
 * it.
 */
#include "base/LongWork.h"
#include "erp/ErpSchema.h"
#include "export/ui/TF_ApuracaoAgregarCarnes.h"
#include "format/FileLayouts.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "host/ui/OptionalDateEdit.h"
#include "preview/ui/ReportViewer.h"
#include "support/Dialogs.h"
#include "support/ErpFixture.h"
#include "support/EventOrder.h"
#include "support/PostedInput.h"
#include "support/QtPortuguese.h"
#include "support/RecordingExportUi.h"
#include "support/RecordingMessageBoxes.h"
#include "support/RecordingStyle.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using agregar::testing::saveScreenshot;
using namespace agregar;
using namespace agregar::exporting;
using namespace agregar::format;
using namespace agregar::verify;
using namespace agregar::exporting::ui;
using agregar::testing::ErpFixture;
using agregar::testing::EventOrder;
using agregar::testing::OnFirstEvent;
using agregar::testing::postClick;
using agregar::testing::postKey;
using agregar::testing::RecordingMessageBoxes;
using agregar::testing::successMessageFor;
using agregar::testing::typeNameAndEnter;
using agregar::testing::whenModal;

namespace {

const QString kConfirmation = "Q: Deseja gerar os arquivos de exportação marcados?";
// The question about unlinked products, character for character: single carriage returns, one
// after the first sentence and two before the offer.
const QString kConfigureQuestion
    = "Q: Existem produtos sem o \"Código do AGREGAR\" informado!\r"
      "Para realizar a geração dos arquivos é necessário informar todos os códigos "
      "do AGREGAR nos produtos!\r\rDeseja configurar os produtos agora?";
// With company 1 this month has data that exports without complaint. The test of unlinked products
// needs another company and month.
const QDate march1(2026, 3, 1);
const QDate march31(2026, 3, 31);

// Records the caption of the progress panel each time it is painted.
class PaintedCaptions : public QObject
{
public:
    // One entry per paint, so a caption painted twice stands here twice. Tests that make every
    // pulse due drop the neighbouring repeats before comparing.
    QStringList captions;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the label handles the event, so the text read is the one about to
        // be painted. The cast is not checked: install this filter on a QLabel only.
        if (event->type() == QEvent::Paint)
            captions << static_cast<QLabel *>(watched)->text();
        // False passes the event on; true would keep the label from being painted at all.
        return false;
    }
};

// Every file in the folder, hidden ones included, with its bytes.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    // The map orders by name, so two snapshots compare equal whatever order the folder listing
    // came in.
    QMap<QString, QByteArray> contents;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(folder + '/' + name);
        // A file that cannot be opened keeps an entry with a marker, so it differs both from a
        // missing file and from an empty one.
        contents.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return contents;
}

} // namespace

// The fixture and the library are made once in initTestCase(); the folder, boxes and window are
// made anew in init(). Qt Test runs the private slots without parameters, once per row where a
// slot of the same name ending in _data gives rows.
class ExportWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    // The window is built on this session, so cleanup() drops the window long before
    // cleanupTestCase() drops the library.
    std::unique_ptr<TGlobal_Library> library;
    // Replaced in init(), not in cleanup(): assigning the new folder destroys the old
    // QTemporaryDir, which deletes its directory with all that the previous test wrote.
    std::unique_ptr<QTemporaryDir> out;
    // Stands in for the user: a test puts the replies in answers, in the order of the questions,
    // and reads in shown every text that came up.
    std::unique_ptr<RecordingMessageBoxes> boxes;
    std::unique_ptr<TF_ApuracaoAgregarCarnes> window;
    // Kept as a member because a QTranslator removes itself from the application when destroyed;
    // the standard dialogs would then lose their Portuguese texts.
    std::unique_ptr<QTranslator> portuguese;

    template <typename Widget> Widget *field(const char *name) const
    {
        // The search goes through all levels of children and needs both the name and the type to
        // match. A miss ends the program at once, so callers use the result without a null check.
        auto *widget = window->findChild<Widget *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("the window has no %s", name);
        return widget;
    }

    QToolButton *toolButton(const char *action) const
    {
        // The object name belongs to the action, not to the button. The toolbar is asked for the
        // widget it made for that action, as only the widget can be clicked.
        return qobject_cast<QToolButton *>(
            window->findChild<QToolBar *>()->widgetForAction(field<QAction>(action)));
    }

    QComboBox *companies() const { return field<QComboBox>("cxlkcomboEmpresa"); }
    QList<QCheckBox *> groupBoxes() const
    {
        // Tests address these by position: 0 Empresas, 1 Produtos do Frigorífico, 2 Notas de
        // Produtor, 3 Notas de Entrada/Saída. The rows of
        // exportWritesTheFilesOfTheMarkedGroups_data() depend on that order.
        return field<QWidget>("cxchkgroupArquivos")->findChildren<QCheckBox *>();
    }

    void type(QWidget *widget, const QString &text)
    {
        // Focus comes first, as it would for a user; the keys then add to whatever the field
        // holds, since nothing is cleared here.
        widget->setFocus();
        QTest::keyClicks(widget, text);
    }

    // The dates as the calendar of the field sets them: typing into an empty date field is not
    // taken by the field.
    // The closing message of the run into the folder of "Salvar em", with the notice of the check.
    QString success()
    {
        // Reads the field at the moment of the call, so the folder of the run must still stand in
        // it when the expected text is built.
        return successMessageFor(QDir::fromNativeSeparators(field<QLineEdit>("cxbtneditSalvar")->text()));
    }

    // An invalid QDate leaves that date empty and an empty folder leaves "Salvar em" untouched;
    // inputChecks() uses both to make incomplete input.
    void fill(const QDate &start, const QDate &end, const QString &folder)
    {
        field<agregar::ui::OptionalDateEdit>("cxDataInicial")->setValue(start);
        field<agregar::ui::OptionalDateEdit>("cxDataFinal")->setValue(end);
        if (!folder.isEmpty())
            type(field<QLineEdit>("cxbtneditSalvar"), folder);
    }

    // A click on the square of the box: the rest of its row is not part of it.
    void toggle(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

    // An unknown code makes findData() return -1, and setting index -1 leaves the combo with no
    // company selected.
    void chooseCompany(int code) { companies()->setCurrentIndex(companies()->findData(code)); }

    // The click is delivered directly, not queued: questions, run and closing message are over
    // when this returns, so tests can compare right after it. Hooks, answers and filters must be
    // in place before.
    void pressExportar() { QTest::mouseClick(toolButton("btnExportar"), Qt::LeftButton); }

    // Sorted by name, not in writing order: NOTASEN1.TXT comes before NOTASENT.TXT, though it is
    // written after it.
    QStringList writtenFiles() const { return QDir(out->path()).entryList(QDir::Files, QDir::Name); }

    void reopenWindow()
    {
        // Hiding first is needed because show() on a visible window does nothing; the company list
        // and its selection are renewed when the window is shown.
        window->hide();
        window->show();
    }

    // Every pulse is due: the run reports and serves at every row.
    static void everyPulseDue()
    {
        // With zero intervals the progress text changes at each row and queued input gets its
        // turn. The setting outlasts the test's own objects, which is why cleanup() restores it.
        LongWork::setIntervals(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    }

    // Counts line ends, so a last line without CR LF would not be counted. A file that cannot be
    // opened gives -1, and a loop from 1 up to that count then runs zero times.
    static int linesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("\r\n")) : -1;
    }

private slots:
    void initTestCase()
    {
        // Companies 1 and 7 are the two that the company combo is expected to list.
        fixture = std::make_unique<ErpFixture>(QList<int> { 1, 7 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        library = std::make_unique<TGlobal_Library>(FormatSettings::brazilian());
        library->setRolePassword(ErpFixture::kRolePassword);
        portuguese = agregar::testing::installQtPortuguese();
    }

    void init()
    {
        // No pulse is due unless a test says so: the painted captions are the steps', whatever
        // the machine's speed.
        LongWork::setIntervals(std::chrono::hours(1), std::chrono::hours(1));
        // Synchronising before each test brings the session back to company 1, which some tests
        // change with SetEmpresa(). The bytes behind constData() belong to a temporary that lives
        // until the end of this statement, long enough for the call.
        library->DBSyncXE(ParameterBlock::fromAnsi(fixture->parameterBlock(QStringLiteral("1")).constData()));
        out = std::make_unique<QTemporaryDir>();
        // In place before the window exists, so that no box of the window can go unrecorded.
        boxes = std::make_unique<RecordingMessageBoxes>();
        window = std::make_unique<TF_ApuracaoAgregarCarnes>(*library);
        window->show();
        window->activateWindow();
        // Focus and keyboard input depend on the window being active; without this wait, tests
        // that type or ask for the focus widget could run too early.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup()
    {
        // The reverse of the order in init(): the window goes while the recorder is still there.
        window.reset();
        boxes.reset();
        LongWork::setIntervals(LongWork::kProgressEvery, LongWork::kServeEvery);
    }

    void cleanupTestCase()
    {
        // The session is dropped before the fixture that holds its database.
        library.reset();
        fixture.reset();
    }

    void exportWritesTheFilesOfTheMarkedGroups_data()
    {
        // The number is the position in groupBoxes(). The groups of notes give two files each, the
        // other two groups one each.
        QTest::addColumn<int>("onlyBox"); // -1: all four stay marked
        QTest::addColumn<QStringList>("files"); // in writing order
        QTest::newRow("all") << -1
                             << QStringList { "EMPRESAS.TXT", "PRODFRIG.TXT", "NOTASENT.TXT", "NOTASEN1.TXT",
                                    "NOTASSAI.TXT", "NOTASSA1.TXT" };
        QTest::newRow("Empresas") << 0 << QStringList { "EMPRESAS.TXT" };
        QTest::newRow("Produtos do Frigorífico") << 1 << QStringList { "PRODFRIG.TXT" };
        QTest::newRow("Notas de Produtor") << 2 << QStringList { "NOTASENT.TXT", "NOTASEN1.TXT" };
        QTest::newRow("Notas de Entrada/Saída") << 3 << QStringList { "NOTASSAI.TXT", "NOTASSA1.TXT" };
    }

    void exportWritesTheFilesOfTheMarkedGroups()
    {
        QFETCH(int, onlyBox);
        QFETCH(QStringList, files);
        // The company is not chosen here: the test relies on the session's company being
        // preselected.
        QCOMPARE(companies()->currentData(), QVariant(1));
        fill(march1, march31, out->path());
        const QList<QCheckBox *> boxesInWindow = groupBoxes();
        QCOMPARE(boxesInWindow.size(), 4);
        // All boxes start marked, so choosing one group means unmarking the others: for onlyBox 2,
        // boxes 0, 1 and 3 are toggled and "Notas de Produtor" stays.
        for (int box = 0; box < boxesInWindow.size(); ++box) {
            QVERIFY(boxesInWindow.at(box)->isChecked());
            if (onlyBox >= 0 && box != onlyBox)
                toggle(boxesInWindow.at(box));
        }
        // Pictured in the "all" row only, before the click, so the image shows a filled window
        // with the four groups marked.
        if (onlyBox < 0)
            saveScreenshot(*window, QStringLiteral("export_window_idle"));

        auto *panel = field<QLabel>("pnlGerandoArquivo");
        PaintedCaptions painted;
        panel->installEventFilter(&painted);
        // One reply is enough, for the confirmation; the closing message asks nothing.
        boxes->answers = { true };
        pressExportar();

        QCOMPARE(boxes->shown, (QStringList { kConfirmation, success() }));
        // Each step must be painted exactly once and in order, which holds because init() set the
        // pulses an hour apart. For "Notas de Produtor" that makes five captions: two opening
        // ones, two files and the verification.
        QStringList expectedCaptions { "Aguarde! Validando os produtos das Notas Fiscais no período...",
            "Iniciando geração dos arquivos..." };
        for (const QString &file : files)
            expectedCaptions << "Gerando arquivo \"" + file + "\"...";
        expectedCaptions << "Verificando os arquivos gerados...";
        QCOMPARE(painted.captions, expectedCaptions);
        QVERIFY(panel->isHidden());
        // Sorted only now: the captions above needed the writing order, while writtenFiles() lists
        // by name.
        files.sort();
        QCOMPARE(writtenFiles(), files);
    }

    void inputChecks_data()
    {
        // Each row breaks one input and leaves the others good, so the message can only come from
        // the check meant.
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("folderGiven");
        QTest::addColumn<bool>("groupsCleared");
        QTest::addColumn<int>("sessionCompany");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus"); // empty: the focus stays
        QTest::newRow("empty start") << QDate() << march31 << true << false << 1
                                     << "W: Periodo não preenchido corretamente!"
                                     << "cxDataInicial";
        // The end date is the empty one, yet the focus is expected on the start date, as with an
        // empty start.
        QTest::newRow("empty end") << march1 << QDate() << true << false << 1
                                   << "W: Periodo não preenchido corretamente!"
                                   << "cxDataInicial";
        QTest::newRow("start after end")
            << march31 << march1 << true << false << 1 << "W: Data inicial maior que a data final!"
            << "cxDataInicial";
        QTest::newRow("empty folder")
            << march1 << march31 << false << false << 1
            << "W: Diretório onde deve ser salvo o arquivo de exportação deve ser informado"
            << "cxbtneditSalvar";
        QTest::newRow("no group") << march1 << march31 << true << true << 1
                                  << "W: Marque pelo menos um grupo de arquivos para gerar!"
                                  << "";
        // The session's company is not among the user's companies, so none is selected.
        QTest::newRow("no company") << march1 << march31 << true << false << 2
                                    << "W: Empresa não selecionada!"
                                    << "cxlkcomboEmpresa";
    }

    void inputChecks()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(bool, folderGiven);
        QFETCH(bool, groupsCleared);
        QFETCH(int, sessionCompany);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // The session company must change before the window is reopened, because the selection is
        // made on showing. Rows with company 1 change nothing.
        library->SetEmpresa(sessionCompany);
        reopenWindow();
        fill(start, end, folderGiven ? out->path() : QString());
        if (groupsCleared) {
            for (QCheckBox *box : groupBoxes())
                toggle(box);
        }
        // Taken after all the filling, since typing and toggling move the focus themselves.
        QWidget *focusedBefore = window->focusWidget();

        pressExportar();

        // Exactly one message: the failing check ends the attempt before the confirmation is
        // asked.
        QCOMPARE(boxes->shown, QStringList { message });
        QWidget *focused = window->focusWidget();
        QVERIFY(focused);
        if (focus.isEmpty())
            QCOMPARE(focused, focusedBefore);
        else
            QCOMPARE(focused->objectName(), focus);
        QCOMPARE(writtenFiles(), QStringList());
    }

    void everyShowReloadsTheCompaniesAndPreselectsTheSessionCompany()
    {
        QCOMPARE(companies()->count(), 2);
        QCOMPARE(companies()->currentData(), QVariant(1));
        // Only the end of the entry is compared, which leaves open what stands before the name.
        QVERIFY(companies()->currentText().endsWith("FRIGORÍFICO MODELO LTDA"));
        fill(march1, march31, out->path());

        fixture->exec(
            "INSERT INTO VORTA_FIS__EMPRESA (CODIGO_EMPRESA, UF, RAZAO_SOCIAL) VALUES (9, 'RS', 'NOVA')");
        QSqlDatabase admin = fixture->admin();
        // The combo lists the companies of the user, so the new one is granted to the test's user
        // besides getting its row.
        erp::grantCompany(admin, ErpFixture::kUser, 9);
        library->SetEmpresa(9);
        // "Sair" only hides the window; the same object is shown again below, which is how the
        // typed folder can still be there.
        QTest::mouseClick(toolButton("btnSair"), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        window->show();

        QCOMPARE(companies()->count(), 3);
        QCOMPARE(companies()->currentData(), QVariant(9));
        QVERIFY(companies()->currentText().endsWith("NOVA"));
        QCOMPARE(field<QLineEdit>("cxbtneditSalvar")->text(), out->path());
        // The database is shared with the other tests, and a third company left in it would upset
        // those that count two.
        fixture->exec("DELETE FROM VORTA_FIS__EMPRESA WHERE CODIGO_EMPRESA = 9");
    }

    void unlinkedProductsOpenTheConfiguration_data()
    {
        QTest::addColumn<bool>("configurationAvailable");
        QTest::addColumn<QStringList>("closingMessages");
        const QString again = "I: Para gerar os arquivos, acione novamente o botão \"Exportar\"!";
        QTest::newRow("configuration window") << true << QStringList { again };
        QTest::newRow("not available")
            << false
            << QStringList { "I: A janela de configuração dos produtos não está disponível nesta instalação.",
                   again };
    }

    void unlinkedProductsOpenTheConfiguration()
    {
        QFETCH(bool, configurationAvailable);
        QFETCH(QStringList, closingMessages);
        // A snapshot taken inside the callback and compared after the run, since a QCOMPARE that
        // fails in a lambda would leave only the lambda, not the test.
        struct Opened
        {
            double company = 0;
            QDate start, end;
            QString panelCaption;
            QPoint panelPosition;
        };
        // Stays empty when the callback is not called, which is what the "not available" row
        // expects.
        std::optional<Opened> opened;
        auto *panel = field<QLabel>("pnlGerandoArquivo");
        if (configurationAvailable) {
            window->setProductConfiguration([&](double company, const QDate &start, const QDate &end) {
                // A hidden panel is recorded as an empty caption, so the later comparison with
                // "Aguarde..." also proves that the panel was visible.
                opened = Opened { company, start, end, panel->isVisible() ? panel->text() : QString(),
                    panel->pos() };
                saveScreenshot(*window, QStringLiteral("export_window_progress"));
            });
        }
        // 601 / 2 gives 300 and 355 / 2 gives 177; the halves of the panel, rounded the same way,
        // are then taken off.
        window->resize(601, 355); // odd sizes: the centring rounds each half toward zero
        // Company 7 in April 2026 is the choice that leads to the question about unlinked
        // products.
        chooseCompany(7);
        fill(QDate(2026, 4, 1), QDate(2026, 4, 30), out->path());
        // The first reply confirms the export, the second accepts configuring the products.
        boxes->answers = { true, true };

        pressExportar();

        QCOMPARE(boxes->shown, QStringList({ kConfirmation, kConfigureQuestion }) + closingMessages);
        QCOMPARE(opened.has_value(), configurationAvailable);
        if (configurationAvailable) {
            QCOMPARE(opened->company, 7.0);
            QCOMPARE(opened->start, QDate(2026, 4, 1));
            QCOMPARE(opened->end, QDate(2026, 4, 30));
            QCOMPARE(opened->panelCaption, QStringLiteral("Aguarde..."));
            QCOMPARE(opened->panelPosition,
                QPoint(window->width() / 2 - panel->width() / 2, window->height() / 2 - panel->height() / 2));
        }
        QVERIFY(panel->isHidden());
        // The run stops at the unlinked products: even after the configuration, the user has to
        // press "Exportar" again to get files.
        QCOMPARE(writtenFiles(), QStringList());
    }

    // With the box gone, what it covered must be drawn again before the run holds the thread:
    // the paint the window system asks for meanwhile (posted while the box is up) comes first.
    void areaUnderTheBoxIsPaintedBeforeTheRun()
    {
        fill(march1, march31, out->path());
        QCoreApplication::processEvents(); // nothing of the typing is left pending
        EventOrder order;
        order.watch(window.get(), QEvent::UpdateRequest, "window painted");
        order.watch(field<QLabel>("pnlGerandoArquivo"), QEvent::Show, "progress shown");
        // The event is only queued while the question is up. It reaches the window before the
        // panel shows only if pending events are served between the two. The queue owns the event
        // and deletes it.
        boxes->whileAsking
            = [this] { QCoreApplication::postEvent(window.get(), new QEvent(QEvent::UpdateRequest)); };
        boxes->answers = { true };

        pressExportar();

        QCOMPARE(boxes->shown, (QStringList { kConfirmation, success() }));
        // value(0) gives an empty string when nothing was recorded, so that case fails with a
        // message rather than an index error.
        QVERIFY2(order.seen.value(0) == "window painted" && order.seen.contains("progress shown"),
            qPrintable(order.seen.join(", ")));
    }

    // The caption counts each file's lines as they are written; the counts come no more often than
    // the run's progress interval, made nil here so that every one of them shows.
    void captionCountsTheLinesOfTheFileBeingWritten()
    {
        everyPulseDue();
        fill(march1, march31, out->path());
        PaintedCaptions painted;
        field<QLabel>("pnlGerandoArquivo")->installEventFilter(&painted);
        boxes->answers = { true };

        pressExportar();

        QCOMPARE(boxes->shown, (QStringList { kConfirmation, success() }));
        QStringList expected { "Aguarde! Validando os produtos das Notas Fiscais no período...",
            "Iniciando geração dos arquivos..." };
        int longest = 0;
        // The expectation is built from the files just written: one of three lines adds its
        // caption and then the counts 1, 2 and 3.
        for (const QString &name : agregarFileNames()) {
            expected << ApuracaoAgregarCarnes::fileCaption(name);
            const int lines = linesOf(out->filePath(name));
            longest = std::max(longest, lines);
            for (int line = 1; line <= lines; ++line)
                expected << ApuracaoAgregarCarnes::lineCountCaption(name, line);
        }
        expected << "Verificando os arquivos gerados...";
        // Guards the test itself: with files of one line at most, a counter stuck at 1 would pass.
        QVERIFY2(longest >= 2, "a file of several lines shows the count growing");
        // The panel may be painted again with an unchanged text, so neighbouring repeats are
        // reduced to one before comparing.
        QStringList shown;
        for (const QString &caption : std::as_const(painted.captions)) {
            if (shown.isEmpty() || shown.constLast() != caption)
                shown << caption;
        }
        QCOMPARE(shown, expected);
    }

    // Esc while a file is written: nothing of the run reaches the folder, whichever file it was.
    void escapeCancelsTheRunAndLeavesTheFolderAsItWas_data()
    {
        QTest::addColumn<QString>("writing");
        // The two rows are the ends of the run: nothing finished yet, and five files finished but
        // not yet in the folder.
        QTest::newRow("first file") << "EMPRESAS.TXT";
        QTest::newRow("last file, five written aside") << "NOTASSA1.TXT";
    }

    void escapeCancelsTheRunAndLeavesTheFolderAsItWas()
    {
        QFETCH(QString, writing);
        everyPulseDue();
        // Older files stand under every name the run writes, to show that none is replaced, along
        // with one the export has nothing to do with.
        for (const QString &name : agregarFileNames() + QStringList { "LEIA-ME.txt" }) {
            QFile older(out->filePath(name));
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("arquivo anterior " + name.toLatin1() + "\r\n");
        }
        // Each older file was closed at the end of its loop turn, so this snapshot reads the
        // complete bytes.
        const QMap<QString, QByteArray> before = folderContents(out->path());
        fill(march1, march31, out->path());
        auto *panel = field<QLabel>("pnlGerandoArquivo");
        // Esc goes out at the first paint of the panel that shows the chosen file. It is posted,
        // not sent, so it takes effect when the run next serves its events, as a real key would.
        const OnFirstEvent escape(
            panel, QEvent::Paint, [this] { postKey(window.get(), Qt::Key_Escape); },
            [&] { return panel->text() == ApuracaoAgregarCarnes::fileCaption(writing); });
        boxes->answers = { true };

        pressExportar();

        QCOMPARE(boxes->shown,
            (QStringList { kConfirmation, "I: Exportação cancelada. Nenhum arquivo foi alterado." }));
        // Comparing the whole map, hidden files included, also catches a working file left behind.
        QCOMPARE(folderContents(out->path()), before);
        QVERIFY(panel->isHidden());
        QVERIFY(window->isVisible());
    }

    // Clicks and keys during the run are dropped: no second run, no close, no text typed.
    void inputDuringTheRunIsDropped()
    {
        everyPulseDue();
        fill(march1, march31, out->path());
        auto *folder = field<QLineEdit>("cxbtneditSalvar");
        auto *panel = field<QLabel>("pnlGerandoArquivo");
        bool pressed = false;
        const OnFirstEvent press(
            panel, QEvent::Paint,
            [&] {
                // Records that the input was really sent; without it the test would pass if the
                // caption never appeared.
                pressed = true;
                postClick(toolButton("btnExportar"));
                postClick(toolButton("btnSair"));
                postKey(folder, Qt::Key_X, "x");
            },
            [&] { return panel->text() == ApuracaoAgregarCarnes::fileCaption("EMPRESAS.TXT"); });
        // The second reply is a reserve: if the click did start another run, its confirmation
        // would be answered and its messages would show up in the comparison.
        boxes->answers = { true, true };

        pressExportar();
        QCoreApplication::processEvents(); // what the run left unserved would act now

        QVERIFY(pressed);
        QCOMPARE(boxes->shown, (QStringList { kConfirmation, success() }));
        QVERIFY(window->isVisible());
        QCOMPARE(folder->text(), out->path());
        QCOMPARE(writtenFiles().size(), 6);
    }

    void escapeKeepsTheWindowAndWhatWasTyped()
    {
        fill(march1, march31, out->path());
        for (const char *name : { "cxbtneditSalvar", "cxDataFinal", "cxlkcomboEmpresa" }) {
            field<QWidget>(name)->setFocus();
            // The key goes to whichever widget holds the focus, which can be an inner part of the
            // named field.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QCOMPARE(field<QLineEdit>("cxbtneditSalvar")->text(), out->path());
        QCOMPARE(field<agregar::ui::OptionalDateEdit>("cxDataFinal")->value(), march31);
    }

    void toolbarAccessKeys_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("Exportar") << "btnExportar" << int(Qt::Key_E);
        QTest::newRow("Sair") << "btnSair" << int(Qt::Key_S);
    }

    // The buttons show their captions with the "&", which underlines the key, and take it.
    void toolbarAccessKeys()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QCOMPARE(toolButton("btnExportar")->text(), "&Exportar");
        QCOMPARE(toolButton("btnSair")->text(), "&Sair");
        QTest::keyClick(window.get(), Qt::Key(key), Qt::AltModifier);
        // With the dates empty, "Exportar" stops at its first check, so the warning proves the key
        // worked without a run. The outcome is polled because a button pressed by its shortcut
        // clicks a moment after the key event.
        if (button == "btnExportar")
            QTRY_COMPARE(boxes->shown, QStringList { "W: Periodo não preenchido corretamente!" });
        else
            QTRY_VERIFY(!window->isVisible());
    }

    void folderDialogCreatesATypedFolder_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("created with its parents") << true;
        QTest::newRow("not created: the dialog stays") << false;
    }

    void folderDialogCreatesATypedFolder()
    {
        QFETCH(bool, create);
        // None of the three levels exists, and one has a space in its name.
        const QString typed = out->filePath("novo/ano 2026/AGREGAR");
        auto *folder = field<QLineEdit>("cxbtneditSalvar");
        boxes->answers = { create };
        bool stayedOpen = false;
        // The handler runs while the dialog is open, inside the click below, which returns only
        // when the dialog closes.
        const auto watch = whenModal<QFileDialog>([&](QFileDialog &dialog) {
            if (create)
                saveScreenshot(dialog, QStringLiteral("pasta_em_portugues"));
            typeNameAndEnter(dialog, typed);
            // With creation refused the dialog stays open, and it must be rejected here or the
            // click would wait for ever.
            stayedOpen = dialog.isVisible();
            if (stayedOpen)
                dialog.reject();
        });

        QTest::mouseClick(folder->findChild<QToolButton *>(), Qt::LeftButton);

        QCOMPARE(boxes->shown,
            QStringList { "Q: A pasta " + QDir::toNativeSeparators(typed) + " não existe. Deseja criá-la?" });
        QCOMPARE(stayedOpen, !create);
        QCOMPARE(QFileInfo(typed).isDir(), create);
        QCOMPARE(folder->text(), create ? QDir::toNativeSeparators(typed) : QString());
    }

    // The conference is offered once a run of the window wrote its files, and shows the folder as
    // it is when asked; a folder emptied meanwhile gives a plain error.
    void conferenceOfTheLastWrittenRun()
    {
        QVERIFY(!toolButton("btnConferencia")->isEnabled());
        fill(march1, march31, out->path());
        // A refused confirmation writes nothing, so the conference must stay disabled; only the
        // second attempt, answered yes, enables it.
        boxes->answers = { false };
        pressExportar();
        QVERIFY(!toolButton("btnConferencia")->isEnabled());
        boxes->answers = { true };
        pressExportar();
        QCOMPARE(boxes->shown.last(), success());
        QVERIFY(toolButton("btnConferencia")->isEnabled());

        const QStringList details = conferenceShown(QStringLiteral("conference_preview"));
        QVERIFY2(details.contains("Período: 01/03/2026 a 31/03/2026"), qPrintable(details.join('\n')));
        for (const QString &file : agregarFileNames())
            QVERIFY2(details.contains(file), qPrintable(file));
        // The same reading as the closing message's notice.
        const QString result = QStringLiteral("Resultado da verificação: %1 erro")
                                   .arg(checkAgregarFolder(out->path()).errors());
        // The prefix ends at "erro", so it matches both "1 erro" and "2 erros" and whatever
        // follows.
        QVERIFY2(std::any_of(details.cbegin(), details.cend(),
                     [&](const QString &text) { return text.startsWith(result); }),
            qPrintable(details.join('\n')));

        // The conference is of the run: the files it read, whatever the folder holds since.
        for (const QString &file : writtenFiles())
            QVERIFY(QFile::remove(out->filePath(file)));
        const qsizetype shown = boxes->shown.size();
        // With the folder now empty, the second opening must give the same texts as the first, and
        // the unchanged count of boxes shows that no message came up.
        QCOMPARE(conferenceShown(QString()), details);
        QCOMPARE(boxes->shown.size(), shown);
    }

    // Opens the conference with its toolbar button and returns the texts of its detail bands; the
    // preview is pictured under picture when one is given, then closed.
    QStringList conferenceShown(const QString &picture)
    {
        // Filled by the handler while the preview is open and complete when the click below
        // returns. Though it stands among the slots, Qt Test does not run this one as a test,
        // because it takes a parameter.
        QStringList details;
        using agregar::preview::ui::ReportViewer;
        const auto viewerOf = [](QWidget &preview) { return preview.findChild<ReportViewer *>("ppViewer1"); };
        const auto watch = whenModal<QWidget>(
            [&](QWidget &preview) {
                ReportViewer *viewer = viewerOf(preview);
                QVERIFY(viewer->PageCount() >= 1);
                for (const agregar::preview::ReportBand &band : viewer->Report()->details) {
                    for (const agregar::preview::ReportElement &element : band.elements) {
                        // A band can hold other kinds of element; get_if gives null for those and
                        // they are passed over.
                        if (const auto *label = std::get_if<agregar::preview::ReportLabel>(&element))
                            details << label->text;
                    }
                }
                if (!picture.isEmpty())
                    saveScreenshot(preview, picture);
                // Closing ends the modal preview and lets the click return.
                preview.close();
            },
            [&](QWidget &preview) {
                const ReportViewer *viewer = viewerOf(preview);
                // The preview counts as ready only when its viewer exists, has a report and stands
                // on page 1; the checks are in that order because each needs the one before.
                return viewer && viewer->Report() && viewer->AbsolutePageNo() == 1;
            });
        QTest::mouseClick(toolButton("btnConferencia"), Qt::LeftButton);
        return details;
    }

    void runErrorIsShownInAnErrorBox()
    {
        // A folder stands where the first file must go.
        QVERIFY(QDir(out->path()).mkdir("EMPRESAS.TXT"));
        fill(march1, march31, out->path());
        boxes->answers = { true };

        pressExportar();

        QCOMPARE(boxes->shown.size(), 2);
        QCOMPARE(boxes->shown.first(), kConfirmation);
        // The kind of box and the file name are checked, not the whole text, which leaves the
        // wording of the cause open.
        QVERIFY2(boxes->shown.last().startsWith("E: ") && boxes->shown.last().contains("EMPRESAS.TXT"),
            qPrintable(boxes->shown.last()));
        // The panel must go away after a failure too, not only after a finished run.
        QVERIFY(field<QLabel>("pnlGerandoArquivo")->isHidden());
    }

    void folderButton_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("cancelled") << false;
        QTest::newRow("chosen") << true;
    }

    void folderButton()
    {
        QFETCH(bool, chosen);
        auto *folder = field<QLineEdit>("cxbtneditSalvar");
        // A name that is no full path, so the dialog is expected to open in the home folder
        // instead.
        type(folder, "digitado");
        QString startedIn;
        const auto watch = whenModal<QFileDialog>([&](QFileDialog &dialog) {
            startedIn = dialog.directory().absolutePath();
            if (chosen)
                typeNameAndEnter(dialog, out->path());
            else
                dialog.reject();
        });

        QTest::mouseClick(folder->findChild<QToolButton *>(), Qt::LeftButton);

        QCOMPARE(startedIn, QDir::homePath());
        // Cancelling does not bring back the typed text: "digitado" is gone and the field is
        // empty.
        QCOMPARE(folder->text(), chosen ? QDir::toNativeSeparators(out->path()) : QString());
    }

    // The focused control is drawn framed as soon as the window opens (the company field, where an
    // arrow would change the company) and after a click, not only once Tab was pressed.
    void focusedControlIsDrawnFramed_data()
    {
        QTest::addColumn<QString>("clicked"); // empty: as the window opens
        QTest::newRow("at open, the company") << QString();
        QTest::newRow("after a click, a group of files") << " Empresas";
    }

    void focusedControlIsDrawnFramed()
    {
        QFETCH(QString, clicked);
        QWidget *focused = companies();
        if (!clicked.isEmpty()) {
            for (QCheckBox *box : groupBoxes()) {
                if (box->text() == clicked)
                    focused = box;
            }
            // The click also changes the mark of the box, which matters to no other test, as each
            // has its own window.
            toggle(qobject_cast<QCheckBox *>(focused));
        }
        QCOMPARE(QApplication::focusWidget(), focused);
        if (clicked.isEmpty())
            saveScreenshot(*window, QStringLiteral("export_window_focus_at_open"));
        agregar::testing::RecordingStyle style;
        // setStyle() does not take ownership. The style is a local, so it must be taken off the
        // widget again before this function ends.
        focused->setStyle(&style);
        QPixmapCache::clear(); // the style draws anew what it drew before
        // Draws the widget at once into a pixmap that is thrown away; the point is the calls the
        // style records meanwhile.
        focused->grab();
        bool framed = false;
        for (const auto element : { QStyle::PE_PanelButtonCommand, QStyle::PE_FrameFocusRect }) {
            // Both flags must be set in the same drawing. Styles use the second to decide whether
            // focus is shown, and Qt normally sets it only after keyboard navigation.
            for (const auto &drawn : style.drawnOf(element))
                framed = framed
                    || drawn.state.testFlags(QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange);
        }
        focused->setStyle(nullptr);
        QVERIFY2(framed, "the style was not asked to show the focus");
    }

    // The lookup keys of "Salvar em" open the folder chooser, as its button does.
    void lookupKeysOpenTheFolderChooser_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("F4") << QKeySequence(Qt::Key_F4);
        QTest::newRow("Alt+Down") << QKeySequence(Qt::AltModifier | Qt::Key_Down);
    }

    void lookupKeysOpenTheFolderChooser()
    {
        QFETCH(QKeySequence, keys);
        auto *folder = field<QLineEdit>("cxbtneditSalvar");
        folder->setFocus();
        const auto watch = whenModal<QFileDialog>([&](QFileDialog &dialog) {
            if (keys == QKeySequence(Qt::Key_F4))
                saveScreenshot(dialog, QStringLiteral("pasta_aberta_pela_tecla"));
            typeNameAndEnter(dialog, out->path());
        });

        // A QKeySequence can hold several strokes; the first is split into key and modifiers, so
        // Alt+Down is sent as Down with Alt held.
        QTest::keyClick(folder, keys[0].key(), keys[0].keyboardModifiers());

        // Tells a key that opened no dialog from a dialog that gave back the wrong folder.
        QVERIFY(watch->acted());
        QCOMPARE(folder->text(), QDir::toNativeSeparators(out->path()));
    }

    // A folder that is not there is offered for creation with the other checks, before the
    // question and before anything is read.
    void missingFolderIsOfferedBeforeTheQuestion_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("created, then the run") << true;
        QTest::newRow("not created: back to the field") << false;
    }

    void missingFolderIsOfferedBeforeTheQuestion()
    {
        QFETCH(bool, create);
        const QString missing = out->filePath("mes/marco");
        fill(march1, march31, missing);
        // The first reply is for the folder, the second for the confirmation; when creation is
        // refused the second is never asked for.
        boxes->answers = { create, true };

        pressExportar();

        QStringList expected { "Q: A pasta " + QDir::toNativeSeparators(missing)
            + " não existe. Deseja criá-la?" };
        if (create)
            expected << kConfirmation << success();
        QCOMPARE(boxes->shown, expected);
        QCOMPARE(QFileInfo(missing).isDir(), create);
        // Listing a folder that does not exist gives an empty list, hence 0 for the refused case.
        QCOMPARE(QDir(missing).entryList(QDir::Files).size(), create ? 6 : 0);
        if (!create)
            QCOMPARE(QApplication::focusWidget(), field<QLineEdit>("cxbtneditSalvar"));
    }

    // The run drops every click on the toolbar: its buttons are shown disabled while it lasts,
    // from the question on, and as they were afterwards.
    void toolbarIsDisabledDuringTheRun()
    {
        everyPulseDue();
        fill(march1, march31, out->path());
        const QStringList buttons { "btnExportar", "btnConferencia", "btnSair" };
        const auto enabledButtons = [&] {
            QStringList enabled;
            for (const QString &name : buttons) {
                if (toolButton(qPrintable(name))->isEnabled())
                    enabled << name;
            }
            return enabled;
        };
        // The starting text differs from an empty list, so a hook that never ran is not mistaken
        // for "no button enabled".
        QStringList whileAsking { "not asked" };
        boxes->whileAsking = [&] { whileAsking = enabledButtons(); };
        QStringList whileWriting { "not written" };
        auto *panel = field<QLabel>("pnlGerandoArquivo");
        const OnFirstEvent writing(
            panel, QEvent::Paint, [&] { whileWriting = enabledButtons(); },
            [&] { return panel->text() == ApuracaoAgregarCarnes::fileCaption("EMPRESAS.TXT"); });
        boxes->answers = { true };
        // The conference is missing here because no run has written files yet; after the run below
        // it joins the other two.
        QCOMPARE(enabledButtons(), (QStringList { "btnExportar", "btnSair" }));

        pressExportar();

        QCOMPARE(boxes->shown, (QStringList { kConfirmation, success() }));
        QCOMPARE(whileAsking, QStringList());
        QCOMPARE(whileWriting, QStringList());
        QCOMPARE(enabledButtons(), buttons);
    }

    // While the database works on a statement before its first row, the notice tells the seconds
    // it has taken, a new number each second, then the lines. The clock here moves a second at
    // every reading, so every pulse inside a statement is a second later.
    void captionTellsTheSecondsTheDatabaseWorks()
    {
        everyPulseDue();
        auto clock = LongWork::Clock::now();
        // Each reading returns a later time: one second past the start, then two, then three. The
        // lambda refers to the local clock, so it must not stay installed after this test.
        LongWork::setClock([&clock] { return clock += std::chrono::seconds(1); });
        // Declared after the clock and therefore destroyed before it, also when a failing check
        // returns early.
        const auto realClock = qScopeGuard([] { LongWork::setClock({}); });
        fill(march1, march31, out->path());
        PaintedCaptions painted;
        auto *panel = field<QLabel>("pnlGerandoArquivo");
        panel->installEventFilter(&painted);
        boxes->answers = { true };

        pressExportar();

        QCOMPARE(boxes->shown, (QStringList { kConfirmation, success() }));
        // Per file: its caption, its seconds counting up while the statement has given no row,
        // then its lines.
        int filesWaited = 0;
        for (const QString &name : agregarFileNames()) {
            const QString caption = ApuracaoAgregarCarnes::fileCaption(name);
            const QRegularExpression waiting("^" + QRegularExpression::escape(caption)
                + "\\nconsultando o banco de dados\\.\\.\\. (\\d+) s$");
            QStringList shown;
            for (const QString &text : std::as_const(painted.captions)) {
                // The file name stands in quotes inside the caption, so the captions of
                // NOTASENT.TXT and NOTASEN1.TXT cannot be taken for each other.
                if (text.startsWith(caption) && (shown.isEmpty() || shown.constLast() != text))
                    shown << text;
            }
            QCOMPARE(shown.value(0), caption);
            qsizetype at = 1;
            for (qint64 seconds = 0; at < shown.size(); ++at) {
                const QRegularExpressionMatch match = waiting.match(shown.at(at));
                if (!match.hasMatch())
                    break;
                // The number must grow but may skip values, as the clock can be read between two
                // paints.
                QVERIFY2(match.captured(1).toLongLong() > seconds, qPrintable(shown.join(" | ")));
                seconds = match.captured(1).toLongLong();
            }
            filesWaited += at > 1 ? 1 : 0;
            for (qsizetype line = 1; at < shown.size(); ++at, ++line)
                QCOMPARE(shown.at(at), ApuracaoAgregarCarnes::lineCountCaption(name, line));
        }
        // A file may get its first row without a waiting notice, but if that held for all of them
        // the notice would be untested.
        QVERIFY2(filesWaited > 0, qPrintable(painted.captions.join(" | ")));
    }
};

// Supplies main() with the application object and runs the class. The generated meta-object code
// is included after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(ExportWindowTest)
#include "test_export_window.moc"
