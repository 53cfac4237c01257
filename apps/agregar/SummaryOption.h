#pragma once

#include "base/FormatSettings.h"
#include "export/ConferenceReport.h"

#include <QCommandLineParser>
#include <QString>

namespace agregar::cli {

// --summary FILE.pdf of export and check: the conference report written as a PDF.
void addSummaryOption(QCommandLineParser &parser);
// The file named by --summary, its folder checked before any work is done; empty without it.
QString summaryFile(const QCommandLineParser &parser);
// Writes the report and tells where on standard error; throws FileError when it cannot.
void writeSummary(const QString &file, const exporting::ConferenceHeader &header,
    const exporting::FolderCheck &check, const FormatSettings &settings);

} // namespace agregar::cli
