/*
 * Checks the import layout report from its design figures up to the preview window that shows it.
 * The table in designedTexts() states what the page should say and where, and placedTexts()
 * flattens a report into a list that can be held against it; these tests need no session, because
 * designedReport() supplies fixed sources. Tests that need a real logo and user call openSession()
 * on the library that init() prepares, and only then take a LayoutReportSource from its
 * connection. Preview tests arm a watch before calling print(), since the watch acts on the modal
 * window while print() is still running.
 */
#include "base/AgregarError.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "preview/ui/ReportViewer.h"
#include "preview/ui/TCF_PreviewXE.h"
#include "preview/ui/TNumEdit.h"
#include "products/ImportLayoutReport.h"
#include "products/ui/ImportLayoutPrinter.h"
#include "support/Dialogs.h"
#include "support/ErpFixture.h"
#include "support/NamedControl.h"
#include "support/RecordingMessageBoxes.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using agregar::testing::saveScreenshot;
using namespace agregar;
using agregar::preview::ui::ReportViewer;
using agregar::preview::ui::TCF_PreviewXE;
using agregar::preview::ui::TNumEdit;
using agregar::testing::ErpFixture;
using agregar::testing::namedControl;

namespace {

// A one-colour picture encoded as BMP bytes, the form in which init() stores a logo in the
// database. The tests recognise a logo by its size, so the colour carries no meaning. The buffer
// has to be open for writing before save(), and the bytes are returned by value because the buffer
// ends with the function.
QByteArray bitmap(const QSize &size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(140, 20, 30));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return buffer.data();
}

// Acts on the preview once it shows its first page, then closes it with Esc.
std::unique_ptr<testing::ModalDialogWatch> whenPreviewShows(
    const std::function<void(TCF_PreviewXE &)> &action)
{
    return testing::whenModal<TCF_PreviewXE>(
        [action](TCF_PreviewXE &preview) {
            // A QVERIFY that fails inside the action returns from the action alone, so the Esc
            // below is still sent and the modal preview does not hang the test.
            action(preview);
            QTest::keyClick(&preview, Qt::Key_Escape);
        },
        [](TCF_PreviewXE &preview) {
            return namedControl<ReportViewer>(preview, "ppViewer1").AbsolutePageNo() == 1;
        });
}

// A text of the page as designed: a label, or the date and time of printing (its format as text).
struct PlacedText
{
    QString band;
    QString text;
    QPointF position;
    preview::ReportFont font;
    double boxWidth = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor color;
};

// Lists the texts band by band (header, details, footer) and, within a band, in the order of its
// elements. noOtherTextOnThePage() compares whole lists, so this order is part of the result.
// Elements that are neither a label nor a date and time, such as pictures, are passed over.
QList<PlacedText> placedTexts(preview::BandReport &report)
{
    QList<PlacedText> texts;
    const auto collect = [&texts](const QString &band, const preview::ReportBand &elements) {
        for (const preview::ReportElement &element : elements.elements) {
            if (const auto *label = std::get_if<preview::ReportLabel>(&element))
                texts.append({ band, label->text, label->position, label->font, label->boxWidth,
                    label->alignment, label->color });
            else if (const auto *when = std::get_if<preview::ReportDateTime>(&element))
                texts.append(
                    { band, when->format, when->position, when->font, 0, Qt::AlignLeft, when->color });
        }
    };
    collect("header", report.header);
    for (const preview::ReportBand &detail : report.details)
        collect("detail", detail);
    collect("footer", report.footer);
    return texts;
}

// Every text of the page, where it stands (mm from its band's top left) and in which font; the
// user label as designed, before printing replaces it.
struct DesignedText
{
    QString band;
    QString text;
    QPointF position;
    double points;
    bool bold;
    double boxWidth = 0; // 0: placed at the position, left aligned; otherwise centred in the box
};

using Figures = products::ImportLayoutFigures;

// The order of the rows matters: noOtherTextOnThePage() expects the report's own order, and
// textsStandInOrderInsideThePage() measures a row against the one before it. The texts must differ
// from one another, because textsOfThePage() finds an element by its text and accepts exactly one
// match. The table is static, so references and pointers to its rows stay valid between calls.
const QList<DesignedText> &designedTexts()
{
    static const QList<DesignedText> table = {
        { "detail", "Layout Importação Produtos AGREGAR Carnes RS", Figures::kTitle, 16, true,
            Figures::kTitleWidth },
        { "detail", "Informações gerais sobre a planilha de importação", Figures::kGeneralInformation, 10,
            true },
        { "detail", "Formato: Arquivo de extensão CSV com colunas separadas por ;", Figures::kFileFormat, 10,
            false },
        { "detail", "Colunas: ID, Código, Descrição, Espécie, Tipo, Alíquota, Sexo e Pauta",
            Figures::kColumns, 10, false },
        { "detail", "Exemplo:", Figures::kExampleCaption, 10, false },
        { "footer", "QUINTARA Software", Figures::kSoftwareName, 9, false },
        { "footer", "Usuário:", Figures::kUser, 9, false },
        { "footer", "Emissão:", Figures::kPrintedAtCaption, 9, false },
        { "footer", "dd/mm/yyyy hh:mm", Figures::kPrintedAt, 9, false },
    };
    return table;
}

