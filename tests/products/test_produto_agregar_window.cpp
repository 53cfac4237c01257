/*
 * Drives the configuration window, its search and its import with keys and clicks as a clerk
 * would, and checks the database as well as the screen. Each test starts with its own database
 * whose clock stands at 17 March 2026, a session in company 7, a search module and a recorder that
 * stands in for message boxes. A test usually shows the window, loads March through the button,
 * acts on the widget that has the focus and then reads back the stored link. Modal dialogs hold up
 * the code that opened them, so their handling is registered with whenModal before the event loop
 * gets to run them.
 */
#include "erp/ErpSchema.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "host/U_VORTA7.h"
#include "host/ui/OptionalDateEdit.h"
#include "products/ui/AbrirConfiguracaoProdutos.h"
#include "products/ui/ProdutosGridView.h"
#include "products/ui/TF_ProdutoAgregarImportacao.h"
#include "search/ui/TF_PesquisaGlobal7.h"
#include "support/Dialogs.h"
#include "support/ErpFixture.h"
#include "support/PostedInput.h"
#include "support/RecordingMessageBoxes.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using agregar::testing::saveScreenshot;
using namespace agregar;
using namespace agregar::products;
using namespace agregar::products::ui;
using agregar::search::ui::TF_PesquisaGlobal7;
using agregar::testing::ErpFixture;
using agregar::testing::OnFirstEvent;
using agregar::testing::postClick;
using agregar::testing::RecordingMessageBoxes;
using agregar::testing::WhenDelivered;
using agregar::testing::whenModal;

namespace {

const QDate kMarch1(2026, 3, 1);
const QDate kMarch31(2026, 3, 31);
const QString kLinguica = "2001 | LINGUIÇA TOSCANA |  | ";
// The row of FÍGADO BOVINO (product 101), linked to MIÚDOS BOVINOS, in company 1's March.
constexpr int kLinkedRow = 2;
constexpr int kLinkedProduct = 101;
const QString kFigadoLinked = "1002 | FÍGADO BOVINO | 305 | MIÚDOS BOVINOS";

// Takes the general model type because that is what the grid hands out; the column numbers of
// ProductListModel therefore have to hold for the grid's model too.
QString shown(const QAbstractItemModel &model, int row)
{
    QStringList cells;
    for (int column : { ProductListModel::CodigoProduto, ProductListModel::DescricaoProduto,
             ProductListModel::CodigoAgregar, ProductListModel::DescricaoProdutoAgregar })
        cells << model.index(row, column).data().toString();
    return cells.join(" | ");
}

QStringList shown(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << shown(model, row);
    return rows;
}

} // namespace

