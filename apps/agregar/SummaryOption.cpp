#include "SummaryOption.h"

#include "CommandLine.h"

#include "preview/ReportOutput.h"

#include <QDir>
#include <QFileInfo>

namespace agregar::cli {

void addSummaryOption(QCommandLineParser &parser)
{
    parser.addOption({ QStringLiteral("summary"),
        QStringLiteral("Grava também a conferência dos arquivos em PDF: linhas, documentos, totais, "
                       "SHA-256 e o resultado da verificação."),
        QStringLiteral("FILE.pdf") });
}

QString summaryFile(const QCommandLineParser &parser)
{
    const QString file = parser.value(QStringLiteral("summary"));
    if (parser.isSet(QStringLiteral("summary")) && file.isEmpty())
        throw UsageError(QStringLiteral("Informe o arquivo PDF da conferência com --summary ARQUIVO."));
    if (!file.isEmpty() && !QFileInfo(file).absoluteDir().exists())
        throw UsageError(QStringLiteral("Pasta do arquivo da conferência não encontrada: %1")
                             .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath())));
    return file;
}

void writeSummary(const QString &file, const exporting::ConferenceHeader &header,
    const exporting::FolderCheck &check, const FormatSettings &settings)
{
    preview::writePdf(exporting::conferenceReport(header, check, settings).produce(), file);
    err() << "Conferência gravada em " << QDir::toNativeSeparators(file) << Qt::endl;
}

} // namespace agregar::cli
