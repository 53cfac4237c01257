/*
 * Checks how report bands spread over pages, how dates are written by a format, and what the PDF
 * writer puts in its file. letterReport leaves a known height for details, so the page counts
 * follow from the band heights alone. produce() lays the bands out, and its pages are counted
 * directly or handed to writePdf and counted again in the file.
 */
#include "base/AgregarError.h"
#include "preview/BandReport.h"
#include "preview/ReportOutput.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace agregar;
using namespace agregar::preview;

namespace {

// Letter paper with 6.35 mm margins and 10 mm header and footer: 246.7 mm for details.
BandReport letterReport(const QList<double> &detailHeights)
{
    // Paper and margins stay at the report's defaults: 279.4 mm less 2 × 6.35 and 2 × 10 leaves
    // the 246.7.
    BandReport report;
    report.header.height = 10;
    report.footer.height = 10;
    for (const double height : detailHeights)
        report.details.push_back(ReportBand {
            height, { ReportLabel { {}, { 0, 0 }, "linha", {}, 0, Qt::AlignLeft, Qt::black } } });
    return report;
}

} // namespace

class BandReportTest : public QObject
{
    Q_OBJECT

private slots:
    void detailBandsFlowOverPages_data()
    {
        QTest::addColumn<QList<double>>("heights");
        QTest::addColumn<int>("pages");
        QTest::newRow("no details") << QList<double> {} << 1;
        QTest::newRow("two fit") << QList<double> { 100, 100 } << 1;
        // 100 + 150 = 250 is just over 246.7.
        QTest::newRow("second overflows") << QList<double> { 100, 150 } << 2;
        // A band of exactly the free height must fit, with no extra page from rounding.
        QTest::newRow("three full pages") << QList<double> { 246.7, 246.7, 246.7 } << 3;
        // 300 does not fit even an empty page. It must still take page one, with the band of 10 on
        // page two; moving it on would leave a blank page and make 3.
        QTest::newRow("too tall stays on its page") << QList<double> { 300, 10 } << 2;
    }

    void detailBandsFlowOverPages()
    {
        QFETCH(QList<double>, heights);
        QFETCH(int, pages);
        QCOMPARE(letterReport(heights).produce().pageCount(), pages);
    }

    void beforePrintRunsEachTimeBeforeTheLayout()
    {
        BandReport report = letterReport({});
        // Each call adds a band that stays: the first run lays out 200 mm, the second 400. A hook
        // run only once, or after the layout, would give one page both times.
        report.beforePrint = [&report] { report.details.push_back(ReportBand { 200, {} }); };
        QCOMPARE(report.produce().pageCount(), 1);
        QCOMPARE(report.produce().pageCount(), 2);
    }

    void dateTimeFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QChar>("dateSeparator");
        QTest::addColumn<QChar>("timeSeparator");
        QTest::addColumn<QString>("text");
        // The same mm is the month in the date but the minutes after hh: 03 and 07 here.
        QTest::newRow("issue date") << "dd/mm/yyyy hh:mm" << QChar('/') << QChar(':') << "05/03/2026 14:07";
        QTest::newRow("locale separators")
            << "dd/mm/yyyy hh:mm" << QChar('-') << QChar('.') << "05-03-2026 14.07";
        QTest::newRow("short forms") << "d/m/yy h:nn:ss" << QChar('/') << QChar(':') << "5/3/26 14:07:09";
        QTest::newRow("quoted text") << "'Dia' dd" << QChar('/') << QChar(':') << "Dia 05";
    }

    void dateTimeFormats()
    {
        QFETCH(QString, format);
        QFETCH(QChar, dateSeparator);
        QFETCH(QChar, timeSeparator);
        QFETCH(QString, text);
        FormatSettings settings = FormatSettings::brazilian();
        settings.dateSeparator = dateSeparator;
        settings.timeSeparator = timeSeparator;
        QCOMPARE(formatReportDateTime(format, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)), settings), text);
    }

    void pdfHasOneLetterPagePerPage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("relatorio.pdf");
        writePdf(letterReport({ 246.7, 246.7, 246.7 }).produce(), path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString pdf = QString::fromLatin1(file.readAll());
        QVERIFY(pdf.startsWith("%PDF-"));
        // The \b keeps the /Type /Pages node, which lists the pages, out of the count.
        QCOMPARE(pdf.count(QRegularExpression("/Type /Page\\b")), 3);
        // 215.9 × 279.4 mm in points.
        QCOMPARE(pdf.count(QRegularExpression("/MediaBox \\[0 0 612(\\.0+)? 792(\\.0+)?\\]")), 3);
    }

    void unwritablePdfIsAFileError()
    {
        // Qt's own warning is expected on the way; the test also fails if it does not come.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        QVERIFY_THROWS_EXCEPTION(
            FileError, writePdf(letterReport({}).produce(), "/nao/existe/relatorio.pdf"));
    }
};

QTEST_MAIN(BandReportTest)
#include "test_band_report.moc"