// The members are declared in order of dependence, so that even their implicit destruction takes
// the window before the search module, the session and the database.
class ProdutoAgregarWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;
    std::unique_ptr<TF_PesquisaGlobal7> pesquisa;
    std::unique_ptr<TF_ProdutoAgregar> window;
    // While this object exists, messages land in its list "shown" with a prefix such as "I: " or
    // "W: " instead of opening a box that would wait for a click.
    std::unique_ptr<RecordingMessageBoxes> boxes;
    // Holds the file that the import test writes; the directory is removed together with the test
    // object.
    QTemporaryDir files;

    ProdutosGridView *grid() const { return window->findChild<ProdutosGridView *>("grd_Produtos"); }
    QComboBox *company() const { return window->findChild<QComboBox *>("ComboEmpresa"); }
    template <typename T> T *child(const char *name) const { return window->findChild<T *>(name); }

    // Asks the database rather than the grid's model, so a link counts only once it has been
    // written. The value is the AGREGAR key, not the code the cell shows, and it is null for an
    // unlinked product.
    QVariant storedLink(int sequencial) const
    {
        return fixture->scalar(
            "SELECT ID_PRODUTO_AGREGAR FROM VORTA_VEN__PRODUTO WHERE SEQUENCIAL_PRODUTO = ?", { sequencial });
    }

    // Waits until the window is active, because the typing helpers send keys to
    // QApplication::focusWidget(), which is null while no window of the program has the focus. The
    // empty braces leave the report callback unset; layoutReportButton() covers both cases.
    void showWindow()
    {
        window = std::make_unique<TF_ProdutoAgregar>(
            library->DBXConnection(), *pesquisa, ProdutoAgregarOptions { library->formatSettings(), {} });
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // The window opens with an empty list, so the load has to be asked for through the button. The
    // click is handled before mouseClick returns, which is why callers can read the rows straight
    // away. The company given here replaces the session's company 7 in the window.
    void showMarch(int company)
    {
        showWindow();
        window->setComboEmpresaKey(company);
        window->setPeriodo(kMarch1, kMarch31);
        QTest::mouseClick(child<QToolButton>("B_Localiza"), Qt::LeftButton);
    }

    QModelIndex codeCell(int row) const
    {
        return grid()->model()->index(row, ProductListModel::CodigoAgregar);
    }

    // Products 104 to 106 (codes 3001 to 3003), unlinked, sold by company 7 in March: the list
    // then holds 501, 2001 (product 103) and these, in that order.
    void addUnlinkedProducts()
    {
        // Adding 2897 turns key 104 into code 3001 and key 106 into code 3003. The product key
        // also serves as the invoice item's key, which keeps the three items distinct. The invoice
        // date falls within March, so the rows have to be inserted before showMarch() loads that
        // period.
        for (int product = 104; product <= 106; ++product) {
            fixture->exec("INSERT INTO VORTA_VEN__PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) "
                          "VALUES (?, ?, ?)",
                { product, QString::number(product + 2897), QString("CORTE %1").arg(product) });
            fixture->exec(
                "INSERT INTO VORTA_VEN__V_RELACAO_FATURAMENTO (ID_ITEM_NOTA, CODIGO_EMPRESA, "
                "NUMERO_NOTA_FISCAL, DATA_FATURAMENTO, CODIGO_CLIENTE, SITUACAO, SEQUENCIAL_PRODUTO, "
                "OPERACAO_CATEGORIA) VALUES (?, 7, '57', '2026-03-16 00:00:00', 13, 'N', ?, 'V')",
                { product, product });
        }
    }

    // What the clerk types goes to whichever widget has the focus, as from the keyboard.
    static void typeKey(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    // The focus is looked up again for each character because the first one may move it: of "305"
    // typed on a code cell, the 3 goes to the grid and opens the editor, and the 0 and 5 go to
    // that editor. An empty text types nothing.
    static void typeText(const QString &text)
    {
        for (const QChar character : text)
            QTest::keyClick(QApplication::focusWidget(), character.toLatin1());
    }

    // An item view disposes of a closed editor with a delay, so it can still be found as a child
    // of the grid for a while. Only a visible one counts as open, and null means that no cell is
    // being edited.
    QWidget *visibleEditor() const
    {
        for (QLineEdit *editor : grid()->findChildren<QLineEdit *>("CODIGO_AGREGAR_Editor")) {
            if (editor->isVisible())
                return editor;
        }
        return nullptr;
    }

private slots:
    void init()
    {
        fixture = std::make_unique<ErpFixture>(QList<int> { 1, 7 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        QSqlDatabase admin = fixture->admin();
        // The window proposes the period from the first of the month up to the server's day, so a
        // fixed clock makes 1 to 17 March the expected default whenever the test runs. It is set
        // before any window is created.
        erp::setServerClockFixed(admin, QDateTime(QDate(2026, 3, 17), QTime(10, 30)));
        library = fixture->openSession("7");
        pesquisa = std::make_unique<TF_PesquisaGlobal7>(library->DBXConnection());
        boxes = std::make_unique<RecordingMessageBoxes>();
    }

    void cleanup()
    {
        // The window goes first because it was given references to the search module and to the
        // session's connection. The recorder outlives it, so that a message shown while the window
        // is being destroyed would still be recorded and not wait for a click.
        window.reset();
        boxes.reset();
        pesquisa.reset();
        library.reset();
        fixture.reset();
    }

    void creationFillsCompanyAndPeriodAndTheButtonLoads()
    {
        showWindow();
        QCOMPARE(window->windowTitle(), "Configuração Produtos AGREGAR-RS");
        QCOMPARE(company()->currentText(), "( 07) ABATEDOURO SETE LTDA");
        QCOMPARE(child<agregar::ui::OptionalDateEdit>("cxDataInicial")->value(), kMarch1);
        QCOMPARE(child<agregar::ui::OptionalDateEdit>("cxDataFinal")->value(), QDate(2026, 3, 17));
        QCOMPARE(grid()->model()->rowCount(), 0);

        // The notice has gone again by the time the click returns, so its state is sampled from
        // inside the load, at the moment the model announces its reset.
        bool noticeShownDuringLoad = false;
        connect(grid()->model(), &QAbstractItemModel::modelAboutToBeReset, window.get(),
            [&] { noticeShownDuringLoad = grid()->isLoading(); });
        QTest::mouseClick(child<QToolButton>("B_Localiza"), Qt::LeftButton);
        QVERIFY(noticeShownDuringLoad);
        QVERIFY(!grid()->isLoading());
        QCOMPARE(shown(*grid()->model()), QStringList({ "501 | VACA VIVA |  | ", kLinguica }));

        // A company the list lacks shows none; the load keeps the list's company.
        window->setComboEmpresaKey(2);
        QCOMPARE(company()->currentIndex(), -1);
        QTest::mouseClick(child<QToolButton>("B_Localiza"), Qt::LeftButton);
        QCOMPARE(grid()->model()->rowCount(), 2);
        QVERIFY(boxes->shown.isEmpty());
    }

    // The load serves the window, its input dropped: what is queued meanwhile is delivered under the
    // notice, and the click on "Sair" is lost.
    void loadServesTheWindowWithItsInputDropped()
    {
        showWindow();
        window->setPeriodo(kMarch1, kMarch31);
        bool servedUnderTheNotice = false;
        std::unique_ptr<WhenDelivered> other;
        // As soon as the notice appears, a click on "Sair" is queued and after it an object that
        // records whether the notice is still up when it is delivered. The hook has to be in place
        // before the click on "B_Localiza", since that click runs the whole load.
        const OnFirstEvent atNotice(grid()->findChild<QLabel *>("lblCarregando"), QEvent::Show, [&] {
            postClick(child<QToolButton>("B_Sair"));
            other = std::make_unique<WhenDelivered>([&] { servedUnderTheNotice = grid()->isLoading(); });
        });

        QTest::mouseClick(child<QToolButton>("B_Localiza"), Qt::LeftButton);

        // Three things are shown: other events got through during the load, the window is still
        // open although "Sair" was clicked, and the load finished with rows in the list.
        QVERIFY(servedUnderTheNotice);
        QVERIFY(window->isVisible());
        QVERIFY(grid()->model()->rowCount() > 0);
    }

    void periodCheck_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("message");
        QTest::newRow("end missing") << kMarch1 << QDate() << "I: Periodo não preenchido corretamente!";
        QTest::newRow("start after end") << kMarch31 << kMarch1 << "I: Data inicial maior que a data final!";
    }

    void periodCheck()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, message);
        // A valid load comes first, so that the two rows still present at the end show that a
        // refused period leaves the old list alone.
        showMarch(7);
        window->setPeriodo(start, end);
        // Moves the focus away beforehand, so that finding it on the start date proves that the
        // check put it there. It goes to the start date even when the end date is the one missing.
        child<QComboBox>("ComboEmpresa")->setFocus();
        QTest::mouseClick(child<QToolButton>("B_Localiza"), Qt::LeftButton);
        QCOMPARE(boxes->shown, QStringList { message });
        QCOMPARE(QApplication::focusWidget(), child<agregar::ui::OptionalDateEdit>("cxDataInicial"));
        QCOMPARE(grid()->model()->rowCount(), 2);
    }

    void typingACodeLinksTheProduct()
    {
        showMarch(7);
        grid()->setFocus();
        grid()->setCurrentIndex(codeCell(1));
        // The first digit is sent to the grid and opens the editor; the others go to the editor,
        // which has the focus by then. Code 305 has AGREGAR key 2, the value expected in the
        // database.
        QTest::keyClick(grid(), '3');
        QTest::keyClicks(QApplication::focusWidget(), "05");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(storedLink(103), QVariant(2));
        QCOMPARE(shown(*grid()->model(), 1), "2001 | LINGUIÇA TOSCANA | 305 | MIÚDOS BOVINOS");
        // Enter moved on to the next cell.
        QCOMPARE(grid()->currentIndex().column(), int(ProductListModel::DescricaoProdutoAgregar));
        QVERIFY(boxes->shown.isEmpty());
    }

    void clerkTypesCodesRowAfterRow_data()
    {
        QTest::addColumn<int>("startColumn");
        QTest::addColumn<QStringList>("typed"); // one code per row, from product 103 on
        QTest::addColumn<QStringList>("links"); // the stored links of products 103 to 106 afterwards
        // Codes are typed, but keys are stored: 201, 305 and 1 are the codes of AGREGAR keys 1, 2
        // and 3, so "201, 305, 1, 201" becomes "1, 2, 3, 1". In the last data row, 999 leaves
        // product 104 without a link and product 106 is never reached, hence its two empty texts.
        QTest::newRow("from the code cell")
            << int(ProductListModel::CodigoAgregar) << QStringList { "201", "305", "1", "201" }
            << QStringList { "1", "2", "3", "1" };
        QTest::newRow("from the product's description")
            << int(ProductListModel::DescricaoProduto) << QStringList { "305", "201", "305", "1" }
            << QStringList { "2", "1", "2", "3" };
        QTest::newRow("a code no AGREGAR row has, then the next rows")
            << int(ProductListModel::CodigoAgregar) << QStringList { "201", "999", "305" }
            << QStringList { "1", "", "2", "" };
    }

    // Type the code, Enter (the next cell), Down (the next row, on a cell that takes no text),
    // type the next code: every code typed reaches the database.
    void clerkTypesCodesRowAfterRow()
    {
        QFETCH(int, startColumn);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, links);
        addUnlinkedProducts();
        showMarch(7);
        QCOMPARE(grid()->model()->rowCount(), 5);
        grid()->setFocus();
        // Row 0 is the raw material without a product, so typing begins at row 1: code number n of
        // the list belongs to grid row n + 1 and product 103 + n.
        grid()->setCurrentIndex(grid()->model()->index(1, startColumn));
        for (int row = 0; row < typed.size(); ++row) {
            if (row > 0)
                typeKey(Qt::Key_Down);
            typeText(typed.at(row));
            // Typing must end up in the row's code cell wherever it began, be it the product's
            // description or the AGREGAR description that Enter and Down lead to.
            QCOMPARE(grid()->currentIndex(), codeCell(row + 1));
            typeKey(Qt::Key_Return);
        }
        QStringList stored;
        for (int product = 103; product <= 106; ++product)
            stored << storedLink(product).toString();
        QCOMPARE(stored, links);
        QStringList told;
        // Only typed codes that contain 999 yield an expected warning, so the other data rows
        // expect an empty list.
        for (const QString &code : typed.filter("999"))
            told << "W: Código do AGREGAR " + code + " não encontrado na tabela.";
        // The warning may appear only after the key press has been handled, so the comparison is
        // repeated while events are processed.
        QTRY_COMPARE(boxes->shown, told);
    }

    // A code that no AGREGAR row has: the clerk is told so, the database keeps the product's link
    // and the cell shows its stored code again, the focus back on it to type the right one.
    void aCodeNoAgregarRowHasIsToldAndTheStoredCodeShown()
    {
        showMarch(1);
        QCOMPARE(shown(*grid()->model(), kLinkedRow), kFigadoLinked);
        grid()->setFocus();
        grid()->setCurrentIndex(codeCell(kLinkedRow));
        typeText("99999");
        typeKey(Qt::Key_Return);

        // Both the message and the return of the focus can come after Enter has been handled, so
        // they are awaited. Link 2 is the key of code 305, the link the product had before.
        QTRY_COMPARE(boxes->shown, QStringList { "W: Código do AGREGAR 99999 não encontrado na tabela." });
        QCOMPARE(storedLink(kLinkedProduct), QVariant(2));
        QCOMPARE(shown(*grid()->model(), kLinkedRow), kFigadoLinked);
        QTRY_COMPARE(QApplication::focusWidget(), grid());
        QCOMPARE(grid()->currentIndex(), codeCell(kLinkedRow));
    }

    // Delete or Backspace on a code cell (not in its editor) clears it: the product is unlinked
    // at once, as an emptied cell does.
    void deleteOnTheCodeCellUnlinks_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Delete") << int(Qt::Key_Delete);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    }

    void deleteOnTheCodeCellUnlinks()
    {
        QFETCH(int, key);
        showMarch(1);
        grid()->setFocus();
        grid()->setCurrentIndex(codeCell(kLinkedRow));
        typeKey(Qt::Key(key));
        // The key must clear the cell by itself, without opening an editor and without an Enter to
        // confirm. The link has to become null, and both the code and its description disappear
        // from the row while the current cell stays where it is.
        QVERIFY(!visibleEditor());
        QVERIFY(storedLink(kLinkedProduct).isNull());
        QCOMPARE(shown(*grid()->model(), kLinkedRow), "1002 | FÍGADO BOVINO |  | ");
        QCOMPARE(grid()->currentIndex(), codeCell(kLinkedRow));
        QVERIFY(boxes->shown.isEmpty());
    }

    // F4 and Alt+Down open the AGREGAR search from the code cell and from its editor, as the
    // cell's glyph does; what was typed is dropped, the search's choice stored.
    void lookupKeysOpenTheSearch_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("typedFirst"); // empty: on the cell, not in its editor
        QTest::newRow("F4 on the cell") << QKeySequence(Qt::Key_F4) << QString();
        QTest::newRow("Alt+Down on the cell") << QKeySequence(Qt::AltModifier | Qt::Key_Down) << QString();
        QTest::newRow("F4 in the editor") << QKeySequence(Qt::Key_F4) << "30";
        QTest::newRow("Alt+Down in the editor") << QKeySequence(Qt::AltModifier | Qt::Key_Down) << "30";
    }

    void lookupKeysOpenTheSearch()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, typedFirst);
        showMarch(7);
        grid()->setFocus();
        grid()->setCurrentIndex(codeCell(1));
        typeText(typedFirst);
        // Makes sure that the key about to be sent arrives where the data row wants it: at the
        // editor when "30" was typed first, otherwise at the grid itself.
        QCOMPARE(visibleEditor() != nullptr, !typedFirst.isEmpty());
        int searches = 0;
        // Registered before the key is pressed, because the search waits for input in its own
        // modal loop and the test could not reach it from outside. Searching for "carne" and
        // pressing Enter chooses the row with code 201, which has key 1.
        const auto watch = whenModal<QDialog>([&](QDialog &dialog) {
            ++searches;
            QCOMPARE(dialog.windowTitle(), "Pesquisa ");
            // The module's search is kept above the window it was opened from.
            QCOMPARE(dialog.windowHandle()->transientParent(), window->windowHandle());
            // Only one of the four data rows takes the picture, so that the others do not write
            // the same file again.
            if (keys == QKeySequence(Qt::Key_F4) && typedFirst.isEmpty())
                saveScreenshot(*window, "configuracao_pesquisa_pela_tecla");
            auto *searchText = dialog.findChild<QLineEdit *>("Word_Search");
            QTest::keyClicks(searchText, "carne");
            QTest::keyClick(searchText, Qt::Key_Return);
        });

        // The sequence holds a single combination, which is split here into key and modifiers, for
        // instance Key_Down and AltModifier.
        QTest::keyClick(QApplication::focusWidget(), keys[0].key(), keys[0].keyboardModifiers());

        QTRY_COMPARE(storedLink(103), QVariant(1));
        // Counts the openings because both the editor and the grid could react to the same key;
        // the search must open once and leave no editor behind.
        QCOMPARE(searches, 1);
        QVERIFY(!visibleEditor());
        QCOMPARE(
            shown(*grid()->model(), 1), "2001 | LINGUIÇA TOSCANA | 201 | CARNE BOVINA COM OSSO - DIANTEIRO");
        QVERIFY(boxes->shown.isEmpty());
    }

    // A digit typed on a read-only cell opens the row's code cell with it; a letter there does
    // nothing at all (no search jumping to another row).
    void typingOnAReadOnlyCellStartsTheRowsCode()
    {
        showMarch(7);
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->model()->index(0, ProductListModel::DescricaoProduto));
        typeText("L"); // the next row's product starts with it
        QCOMPARE(grid()->currentIndex(), grid()->model()->index(0, ProductListModel::DescricaoProduto));
        QVERIFY(!visibleEditor());

        grid()->setCurrentIndex(grid()->model()->index(1, ProductListModel::DescricaoProdutoAgregar));
        // The 3 moves the current cell to the code column and opens the editor, and the 0 follows
        // into it. The editor must then hold "30", so the digit that opened it was not lost.
        typeText("30");
        QCOMPARE(grid()->currentIndex(), codeCell(1));
        QCOMPARE(QApplication::focusWidget(), visibleEditor());
        QCOMPARE(qobject_cast<QLineEdit *>(visibleEditor())->text(), "30");
        saveScreenshot(*window, "configuracao_codigo_em_edicao");
        typeKey(Qt::Key_Escape); // drops the edit; the window stays
        QVERIFY(!visibleEditor());
        QVERIFY(window->isVisible());
        QVERIFY(storedLink(103).isNull());
    }

    void oneClickOnTheCodeCellsGlyphSearches_data()
    {
        QTest::addColumn<int>("currentRow");
        QTest::newRow("on the current row") << 1;
        QTest::newRow("on a row that is not current") << 0;
    }

    void oneClickOnTheCodeCellsGlyphSearches()
    {
        QFETCH(int, currentRow);
        showMarch(7);
        grid()->setFocus();
        grid()->setCurrentIndex(codeCell(currentRow));
        // The cell's rectangle is measured before the click. A point 6 pixels inside its right
        // edge, at half its height, hits the glyph.
        const QRect cell = grid()->visualRect(codeCell(1));
        int searches = 0;
        QTest::mouseClick(
            grid()->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 6, cell.center().y()));
        // The handler can be registered after the click because the search opens only once the
        // click has been handled, while QTRY_COMPARE below lets events run. On a row that is not
        // current, the same single click has to move the current cell and open the search.
        const auto watch = whenModal<QDialog>([&](QDialog &dialog) {
            ++searches;
            // The highlight stands on the row searched for while the search is open.
            QCOMPARE(grid()->currentIndex(), codeCell(1));
            QVERIFY(grid()->selectionModel()->isRowSelected(1, {}));
            if (currentRow == 0)
                saveScreenshot(*window, "configuracao_pesquisa_aberta");
            auto *searchText = dialog.findChild<QLineEdit *>("Word_Search");
            QTest::keyClicks(searchText, "carne");
            QTest::keyClick(searchText, Qt::Key_Return);
        });
        QTRY_COMPARE(storedLink(103), QVariant(1));
        QCOMPARE(searches, 1);
        QVERIFY(!visibleEditor());
        QCOMPARE(
            shown(*grid()->model(), 1), "2001 | LINGUIÇA TOSCANA | 201 | CARNE BOVINA COM OSSO - DIANTEIRO");
    }

    // A code that is no number: its error box appears once the cell's editor has closed, and the
    // focus comes back to that code cell (not to the company field, where digits or Up would
    // change the company), so the clerk types the right code at once.
    void afterAnErrorBoxTheFocusIsBackOnTheCodeCell()
    {
        boxes.reset(); // the real box, with its own modal loop and focus changes
        showMarch(7);
        const int companyRow = company()->currentIndex();
        grid()->setFocus();
        grid()->setCurrentIndex(codeCell(1));
        // The recorder is gone at this point, so the texts are collected by the handler of the
        // real boxes instead.
        QStringList shownBoxes;
        const auto watch = whenModal<QMessageBox>([&](QMessageBox &box) {
            shownBoxes << box.text();
            saveScreenshot(box, "configuracao_erro_codigo");
            // Without this click the box's modal loop would not end and the test would hang.
            box.button(QMessageBox::Ok)->click();
        });
        typeText("abc");
        QVERIFY(visibleEditor());
        typeKey(Qt::Key_Return);
        QTRY_COMPARE(shownBoxes, QStringList { "'abc' não é um valor numérico válido." });
        QTRY_COMPARE(QApplication::focusWidget(), grid());
        QCOMPARE(grid()->currentIndex(), codeCell(1));
        QCOMPARE(company()->currentIndex(), companyRow);
        saveScreenshot(*window, "configuracao_foco_apos_erro");

        // Neither focus nor current cell is set again here: the digits reach the code cell only if
        // the window itself brought the focus back. That 305 is stored and the company is
        // unchanged confirms it.
        typeText("305");
        typeKey(Qt::Key_Return);
        QCOMPARE(storedLink(103), QVariant(2));
        QCOMPARE(company()->currentIndex(), companyRow);
        QCOMPARE(shownBoxes.size(), 1);
    }

    void accessKeys_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("Sair") << "B_Sair" << int(Qt::Key_S);
        QTest::newRow("Localiza, first of the two with L") << "B_Localiza" << int(Qt::Key_L);
        QTest::newRow("Importar") << "B_Importa" << int(Qt::Key_I);
        QTest::newRow("Layout, on its next free letter") << "B_Altera" << int(Qt::Key_A);
    }

    void accessKeys()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        showWindow();
        QList<QSignalSpy *> clicks;
        QSignalSpy *pressed = nullptr;
        for (QToolButton *each : window->findChild<QWidget *>("ToolBar1")->findChildren<QToolButton *>()) {
            // Cutting the button off from the window keeps "Sair" from closing it and "Importar"
            // from opening a modal dialog that nobody would answer.
            each->disconnect(window.get()); // only the key's arrival counts here, not the action
            clicks << new QSignalSpy(each, &QToolButton::clicked);
            if (each->objectName() == button)
                pressed = clicks.last();
        }
        // A failing check returns from the test function at once, so the spies are deleted by a
        // guard that runs on every way out.
        const auto spiesGone = qScopeGuard([&] { qDeleteAll(clicks); });
        QVERIFY(pressed);
        QTest::keyClick(window.get(), Qt::Key(key), Qt::AltModifier);
        // A button reached by its access key is clicked with a short animation, so the signal
        // arrives a moment after the key press.
        QTRY_COMPARE(pressed->count(), 1);
        // Each other button must stay at zero, which would reveal a letter that triggers more than
        // the intended one.
        for (QSignalSpy *other : clicks)
            QCOMPARE(other->count(), other == pressed ? 1 : 0);
    }

    void windowsOpenCentredOnTheScreen_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("configuração") << "configuração";
        QTest::newRow("importação") << "importação";
    }

    void windowsOpenCentredOnTheScreen()
    {
        QFETCH(QString, which);
        QWidget owner;
        // The owner is small and sits near the top left corner, so a window centred on its owner
        // instead of on the screen would be far off and fail the check.
        owner.setGeometry(QRect(20, 40, 200, 120));
        owner.show();
        // Declared after the owner so that it is destroyed first; the other way round the owner
        // would delete its child and the pointer would delete it a second time.
        std::unique_ptr<QDialog> opened;
        if (which == "configuração")
            opened = std::make_unique<TF_ProdutoAgregar>(library->DBXConnection(), *pesquisa,
                ProdutoAgregarOptions { library->formatSettings(), {} }, &owner);
        else
            opened = std::make_unique<TF_ProdutoAgregarImportacao>(
                library->DBXConnection(), [] {}, &owner);
        opened->show();
        QVERIFY(QTest::qWaitForWindowExposed(opened.get()));
        // The frame counts with its title bar, and the screen without its taskbar. The centres are
        // computed in fractions because an odd size puts them on half a pixel; a total offset of
        // one pixel is accepted for the rounding.
        const QPointF screenCentre = owner.screen()->availableGeometry().toRectF().center();
        const QPointF offset = opened->frameGeometry().toRectF().center() - screenCentre;
        QVERIFY2(offset.manhattanLength() <= 1,
            qPrintable(QString("%1, %2 from the centre").arg(offset.x()).arg(offset.y())));
    }

    void enterMovesLikeTabAndEscapeDoesNotClose()
    {
        showMarch(7);
        grid()->setFocus();
        const auto at = [this](int row, int column) { return grid()->model()->index(row, column); };
        grid()->setCurrentIndex(at(0, ProductListModel::DescricaoProduto));
        QTest::keyClick(grid(), Qt::Key_Return);
        QCOMPARE(grid()->currentIndex(), at(0, ProductListModel::CodigoAgregar)); // the hidden key is skipped
        grid()->setCurrentIndex(at(0, ProductListModel::DescricaoProdutoAgregar));
        // From the last column Enter wraps to the first cell of the next row.
        QTest::keyClick(grid(), Qt::Key_Return);
        QCOMPARE(grid()->currentIndex(), at(1, ProductListModel::CodigoProduto));
        // A QDialog closes on Escape by default, so the window has to hold that key back.
        QTest::keyClick(grid(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
    }

    void searchButtonLinksTheChosenRow()
    {
        showMarch(7);
        grid()->setCurrentIndex(codeCell(1));
        // Opens the editor directly instead of by typing, so that its own button can be found and
        // clicked. That button is a child of the line edit.
        grid()->edit(codeCell(1));
        auto *editor = grid()->findChild<QLineEdit *>("CODIGO_AGREGAR_Editor");
        QVERIFY(editor);
        QTest::keyClicks(editor, "305"); // dropped: the search's choice is stored
        QTest::mouseClick(editor->findChild<QToolButton *>(), Qt::LeftButton);
        // The search opens once the click has been handled, when the editor is gone.
        const auto watch = whenModal<QDialog>([](QDialog &dialog) {
            QCOMPARE(dialog.windowTitle(), "Pesquisa ");
            auto *searchText = dialog.findChild<QLineEdit *>("Word_Search");
            QTest::keyClicks(searchText, "carne");
            QTest::keyClick(searchText, Qt::Key_Return);
        });
        QTRY_COMPARE(storedLink(103), QVariant(1));
        QCOMPARE(
            shown(*grid()->model(), 1), "2001 | LINGUIÇA TOSCANA | 201 | CARNE BOVINA COM OSSO - DIANTEIRO");
        QVERIFY(boxes->shown.isEmpty());
    }

    void layoutReportButton()
    {
        showWindow();
        // With no report callback set, the button answers with one information message.
        QTest::mouseClick(child<QToolButton>("B_Altera"), Qt::LeftButton);
        QCOMPARE(boxes->shown.size(), 1);
        QVERIFY(boxes->shown.first().startsWith("I: "));

        QWidget *printedOver = nullptr;
        // The second window is given a callback, which must receive the window itself as the
        // parent for whatever it shows. The assignment destroys the first window.
        window = std::make_unique<TF_ProdutoAgregar>(library->DBXConnection(), *pesquisa,
            ProdutoAgregarOptions {
                library->formatSettings(), [&](QWidget *parent) { printedOver = parent; } });
        QTest::mouseClick(child<QToolButton>("B_Altera"), Qt::LeftButton);
        QCOMPARE(printedOver, window.get());
    }

    void importReloadsTheList()
    {
        showMarch(1);
        const QString path = files.filePath("agregar.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The state's file is in Windows-1252, which matches Latin-1 for these letters.
        file.write(QString(
            "id;codigo;descricao;especie;tipo;aliquota;sexo;pauta\r\n2;305;Miúdos novos;bovinos;s;12;;0\r\n")
                       .toLatin1());
        // Closing writes the buffered text to disk, so the import that opens the same path finds
        // the complete file.
        file.close();
        boxes->answers = { true };
        // Runs inside the import's modal loop, which the click on "B_Importa" starts and which
        // lasts until close(). The handler therefore has to exist before that click.
        const auto watch
            = whenModal<TF_ProdutoAgregarImportacao>([&](TF_ProdutoAgregarImportacao &importacao) {
                  QCOMPARE(importacao.windowTitle(), "Importação Produtos AGREGAR Carnes RS");
                  importacao.findChild<QLineEdit *>("ed_Arquivo")->setText(path);
                  QTest::mouseClick(importacao.findChild<QToolButton *>("btnImportar"), Qt::LeftButton);
                  importacao.close();
              });
        QTest::mouseClick(child<QToolButton>("B_Importa"), Qt::LeftButton);
        QCOMPARE(boxes->shown.last(),
            "I: Importação do arquivo concluída.\n1 linha lida: 0 incluídas, 1 alteradas, 0 sem alteração, 0 "
            "ignoradas.\n"
            "Arquivo lido como Windows-1252.");
        // Nobody pressed "B_Localiza" again, so the new description proves that the window
        // reloaded after the import. The file's row has key 2 and code 305, so the product keeps
        // its link and only the text changes, stored in capitals.
        QCOMPARE(shown(*grid()->model(), 2), "1002 | FÍGADO BOVINO | 305 | MIÚDOS NOVOS");
        grid()->setCurrentIndex(codeCell(0));
        saveScreenshot(*window, "configuracao_produtos");
    }

    void handOverListsOnlyTheKeyListProducts()
    {
        // List 2 is filled before the window opens, as the calling program is expected to do. Of
        // company 1's three March rows only product 101 may then remain.
        vorta7::LimpaClausulaIn(library->DBXConnection(), 2);
        vorta7::InsereClausulaIn(library->DBXConnection(), 2, 101.0);
        QStringList listed;
        QString companyShown;
        // The call below returns only when the window has been left, and by then it is gone. Rows
        // and company are therefore copied into local texts while it is open, and the click on
        // "B_Sair" lets the call return.
        const auto watch = whenModal<TF_ProdutoAgregar>([&](TF_ProdutoAgregar &opened) {
            listed = shown(*opened.findChild<ProdutosGridView *>()->model());
            companyShown = opened.findChild<QComboBox *>("ComboEmpresa")->currentText();
            opened.findChild<QToolButton *>("B_Sair")->click();
        });
        QWidget parent;
        AbrirConfiguracaoProdutos(&parent, library->DBXConnection(), *pesquisa, 1, kMarch1, kMarch31,
            ProdutoAgregarOptions { library->formatSettings(), {} });
        // The session works in company 7, so seeing company 1 shows that the company passed to the
        // call decides.
        QCOMPARE(companyShown, "( 01) FRIGORÍFICO MODELO LTDA");
        QCOMPARE(listed, QStringList { "1002 | FÍGADO BOVINO | 305 | MIÚDOS BOVINOS" });
        // The parent outlives the window here, so a window that was merely hidden would still be
        // found among its children.
        QVERIFY(parent.findChildren<TF_ProdutoAgregar *>().isEmpty());
    }
};

// Widgets, focus and modal dialogs need a full QApplication, which this macro creates.
QTEST_MAIN(ProdutoAgregarWindowTest)
#include "test_produto_agregar_window.moc"