// The height of a line of text in a font of that size, in millimetres.
double lineHeight(double points)
{
    // A point is 1/72 inch and an inch 25.4 mm: 10 points give about 3.53 mm, 16 points about 5.64
    // mm.
    return points * 25.4 / 72;
}

// A report without a database: no logo, and TESTE as the user. The callers read its elements
// without calling produce(), so the user label still has the bare text "Usuário:" that the table
// expects; once produced it would carry the name as well.
products::ImportLayoutReport designedReport()
{
    return products::ImportLayoutReport(
        { [] { return std::optional<QImage>(); }, [] { return QStringLiteral("TESTE"); } },
        FormatSettings::brazilian());
}

// topLevelWidgets() also lists hidden windows, so a preview that was closed but not destroyed
// still counts as alive.
bool previewAlive()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
        [](QWidget *window) { return qobject_cast<TCF_PreviewXE *>(window) != nullptr; });
}

} // namespace

class ImportLayoutReportTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    // Declared after the fixture, so it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<TGlobal_Library> library;

    // Logs the library in to the company with that code. It must come before
    // library->DBXConnection() is handed to a LayoutReportSource.
    void openSession(const QString &company)
    {
        library->DBSyncXE(ParameterBlock::fromAnsi(fixture->parameterBlock(company).constData()));
    }

