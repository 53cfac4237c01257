#include "host/TGlobal_Library.h"
#include "products/ProdutoAgregarConfiguracao.h"
#include "search/MultiSelectSearch.h"
#include "search/SingleChoiceSearch.h"
#include "search/ui/TF_PesquisaGlobal7.h"
#include "support/Dialogs.h"
#include "support/ErpFixture.h"

#include <QLineEdit>
#include <QTest>

using namespace agregar;
using namespace agregar::search;
using agregar::testing::ErpFixture;
using agregar::testing::whenShown;

Q_DECLARE_METATYPE(agregar::search::CaseOption)

namespace {

const QString kAgregarSearch = products::ProdutoAgregarConfiguracao::agregarSearchStatement();
const QString kDeleteAll = "'; DELETE FROM vorta_ven.produto_agregar; --";

// Descriptions that hold the characters a statement could be broken with, each beside a
// near miss that only a statement read differently than written would find.
const QStringList kDescriptions = {
    "CORTE D'AVILA",
    "CORTE D AVILA",
    "PAINEL -- SETOR 2",
    "PAINEL - SETOR 2",
    "OSSO /* ESPECIAL",
    "COURO */ SALGADO",
    "SEBO; REFINADO",
    "SEBO REFINADO",
    "LOTE X' OR '1'='1",
    "LOTE X OR 1=1",
    "NOTA " + kDeleteAll,
    "PESO :KG ?",
};

QStringList column(const ResultSetModel &result, int index)
{
    QStringList values;
    for (int row = 0; row < result.rowCount(); ++row)
        values << result.value(row, index).toString();
    return values;
}

} // namespace

class SearchInjectionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;
    int productRows = 0;

    // A search that ran anything beyond its own SELECT would change the table.
    void verifyTableIntact() const
    {
        QCOMPARE(fixture->scalar("SELECT COUNT(*) FROM VORTA_VEN__PRODUTO_AGREGAR").toInt(), productRows);
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<ErpFixture>(QList<int> { 1 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        int code = 900;
        for (const QString &description : kDescriptions) {
            fixture->exec("INSERT INTO VORTA_VEN__PRODUTO_AGREGAR (CODIGO_AGREGAR, DESCRICAO) VALUES (?, ?)",
                { code++, description });
        }
        productRows = fixture->scalar("SELECT COUNT(*) FROM VORTA_VEN__PRODUTO_AGREGAR").toInt();
        library = fixture->openSession("1");
    }

    void typedValueIsOnlyALiteral_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<CaseOption>("option");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("quote") << "Contendo"
                               << "d'avila" << CaseOption::Maiusculas << QStringList { "CORTE D'AVILA" };
        QTest::newRow("line comment")
            << "Contendo"
            << "-- SETOR" << CaseOption::Identico << QStringList { "PAINEL -- SETOR 2" };
        QTest::newRow("line comment ending the value")
            << "Finalizado"
            << "painel --" << CaseOption::Maiusculas << QStringList {};
        QTest::newRow("comment opener") << "Contendo"
                                        << "/*" << CaseOption::Identico << QStringList { "OSSO /* ESPECIAL" };
        QTest::newRow("comment closer")
            << "Iniciado"
            << "couro */" << CaseOption::Maiusculas << QStringList { "COURO */ SALGADO" };
        QTest::newRow("comment pair") << "Contendo"
                                      << "*/ x /*" << CaseOption::Identico << QStringList {};
        QTest::newRow("statement end") << "Contendo"
                                       << "; REF" << CaseOption::Identico << QStringList { "SEBO; REFINADO" };
        QTest::newRow("always true, contained")
            << "Contendo"
            << "x' OR '1'='1" << CaseOption::Maiusculas << QStringList { "LOTE X' OR '1'='1" };
        QTest::newRow("always true, equal") << "="
                                            << "x' OR '1'='1" << CaseOption::Maiusculas << QStringList {};
        QTest::newRow("always true, comparison") << "<"
                                                 << "' OR 1=1 --" << CaseOption::Identico << QStringList {};
        QTest::newRow("parameter markers")
            << "Finalizado"
            << ":kg ?" << CaseOption::Maiusculas << QStringList { "PESO :KG ?" };
        QTest::newRow("second statement, contained")
            << "Contendo" << kDeleteAll << CaseOption::Identico << QStringList { "NOTA " + kDeleteAll };
        QTest::newRow("second statement, alone")
            << "=" << kDeleteAll << CaseOption::Identico << QStringList {};
    }

    void typedValueIsOnlyALiteral()
    {
        QFETCH(QString, operador);
        QFETCH(QString, typed);
        QFETCH(CaseOption, option);
        QFETCH(QStringList, found);

        SingleChoiceSearch single(library->DBXConnection());
        single.open(kAgregarSearch, QString());
        single.search("Descrição", operador, typed, option);
        QCOMPARE(column(single.result(), 0), found);
        verifyTableIntact();

        MultiSelectSearch multi(library->DBXConnection());
        multi.open(kAgregarSearch);
        multi.search(whereLine("Descrição", operador, typed, option), std::nullopt);
        QCOMPARE(column(multi.result(), 0), found);
        verifyTableIntact();
    }

    void typedInTheDialog()
    {
        ui::TF_PesquisaGlobal7 dialog(library->DBXConnection());
        const auto watch = whenShown(dialog, [&] {
            auto *wordSearch = dialog.findChild<QLineEdit *>("Word_Search");
            QTest::keyClicks(wordSearch, "x' OR '1'='1");
            QTest::keyClick(wordSearch, Qt::Key_Return);
        });
        const QVariant chosen = dialog.Open(kAgregarSearch, 1, 1, 3, ui::pgWordSearch, QString());
        QCOMPARE(chosen, QVariant("LOTE X' OR '1'='1"));
        verifyTableIntact();
    }
};

QTEST_MAIN(SearchInjectionTest)
#include "test_search_injection.moc"
