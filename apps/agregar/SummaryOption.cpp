/*
 * Handles the --summary option in three steps: declare it, validate its target before the command
 * does its work, and write the conference PDF at the end. The validation guards against
 * overwriting something valuable, so it compares the target with the database, with the exported
 * files and with whatever already exists under that name. An empty file name means that no report
 * was asked for.
 */
#include "SummaryOption.h"

#include "CommandLine.h"

#include "format/FileLayouts.h"
#include "preview/ReportOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace agregar::cli {

void addSummaryOption(QCommandLineParser &parser)
{
    parser.addOption({ QStringLiteral("summary"),
        QStringLiteral("Grava também a conferência dos arquivos em PDF: linhas, documentos, totais, "
                       "SHA-256 e o resultado da verificação."),
        QStringLiteral("FILE.pdf") });
}

namespace {

// Whether two names lead to one file: the same file when both exist, otherwise the same path.
bool sameFile(const QFileInfo &one, const QFileInfo &other)
{
    // Canonical paths resolve symbolic links, so a link and its target count as one file. They are
    // empty for missing files, which would make two different missing files look equal; hence the
    // path comparison below.
    if (one.exists() && other.exists())
        return one.canonicalFilePath() == other.canonicalFilePath();
    // cleanPath works on the text alone: /a/b/../c.pdf and /a/c.pdf compare equal.
    return QDir::cleanPath(one.absoluteFilePath()) == QDir::cleanPath(other.absoluteFilePath());
}

// Both the name, in any letter case, and the parent folder must match, so the same name in another
// folder is accepted. The file itself need not exist, which also covers one the export has yet to
// write.
bool isAgregarFileOf(const QFileInfo &file, const QString &folder)
{
    const bool named = format::agregarFileNames().contains(file.fileName(), Qt::CaseInsensitive);
    return named && sameFile(QFileInfo(file.absolutePath()), QFileInfo(folder));
}

// A file that exists is replaced only when it is a PDF already (an earlier conference), told by
// its first bytes; a folder, a device or a pipe is never a PDF.
bool isPdf(const QFileInfo &file)
{
    QFile existing(file.filePath());
    // isFile() comes first so that a pipe is never opened, which could block. An empty or
    // unreadable file fails the later tests and counts as not a PDF.
    return file.isFile() && existing.open(QIODevice::ReadOnly) && existing.read(5) == "%PDF-";
}

} // namespace

QString summaryFile(const QCommandLineParser &parser, const QString &folder, const QString &database)
{
    const QString file = parser.value(QStringLiteral("summary"));
    // An absent option and an empty value both read as empty text; isSet() tells them apart, so
    // only the second is an error.
    if (parser.isSet(QStringLiteral("summary")) && file.isEmpty())
        throw UsageError(QStringLiteral("Informe o arquivo PDF da conferência com --summary ARQUIVO."));
    if (file.isEmpty())
        return file;
    const QFileInfo info(file);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.absoluteDir().exists())
        throw UsageError(QStringLiteral("Pasta do arquivo da conferência não encontrada: %1")
                             .arg(QDir::toNativeSeparators(info.absolutePath())));
    // An empty database name means the caller has none to protect, and the comparison is skipped.
    if (!database.isEmpty() && sameFile(info, QFileInfo(database)))
        throw UsageError(
            QStringLiteral("O arquivo da conferência não pode ser o banco de dados: %1").arg(shown));
    if (isAgregarFileOf(info, folder))
        throw UsageError(
            QStringLiteral("O arquivo da conferência não pode ser um dos arquivos do AGREGAR-RS da pasta: %1")
                .arg(shown));
    // exists() follows links and is false for a link whose target is missing, so isSymLink() is
    // asked too. Such a link then fails isPdf and is refused, instead of the report being written
    // through it.
    if ((info.exists() || info.isSymLink()) && !isPdf(info))
        throw UsageError(
            QStringLiteral("O arquivo da conferência já existe e não é um PDF: %1 (escolha outro nome).")
                .arg(shown));
    return file;
}

void writeSummary(
    const QString &file, const verify::ConferenceHeader &header, const verify::FolderCheck &check)
{
    preview::writePdf(verify::conferenceReport(header, check).produce(), file);
    err() << "Conferência gravada em " << QDir::toNativeSeparators(file) << Qt::endl;
}

} // namespace agregar::cli
