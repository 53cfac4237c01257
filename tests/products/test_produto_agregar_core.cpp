/*
 * Exercises the logic behind the product configuration without any window: the company list, the
 * loading of a period's products, the writing of links, the period check and the colour
 * arithmetic. Each test gets its own database filled by a script, a session on it and a
 * configuration object bound to that session's connection. Most tests load March 2026 for one
 * company, change a row by its index and then compare both the stored links and the rows the model
 * shows. A row index has a meaning only after a load, since it addresses the list that load
 * produced.
 */
#include "base/AgregarError.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "host/U_VORTA7.h"
#include "products/ColorTint.h"
#include "products/ProdutoAgregarConfiguracao.h"
#include "support/ErpFixture.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace agregar;
using namespace agregar::products;
using agregar::testing::ErpFixture;

namespace {

const QDate kMarch1(2026, 3, 1);
const QDate kMarch31(2026, 3, 31);

const QString kBoiVivo = "500 | BOI VIVO | 1 | BOVINOS (MACHOS)";
const QString kCarne = "1001 | CARNE BOVINA DIANTEIRO | 201 | CARNE BOVINA COM OSSO - DIANTEIRO";
const QString kFigado = "1002 | FÍGADO BOVINO | 305 | MIÚDOS BOVINOS";
const QString kVacaViva = "501 | VACA VIVA |  | ";
const QString kLinguica = "2001 | LINGUIÇA TOSCANA |  | ";

// Code, description, AGREGAR code and AGREGAR description of a row, as the grid shows them.
QString shown(const ProductListModel &model, int row)
{
    QStringList cells;
    for (int column : { ProductListModel::CodigoProduto, ProductListModel::DescricaoProduto,
             ProductListModel::CodigoAgregar, ProductListModel::DescricaoProdutoAgregar })
        cells << model.index(row, column).data().toString();
    return cells.join(" | ");
}

QStringList shown(const ProductListModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << shown(model, row);
    return rows;
}

} // namespace

class ProdutoAgregarCoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;
    std::unique_ptr<ProdutoAgregarConfiguracao> config;
    std::unique_ptr<QAbstractItemModelTester> companiesTester;
    std::unique_ptr<QAbstractItemModelTester> productsTester;

    // Gives all products' links as one text in key order, such as "100:1 101:2", so comparing two
    // of them also reveals a change to a product the test never touched. Without ifnull an
    // unlinked product would make its whole entry null, and group_concat would skip it.
    QString productLinks() const
    {
        return fixture
            ->scalar("SELECT group_concat(SEQUENCIAL_PRODUTO || ':' || ifnull(ID_PRODUTO_AGREGAR, '-'), ' ') "
                     "FROM (SELECT * FROM VORTA_VEN__PRODUTO ORDER BY SEQUENCIAL_PRODUTO)")
            .toString();
    }

    // load() is given only the period, so the company has to be made current in the list first.
    void loadMarch(int company)
    {
        QVERIFY(config->companies().locate(company));
        config->load(kMarch1, kMarch31);
    }

    // Has to run before the load, because it edits the statement the load uses. Clearing list 2
    // first leaves just the given keys in it.
    void restrictToKeyList(const QList<double> &products)
    {
        vorta7::LimpaClausulaIn(library->DBXConnection(), 2);
        for (double sequencial : products)
            vorta7::InsereClausulaIn(library->DBXConnection(), 2, sequencial);
        vorta7::SubstituiNoSQL(config->productStatement(), kProductFilterMarker, kProductKeyListFilter);
    }

