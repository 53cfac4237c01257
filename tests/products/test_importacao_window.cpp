/*
 * Drives the product import window as a user would, through its field, buttons and keys, and
 * checks the message boxes, the reload callback and the database table. A typical test writes a
 * CSV file, puts its path in the field, sets the answer to the confirmation and clicks; the window
 * then shows its waiting notice, stores the rows, calls the reload and reports the counts. The
 * answer has to be set before the click, because the whole import runs inside it. Tests step into
 * the middle of an import through onReload, the boxes' whileAsking hook or event watchers.
 */
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "products/ui/ActionAbandoned.h"
#include "products/ui/TF_ProdutoAgregarImportacao.h"
#include "support/Dialogs.h"
#include "support/ErpFixture.h"
#include "support/EventOrder.h"
#include "support/PostedInput.h"
#include "support/RecordingMessageBoxes.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using agregar::testing::saveScreenshot;
using namespace agregar;
using namespace agregar::products::ui;
using agregar::testing::ErpFixture;
using agregar::testing::EventOrder;
using agregar::testing::OnFirstEvent;
using agregar::testing::postKey;
using agregar::testing::RecordingMessageBoxes;
using agregar::testing::WhenDelivered;

namespace {

// writeFile() puts this line before the rows. The line counts in the messages leave it out: two
// rows after it are reported as "2 linhas lidas".
const QByteArray kHeading = "id;codigo;descricao;especie;tipo;aliquota;sexo;pauta\r\n";

} // namespace

class ImportacaoWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;
    std::unique_ptr<TF_ProdutoAgregarImportacao> window;
    std::unique_ptr<RecordingMessageBoxes> boxes;
    // Called from inside the window's reload callback, while the import is still under way; empty
    // when a test has nothing to do there.
    std::function<void()> onReload;
    int reloads = 0;
    QTemporaryDir files;

    QLineEdit *fileField() const { return window->findChild<QLineEdit *>("ed_Arquivo"); }
    QLabel *waitingPanel() const { return window->findChild<QLabel *>("pnlImportandoArquivo"); }

    // Reuses one path, so a new call replaces the earlier file. The rows are raw bytes and the
    // caller decides their encoding. The file is closed on return, so its content is complete
    // before the window reads it.
    QString writeFile(const QByteArray &rows)
    {
        const QString path = files.filePath("agregar.csv");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the import file");
        file.write(kHeading + rows);
        return path;
    }

    // The table as one line, "id:code:description:rate" for a product, joined by " | " and sorted
    // by ID so that it can be compared as text. A NULL in one of the four columns would make that
    // product's text NULL, and group_concat would leave it out.
    QString agregarTable() const
    {
        return fixture
            ->scalar(
                "SELECT group_concat(ID_PRODUTO_AGREGAR || ':' || CODIGO_AGREGAR || ':' || DESCRICAO || ':' "
                "|| ALIQUOTA, ' | ') FROM (SELECT * FROM VORTA_VEN__PRODUTO_AGREGAR ORDER BY "
                "ID_PRODUTO_AGREGAR)")
            .toString();
    }

    // Returns when the import is over, since the recorded boxes do not wait for anyone; the
    // callers check the results on the next line.
    void clickImportar()
    {
        QTest::mouseClick(window->findChild<QToolButton *>("btnImportar"), Qt::LeftButton);
    }

