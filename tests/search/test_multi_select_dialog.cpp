/*
 * Drives the multiple-choice search dialog with mouse and key events and checks the list it hands
 * back. A test first registers its user steps with whenShown, then fills parametrosPesquisa and
 * calls Open, or calls escolherEmpresas; the steps run while the dialog is up, and the result is
 * compared after it closes. The database session is shared by all tests, but the dialog is new for
 * each run. Message boxes are recorded instead of being answered by hand, so their number and text
 * can be checked as well.
 */
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "search/ui/TF_PesquisaGlobal7Report.h"
#include "support/Dialogs.h"
#include "support/ErpFixture.h"
#include "support/RecordingMessageBoxes.h"
#include "support/RecordingStyle.h"
#include "support/Screenshots.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using agregar::testing::whenShown;
using namespace agregar;
using namespace agregar::search;
using namespace agregar::search::ui;
using agregar::testing::ErpFixture;
using agregar::testing::RecordingMessageBoxes;
using agregar::testing::RecordingStyle;
using agregar::testing::saveScreenshot;

namespace {

// Company 7 is the inactive one.
const QString kCompaniesWithFlag = "SELECT 0 SEL, codigo_empresa, razao_social, "
                                   "decode(codigo_empresa, 7, 0, 1) ATIVO FROM vorta_fis.empresa";

} // namespace

class MultiSelectDialogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;
    std::unique_ptr<TF_PesquisaGlobal7Report> dialog;

    // Looked up by object name on each call, because init replaces the dialog and a kept pointer
    // would dangle.
    QTableView *grid() const { return dialog->findChild<QTableView *>("DBGrid1"); }
    QCheckBox *box(const char *name) const { return dialog->findChild<QCheckBox *>(name); }

    QStringList gridColumn(int column) const
    {
        QStringList values;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            values << grid()->model()->index(row, column).data().toString();
        return values;
    }

    // Gives a point in viewport coordinates, which is why the clicks go to grid()->viewport(). It
    // needs a visible cell in a laid-out grid, so it is called from the whenShown steps.
    QPoint cellCentre(int row, int column) const
    {
        return grid()->visualRect(grid()->model()->index(row, column)).center();
    }

