#pragma once

#include "preview/BandReport.h"

#include <QScrollArea>
#include <optional>

namespace agregar::preview::ui {

class PageCanvas;

// Shows the pages of a band report one at a time, at a zoom, with room around the page; prints them.
class ReportViewer : public QScrollArea
{
    Q_OBJECT

public:
    enum TppZoomSetting { zsPageWidth, zsWholePage, zsPercentage };
    Q_ENUM(TppZoomSetting)

    static constexpr int kPageSpace = 30; // pixels around a page

    explicit ReportViewer(QWidget *parent = nullptr);

    BandReport *Report() const { return m_report; }
    // The viewer shows the report's pages once they are produced (PrintToDevices).
    void setReport(BandReport *report);
    // The attached report produces its pages (its before-print hook runs) into this viewer,
    // which then shows the first page.
    void PrintToDevices();

    // The displayed page, from 1 over the whole report; 0 before the pages are produced.
    int AbsolutePageNo() const { return m_pageNo; }
    int PageCount() const { return m_document ? m_document->pageCount() : 0; }
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    // A number outside the report shows the nearest page; another page shows from its top.
    void GotoPage(int pageNo);

    QString Status() const { return m_status; }

    TppZoomSetting ZoomSetting() const { return m_zoomSetting; }
    void setZoomSetting(TppZoomSetting setting);
    int ZoomPercentage() const { return m_zoomPercentage; }
    // Sets the percentage zoom mode.
    void setZoomPercentage(int percentage);
    // The scale the page is drawn at now.
    double pixelsPerMm() const;

    // The platform's print dialog for the produced pages; printing to a file (PDF) is offered when
    // the report allows it. Without any printer the clerk is told so in Portuguese (the platform's
    // dialog would fail silently on Windows) and, where the report allows a file, offered a PDF.
    void Print();

signals:
    void OnPageChange();
    void OnStatusChange();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPage(int pageNo);
    void renderPage();
    void setStatus(const QString &status);
    void printWithoutPrinter();

    BandReport *m_report = nullptr;
    std::optional<ReportDocument> m_document;
    int m_pageNo = 0;
    QString m_status;
    TppZoomSetting m_zoomSetting = zsPageWidth;
    int m_zoomPercentage = 100;
    PageCanvas *m_canvas = nullptr;
};

} // namespace agregar::preview::ui