private slots:
    void init()
    {
        fixture = std::make_unique<ErpFixture>(QList<int> { 1 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        library = fixture->openSession("1");
        boxes = std::make_unique<RecordingMessageBoxes>();
        // These two belong to the test object and outlast a test. A hook left over from an earlier
        // test would refer to local variables that are gone.
        reloads = 0;
        onReload = {};
        window = std::make_unique<TF_ProdutoAgregarImportacao>(library->DBXConnection(), [this] {
            ++reloads;
            if (onReload)
                onReload();
        });
        window->show();
        window->activateWindow();
        // The tests of focus and keys need an active window.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup()
    {
        // The window goes first, as it works on the library's connection, and the database goes
        // last.
        window.reset();
        boxes.reset();
        library.reset();
        fixture.reset();
    }

    void importsTheFileAndReloads()
    {
        QCOMPARE(window->windowTitle(), "Importação Produtos AGREGAR Carnes RS");
        saveScreenshot(*window, "importacao_produtos");
        // Products are matched by code, not by the ID in the file. Code 201 exists with ID 1, so
        // the first row changes it and the file's 9 is ignored; 777 is new and gets the next ID,
        // 4, not 10. Rates are accepted with a comma or a point, and descriptions are stored in
        // capitals.
        fileField()->setText(writeFile("9;201;Carne com osso;bovinos;s;7,5;;0\r\n"
                                       "10;777;Novo;bovinos;s;12.25;m;1,5\r\n"));
        boxes->answers = { true };
        bool panelShownDuringReload = false;
        // The notice has to stay up until the reload is done, and this is the moment to see it;
        // after the click it must be hidden again.
        onReload = [&] {
            panelShownDuringReload = waitingPanel()->isVisible();
            saveScreenshot(*window, "importacao_produtos_aguarde");
        };
        clickImportar();
        QCOMPARE(boxes->shown,
            QStringList({ "Q: Confirma a importação da planilha selecionada?",
                "I: Importação do arquivo concluída.\n2 linhas lidas: 1 incluídas, 1 alteradas, 0 sem "
                "alteração, 0 ignoradas.\n"
                "Arquivo lido como Windows-1252." }));
        QCOMPARE(reloads, 1);
        QVERIFY(panelShownDuringReload);
        QVERIFY(!waitingPanel()->isVisible());
        QCOMPARE(agregarTable(),
            "1:201:CARNE COM OSSO:7.5 | 2:305:MIÚDOS BOVINOS:12.0 | 3:1:BOVINOS (MACHOS):0.0 | "
            "4:777:NOVO:12.25");
    }

    // A row that brings the table nothing new is not counted as a change: importing the state's
    // file again must not look like 41 changes.
    void unchangedRowsAreToldApart_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("counts");
        // A rate of "12" equals the stored 12.0 and "Miúdos bovinos" equals the stored capitals,
        // so the comparison has to be made on converted values and not on the file's text.
        QTest::newRow("the table's own rows again, a rate written otherwise")
            << QByteArray("1;201;Carne bovina com osso - dianteiro;bovinos;s;12,0;;0\r\n"
                          "2;305;Miúdos bovinos;bovinos;s;12;;0\r\n3;1;Bovinos (machos);bovinos;e;0;m;0\r\n")
            << "3 linhas lidas: 0 incluídas, 0 alteradas, 3 sem alteração, 0 ignoradas.";
        // 777 is not in the table, 305 goes from 12 to 17, and code 1 stays as it is: one in each
        // count.
        QTest::newRow("one new, one changed, one the same")
            << QByteArray("9;777;Novo;bovinos;s;1;;0\r\n2;305;Miúdos bovinos;bovinos;s;17;;0\r\n"
                          "3;1;Bovinos (machos);bovinos;e;0;m;0\r\n")
            << "3 linhas lidas: 1 incluídas, 1 alteradas, 1 sem alteração, 0 ignoradas.";
        // A row is compared with the table as the rows before it left it. The first 777 is
        // included and the second finds it the same; the first 201 changes the description and the
        // second has nothing left to change.
        QTest::newRow("a code twice: the second brings nothing new")
            << QByteArray("9;777;Novo;bovinos;s;1;;0\r\n9;777;Novo;bovinos;s;1;;0\r\n"
                          "1;201;Outra;bovinos;s;12;;0\r\n1;201;Outra;bovinos;s;12;;0\r\n")
            << "4 linhas lidas: 1 incluídas, 1 alteradas, 2 sem alteração, 0 ignoradas.";
    }

    void unchangedRowsAreToldApart()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QString, counts);
        // The state's file is in Windows-1252, which matches Latin-1 for these letters.
        fileField()->setText(writeFile(QString::fromUtf8(rows).toLatin1()));
        boxes->answers = { true };
        clickImportar();
        QCOMPARE(boxes->shown,
            QStringList({ "Q: Confirma a importação da planilha selecionada?",
                "I: Importação do arquivo concluída.\n" + counts + "\nArquivo lido como Windows-1252." }));
    }

    // The import serves the window, its input dropped: what is queued meanwhile is delivered under
    // the waiting notice, and what is typed is lost.
    void importServesTheWindowWithItsInputDropped()
    {
        const QString path = writeFile("9;201;Carne com osso;bovinos;s;7,5;;0\r\n");
        fileField()->setText(path);
        boxes->answers = { true };
        bool servedUnderTheNotice = false;
        std::unique_ptr<WhenDelivered> other;
        // Set up before the click, because the notice appears during it. The key is posted, not
        // sent, so it waits in the queue until the import itself processes events; had it reached
        // the field, the path would have gained an "x". The second object is kept outside the
        // lambda so that it is still alive when its event is delivered.
        const OnFirstEvent atNotice(waitingPanel(), QEvent::Show, [&] {
            postKey(fileField(), Qt::Key_X, "x");
            other = std::make_unique<WhenDelivered>(
                [&] { servedUnderTheNotice = waitingPanel()->isVisible(); });
        });

        clickImportar();

        QVERIFY(servedUnderTheNotice);
        QCOMPARE(fileField()->text(), path);
        QCOMPARE(reloads, 1);
    }

    // The paint the window system asks for where the confirmation was comes before the import.
    void areaUnderTheBoxIsPaintedBeforeTheImport()
    {
        fileField()->setText(writeFile("9;201;Carne com osso;bovinos;s;7,5;;0\r\n"));
        QCoreApplication::processEvents(); // nothing of the typing is left pending
        EventOrder order;
        order.watch(window.get(), QEvent::UpdateRequest, "window painted");
        order.watch(waitingPanel(), QEvent::Show, "notice shown");
        // Plays the part of the window system, which asks for a repaint while the question is up.
        // The event is only queued here, and postEvent() takes ownership of it.
        boxes->whileAsking
            = [this] { QCoreApplication::postEvent(window.get(), new QEvent(QEvent::UpdateRequest)); };
        boxes->answers = { true };
        clickImportar();
        QVERIFY2(boxes->shown.last().startsWith("I: Importação do arquivo concluída.\n"),
            qPrintable(boxes->shown.last()));
        // value(0) gives an empty text if nothing was seen, so the check fails without reading
        // past the list. The notice must be among the events too, or the order would prove
        // nothing.
        QVERIFY2(order.seen.value(0) == "window painted" && order.seen.contains("notice shown"),
            qPrintable(order.seen.join(", ")));
    }

    void escapeDoesNotClose()
    {
        fileField()->setText("planilha.csv");
        fileField()->setFocus();
        // Esc is tried on the field that has the focus and on the window itself; neither may close
        // the window or alter the typed name.
        QTest::keyClick(fileField(), Qt::Key_Escape);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QCOMPARE(fileField()->text(), "planilha.csv");
    }

    void checksBeforeReading_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("shown");
        const QString question = "Q: Confirma a importação da planilha selecionada?";
        QTest::newRow("blank") << "   " << QStringList { "W: Planilha não informada!" };
        QTest::newRow("missing") << "nao-existe.csv" << QStringList { "W: Planilha não encontrada!" };
        // This is the file writeFile() creates, so both checks pass and the question is reached.
        // No answer is prepared, which counts as No.
        QTest::newRow("answered No") << "agregar.csv" << QStringList { question };
    }

    void checksBeforeReading()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, shown);
        const QString before = agregarTable();
        // Importing this file would change the description and rate of code 201, so an unchanged
        // table shows that nothing was imported.
        writeFile("9;201;Outra;bovinos;s;1;;0\r\n");
        // A blank name goes in as it is; joined to the folder's path it would no longer be blank.
        fileField()->setText(file.trimmed().isEmpty() ? file : files.filePath(file));
        // Moves the focus away first, so that finding it in the field after a No is the window's
        // doing.
        window->findChild<QToolButton *>("btnArquivo")->setFocus();
        clickImportar();
        QCOMPARE(boxes->shown, shown);
        QCOMPARE(reloads, 0);
        QCOMPARE(agregarTable(), before);
        if (shown.first().startsWith("Q: "))
            QCOMPARE(QApplication::focusWidget(), fileField());
    }

    void failedRowStopsWithoutReloadOrCompletion()
    {
        // The second row ends after the rate, without sexo and pauta, and fails. The row before it
        // stays stored: the import does not undo what it has already written.
        fileField()->setText(writeFile("9;201;Carne com osso;bovinos;s;7,5;;0\r\n"
                                       "10;777;Sem pauta;bovinos;s;12\r\n"));
        boxes->answers = { true };
        clickImportar();
        QCOMPARE(boxes->shown.size(), 2);
        QVERIFY(boxes->shown.last().startsWith("E: "));
        QCOMPARE(reloads, 0);
        QVERIFY(!waitingPanel()->isVisible());
        QVERIFY(agregarTable().startsWith("1:201:CARNE COM OSSO:7.5 |"));
        QVERIFY(!agregarTable().contains(":777:"));
    }

    void abandonedReloadEndsWithoutCompletion()
    {
        fileField()->setText(writeFile("9;201;Carne com osso;bovinos;s;7,5;;0\r\n"));
        boxes->answers = { true };
        // Abandoning the reload ends the action quietly, with neither an error box nor the
        // completion message, while the imported row stays in the table.
        onReload = [] { throw ActionAbandoned(); };
        clickImportar();
        QCOMPARE(boxes->shown, QStringList { "Q: Confirma a importação da planilha selecionada?" });
        QVERIFY(agregarTable().startsWith("1:201:CARNE COM OSSO:7.5 |"));
    }

    void fileDialogOffersCsvFirst()
    {
        const QString path = writeFile("");
        QStringList filters;
        QString preselected;
        // Armed before the click, as the dialog is modal and the click returns only after it has
        // closed. The filters are copied out because the dialog cannot be asked afterwards.
        const auto watch = agregar::testing::whenModal<QFileDialog>([&](QFileDialog &dialog) {
            filters = dialog.nameFilters();
            preselected = dialog.selectedNameFilter();
            agregar::testing::typeNameAndEnter(dialog, path);
        });
        QTest::mouseClick(window->findChild<QToolButton *>("btnArquivo"), Qt::LeftButton);
        QCOMPARE(filters, QStringList({ "*.csv", "*.*" }));
        QCOMPARE(preselected, "*.csv");
        QCOMPARE(fileField()->text(), QDir::toNativeSeparators(path));

        // The window has the keyboard back at once: the first Alt+I imports the file just chosen.
        QTRY_VERIFY(window->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), fileField());
        // The button clicks itself a moment after its key (an animated click).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
        // The click comes later than the key, so the boxes are polled. No answer is prepared, so
        // the import stops at the question, which stays the only box.
        QTRY_COMPARE(boxes->shown, QStringList { "Q: Confirma a importação da planilha selecionada?" });
    }
};

QTEST_MAIN(ImportacaoWindowTest)
#include "test_importacao_window.moc"
