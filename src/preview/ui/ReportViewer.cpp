/*
 * Shows one page of a produced report as an image inside a scroll area and prints the produced
 * pages. setReport only attaches a report; PrintToDevices has to run before there is anything to
 * show, move through or print. Page moves go through showPage, which keeps the number in range,
 * while zoom and size changes go straight to renderPage for the same page. The report is held by
 * plain pointer and read again for its page size and print options, so it must stay alive while it
 * is attached.
 */
#include "preview/ui/ReportViewer.h"

#include "base/AgregarError.h"
#include "host/ui/MessageBoxes.h"
#include "host/ui/NameOnlyFileDialog.h"
#include "preview/ReportOutput.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QStandardPaths>
#include <algorithm>

namespace agregar::preview::ui {

// The displayed page on the viewer's background.
class PageCanvas : public QWidget
{
public:
    using QWidget::QWidget;

    void setPage(const QImage &page)
    {
        m_page = page;
        // An empty page shrinks the canvas to nothing, margin included, leaving the bare
        // background.
        const int space = page.isNull() ? 0 : 2 * ReportViewer::kPageSpace;
        setFixedSize(page.size() + QSize(space, space));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        painter.drawImage(ReportViewer::kPageSpace, ReportViewer::kPageSpace, m_page);
    }

private:
    QImage m_page;
};

ReportViewer::ReportViewer(QWidget *parent)
    : QScrollArea(parent)
    , m_canvas(new PageCanvas)
{
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignCenter);
    // The scroll area takes ownership of the canvas here.
    setWidget(m_canvas);
    m_canvas->setPage(QImage());
}

void ReportViewer::setReport(BandReport *report)
{
    m_report = report;
    m_document.reset();
    m_pageNo = 0;
    renderPage();
}

void ReportViewer::PrintToDevices()
{
    if (!m_report)
        return;
    m_document = m_report->produce();
    // Page 0 matches no real page, so showPage(1) sees a change and draws the new pages even if
    // page 1 was already showing.
    m_pageNo = 0;
    showPage(1);
}

void ReportViewer::FirstPage()
{
    showPage(1);
}

void ReportViewer::PriorPage()
{
    showPage(m_pageNo - 1);
}

void ReportViewer::NextPage()
{
    showPage(m_pageNo + 1);
}

void ReportViewer::LastPage()
{
    showPage(PageCount());
}

void ReportViewer::GotoPage(int pageNo)
{
    const int shown = m_pageNo;
    showPage(pageNo);
    // Another page is read from its top: the place kept within the page before means nothing there.
    if (m_pageNo != shown)
        verticalScrollBar()->setValue(0);
}

void ReportViewer::showPage(int pageNo)
{
    if (!m_document)
        return;
    // PriorPage on page 1 asks for 0 and so stays on 1.
    const int page = std::clamp(pageNo, 1, PageCount());
    if (page != m_pageNo) {
        m_pageNo = page;
        renderPage();
        setStatus(QStringLiteral("Página %1 de %2").arg(m_pageNo).arg(PageCount()));
    }
    // Also when the page stays: whoever asked for another number sees the page that is shown.
    emit OnPageChange();
}

void ReportViewer::setZoomSetting(TppZoomSetting setting)
{
    m_zoomSetting = setting;
    renderPage();
}

void ReportViewer::setZoomPercentage(int percentage)
{
    m_zoomSetting = zsPercentage;
    m_zoomPercentage = percentage;
    renderPage();
}

double ReportViewer::pixelsPerMm() const
{
    const QSizeF page = m_report ? m_report->pageSize : QSizeF(215.9, 279.4);
    // maximumViewportSize is the room without scroll bars, so bars that come and go do not change
    // the scale. In page width mode the vertical bar's width is set aside either way: a 1000 pixel
    // viewport with a 17 pixel bar gives (1000 - 60 - 17) / 215.9, about 4.28 pixels per mm.
    const QSizeF room = maximumViewportSize() - QSize(2 * kPageSpace, 2 * kPageSpace);
    // At 96 dpi and 100% this is about 3.78 pixels per mm, so a page 215.9 mm wide takes 816
    // pixels.
    double scale = logicalDpiX() / 25.4 * m_zoomPercentage / 100.0;
    if (m_zoomSetting == zsPageWidth)
        scale = (room.width() - verticalScrollBar()->sizeHint().width()) / page.width();
    else if (m_zoomSetting == zsWholePage)
        scale = std::min(room.width() / page.width(), room.height() / page.height());
    // Never smaller than a thumbnail, whatever the window's size.
    return std::max(scale, 0.2);
}

void ReportViewer::renderPage()
{
    if (!m_document || m_pageNo < 1) {
        m_canvas->setPage(QImage());
        return;
    }
    m_canvas->setPage(m_document->pageImage(m_pageNo - 1, pixelsPerMm(), palette().color(QPalette::Base)));
}

void ReportViewer::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit OnStatusChange();
}

void ReportViewer::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Only the two fitted modes depend on the window's size; a percentage keeps its image.
    if (m_zoomSetting != zsPercentage)
        renderPage();
}

void ReportViewer::Print()
{
    if (!m_document)
        return;
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printWithoutPrinter();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_document->title());
    // Full page mode puts the painter's origin at the paper's corner, as printDocument requires.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(m_document->pageSize(), QPageSize::Millimeter));
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, m_report && m_report->allowPrintToFile);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    dialog.setMinMax(1, PageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 1;
    int last = PageCount();
    if (printer.printRange() == QPrinter::PageRange) {
        // A range of 3 to 99 in a report of 5 pages prints 3 to 5.
        first = std::max(first, printer.fromPage());
        last = std::min(last, printer.toPage());
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_pageNo;
    }
    if (!printDocument(*m_document, printer, first, last))
        throw AgregarError(QStringLiteral("Não foi possível imprimir o relatório."));
}

// Called from Print, which has checked that there are pages. A failed write leaves as the
// FileError of writePdf and passes through Print to its caller.
void ReportViewer::printWithoutPrinter()
{
    using Messages = agregar::ui::MessageBoxes;
    const QString noPrinter = QStringLiteral("Nenhuma impressora está instalada neste computador.");
    if (!m_report || !m_report->allowPrintToFile) {
        Messages::current().show(this, Messages::Kind::Warning, noPrinter);
        return;
    }
    if (!Messages::current().askYesNo(
            this, noPrinter + QStringLiteral("\n\nDeseja salvar o relatório em um arquivo PDF?")))
        return;
    // A missing folder costs only the folder: the dialog then starts in the user's documents but
    // still suggests the file name from pdfPath.
    const QFileInfo suggested(m_report->pdfPath);
    agregar::ui::NameOnlyFileDialog dialog(this, QStringLiteral("Salvar relatório em PDF"),
        m_report->pdfPath.isEmpty() || !suggested.absoluteDir().exists()
            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
            : suggested.absolutePath());
    dialog.setObjectName(QStringLiteral("SalvarPdf"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Arquivos PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(
        m_report->pdfPath.isEmpty() ? m_document->title() + QStringLiteral(".pdf") : suggested.fileName());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        writePdf(*m_document, dialog.selectedFiles().constFirst());
}

} // namespace agregar::preview::ui
