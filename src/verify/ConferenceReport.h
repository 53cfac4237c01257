#pragma once

#include "base/FormatSettings.h"
#include "export/ApuracaoAgregarCarnes.h"
#include "preview/BandReport.h"
#include "verify/FolderCheck.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace agregar::db {
class DatabaseConnection;
}

namespace agregar::verify {

// What the conference says of the run before the files: who, which period, when, where. A folder
// conferred on its own (agregar check) knows only the folder; the period then comes from the
// files' emission dates.
struct ConferenceHeader
{
    QString company; // "01 - RAZAO SOCIAL - CNPJ 00.000.000/0000-00"; empty when unknown
    QDate start; // the exported period; invalid when unknown
    QDate end;
    QDateTime generatedAt; // when the files were generated; invalid when unknown
    QString folder;
    QString companyCode; // "01"; empty when unknown
};

// The header of an export run that reached its files: the company as the session lists it.
ConferenceHeader exportConferenceHeader(
    db::DatabaseConnection &connection, const exporting::ExportInputs &inputs, const QDateTime &generatedAt);

// "Conferência AGREGAR-RS" on A4 paper, in Brazilian number and date formats whatever the machine's
// locale: the run, then for each of the six files its lines, invoices, findings, totals and
// SHA-256, then the findings of the check, capped as the check caps them, each led by its severity.
// Every page repeats the title and the company; the footer numbers the pages. Saved as PDF, it is
// offered in the export folder as "Conferência AGREGAR-RS <company> <yyyy-mm>.pdf".
preview::BandReport conferenceReport(const ConferenceHeader &header, const FolderCheck &check);

// A CNPJ (14 digits) or CPF (11 digits) as it is written on documents: 00.000.000/0000-00,
// 000.000.000-00; anything else as it is.
QString documentNumberText(const QString &digits);

// A total as the report writes it: hundredths with the settings' separators, two decimals, or a
// whole number for head counts without a fraction.
QString conferenceTotalText(const ColumnTotal &total, const FormatSettings &settings);

} // namespace agregar::verify
