/*
 * Draws a report's pages on a paged device, with one painter kept open across the whole range.
 * writePdf is the file case: it sets up a writer and runs printDocument over every page.
 */
#include "preview/ReportOutput.h"

#include "base/AgregarError.h"
#include "base/Log.h"
#include "preview/BandReport.h"

#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace agregar::preview {

bool printDocument(const ReportDocument &document, QPagedPaintDevice &device, int firstPage, int lastPage)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHints(
        QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const double pixelsPerMm = device.logicalDpiX() / 25.4;
    for (int page = firstPage; page <= lastPage; ++page) {
        // The device opens with a page ready, so a new one is asked for only between pages.
        if (page > firstPage)
            device.newPage();
        document.paintPage(page - 1, painter, pixelsPerMm);
    }
    qCInfo(log::preview) << "relatório impresso: páginas" << firstPage << "a" << lastPage;
    return painter.end();
}

void writePdf(const ReportDocument &document, const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setTitle(document.title());
    writer.setPageSize(QPageSize(document.pageSize(), QPageSize::Millimeter));
    // Without margins the painter's origin is the paper's corner, which printDocument counts on.
    writer.setPageMargins(QMarginsF());
    if (!printDocument(document, writer, 1, document.pageCount()))
        throw FileError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".")
                            .arg(QDir::toNativeSeparators(fileName)));
}

} // namespace agregar::preview
