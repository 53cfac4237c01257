#include "base/AgregarError.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "products/ProdutoAgregarConfiguracao.h"
#include "search/SingleChoiceSearch.h"
#include "support/ErpFixture.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace agregar;
using namespace agregar::search;
using agregar::testing::ErpFixture;

Q_DECLARE_METATYPE(agregar::search::CaseOption)

namespace {

const QString kWhere = SearchStatement::kWhereMarker;
const QString kOrderBy = SearchStatement::kOrderByMarker;

QStringList column(ResultSetModel &result, int index)
{
    QStringList values;
    for (int row = 0; row < result.rowCount(); ++row)
        values << result.value(row, index).toString();
    return values;
}

} // namespace

class SearchCoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<ErpFixture>(QList<int> { 1 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        fixture->exec(
            "INSERT INTO VORTA_VEN__PRODUTO_AGREGAR (ID_PRODUTO_AGREGAR, CODIGO_AGREGAR, DESCRICAO) VALUES "
            "(10, 900, 'D''AVILA'), (11, 901, 'AÇÃO BOVINA')");
        library = fixture->openSession("1");
    }

    void predicate_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("predicate");
        QTest::newRow("contains") << "Contendo"
                                  << "BOI"
                                  << "LIKE '%BOI%' ";
        QTest::newRow("begins, trimmed") << "Iniciado"
                                         << " \tBOI \r"
                                         << "LIKE 'BOI%' ";
        QTest::newRow("ends") << "Finalizado"
                              << "BOI"
                              << "LIKE '%BOI' ";
        QTest::newRow("comparison") << "<="
                                    << "10"
                                    << "<= '10' ";
        QTest::newRow("quote doubled") << "="
                                       << "D'AVILA"
                                       << "= 'D''AVILA' ";
        QTest::newRow("wildcards kept") << "Contendo"
                                        << "5_%"
                                        << "LIKE '%5_%%' ";
    }

    void predicate()
    {
        QFETCH(QString, operador);
        QFETCH(QString, valor);
        QFETCH(QString, predicate);
        QCOMPARE(Predicado(operador, valor), predicate);
    }

    void whereLineByCaseOption_data()
    {
        QTest::addColumn<CaseOption>("option");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        QTest::newRow("upper raises only a-z") << CaseOption::Maiusculas << "ação"
                                               << "WHERE Upper(\"Descrição\") LIKE 'AçãO%' ";
        QTest::newRow("lower lowers only A-Z") << CaseOption::Minusculas << "AÇÃO Z"
                                               << "WHERE Lower(\"Descrição\") LIKE 'aÇÃo z%' ";
        QTest::newRow("identical") << CaseOption::Identico << "Ação"
                                   << "WHERE \"Descrição\" LIKE 'Ação%' ";
    }

    void whereLineByCaseOption()
    {
        QFETCH(CaseOption, option);
        QFETCH(QString, typed);
        QFETCH(QString, line);
        QCOMPARE(whereLine("Descrição", "Iniciado", typed, option), line);
    }

    void statementOfOpen_data()
    {
        QTest::addColumn<QString>("orderField");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("no order") << "" << QStringList { kWhere, kOrderBy };
        QTest::newRow("order trimmed, quote kept")
            << " Nome\"X\t" << QStringList { kWhere, kOrderBy, "ORDER BY \"Nome\"X\"" };
        QTest::newRow("blanks only") << "   " << QStringList { kWhere, kOrderBy, "ORDER BY \"\"" };
    }

    void statementOfOpen()
    {
        QFETCH(QString, orderField);
        QFETCH(QStringList, tail);
        const QString sql = "SELECT a\nFROM t";
        QCOMPARE(SearchStatement::singleChoice(sql, orderField).lines(),
            QStringList({ "SELECT * FROM (", sql, ")" }) + tail);
    }

    void searchAndOrderReplaceOnlyTheirOwnClause()
    {
        // The caller's statement carries both marker texts; the dialog's own markers come later.
        const QString sql = "SELECT a /* Clausula WHERE */ /* Clausula ORDER BY */ FROM t";
        SearchStatement statement = SearchStatement::singleChoice(sql, QString());
        const QStringList head = { "SELECT * FROM (", sql, ")" };

        statement.applySearch("WHERE 1");
        QCOMPARE(statement.lines(), head + QStringList({ kWhere, "WHERE 1", kOrderBy }));
        statement.applySearch("WHERE 2");
        QCOMPARE(statement.lines(), head + QStringList({ kWhere, "WHERE 2", kOrderBy }));
        statement.orderBy("Nome \"X\"");
        QCOMPARE(statement.lines(),
            head + QStringList({ kWhere, "WHERE 2", kOrderBy, "ORDER BY \"Nome \"\"X\"\"\"" }));
        statement.orderBy("B");
        statement.applySearch("WHERE 3");
        QCOMPARE(statement.lines(), head + QStringList({ kWhere, "WHERE 3", kOrderBy, "ORDER BY \"B\"" }));
    }

    void searchAfterAnOrderNamedLikeTheWhereMarker()
    {
        // The order line comes after the WHERE marker and holds its text: the search still goes
        // right after the real marker (it used to remove a negative count of lines).
        const QString name = "Nome " + kWhere;
        const QString orderLine = "ORDER BY \"" + name + "\"";
        const QStringList head = { "SELECT * FROM (", "SELECT 1 X FROM DUAL", ")" };
        SearchStatement statement = SearchStatement::singleChoice("SELECT 1 X FROM DUAL", name);
        statement.applySearch("WHERE 1");
        QCOMPARE(statement.lines(), head + QStringList({ kWhere, "WHERE 1", kOrderBy, orderLine }));
        statement.orderBy(name);
        statement.applySearch("WHERE 2");
        QCOMPARE(statement.lines(), head + QStringList({ kWhere, "WHERE 2", kOrderBy, orderLine }));
    }

    void multiSelectStatementTakesTheSameClauses()
    {
        SearchStatement statement = SearchStatement::multiSelect("SELECT 1 X FROM DUAL");
        statement.applySearch("WHERE 1");
        QCOMPARE(statement.lines(),
            QStringList(
                { "SELECT T.*  FROM (", "SELECT 1 X FROM DUAL", ") T ", kWhere, "WHERE 1", kOrderBy }));
    }

    void fieldList_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("defaultField");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("selected");
        const QStringList rowIdFirst = { "ROWID", "NAME", "CODE" };
        QTest::newRow("counts over ROWID") << rowIdFirst << 2 << QStringList { "NAME", "CODE" } << 0;
        QTest::newRow("names ROWID itself") << rowIdFirst << 1 << QStringList { "NAME", "CODE" } << -1;
        QTest::newRow("zero") << rowIdFirst << 0 << QStringList { "NAME", "CODE" } << -1;
        QTest::newRow("beyond") << rowIdFirst << 4 << QStringList { "NAME", "CODE" } << -1;
        QTest::newRow("ROWID after the choice")
            << QStringList { "NAME", "rowid", "CODE" } << 1 << QStringList { "NAME", "CODE" } << 0;
        QTest::newRow("no ROWID") << QStringList { "NAME", "CODE" } << 2 << QStringList { "NAME", "CODE" }
                                  << 1;
    }

    void fieldList()
    {
        QFETCH(QStringList, columns);
        QFETCH(int, defaultField);
        QFETCH(QStringList, entries);
        QFETCH(int, selected);
        const FieldList list = fieldListFor(columns, defaultField);
        QCOMPARE(list.entries, entries);
        QCOMPARE(list.selected, selected);
    }

    void searchOnTheDatabase_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<CaseOption>("option");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("quote in the value")
            << "Iniciado"
            << "d'avila" << CaseOption::Maiusculas << QStringList { "D'AVILA" };
        QTest::newRow("accents typed in lower case") << "Iniciado"
                                                     << "ação" << CaseOption::Maiusculas << QStringList {};
        QTest::newRow("accents typed as stored")
            << "Iniciado"
            << "AÇÃO" << CaseOption::Identico << QStringList { "AÇÃO BOVINA" };
        QTest::newRow("several, in statement order")
            << "Contendo"
            << "bovin" << CaseOption::Maiusculas
            << QStringList { "AÇÃO BOVINA", "BOVINOS (MACHOS)", "CARNE BOVINA COM OSSO - DIANTEIRO",
                   "MIÚDOS BOVINOS" };
    }

    void searchOnTheDatabase()
    {
        QFETCH(QString, operador);
        QFETCH(QString, typed);
        QFETCH(CaseOption, option);
        QFETCH(QStringList, found);
        SingleChoiceSearch search(library->DBXConnection());
        QAbstractItemModelTester tester(&search.result());
        search.open(products::ProdutoAgregarConfiguracao::agregarSearchStatement(), QString());
        QCOMPARE(search.result().columnNames(), QStringList({ "Descrição", "Código" }));
        QCOMPARE(search.result().rowCount(), 5);
        const SearchMatch expected = found.isEmpty() ? SearchMatch::None
            : found.size() == 1                      ? SearchMatch::One
                                                     : SearchMatch::Several;
        QCOMPARE(search.search("Descrição", operador, typed, option), expected);
        QCOMPARE(column(search.result(), 0), found);
    }

    void orderAfterSearchKeepsTheSearch()
    {
        SingleChoiceSearch search(library->DBXConnection());
        search.open(
            "SELECT ROWID, t.descricao NAME, t.codigo_agregar CODE FROM vorta_ven.produto_agregar t", "CODE");
        QCOMPARE(search.result().columnNames(), QStringList({ "ROWID", "NAME", "CODE" }));
        QCOMPARE(column(search.result(), 2), QStringList({ "1", "201", "305", "900", "901" }));
        search.search("NAME", "Contendo", "bovin", CaseOption::Maiusculas);
        search.orderBy("NAME");
        QCOMPARE(column(search.result(), 1),
            QStringList({ "AÇÃO BOVINA", "BOVINOS (MACHOS)", "CARNE BOVINA COM OSSO - DIANTEIRO",
                "MIÚDOS BOVINOS" }));
        QCOMPARE(column(search.result(), 0), QStringList({ "11", "3", "1", "2" }));
    }

    void failedSearchLeavesTheResultClosedUntilTheNextOne()
    {
        SingleChoiceSearch search(library->DBXConnection());
        search.open(products::ProdutoAgregarConfiguracao::agregarSearchStatement(), QString());
        fixture->exec("ALTER TABLE VORTA_VEN__PRODUTO_AGREGAR RENAME TO AUSENTE");
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, search.search("Descrição", "Iniciado", "CARNE", CaseOption::Maiusculas));
        fixture->exec("ALTER TABLE AUSENTE RENAME TO VORTA_VEN__PRODUTO_AGREGAR");
        QVERIFY(!search.result().isOpen());
        QCOMPARE(search.result().rowCount(), 0);
        QCOMPARE(search.search("Descrição", "Iniciado", "MIÚ", CaseOption::Identico), SearchMatch::One);
        const QStringList lines = search.statement().lines();
        QCOMPARE(std::count_if(lines.begin(), lines.end(),
                     [](const QString &line) { return line.startsWith("WHERE "); }),
            1);
    }
};

QTEST_GUILESS_MAIN(SearchCoreTest)
#include "test_search_core.moc"
