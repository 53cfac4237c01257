/*
 * Drives a print-preview window with key presses, mouse clicks and list choices, and checks the
 * page shown, the scroll position, the zoom and the printing dialogs. Before each test, init
 * builds a three-page report and shows a fresh window with it; cleanup destroys that window again.
 * The tests reach the widgets through their object names, so renaming a control breaks them. The
 * report's beforePrint hook counts how often the pages are produced. Where a call blocks in a
 * modal dialog, a watcher is registered first and acts on the dialog from inside it. The two
 * printing tests cover machines with and without a printer, so one of them is skipped on any given
 * machine.
 */
#include "preview/BandReport.h"
#include "preview/ui/ReportViewer.h"
#include "preview/ui/TCF_PreviewXE.h"
#include "preview/ui/TNumEdit.h"
#include "support/Dialogs.h"
#include "support/NamedControl.h"
#include "support/QtPortuguese.h"
#include "support/RecordingMessageBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace agregar;
using namespace agregar::preview;
using agregar::preview::ui::ReportViewer;
using agregar::preview::ui::TCF_PreviewXE;
using agregar::preview::ui::TNumEdit;
using agregar::testing::namedControl;
using agregar::testing::whenModal;

namespace {

// Three detail bands, each as tall as the room between header and footer: three pages.
BandReport threePageReport()
{
    BandReport report;
    report.header.height = 10;
    report.header.elements.push_back(
        ReportLabel { {}, { 0, 2 }, "Cabeçalho", {}, 0, Qt::AlignLeft, Qt::black });
    report.footer.height = 10;
    report.footer.elements.push_back(ReportLine { { 0, 0 }, 200, 0.75, Qt::black });
    // The 20 is the header's 10 plus the footer's 10. A band then fills a page's room exactly, so
    // a second one cannot fit beside it and three bands give three pages.
    const double room = report.pageSize.height() - report.margins.top() - report.margins.bottom() - 20;
    for (const char *name : { "Primeira", "Segunda", "Terceira" }) {
        ReportBand band;
        band.height = room;
        band.elements.push_back(
            ReportLabel { {}, { 20, 20 }, name, { "Arial", 40, true }, 0, Qt::AlignLeft, Qt::black });
        // Stands 20 above the band's lower edge, so the page has content at both ends.
        band.elements.push_back(
            ReportLabel { {}, { 20, room - 20 }, "fim", {}, 0, Qt::AlignLeft, Qt::black });
        report.details.push_back(band);
    }
    return report;
}

// Where the vertical scroll bar should stand after a key. The first four values index the array in
// keysInThePageField, so their order must match it; Anywhere has no entry there.
enum Position { Top, Bottom, OneStep, TenSteps, Anywhere };

} // namespace

class PreviewWindowTest : public QObject
{
    Q_OBJECT

    BandReport report;
    // Counts runs of the report, not pages: one showing of the three-page report raises it by 1.
    int produced = 0;
    std::unique_ptr<TCF_PreviewXE> preview;

    // These accessors search the current window on each call, so they follow the new window that
    // init makes. They dereference preview and may be used only between init and cleanup.
    ReportViewer &viewer() { return namedControl<ReportViewer>(*preview, "ppViewer1"); }
    QScrollBar &vertical() { return *viewer().verticalScrollBar(); }
    TNumEdit &pageField() { return namedControl<TNumEdit>(*preview, "NumEdit1"); }
    QComboBox &zoomBox() { return namedControl<QComboBox>(*preview, "AdrockComboBox1"); }

    // Picks the entry with a click in the open list, as a user does, instead of setting the index.
    // The caption must be in the list: findText gives -1 for an unknown one, and the click then
    // has no item to aim at.
    void chooseZoom(const QString &caption)
    {
        QComboBox &zoom = zoomBox();
        zoom.showPopup();
        QAbstractItemView &list = *zoom.view();
        // The item's rectangle is taken once the list is on screen and laid out.
        QTRY_VERIFY(list.isVisible());
        const QModelIndex item = list.model()->index(zoom.findText(caption), 0);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(item).center());
        QTRY_VERIFY(!list.isVisible());
    }

