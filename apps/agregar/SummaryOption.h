#pragma once

#include "verify/ConferenceReport.h"

#include <QCommandLineParser>
#include <QString>

namespace agregar::cli {

// --summary FILE.pdf of export and check: the conference report written as a PDF.
void addSummaryOption(QCommandLineParser &parser);
// The file named by --summary, checked before any work is done: its folder exists, and it is
// neither the database, nor one of the AGREGAR-RS files of folder, nor an existing file that is
// not a PDF (UsageError otherwise). Empty without the option.
QString summaryFile(
    const QCommandLineParser &parser, const QString &folder, const QString &database = QString());
// Writes the report and tells where on standard error; throws FileError when it cannot.
void writeSummary(
    const QString &file, const verify::ConferenceHeader &header, const verify::FolderCheck &check);

} // namespace agregar::cli