private slots:
    // Every test works on a fresh database, since links are written at once.
    void init()
    {
        // Companies 1 and 7 are the ones the list will hold, and the session starts in company 1.
        // Company 2 stays out so that a failed lookup can be tested.
        fixture = std::make_unique<ErpFixture>(QList<int> { 1, 7 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        library = fixture->openSession("1");
        config = std::make_unique<ProdutoAgregarConfiguracao>(
            library->DBXConnection(), library->formatSettings());
        // The testers check the models' rules at every change signal, so they are attached before
        // the first reload.
        companiesTester = std::make_unique<QAbstractItemModelTester>(&config->companies());
        productsTester = std::make_unique<QAbstractItemModelTester>(&config->products());
        config->companies().reload(library->DBXConnection());
    }

    void cleanup()
    {
        // Reverse order of creation: the testers watch models that belong to config, config uses
        // the session's connection, and the session needs the fixture's database.
        productsTester.reset();
        companiesTester.reset();
        config.reset();
        library.reset();
        fixture.reset();
    }

    void companyListHoldsThePermittedCompanies()
    {
        CompanyListModel &companies = config->companies();
        QCOMPARE(companies.rowCount(), 2);
        QCOMPARE(companies.index(0).data().toString(), "( 01) FRIGORÍFICO MODELO LTDA");
        QCOMPARE(companies.index(1).data().toString(), "( 07) ABATEDOURO SETE LTDA");
        QCOMPARE(companies.currentCode().toInt(), 1);
        QVERIFY(companies.locate(7.0));
        // A company the list lacks leaves the list where it was.
        QVERIFY(!companies.locate(2));
        QCOMPARE(companies.currentRow(), 1);
        QCOMPARE(companies.currentCode().toInt(), 7);
    }

    void load_data()
    {
        QTest::addColumn<int>("company");
        QTest::addColumn<QList<double>>("keyList");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("sales and raw materials")
            << 1 << QList<double> {} << QStringList { kBoiVivo, kCarne, kFigado };
        QTest::newRow("raw material without product")
            << 7 << QList<double> {} << QStringList { kVacaViva, kLinguica };
        // The key list holds product keys, not the codes shown: key 101 is code 1002, key 103 is
        // code 2001.
        QTest::newRow("filtered to the key list") << 1 << QList<double> { 101 } << QStringList { kFigado };
        QTest::newRow("filter drops rows without product")
            << 7 << QList<double> { 103 } << QStringList { kLinguica };
    }

    void load()
    {
        QFETCH(int, company);
        QFETCH(QList<double>, keyList);
        QFETCH(QStringList, rows);
        // An empty list here means no filter at all, not a filter that lets nothing through.
        if (!keyList.isEmpty())
            restrictToKeyList(keyList);
        loadMarch(company);
        QCOMPARE(shown(config->products()), rows);
    }

    void failedLoadLeavesTheListEmpty()
    {
        // The first load fills the list, so zero rows at the end prove that the failed load
        // emptied it.
        loadMarch(1);
        fixture->exec("ALTER TABLE VORTA_VEN__PRODUTO_AGREGAR RENAME TO AUSENTE");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, config->load(kMarch1, kMarch31));
        QCOMPARE(config->products().rowCount(), 0);
    }

    void typedCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("storedLink");
        QTest::addColumn<QString>("row");
        // A stored link is "product key:AGREGAR key". Code 305 belongs to AGREGAR key 2, so typing
        // it on product 100 gives "100:2".
        QTest::newRow("code found") << "305"
                                    << "100:2"
                                    << "1001 | CARNE BOVINA DIANTEIRO | 305 | MIÚDOS BOVINOS";
        QTest::newRow("code not found") << "999"
                                        << "100:1" << kCarne;
        QTest::newRow("cleared") << ""
                                 << "100:-"
                                 << "1001 | CARNE BOVINA DIANTEIRO |  | ";
    }

    void typedCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, storedLink);
        QFETCH(QString, row);
        loadMarch(1);
        QCOMPARE(shown(config->products(), 1), kCarne);
        config->commitTypedCode(1, typed);
        QVERIFY(productLinks().contains(storedLink));
        QCOMPARE(shown(config->products()), QStringList({ kBoiVivo, row, kFigado }));
    }

    void typedCodeThatIsNotANumberChangesNothing()
    {
        loadMarch(1);
        const QString before = productLinks();
        // The middle character is the letter O, not a zero, so the conversion fails before any
        // link is written.
        QVERIFY_THROWS_EXCEPTION(ConversionError, config->commitTypedCode(1, "2O1"));
        QCOMPARE(productLinks(), before);
    }

    void linkBySearchResult()
    {
        loadMarch(1);
        const QString before = productLinks();
        config->linkBySearchResult(2, QVariant());
        QCOMPARE(productLinks(), before);
        // The search hands over the AGREGAR key, not its code: key 3 is the row whose code is 1.
        config->linkBySearchResult(2, 3);
        QVERIFY(productLinks().contains("101:3"));
        QCOMPARE(shown(config->products(), 2), "1002 | FÍGADO BOVINO | 1 | BOVINOS (MACHOS)");
    }

    void rawMaterialWithoutProductChangesNothing()
    {
        loadMarch(7);
        const QString before = productLinks();
        // Row 0 has no product that could hold a link, so a valid code, a search result and an
        // emptied cell must all pass without effect.
        config->commitTypedCode(0, "201");
        config->linkBySearchResult(0, 2);
        config->commitTypedCode(0, "");
        QCOMPARE(productLinks(), before);
        QCOMPARE(shown(config->products()), QStringList({ kVacaViva, kLinguica }));
    }

    void periodProblem_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("message");
        const QString missing = "Periodo não preenchido corretamente!";
        QTest::newRow("start missing") << QDate() << kMarch31 << missing;
        QTest::newRow("end missing") << kMarch1 << QDate() << missing;
        QTest::newRow("start after end")
            << kMarch31.addDays(1) << kMarch31 << "Data inicial maior que a data final!";
        QTest::newRow("one day") << kMarch31 << kMarch31 << QString();
    }

    void periodProblem()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, message);
        // A valid period gives an empty optional, which value_or turns into the empty text of the
        // "one day" row.
        QCOMPARE(ProdutoAgregarConfiguracao::periodProblem(start, end).value_or(QString()), message);
    }

    void tint()
    {
        const QColor title(254, 231, 137);
        QCOMPARE(rgbToHls(title), (Hls { 32, 184, 236 }));
        QCOMPARE(products::tint(title, 87), QColor(254, 247, 216));
        QCOMPARE(products::tint(title, 90), QColor(254, 251, 233));
        // Amounts above 100 act as 100.
        QCOMPARE(products::tint(title, 150), products::tint(title, 100));
        const QColor oddRow(244, 244, 244);
        // The parts run from 0 to 240. A grey has saturation 0, and 244 of 255 becomes 230 of 240;
        // back again, 230 * 255 / 240 is 244.4, which gives 244.
        QCOMPARE(rgbToHls(oddRow), (Hls { 160, 230, 0 }));
        QCOMPARE(hlsToRgb(rgbToHls(oddRow)), oddRow);
    }
};

QTEST_GUILESS_MAIN(ProdutoAgregarCoreTest)
#include "test_produto_agregar_core.moc"
