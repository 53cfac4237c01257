/*
 * Drives the single-choice search dialog by keyboard and mouse and checks the one value that Open
 * returns. Steps registered with whenShown run while the dialog is up: they type a search, move
 * through the rows, then confirm or cancel. One match confirms at once, several leave the choice
 * to the user, and none leads to a null value. Other tests cover the hidden ROWID column, a
 * failing statement, the painted row arrow, the key names in the menu and the style without a
 * search. The session is shared, the dialog is new for each run.
 */
#include "base/AgregarError.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "products/ProdutoAgregarConfiguracao.h"
#include "search/ui/TF_PesquisaGlobal7.h"
#include "support/Dialogs.h"
#include "support/ErpFixture.h"
#include "support/QtPortuguese.h"
#include "support/RecordingMessageBoxes.h"
#include "support/RecordingStyle.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using agregar::testing::saveScreenshot;
using agregar::testing::whenShown;
using namespace agregar;
using namespace agregar::search;
using namespace agregar::search::ui;
using agregar::testing::ErpFixture;
using agregar::testing::RecordingMessageBoxes;
using agregar::testing::RecordingStyle;

namespace {

// Returns the description in column 0 and the code in column 1, which is what the gridColumn
// checks below rely on.
const QString kAgregarSearch = products::ProdutoAgregarConfiguracao::agregarSearchStatement();

} // namespace

class PesquisaDialogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;
    // Uses the library's connection, so it is declared last and would be destroyed first; cleanup
    // already resets it after each run.
    std::unique_ptr<TF_PesquisaGlobal7> dialog;

    QLineEdit *wordSearch() const { return dialog->findChild<QLineEdit *>("Word_Search"); }
    QTableView *grid() const { return dialog->findChild<QTableView *>("DBGrid1"); }
    QComboBox *fields() const { return dialog->findChild<QComboBox *>("ComboBox1"); }

    QStringList gridColumn(int column) const
    {
        QStringList values;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            values << grid()->model()->index(row, column).data().toString();
        return values;
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<ErpFixture>(QList<int> { 1 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        library = fixture->openSession("1");
    }

    void init() { dialog = std::make_unique<TF_PesquisaGlobal7>(library->DBXConnection()); }
    void cleanup() { dialog.reset(); }

    void searchWithOneMatchConfirms_data()
    {
        QTest::addColumn<int>("trigger");
        QTest::newRow("Enter in the search text") << 0;
        QTest::newRow("F3") << 1;
        QTest::newRow("search button") << 2;
    }

    void searchWithOneMatchConfirms()
    {
        QFETCH(int, trigger);
        const auto watch = whenShown(*dialog, [&] {
            QCOMPARE(QApplication::focusWidget(), wordSearch());
            QTest::keyClicks(wordSearch(), "carne");
            // Three ways to start the same search. F3 is sent to the grid, not to the search text,
            // to show that the key works from there as well.
            if (trigger == 0)
                QTest::keyClick(wordSearch(), Qt::Key_Return);
            else if (trigger == 1)
                QTest::keyClick(grid(), Qt::Key_F3);
            else
                QTest::mouseClick(dialog->findChild<QToolButton *>("B_Localiza"), Qt::LeftButton);
        });
        // "carne" matches one description, so the dialog closes without a further key and returns
        // that row's code, 1.
        QCOMPARE(dialog->Open(kAgregarSearch, 2, 1, 1, pgWordSearch, QString()), QVariant(1));
    }

    void severalMatchesStayForTheUserToChoose()
    {
        const auto watch = whenShown(*dialog, [&] {
            QTest::keyClicks(wordSearch(), "bovin");
            QTest::keyClick(wordSearch(), Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            QCOMPARE(QApplication::focusWidget(), wordSearch());
            QCOMPARE(grid()->currentIndex().row(), 0);
            QCOMPARE(gridColumn(0),
                QStringList({ "BOVINOS (MACHOS)", "CARNE BOVINA COM OSSO - DIANTEIRO", "MIÚDOS BOVINOS" }));
            // Ordering by a title keeps the search.
            QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                QPoint(grid()->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
            QCOMPARE(gridColumn(1), QStringList({ "1", "2", "3" }));
            // Skips the three lines that wrap the statement. The typed "bovin" is in capitals here
            // because it is compared with Upper() of the column, and the WHERE line is still there
            // after the new order.
            QCOMPARE(dialog->statement().lines().mid(3),
                QStringList({ SearchStatement::kWhereMarker, "WHERE Upper(\"Descrição\") LIKE '%BOVIN%' ",
                    SearchStatement::kOrderByMarker, "ORDER BY \"Código\"" }));
            saveScreenshot(*dialog, "pesquisa_global");
            // Focus stayed in the search text after the hits were found, so the grid has to take
            // it before the arrow key.
            grid()->setFocus();
            QTest::keyClick(grid(), Qt::Key_Down);
            QTest::keyClick(grid(), Qt::Key_Return);
        });
        // Ordered by code the rows are 1, 2, 3. Down moves from the first to the second, so 2 is
        // returned.
        QCOMPARE(dialog->Open(kAgregarSearch, 2, 1, 3, pgWordSearch, QString()), QVariant(2));
    }

    void noMatchMovesToTheEmptyGridAndConfirmsNull()
    {
        const auto watch = whenShown(*dialog, [&] {
            QTest::keyClicks(wordSearch(), "zzz");
            QTest::keyClick(wordSearch(), Qt::Key_Return);
            // Unlike a search with several hits, one without any moves the focus to the grid, so
            // the next Return confirms instead of searching again.
            QCOMPARE(QApplication::focusWidget(), grid());
            QCOMPARE(grid()->model()->rowCount(), 0);
            QTest::keyClick(grid(), Qt::Key_Return);
        });
        QCOMPARE(dialog->Open(kAgregarSearch, 2, 1, 1, pgWordSearch, QString()), QVariant());
        QVERIFY(!dialog->isVisible());
    }

    void rowIdIsHiddenYetReturnable()
    {
        const auto watch = whenShown(*dialog, [&] {
            // ROWID is left out of the field list but stays in the model as hidden column 0, so
            // NAME is field 0 and model column 1. The default field 2 counts ROWID and therefore
            // selects NAME.
            QCOMPARE(fields()->count(), 2);
            QCOMPARE(fields()->itemText(0), "NAME");
            QCOMPARE(fields()->currentText(), "NAME");
            QVERIFY(grid()->isColumnHidden(0));
            QCOMPARE(gridColumn(1).first(), "BOVINOS (MACHOS)");
            QTest::mouseClick(dialog->findChild<QToolButton *>("B_OK"), Qt::LeftButton);
        });
        const QVariant rowId = dialog->Open("SELECT ROWID, t.descricao NAME, t.codigo_agregar CODE "
                                            "FROM vorta_ven.produto_agregar t",
            1, 2, 3, pgWordSearch, "CODE");
        QCOMPARE(rowId, QVariant(3));
    }

    void failingStatementReachesTheCallerUnshown()
    {
        // The exception passes through Open to the caller. The multiple-choice dialog differs: it
        // shows a message and returns no list.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
            dialog->Open("SELECT x FROM vorta_ven.tabela_inexistente", 1, 1, 1, pgWordSearch, QString()));
        QVERIFY(!dialog->isVisible());
    }

    // The strip left of the rows shows an arrow at the current row, and only there.
    void rowIndicatorMarksTheCurrentRow()
    {
        auto *style = new RecordingStyle;
        style->setParent(dialog.get()); // gone after the header, which dies first
        QHeaderView *indicator = grid()->verticalHeader();
        indicator->setStyle(style);
        QList<int> marked;
        const auto watch = whenShown(*dialog, [&] {
            QVERIFY(indicator->isVisible());
            QVERIFY(indicator->width() > 0);
            // Two rows that are not neighbours show that the arrow moves with the current row.
            for (int row : { 0, 2 }) {
                grid()->setCurrentIndex(grid()->model()->index(row, 0));
                style->clear();
                indicator->grab();
                // Each arrow drawn is added with the row it lies on, so a second arrow elsewhere
                // would lengthen the list and fail the comparison with { 0, 2 }.
                for (const RecordingStyle::Primitive &arrow : style->drawnOf(QStyle::PE_IndicatorArrowRight))
                    marked << indicator->logicalIndexAt(arrow.rect.center());
            }
            QTest::keyClick(grid(), Qt::Key_Escape);
        });
        dialog->Open(kAgregarSearch, 2, 1, 1, pgSingle, QString());
        QCOMPARE(marked, QList<int>({ 0, 2 }));
    }

    // The dialog's menu and the search text's own name their keys as the clerk's keyboard does, in
    // Qt's Portuguese, and name the Enter key alike.
    void menuNamesItsKeys()
    {
        // Key names are translated when toString runs, so it is enough to install the translation
        // after init has built the dialog. The variable keeps it in place until the test ends.
        const auto portuguese = agregar::testing::installQtPortuguese();
        QStringList items;
        for (const QWidget *owner : { static_cast<QWidget *>(dialog.get()),
                 static_cast<QWidget *>(dialog->findChild<QLineEdit *>("Word_Search")) }) {
            for (const QAction *action : owner->actions()) {
                // A separator has neither text nor key and would add a blank entry.
                if (!action->isSeparator())
                    items << action->text() + " " + action->shortcut().toString(QKeySequence::NativeText);
            }
        }
        QCOMPARE(items, QStringList({ "&Localizar F3", "OK Enter", "Cancela Esc", "Localizar Enter" }));
    }

    void singleStyleHasNoSearch()
    {
        RecordingMessageBoxes boxes;
        const auto watch = whenShown(*dialog, [&] {
            QVERIFY(!dialog->findChild<QWidget *>("Panel1")->isVisible());
            QVERIFY(!dialog->findChild<QToolButton *>("B_Localiza")->isVisible());
            QCOMPARE(QApplication::focusWidget(), grid());
            QTest::keyClick(grid(), Qt::Key_F3);
            // F3 has no effect in this style: five lines are the three around the statement and
            // the two markers, with no WHERE line between them.
            QCOMPARE(dialog->statement().lines().size(), 5);
            QCOMPARE(grid()->model()->rowCount(), 3);
            QTest::keyClick(grid(), Qt::Key_Escape);
        });
        // Escape gives a null value, the same as confirming an empty grid.
        QCOMPARE(dialog->Open(kAgregarSearch, 2, 1, 1, pgSingle, QString()), QVariant());
        QVERIFY(boxes.shown.isEmpty());
    }
};

// Creates the QApplication that the widgets, focus checks and painting need.
QTEST_MAIN(PesquisaDialogTest)
#include "test_pesquisa_dialog.moc"
