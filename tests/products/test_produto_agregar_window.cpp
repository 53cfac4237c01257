#include "erp/ErpSchema.h"
#include "host/ParameterBlock.h"
#include "host/U_Global_Library.h"
#include "host/U_VORTA7.h"
#include "host/ui/OptionalDateEdit.h"
#include "products/ui/AbrirConfiguracaoProdutos.h"
#include "products/ui/ProdutosGridView.h"
#include "search/ui/TF_PesquisaGlobal7.h"
#include "support/Screenshots.h"
#include "support/ErpFixture.h"
#include "support/RecordingMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using agregar::testing::saveScreenshot;
using namespace agregar;
using namespace agregar::products;
using namespace agregar::products::ui;
using agregar::search::ui::TF_PesquisaGlobal7;
using agregar::testing::ErpFixture;
using agregar::testing::RecordingMessageBoxes;

namespace {

const QDate kMarch1(2026, 3, 1);
const QDate kMarch31(2026, 3, 31);
const QString kLinguica = "2001 | LINGUIÇA TOSCANA |  | ";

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

// Acts on the modal window on top once its loop runs; a failed check closes it so the test ends.
void whenModal(const std::function<void(QWidget *)> &action)
{
    QTimer::singleShot(0, qApp, [action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            QTest::qFail("no modal window", __FILE__, __LINE__);
            return;
        }
        modal->activateWindow();
        if (QTest::qWaitForWindowActive(modal))
            action(modal);
        if (QTest::currentTestFailed() && modal->isVisible())
            modal->close();
    });
}

} // namespace

class ProdutoAgregarWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;
    std::unique_ptr<TF_PesquisaGlobal7> pesquisa;
    std::unique_ptr<TF_ProdutoAgregar> window;
    std::unique_ptr<RecordingMessageBoxes> boxes;
    QTemporaryDir files;

    ProdutosGridView *grid() const { return window->findChild<ProdutosGridView *>("grd_Produtos"); }
    QComboBox *company() const { return window->findChild<QComboBox *>("ComboEmpresa"); }
    template <typename T> T *child(const char *name) const { return window->findChild<T *>(name); }

    QVariant storedLink(int sequencial) const
    {
        return fixture->scalar(
            "SELECT ID_PRODUTO_AGREGAR FROM VORTA_VEN__PRODUTO WHERE SEQUENCIAL_PRODUTO = ?", { sequencial });
    }

    void showWindow()
    {
        window = std::make_unique<TF_ProdutoAgregar>(
            library->DBXConnection, *pesquisa, ProdutoAgregarOptions { library->formatSettings(), {} });
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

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

private slots:
    void init()
    {
        fixture = std::make_unique<ErpFixture>(QList<int> { 1, 7 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        QSqlDatabase admin = fixture->admin();
        erp::setServerClockFixed(admin, QDateTime(QDate(2026, 3, 17), QTime(10, 30)));
        library = fixture->openSession("7");
        pesquisa = std::make_unique<TF_PesquisaGlobal7>(library->DBXConnection);
        boxes = std::make_unique<RecordingMessageBoxes>();
    }

    void cleanup()
    {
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
        showMarch(7);
        window->setPeriodo(start, end);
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
        QTest::keyClick(grid(), '3');
        QTest::keyClicks(QApplication::focusWidget(), "05");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(storedLink(103), QVariant(2));
        QCOMPARE(shown(*grid()->model(), 1), "2001 | LINGUIÇA TOSCANA | 305 | MIÚDOS BOVINOS");
        // Enter moved on to the next cell.
        QCOMPARE(grid()->currentIndex().column(), int(ProductListModel::DescricaoProdutoAgregar));
        QVERIFY(boxes->shown.isEmpty());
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
        QTest::keyClick(grid(), Qt::Key_Return);
        QCOMPARE(grid()->currentIndex(), at(1, ProductListModel::CodigoProduto));
        QTest::keyClick(grid(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
    }

    void searchButtonLinksTheChosenRow()
    {
        showMarch(7);
        grid()->setCurrentIndex(codeCell(1));
        grid()->edit(codeCell(1));
        auto *editor = grid()->findChild<QLineEdit *>("CODIGO_AGREGAR_Editor");
        QVERIFY(editor);
        QTest::keyClicks(editor, "305"); // dropped: the search's choice is stored
        QTest::mouseClick(editor->findChild<QToolButton *>(), Qt::LeftButton);
        // The search opens once the click has been handled, when the editor is gone.
        whenModal([](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), "Pesquisa ");
            auto *searchText = dialog->findChild<QLineEdit *>("Word_Search");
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
        QTest::mouseClick(child<QToolButton>("B_Altera"), Qt::LeftButton);
        QCOMPARE(boxes->shown.size(), 1);
        QVERIFY(boxes->shown.first().startsWith("I: "));

        QWidget *printedOver = nullptr;
        window = std::make_unique<TF_ProdutoAgregar>(library->DBXConnection, *pesquisa,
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
        file.close();
        boxes->answers = { true };
        whenModal([&](QWidget *importacao) {
            QCOMPARE(importacao->windowTitle(), "Importação Produtos AGREGAR Carnes RS");
            importacao->findChild<QLineEdit *>("ed_Arquivo")->setText(path);
            QTest::mouseClick(importacao->findChild<QToolButton *>("btnImportar"), Qt::LeftButton);
            importacao->close();
        });
        QTest::mouseClick(child<QToolButton>("B_Importa"), Qt::LeftButton);
        QCOMPARE(boxes->shown.last(),
            "I: Importação do arquivo concluída.\n1 linha lida: 0 incluídas, 1 alteradas, 0 ignoradas.\n"
            "Arquivo lido como Windows-1252.");
        QCOMPARE(shown(*grid()->model(), 2), "1002 | FÍGADO BOVINO | 305 | MIÚDOS NOVOS");
        grid()->setCurrentIndex(codeCell(0));
        saveScreenshot(*window, "configuracao_produtos");
    }

    void handOverListsOnlyTheKeyListProducts()
    {
        vorta7::LimpaClausulaIn(library->DBXConnection, 2);
        vorta7::InsereClausulaIn(library->DBXConnection, 2, 101.0);
        QStringList listed;
        QString companyShown;
        whenModal([&](QWidget *modal) {
            auto *opened = qobject_cast<TF_ProdutoAgregar *>(modal);
            QVERIFY(opened);
            listed = shown(*opened->findChild<ProdutosGridView *>()->model());
            companyShown = opened->findChild<QComboBox *>("ComboEmpresa")->currentText();
            opened->findChild<QToolButton *>("B_Sair")->click();
        });
        QWidget parent;
        AbrirConfiguracaoProdutos(&parent, library->DBXConnection, *pesquisa, 1, kMarch1, kMarch31,
            ProdutoAgregarOptions { library->formatSettings(), {} });
        QCOMPARE(companyShown, "( 01) FRIGORÍFICO MODELO LTDA");
        QCOMPARE(listed, QStringList { "1002 | FÍGADO BOVINO | 305 | MIÚDOS BOVINOS" });
        QVERIFY(parent.findChildren<TF_ProdutoAgregar *>().isEmpty());
    }
};

QTEST_MAIN(ProdutoAgregarWindowTest)
#include "test_produto_agregar_window.moc"