private slots:
    void init()
    {
        produced = 0;
        report = threePageReport();
        // The hook has to be in place before the window is shown, because the first showing
        // already counts as 1.
        report.beforePrint = [this] { ++produced; };
        preview = std::make_unique<TCF_PreviewXE>(FormatSettings::brazilian());
        preview->setReport(report);
        preview->resize(800, 600);
        preview->show();
        // Focus checks need an active window: hasFocus is false in an inactive one.
        QVERIFY(QTest::qWaitForWindowActive(preview.get()));
        // The pages may come some time after show returns. Waiting for the count keeps a test from
        // starting on an empty viewer.
        QTRY_COMPARE(produced, 1);
    }

    // Destroys the window before the next init assigns a new value to the report it was given.
    void cleanup() { preview.reset(); }

    void opensOnTheFirstPageAtPageWidth()
    {
        QCOMPARE(viewer().PageCount(), 3);
        QCOMPARE(viewer().AbsolutePageNo(), 1);
        QVERIFY(pageField().hasFocus());
        QCOMPARE(pageField().text(), QString("1"));
        QCOMPARE(zoomBox().currentText(), QString("Largura da Página"));
        QCOMPARE(viewer().ZoomSetting(), ReportViewer::zsPageWidth);
        QCOMPARE(namedControl<QLabel>(*preview, "L_Status").text(), viewer().Status());
        // Two empty texts would also compare equal above, so this check gives that comparison its
        // meaning.
        QVERIFY(!viewer().Status().isEmpty());
    }

    // The toolbar's groups keep to their contents however wide the window is.
    void toolbarGroupsAreAsWideAsTheirContents()
    {
        // Much wider than the 800 set in init, so a group that stretches with the window would
        // exceed its size hint.
        preview->resize(1400, 700);
        QTRY_COMPARE(preview->width(), 1400);
        const QList<QGroupBox *> groups = preview->findChildren<QGroupBox *>();
        // Without this count the loop would pass even if no group were found.
        QCOMPARE(groups.size(), 2);
        for (const QGroupBox *group : groups)
            QVERIFY2(group->width() <= group->sizeHint().width(),
                qPrintable(QString("%1: %2 for %3")
                               .arg(group->title())
                               .arg(group->width())
                               .arg(group->sizeHint().width())));
    }

    void menuNamesItsKeys()
    {
        // Held until the test ends, because the native names of keys go through Qt's translations.
        const auto portuguese = agregar::testing::installQtPortuguese();
        QStringList items;
        for (const QAction *item : namedControl<QMenu>(*preview, "PopupMenu1").actions()) {
            if (!item->isSeparator())
                items << item->text() + " " + item->shortcut().toString(QKeySequence::NativeText);
        }
        QCOMPARE(
            items, QStringList({ "Imprime Ctrl+P", "Ir para página ... Ctrl+G", "Zoom Ctrl+Z", "Sair Esc" }));
    }

    void pagesAreProducedOncePerShowing()
    {
        // Moving the focus by shortcut must leave the produced pages alone, so the count is still
        // 1 after both keys.
        QTest::keyClick(preview.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(zoomBox().hasFocus());
        QTest::keyClick(preview.get(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(pageField().hasFocus());
        QCOMPARE(produced, 1);

        chooseZoom("50%");
        preview->hide();
        preview->show();
        QVERIFY(QTest::qWaitForWindowActive(preview.get()));
        QTRY_COMPARE(produced, 2);
        // The 50% chosen before hiding is not kept: a new showing puts the list back on its first
        // entry.
        QCOMPARE(zoomBox().currentIndex(), 0);
    }

    // From the bottom of page 2: another page typed shows from its top; the page shown, typed
    // again, stays where it was read.
    void enterGoesToTheTypedPage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("position");
        QTest::newRow("third") << "3" << 3 << int(Top);
        // Numbers outside 1 to 3 go to the nearest page: 7 gives 3, and 0 in the next row gives 1.
        QTest::newRow("beyond the last") << "7" << 3 << int(Top);
        QTest::newRow("zero") << "0" << 1 << int(Top);
        QTest::newRow("the page shown") << "2" << 2 << int(Bottom);
    }

    void enterGoesToTheTypedPage()
    {
        QFETCH(QString, typed);
        QFETCH(int, page);
        QFETCH(int, position);
        viewer().GotoPage(2);
        // On a page that fits the window, top and bottom would both be 0 and the position check
        // could not tell them apart.
        QVERIFY(vertical().maximum() > 0);
        vertical().setValue(vertical().maximum());
        // The field already holds the 2 of the page shown; without clearing, a typed 3 could
        // become 23.
        pageField().clear();
        QTest::keyClicks(&pageField(), typed);
        QTest::keyClick(&pageField(), Qt::Key_Return);
        QCOMPARE(viewer().AbsolutePageNo(), page);
        // The maximum is read after the key, so it belongs to the page now shown.
        QCOMPARE(vertical().value(), position == Top ? 0 : vertical().maximum());
        // The page-change event writes the shown page back into the field.
        QCOMPARE(pageField().text(), QString::number(page));
        QVERIFY(pageField().hasFocus());
    }

    // 99999999999 does not fit a 32-bit integer, so unlike 7 it is not brought back to the last
    // page: an error box appears and page 2 stays.
    void pageTooLargeForAnIntegerIsAConversionError()
    {
        // Must exist before Return is pressed: it records the box's text, with E: for an error,
        // where a real box would wait for a click.
        testing::RecordingMessageBoxes boxes;
        viewer().GotoPage(2);
        pageField().setText("99999999999");
        QTest::keyClick(&pageField(), Qt::Key_Return);
        QCOMPARE(boxes.shown, QStringList { "E: '99999999999' não é um valor inteiro válido." });
        QCOMPARE(viewer().AbsolutePageNo(), 2);
    }

    // The keys are pressed in the page field but act on the page. Ctrl+End and Ctrl+Home change to
    // the last and first page; with Shift or Alt added, the rows expect a move within the page
    // shown.
    void keysInThePageField_data()
    {
        QTest::addColumn<int>("startPage");
        QTest::addColumn<bool>("startAtBottom");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("position");
        // A row's values must have exactly the type of their column, hence the int copies and the
        // casts of the enum values.
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("page down at the bottom")
            << 2 << true << int(Qt::Key_PageDown) << none << 3 << int(Top);
        QTest::newRow("page down inside")
            << 2 << false << int(Qt::Key_PageDown) << none << 2 << int(TenSteps);
        // Going back enters the earlier page at its end: from the top of page 3 to the bottom of
        // page 2.
        QTest::newRow("page up at the top") << 3 << false << int(Qt::Key_PageUp) << none << 2 << int(Bottom);
        QTest::newRow("ctrl end") << 1 << false << int(Qt::Key_End) << ctrl << 3 << int(Anywhere);
        QTest::newRow("shift ctrl end")
            << 1 << false << int(Qt::Key_End) << int(ctrl | Qt::ShiftModifier) << 1 << int(Bottom);
        QTest::newRow("end") << 2 << false << int(Qt::Key_End) << none << 2 << int(Bottom);
        QTest::newRow("ctrl home") << 3 << true << int(Qt::Key_Home) << ctrl << 1 << int(Anywhere);
        QTest::newRow("alt ctrl home")
            << 3 << true << int(Qt::Key_Home) << int(ctrl | Qt::AltModifier) << 3 << int(Top);
        QTest::newRow("down") << 1 << false << int(Qt::Key_Down) << none << 1 << int(OneStep);
    }

    void keysInThePageField()
    {
        QFETCH(int, startPage);
        QFETCH(bool, startAtBottom);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, page);
        QFETCH(int, position);
        viewer().GotoPage(startPage);
        // Ensures that ten steps from the top stop short of the end. Otherwise the bar would be
        // cut off at its maximum and TenSteps would look like Bottom.
        QVERIFY(vertical().maximum() > 10 * vertical().singleStep());
        vertical().setValue(startAtBottom ? vertical().maximum() : 0);

        QTest::keyClick(&pageField(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(viewer().AbsolutePageNo(), page);
        QCOMPARE(pageField().text(), QString::number(page));
        // Filled after the key press, so that the maximum is that of the page now shown. The
        // entries follow the order of Position: Top is 0, TenSteps is 3.
        const int expected[]
            = { 0, vertical().maximum(), vertical().singleStep(), 10 * vertical().singleStep() };
        // Anywhere is 4, one past the last entry, and must not be used as an index.
        if (position != Anywhere)
            QCOMPARE(vertical().value(), expected[position]);
    }

    void zoomList()
    {
        chooseZoom("Página Inteira");
        QCOMPARE(viewer().ZoomSetting(), ReportViewer::zsWholePage);
        // A page that is wholly in view leaves nothing to scroll in either direction.
        QCOMPARE(vertical().maximum(), 0);
        QCOMPARE(viewer().horizontalScrollBar()->maximum(), 0);

        chooseZoom("Tamanho Normal");
        QVERIFY(pageField().hasFocus());
        // The scale at normal size is the yardstick: 50% must give half of it and 100% the same
        // value again.
        const double normal = viewer().pixelsPerMm();
        QCOMPARE(viewer().ZoomSetting(), ReportViewer::zsPercentage);
        // Chosen before 100% so that the later choice really has to change the scale back.
        chooseZoom("50%");
        QCOMPARE(viewer().pixelsPerMm(), normal / 2);
        chooseZoom("100%");
        QVERIFY(pageField().hasFocus());
        QCOMPARE(viewer().pixelsPerMm(), normal);
        QCOMPARE(viewer().ZoomPercentage(), 100);
    }

    void escapeClosesFromAnywhere()
    {
        QTest::keyClick(preview.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(zoomBox().hasFocus());
        // Sent to the zoom list, which has the focus and could take Escape for itself, to show
        // that the window still closes.
        QTest::keyClick(&zoomBox(), Qt::Key_Escape);
        QVERIFY(!preview->isVisible());
    }

    void executeShowsTheReportMaximisedUntilClosed()
    {
        // Execute has to show the window itself, so the one opened by init is hidden first.
        preview->hide();
        int pagesWhenClosed = 0;
        // Registered before Execute, which returns only once the window is closed. The second
        // function is the condition for acting: the viewer must have reached page 1, so the page
        // count is not read too early.
        const auto watch = whenModal<TCF_PreviewXE>(
            [&](TCF_PreviewXE &window) {
                pagesWhenClosed = namedControl<ReportViewer>(window, "ppViewer1").PageCount();
                QVERIFY(window.isMaximized());
                QTest::mouseClick(&namedControl<QToolButton>(window, "B_Sair"), Qt::LeftButton);
            },
            [](TCF_PreviewXE &window) {
                return namedControl<ReportViewer>(window, "ppViewer1").AbsolutePageNo() == 1;
            });
        preview->Execute(report);
        QVERIFY(watch->acted());
        QCOMPARE(pagesWhenClosed, 3);
        // One run from the showing in init and one from Execute.
        QCOMPARE(produced, 2);
    }

    void printOpensThePrintDialogWithPdf()
    {
        if (QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("No printer here: Imprime offers a PDF instead (printWithoutAPrinterOffersAPdf).");
        // Changed after init handed over the report, so the print command has to see the report's
        // present state.
        report.allowPrintToFile = true;
        bool offered = false;
        const auto watch = whenModal<QPrintDialog>([&](QPrintDialog &dialog) {
            offered = dialog.testOption(QAbstractPrintDialog::PrintToFile);
            // Rejecting ends the dialog without printing and lets the key press below return.
            dialog.reject();
        });
        QTest::keyClick(preview.get(), Qt::Key_P, Qt::ControlModifier);
        // Stays false if no dialog appeared, so this also proves that the dialog opened.
        QVERIFY(offered);
    }

    void printWithoutAPrinterOffersAPdf_data()
    {
        QTest::addColumn<bool>("fileAllowed");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("suggested"); // the report's own name for its PDF, in the folder
        const QString noPrinter = "Nenhuma impressora está instalada neste computador.";
        const QString question = "Q: " + noPrinter + "\n\nDeseja salvar o relatório em um arquivo PDF?";
        // An empty last column means that the report names no PDF of its own, and the suggestion
        // is then not checked.
        QTest::newRow("PDF chosen") << true << true << question << QString();
        QTest::newRow("PDF offered where the report says")
            << true << true << question << "Conferência AGREGAR-RS 01 2024-12.pdf";
        QTest::newRow("PDF declined") << true << false << question << QString();
        // Where no file is allowed a plain warning (W:) replaces the question (Q:), so there is
        // nothing to answer.
        QTest::newRow("no file allowed") << false << false << "W: " + noPrinter << QString();
    }

    // The platform's print dialog does nothing at all on Windows without a printer: the clerk is
    // told so in Portuguese and, where the report may go to a file, gets the PDF.
    void printWithoutAPrinterOffersAPdf()
    {
        QFETCH(bool, fileAllowed);
        QFETCH(bool, yes);
        QFETCH(QString, box);
        QFETCH(QString, suggested);
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("A printer is installed here: Imprime opens the print dialog.");
        report.allowPrintToFile = fileAllowed;
        agregar::testing::RecordingMessageBoxes boxes;
        boxes.answers = { yes };
        // Removed with its contents at the end of the row, so no PDF is left behind.
        QTemporaryDir folder;
        report.pdfPath = suggested.isEmpty() ? QString() : folder.filePath(suggested);
        // The path typed into the dialog: the report's own when it has one, otherwise a name made
        // up for the test.
        const QString pdf = suggested.isEmpty() ? folder.filePath("layout.pdf") : report.pdfPath;
        QString offeredFolder;
        QString offeredName;
        const auto watch = whenModal<QFileDialog>([&](QFileDialog &dialog) {
            offeredFolder = dialog.directory().absolutePath();
            // This is the object name of the name field in Qt's own file dialog, so the test needs
            // that dialog and not the platform's.
            offeredName = dialog.findChild<QLineEdit *>("fileNameEdit")->text();
            agregar::testing::typeNameAndEnter(dialog, pdf);
        });
        QTest::keyClick(preview.get(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(boxes.shown, QStringList { box });
        // The file dialog may appear, and the file may exist, only when a file is allowed and the
        // question was answered with yes.
        QCOMPARE(watch->acted(), fileAllowed && yes);
        QCOMPARE(QFileInfo::exists(pdf), fileAllowed && yes);
        if (!suggested.isEmpty()) {
            QCOMPARE(offeredFolder, folder.path());
            QCOMPARE(offeredName, suggested);
        }
        if (fileAllowed && yes) {
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // A PDF starts with these five characters; an empty file would already satisfy the
            // existence check.
            QVERIFY(file.read(5) == "%PDF-");
        }
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(PreviewWindowTest)
#include "test_preview_window.moc"
