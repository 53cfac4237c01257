/*
 * Checks the search core without any widget: first the helpers that build filter text and grid
 * layout, then the path from a search on a database session to the model that displays its result.
 * The session opened in initTestCase is shared, while the tests that search build their own
 * MultiSelectSearch. In the longest test the statement is opened, the grid is bound to the columns
 * it returned, and the later searches, ticks and chosenValues calls all work on that same result.
 */
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "search/MultiSelectSearch.h"
#include "support/ErpFixture.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace agregar;
using namespace agregar::search;
using agregar::testing::ErpFixture;

namespace {

// Company 7 is the inactive one.
const QString kCompanies = "SELECT 0 SEL, codigo_empresa CODE, razao_social NAME, "
                           "decode(codigo_empresa, 7, 0, 1) ATIVO FROM vorta_fis.empresa";

QList<int> visibleColumns(const SelectionGridLayout &layout)
{
    QList<int> visible;
    for (int column = 0; column < kGridColumns; ++column) {
        if (!layout.hidden.at(column))
            visible << column;
    }
    return visible;
}

QStringList gridColumn(const SelectionGridModel &grid, int column)
{
    QStringList values;
    for (int row = 0; row < grid.rowCount(); ++row)
        values << grid.index(row, column).data().toString();
    return values;
}

} // namespace

class MultiSelectCoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    // Opened from the fixture and declared after it, so it is destroyed first.
    std::unique_ptr<TGlobal_Library> library;

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<ErpFixture>(QList<int> { 1 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        library = fixture->openSession("1");
    }

    void flagColumn_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("flag");
        // The word is looked for in the raw text: "inativos" inside an SQL comment contains
        // "ativo", and that is enough to give ATIVO.
        QTest::newRow("comment") << ""
                                 << "SELECT a FROM t /* sem os inativos */"
                                 << "ATIVO";
        QTest::newRow("column name") << ""
                                     << "SELECT a, ativo FROM t"
                                     << "ATIVO";
        QTest::newRow("no mention") << ""
                                    << "SELECT a FROM t"
                                    << "";
        QTest::newRow("caller's name kept") << "SITUACAO"
                                            << "SELECT ativo FROM t"
                                            << "SITUACAO";
    }

    void flagColumn()
    {
        QFETCH(QString, given);
        QFETCH(QString, sql);
        QFETCH(QString, flag);
        QCOMPARE(activeFlagColumnFor(given, sql), flag);
    }

    void filterLine()
    {
        QCOMPARE(activeFilterLine("FLAG", true, false), std::optional<QString>(" AND FLAG = 1 "));
        QCOMPARE(activeFilterLine("FLAG", false, true), std::optional<QString>(" AND FLAG = 0 "));
        // Both states wanted give an empty line, which restricts nothing. Neither wanted gives no
        // value at all, so a caller can tell the two apart.
        QCOMPARE(activeFilterLine("FLAG", true, true), std::optional<QString>(""));
        QVERIFY(!activeFilterLine("FLAG", false, false));
    }

    void gridLayout_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<int>("defaultField");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<int>>("bound"); // result column of grid columns 0 to 10
        QTest::addColumn<QList<int>>("visible"); // grid columns shown
        QTest::addColumn<bool>("sizedToContents");
        // Seven unbound columns. The first two rows take six of them: 4 + 6 + 1 makes the eleven
        // grid columns, the final 1 being the flag's extra binding in column 10.
        const QList<int> none = { -1, -1, -1, -1, -1, -1, -1 };
        // The default field counts from 1 with SEL left out, so 2 means NAME, index 1 of the
        // fields. ATIVO is hidden but stays bound at column 3, and again at column 10.
        QTest::newRow("multi: SEL and flag leave the list")
            << QStringList { "SEL", "CODE", "NAME", "ATIVO" } << "ATIVO" << true << 2
            << QStringList { "CODE", "NAME" } << 1
            << QList<int> { 0, 1, 2, 3 } + none.mid(0, 6) + QList<int> { 3 } << QList<int> { 0, 1, 2 }
            << false;
        QTest::newRow("single: data from column 1")
            << QStringList { "CODE", "NAME", "ATIVO" } << "ATIVO" << false << 1
            << QStringList { "CODE", "NAME" } << 0
            << QList<int> { -1, 0, 1, 2 } + none.mid(0, 6) + QList<int> { 2 } << QList<int> { 1, 2 } << false;
        // Default field 3 would be index 2 of a two-entry list, so nothing is selected. The flag
        // is bound at column 10 here too, although it also shows as column 2.
        QTest::newRow("flag named in lower case stays a field")
            << QStringList { "SEL", "CODE", "ativo" } << "ativo" << true << 3
            << QStringList { "CODE", "ativo" } << -1 << QList<int> { 0, 1, 2 } + none + QList<int> { 2 }
            << QList<int> { 0, 1, 2 } << false;
        // Four shown columns turn sizedToContents on, where three in the row above leave it off.
        // With no flag, column 10 stays at -1.
        QTest::newRow("more than three entries fit their contents")
            << QStringList { "SEL", "A", "B", "C" } << "" << true << 0 << QStringList { "A", "B", "C" } << -1
            << QList<int> { 0, 1, 2, 3 } + none << QList<int> { 0, 1, 2, 3 } << true;
    }

    void gridLayout()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, flag);
        QFETCH(bool, multi);
        QFETCH(int, defaultField);
        const SelectionGridLayout layout = selectionGridLayout(columns, flag, multi, defaultField);
        QTEST(layout.fields, "fields");
        QTEST(layout.selectedField, "selected");
        QTEST(QList<int>(layout.resultColumn.begin(), layout.resultColumn.end()), "bound");
        QTEST(visibleColumns(layout), "visible");
        QTEST(layout.sizedToContents, "sizedToContents");
    }

    void searchFilterAndSelection()
    {
        MultiSelectSearch search(library->DBXConnection());
        // The model is built on the result before a statement is open and follows it through the
        // later searches without being bound again. It is declared after the search so that it is
        // destroyed first.
        SelectionGridModel grid(search.result());
        QAbstractItemModelTester tester(&grid);
        search.open(kCompanies);
        // The layout needs the result's column names, so bind comes after open. The tick column's
        // title is blank although its source is called SEL.
        grid.bind(selectionGridLayout(search.result().columnNames(), "ATIVO", true, 2), true, true);
        QCOMPARE(grid.headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(grid.headerData(2, Qt::Horizontal).toString(), "NAME");

        // An empty text under "Contendo" matches all three companies, so the flag line alone
        // decides what is found.
        const QString where = whereLine("NAME", "Contendo", "", CaseOption::Maiusculas);
        QCOMPARE(search.search(where, activeFilterLine("ATIVO", true, false)), SearchMatch::Several);
        QCOMPARE(gridColumn(grid, 1), QStringList({ "1", "2" }));
        QCOMPARE(search.statement().lines().last(), " AND ATIVO = 1 ");
        QCOMPARE(search.search(where, activeFilterLine("ATIVO", false, true)), SearchMatch::One);
        QCOMPARE(gridColumn(grid, 1), QStringList({ "7" }));
        // The one row counts as chosen, ticked or not.
        QCOMPARE(chosenValues(search.result(), true, 0, -1), QStringList({ "7" }));

        QCOMPARE(search.search(where, activeFilterLine("ATIVO", true, true)), SearchMatch::Several);
        QCOMPARE(search.statement().lines().mid(3),
            QStringList({ SearchStatement::kWhereMarker, where, SearchStatement::kOrderByMarker, "" }));
        QCOMPARE(QList<bool>({ grid.isInactive(0), grid.isInactive(1), grid.isInactive(2) }),
            QList<bool>({ false, false, true }));
        // With several rows found and none ticked, the current row 0 is not taken instead.
        QCOMPARE(chosenValues(search.result(), true, 1, 0), QStringList());

        // Row 2 is company 7. The tick is set through the model and read back from
        // search.result(), so both work on one state.
        QVERIFY(grid.setData(grid.index(2, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(grid.index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(chosenValues(search.result(), true, 0, 0), QStringList({ "7" }));
        // Before this 7 alone was ticked, so inverting leaves 1 and 2.
        grid.changeSelection(SelectionGridModel::Selection::Inverted);
        QCOMPARE(chosenValues(search.result(), true, 1, 0),
            QStringList({ "FRIGORÍFICO MODELO LTDA", "FRIGORÍFICO VIZINHO S.A." }));
        grid.changeSelection(SelectionGridModel::Selection::All);
        QCOMPARE(chosenValues(search.result(), true, 0, 0), QStringList({ "1", "2", "7" }));
        grid.changeSelection(SelectionGridModel::Selection::None);
        QCOMPARE(chosenValues(search.result(), true, 0, 0), QStringList());
        // Single mode reads the current row, none on an empty result.
        QCOMPARE(chosenValues(search.result(), false, 2, 1), QStringList({ "FRIGORÍFICO VIZINHO S.A." }));
        // No name matches, so there is no current row. Single mode then answers with one empty
        // string, not with an empty list.
        search.search(whereLine("NAME", "=", "nada", CaseOption::Identico), std::nullopt);
        QCOMPARE(chosenValues(search.result(), false, 1, -1), QStringList({ "" }));
    }

    void searchDropsTheEarlierClauses()
    {
        MultiSelectSearch search(library->DBXConnection());
        search.open(kCompanies);
        search.search("WHERE CODE = 1", std::nullopt);
        // If the first WHERE stayed, the statement would hold two. The line list shows the second
        // in its place, and without a filter value nothing follows the order-by marker.
        search.search("WHERE CODE = 2", std::nullopt);
        QCOMPARE(search.statement().lines(),
            QStringList({ "SELECT T.*  FROM (", kCompanies, ") T ", SearchStatement::kWhereMarker,
                "WHERE CODE = 2", SearchStatement::kOrderByMarker }));
        QCOMPARE(search.result().rowCount(), 1);
    }
};

// No widget is used, so a QCoreApplication is enough. The .moc include is needed because the
// Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(MultiSelectCoreTest)
#include "test_multi_select_core.moc"