private slots:
    void initTestCase()
    {
        // These two are the companies escolherEmpresas offers below. Statements that read
        // vorta_fis.empresa directly still find 1, 2 and 7.
        fixture = std::make_unique<ErpFixture>(QList<int> { 1, 7 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        library = fixture->openSession("1");
    }

    // Runs before each data row too, so ticks, filter boxes and parameters from one run cannot
    // reach the next.
    void init() { dialog = std::make_unique<TF_PesquisaGlobal7Report>(library->DBXConnection()); }
    void cleanup() { dialog.reset(); }

    void companiesAreTickedAndReturned()
    {
        RecordingMessageBoxes boxes;
        QAbstractItemModelTester tester(grid()->model());
        // The steps must be registered before the dialog opens, since control comes back here only
        // after it has closed. The watch is held in a variable until then.
        const auto watch = whenShown(*dialog, [&] {
            QCOMPARE(dialog->windowTitle(), "Pesquisa ");
            QCOMPARE(gridColumn(1), QStringList({ "1", "7" }));
            QCOMPARE(grid()->model()->headerData(0, Qt::Horizontal).toString(), QString());
            QCOMPARE(grid()->model()->headerData(1, Qt::Horizontal).toString(), "Código");
            QCOMPARE(grid()->model()->headerData(2, Qt::Horizontal).toString(), "Razão Social");
            QVERIFY(!grid()->isColumnHidden(0));
            QVERIFY(grid()->isColumnHidden(3));
            const auto *fields = dialog->findChild<QComboBox *>("ComboBox1");
            QCOMPARE(fields->count(), 2);
            QCOMPARE(fields->currentText(), "Razão Social");
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(0, 0));
            QCOMPARE(grid()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
            // A double-click ticks its row as well and confirms.
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(1, 2));
            QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(1, 2));
        });
        // Company 1 comes from the click on its tick cell, company 7 from the double-click in
        // column 2, away from the tick cell.
        QCOMPARE(escolherEmpresas(*dialog), std::optional<QStringList>({ "1", "7" }));
        QCOMPARE(boxes.shown, QStringList());
        // The parameters are back at their defaults once the dialog has closed, so a caller has to
        // set them again before the next Open.
        QVERIFY(dialog->parametrosPesquisa.Sql.isEmpty());
        QVERIFY(!dialog->parametrosPesquisa.utilizaMultiplasSelecao);
        QCOMPARE(dialog->parametrosPesquisa.DefaultOperator, QVariant(3));
    }

    // On the selected row the tick keeps the grid's own dark-on-light colours, so it shows.
    void tickShowsOnTheSelectedRow()
    {
        // QWidget::setStyle does not take ownership, so the style needs a parent to delete it.
        auto *style = new RecordingStyle;
        style->setParent(dialog.get()); // gone after the grid, which dies first
        grid()->setStyle(style);
        RecordingStyle::Primitive tick {};
        int ticksOnTheRow = 0;
        const auto watch = whenShown(*dialog, [&] {
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(1, 0));
            QCOMPARE(grid()->currentIndex().row(), 1);
            QVERIFY(grid()->selectionModel()->isRowSelected(1));
            // Drops what was painted earlier. grab() then repaints the grid at once, so the list
            // holds the primitives of that one painting.
            style->clear();
            grid()->grab();
            for (const RecordingStyle::Primitive &drawn :
                style->drawnOf(QStyle::PE_IndicatorItemViewItemCheck)) {
                // The centre of the drawn tick is mapped back to a row, which leaves out the tick
                // boxes of other rows. Counting the hits lets the test demand exactly one on row
                // 1.
                if (grid()->indexAt(drawn.rect.center()).row() == 1) {
                    tick = drawn;
                    ++ticksOnTheRow;
                }
            }
            saveScreenshot(*dialog, "pesquisa_multipla_linha_marcada");
            QTest::mouseClick(dialog->findChild<QToolButton *>("B_Cancela"), Qt::LeftButton);
        });
        dialog->parametrosPesquisa.Sql = kCompaniesWithFlag;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
        QVERIFY(!dialog->Open().has_value());
        QCOMPARE(ticksOnTheRow, 1);
        QVERIFY(tick.state.testFlag(QStyle::State_On));
        // Lightness runs from 0 to 255, so the two colours must lie more than half the range
        // apart: black on white gives 255 and passes, 255 on 200 gives 55 and fails.
        const int contrast = qAbs(
            tick.palette.color(QPalette::Text).lightness() - tick.palette.color(QPalette::Base).lightness());
        QVERIFY2(contrast > 128,
            qPrintable(QString("tick %1 on %2")
                           .arg(tick.palette.color(QPalette::Text).name(),
                               tick.palette.color(QPalette::Base).name())));
    }

    void confirmation_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<bool>("pressOk");
        QTest::addColumn<QStringList>("chosen");
        // A single row is taken as the choice without a tick and without a button press.
        QTest::newRow("multi, one row: chosen at show, unticked")
            << "SELECT 0 SEL, codigo_empresa FROM vorta_fis.empresa WHERE codigo_empresa = 7" << true << false
            << QStringList { "7" };
        // Confirming with no ticks returns a list that is empty, which differs from the missing
        // value that B_Cancela gives.
        QTest::newRow("multi, several, none ticked: empty list")
            << "SELECT 0 SEL, codigo_empresa FROM vorta_fis.empresa" << true << true << QStringList {};
        QTest::newRow("single, empty result: one empty entry")
            << "SELECT codigo_empresa FROM vorta_fis.empresa WHERE codigo_empresa = 99" << false << true
            << QStringList { "" };
    }

    void confirmation()
    {
        QFETCH(QString, sql);
        QFETCH(bool, multi);
        QFETCH(bool, pressOk);
        QFETCH(QStringList, chosen);
        // Stays null when the dialog is expected to confirm by itself; no step would then press a
        // button for it.
        std::unique_ptr<agregar::testing::ModalDialogWatch> watch;
        if (pressOk)
            watch = whenShown(*dialog,
                [&] { QTest::mouseClick(dialog->findChild<QToolButton *>("B_OK"), Qt::LeftButton); });
        dialog->parametrosPesquisa.Sql = sql;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = multi;
        dialog->parametrosPesquisa.DefaultField = 1;
        const std::optional<QStringList> result = dialog->Open();
        // Ends the test here on failure, so the empty optional is not dereferenced below.
        QVERIFY(result.has_value());
        QCOMPARE(*result, chosen);
    }

    void activeFilterBoxes()
    {
        RecordingMessageBoxes boxes;
        const auto watch = whenShown(*dialog, [&] {
            QVERIFY(box("chkAtivos")->isChecked());
            QCOMPARE(gridColumn(1), QStringList({ "1", "2" }));
            // Clearing the last ticked box leaves no state to show. The message appears and the
            // rows stay as they were, but the box remains clear, so the click on chkInativos finds
            // 7 alone.
            QTest::mouseClick(box("chkAtivos"), Qt::LeftButton);
            QCOMPARE(
                boxes.shown, QStringList({ "I: Informe uma das situações, \"Ativo\" ou \"Inativo\" !" }));
            QCOMPARE(gridColumn(1), QStringList({ "1", "2" }));
            // One row found from a box never confirms the dialog.
            QTest::mouseClick(box("chkInativos"), Qt::LeftButton);
            QCOMPARE(gridColumn(1), QStringList({ "7" }));
            QVERIFY(dialog->isVisible());
            QTest::mouseClick(box("chkAtivos"), Qt::LeftButton);
            QCOMPARE(gridColumn(1), QStringList({ "1", "2", "7" }));
            // With both boxes ticked the filter line is still added, but empty, as
            // activeFilterLine returns it.
            QCOMPARE(dialog->statement().lines().last(), "");
            // Nothing is ticked yet, so inverting ticks all three rows. The click on row 0 then
            // clears company 1, which leaves 2 and 7 for the Return key to confirm.
            QTest::mouseClick(dialog->findChild<QToolButton *>("btnInverterSelecao"), Qt::LeftButton);
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(0, 0));
            QCOMPARE(grid()->currentIndex().row(), 0);
            // QPixmap::save does not create missing directories.
            QDir().mkpath(AGREGAR_BINARY_DIR "/screenshots");
            QVERIFY(dialog->grab().save(AGREGAR_BINARY_DIR "/screenshots/pesquisa_multipla.png"));
            QTest::keyClick(grid(), Qt::Key_Return);
        });
        dialog->parametrosPesquisa.Sql = kCompaniesWithFlag;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
        QCOMPARE(dialog->Open(), std::optional<QStringList>({ "2", "7" }));
        QCOMPARE(boxes.shown.size(), 1);
    }

    void failureIsShownAndNoListReturned_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("shown");
        QTest::newRow("the statement itself") << "SELECT 0 SEL, x FROM vorta_fis.tabela_inexistente" << false;
        // The comment's "inativos" makes the search assume a flag column that the statement does
        // not return. The dialog therefore opens, and it is the filter that fails, leaving the
        // grid empty.
        QTest::newRow("the filter on a missing flag")
            << "SELECT 0 SEL, codigo_empresa /* sem inativos */ FROM vorta_fis.empresa" << true;
    }

    void failureIsShownAndNoListReturned()
    {
        QFETCH(QString, sql);
        QFETCH(bool, shown);
        RecordingMessageBoxes boxes;
        std::unique_ptr<agregar::testing::ModalDialogWatch> watch;
        if (shown) {
            watch = whenShown(*dialog, [&] {
                QCOMPARE(grid()->model()->rowCount(), 0);
                // Even OK yields no list after a failed filter.
                QTest::mouseClick(dialog->findChild<QToolButton *>("B_OK"), Qt::LeftButton);
            });
        }
        dialog->parametrosPesquisa.Sql = sql;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
        QVERIFY(!dialog->Open().has_value());
        QCOMPARE(boxes.shown.size(), 1);
        // Errors are recorded with "E: ", while the notice in activeFilterBoxes carries "I: ".
        QVERIFY(boxes.shown.first().startsWith("E: "));
        QVERIFY(dialog->parametrosPesquisa.Sql.isEmpty());
    }
};

// Widgets need a QApplication, which this main creates because the target links Qt Widgets.
QTEST_MAIN(MultiSelectDialogTest)
#include "test_multi_select_dialog.moc"
