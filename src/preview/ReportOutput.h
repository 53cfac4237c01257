#pragma once

#include <QString>

class QPagedPaintDevice;

namespace agregar::preview {

class ReportDocument;

// Draws pages first to last (counted from 1) on a paged device whose painter origin is the paper's
// top left corner, one device page each. False when the device cannot be painted on.
bool printDocument(const ReportDocument &document, QPagedPaintDevice &device, int firstPage, int lastPage);

// The whole document as a PDF file; throws FileError when the file cannot be written.
void writePdf(const ReportDocument &document, const QString &fileName);

} // namespace agregar::preview