private slots:
    // Runs before each test function and again for each data row, so a row starts from a fresh
    // database and a library without a session.
    void init()
    {
        fixture = std::make_unique<ErpFixture>();
        fixture->runScript(AGREGAR_SMALL_ERP_SQL);
        // The script has to run first, as the UPDATE needs company 1 to be there. Only that
        // company gets this logo; the tests use company 7 as the one without.
        fixture->exec(
            "UPDATE VORTA_FIS__EMPRESA SET LOGOTIPO = ? WHERE CODIGO_EMPRESA = 1", { bitmap({ 120, 40 }) });
        library = std::make_unique<TGlobal_Library>(FormatSettings::brazilian());
        library->setRolePassword(ErpFixture::kRolePassword);
    }

    void cleanup()
    {
        // The reverse of the order in init(): the library lets go of its session before the
        // database under it disappears.
        library.reset();
        fixture.reset();
    }

    void logoOfTheSessionCompanyAndUser_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QSize>("logo");
        QTest::newRow("company with a logo") << "1" << QSize(120, 40);
        QTest::newRow("company without a logo: empty box") << "7" << QSize();
    }

    void logoOfTheSessionCompanyAndUser()
    {
        QFETCH(QString, company);
        QFETCH(QSize, logo);
        openSession(company);
        products::ImportLayoutReport layout(
            products::LayoutReportSource::of(library->DBXConnection()), library->formatSettings());
        // A reference into layout, which therefore has to outlive it. The picture and the user
        // label are looked at after produce(), because producing fills them in.
        preview::BandReport &report = layout.report();
        const preview::ReportDocument document = report.produce();
        QCOMPARE(document.pageCount(), 1);
        // The data row marks "no logo" with an invalid QSize, which is -1 x -1, while a null
        // picture reports 0 x 0; hence the conversion.
        QCOMPARE(report.image("ppImage1")->picture.size(), logo.isValid() ? logo : QSize(0, 0));
        QCOMPARE(report.label("ppLabel1")->text, "Usuário: " + ErpFixture::kUser);
    }

    void textsOfThePage_data()
    {
        // The row carries an index instead of the fields, so the test looks the expected values up
        // in the same table.
        QTest::addColumn<int>("row"); // of designedTexts()
        for (int row = 0; row < designedTexts().size(); ++row)
            QTest::newRow(qPrintable(designedTexts().at(row).text)) << row;
    }

    void textsOfThePage()
    {
        QFETCH(int, row);
        const DesignedText &designed = designedTexts().at(row);
        products::ImportLayoutReport layout = designedReport();
        QList<PlacedText> matching;
        for (const PlacedText &placed : placedTexts(layout.report())) {
            if (placed.text == designed.text)
                matching << placed;
        }
        // Zero matches mean that the text is missing or changed, two that the lookup is ambiguous.
        // The check also returns before first() could be called on an empty list.
        QCOMPARE(matching.size(), 1);
        const PlacedText &placed = matching.first();
        QCOMPARE(placed.band, designed.band);
        QCOMPARE(placed.position, designed.position);
        QCOMPARE(placed.font.family, QString("Arial"));
        QCOMPARE(placed.font.pointSize, designed.points);
        QCOMPARE(placed.font.bold, designed.bold);
        QCOMPARE(placed.boxWidth, designed.boxWidth);
        // The alignment follows from the box: the title has a width and must be centred in it, the
        // other rows have width 0 and must be left aligned.
        QCOMPARE(placed.alignment,
            designed.boxWidth > 0 ? Qt::Alignment(Qt::AlignHCenter) : Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(placed.color, QColor(Qt::black));
    }

    // No text beyond those of the table, in the bands' order.
    void noOtherTextOnThePage()
    {
        // Band and text are joined, as in "detail: Exemplo:", so one comparison catches an extra
        // text, a lost one, a changed order and a text in the wrong band. The table has no header
        // rows, so a text in the header fails too.
        products::ImportLayoutReport layout = designedReport();
        QStringList onThePage;
        for (const PlacedText &placed : placedTexts(layout.report()))
            onThePage << placed.band + ": " + placed.text;
        QStringList designed;
        for (const DesignedText &text : designedTexts())
            designed << text.band + ": " + text.text;
        QCOMPARE(onThePage, designed);
    }

    // The figures that fix the page's look: the column of the detail texts, the title's top and
    // where the date of printing stands.
    void anchorsOfThePage()
    {
        // The numbers are written out on purpose: the other tests compare the report with Figures,
        // so a changed figure would move both sides together and pass there.
        QCOMPARE(Figures::kTextLeft, 33.338);
        QCOMPARE(Figures::kTitle, QPointF(33.338, 3.175));
        QCOMPARE(Figures::kPrintedAt, QPointF(176.847, 0.529));
    }

    // The detail texts stand in one column, top to bottom in reading order without overlapping,
    // above the example's picture, which ends inside its band; the footer's texts share a line,
    // left to right; nothing passes the right margin.
    void textsStandInOrderInsideThePage()
    {
        products::ImportLayoutReport layout = designedReport();
        // Positions count from the band's left edge, so the limit is the page width less both side
        // margins.
        const double printableWidth = layout.report().pageSize.width() - layout.report().margins.left()
            - layout.report().margins.right();
        const DesignedText *previous = nullptr;
        for (const DesignedText &text : designedTexts()) {
            // The right edge is known only for a text with a box. For the others boxWidth is 0 and
            // just their starting point is checked.
            QVERIFY2(text.position.x() + text.boxWidth < printableWidth, qPrintable(text.text));
            // At the change from detail to footer neither branch applies, so the first footer text
            // is not measured against the last detail text.
            if (previous && previous->band == text.band && text.band == QLatin1String("detail")) {
                QCOMPARE(text.position.x(), previous->position.x());
                // The title starts at 3.175 mm and its 16 points take 5.64 mm, so the next text
                // may not start above about 8.82 mm.
                QVERIFY2(text.position.y() >= previous->position.y() + lineHeight(previous->points),
                    qPrintable(text.text));
            } else if (previous && previous->band == text.band) {
                // Half a line is the tolerance for sharing a line: for 9 points that is 1.59 mm.
                QVERIFY2(qAbs(text.position.y() - previous->position.y()) < lineHeight(text.points) / 2,
                    qPrintable(text.text));
                QVERIFY2(text.position.x() > previous->position.x(), qPrintable(text.text));
            }
            previous = &text;
        }
        // The 10 is the point size of the "Exemplo:" row in the table, so the picture must begin
        // at least 3.53 mm below the top of that caption.
        QVERIFY(Figures::kExampleCaption.y() + lineHeight(10) <= Figures::kExample.top());
        QVERIFY(Figures::kExample.bottom() <= Figures::kDetailHeight);
        QVERIFY(Figures::kExample.right() < printableWidth);
    }

    // A DatabaseError from the logo source must not get out of the report: the page is still
    // produced, with an empty box and with the user's name.
    void failingLogoFetchLeavesTheBoxEmpty()
    {
        products::ImportLayoutReport layout({ []() -> std::optional<QImage> {
                                                 throw DatabaseError(
                                                     "ORA-03113: end-of-file on communication channel");
                                             },
                                                [] { return QStringLiteral("ANA"); } },
            FormatSettings::brazilian());
        QCOMPARE(layout.report().produce().pageCount(), 1);
        QVERIFY(layout.report().image("ppImage1")->picture.isNull());
        QCOMPARE(layout.report().label("ppLabel1")->text, QString("Usuário: ANA"));
    }

    void printingTwiceFetchesTheLogoOnce()
    {
        openSession("1");
        const products::LayoutReportSource session
            = products::LayoutReportSource::of(library->DBXConnection());
        // The counters are captured by reference and declared before the printer, so they outlive
        // its sources. The user source appends its count to the name, which makes the first print
        // read TESTE1 and the second TESTE2; a label kept from the first print would show up.
        int logoFetches = 0;
        int userReads = 0;
        products::ui::ImportLayoutPrinter printer({ [&] {
                                                       ++logoFetches;
                                                       return session.companyLogo();
                                                   },
                                                      [&] {
                                                          ++userReads;
                                                          return session.userName()
                                                              + QString::number(userReads);
                                                      } },
            FormatSettings::brazilian());
        QStringList userLabels;
        // Runs while the preview is open, for both prints. The second time the logo has to be
        // present although it is not fetched again.
        const auto lookAt = [&](TCF_PreviewXE &preview) {
            userLabels << namedControl<ReportViewer>(preview, "ppViewer1").Report()->label("ppLabel1")->text;
            QVERIFY(!namedControl<ReportViewer>(preview, "ppViewer1")
                         .Report()
                         ->image("ppImage1")
                         ->picture.isNull());
            QVERIFY(namedControl<ReportViewer>(preview, "ppViewer1").Report()->allowPrintToFile);
        };

        auto watch = whenPreviewShows([&](TCF_PreviewXE &preview) {
            lookAt(preview);
            // The maximised size comes from the window system a moment after the window shows.
            QTRY_VERIFY(preview.width() > preview.screen()->availableGeometry().width() * 9 / 10);
            saveScreenshot(preview, "import_layout_preview_page_width");
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user, so the test emits it itself. After that choice the keyboard must be in
            // NumEdit1.
            namedControl<QComboBox>(preview, "AdrockComboBox1").setCurrentIndex(1);
            emit namedControl<QComboBox>(preview, "AdrockComboBox1").activated(1);
            QVERIFY(namedControl<TNumEdit>(preview, "NumEdit1").hasFocus());
            // The whole page fits: its scroll bars go once the viewer lays itself out again.
            QTRY_VERIFY(!namedControl<ReportViewer>(preview, "ppViewer1").verticalScrollBar()->isVisible());
            saveScreenshot(preview, "import_layout_preview_whole_page");
        });
        printer.print(nullptr);
        // Checked between the prints as well, so the second one cannot pass by finding the first
        // preview still there.
        QVERIFY(!previewAlive());
        watch = whenPreviewShows(lookAt);
        printer.print(nullptr);

        QCOMPARE(logoFetches, 1);
        QCOMPARE(userReads, 2);
        QCOMPARE(userLabels, QStringList({ "Usuário: TESTE1", "Usuário: TESTE2" }));
        QVERIFY(!previewAlive());
    }

    void failingUserQueryIsShownAndThePreviewReleased()
    {
        testing::RecordingMessageBoxes boxes;
        products::ui::ImportLayoutPrinter printer(
            { [] { return std::optional<QImage>(); },
                []() -> QString { throw DatabaseError("ORA-01012: not logged on"); } },
            FormatSettings::brazilian());
        // whenPreviewShows() would wait for page 1, which cannot be counted on when the user query
        // throws. This watch waits for the error box to be recorded instead, and then closes the
        // preview.
        const auto watch = testing::whenModal<TCF_PreviewXE>(
            [](TCF_PreviewXE &preview) { QTest::keyClick(&preview, Qt::Key_Escape); },
            [&boxes](TCF_PreviewXE &) { return !boxes.shown.isEmpty(); });
        printer.print(nullptr);
        QCOMPARE(boxes.shown, QStringList { "E: ORA-01012: not logged on" });
        QVERIFY(!previewAlive());
    }

    void pageImageForPeopleToCompare()
    {
        products::ImportLayoutReport layout(
            { [] {
                 return std::optional<QImage>(QImage::fromData(bitmap({ 300, 100 })));
             },
                [] { return QStringLiteral("TESTE"); } },
            FormatSettings::brazilian());
        // A fixed date and time keep the printed line the same from run to run, so two images can
        // be compared. The test itself verifies only that the image is saved; how it looks is left
        // to people.
        const preview::ReportDocument document
            = layout.report().produce(QDateTime(QDate(2026, 3, 5), QTime(14, 7)));
        // save() does not create directories, so the folder has to exist first.
        QDir().mkpath(AGREGAR_BINARY_DIR "/screenshots");
        QVERIFY(document.pageImage(0, 4, Qt::white)
                    .save(AGREGAR_BINARY_DIR "/screenshots/import_layout_page.png"));
        QCOMPARE(products::exampleSpreadsheetPicture().size(), QSize(893, 728));
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here, after the class.
QTEST_MAIN(ImportLayoutReportTest)
#include "test_import_layout_report.moc"
