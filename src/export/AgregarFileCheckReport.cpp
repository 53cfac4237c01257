/*
 * Turns a finished FolderCheck into a report, as Portuguese text to read or as JSON for programs.
 * Both forms walk the files in the order the check lists them and give the listed findings before
 * the omitted ones. In the text each finding becomes one line built by checkIssueLine, followed by
 * the offending line and a row of carets when there is text to point at. The check is only read,
 * and its totals come from its own errors() and warnings().
 */
#include "export/AgregarFileCheck.h"
#include "export/FileCheckFindings_p.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace agregar::exporting {

using filecheck::counted;
using filecheck::escaped;
using filecheck::isControl;

namespace {

QString fileSummary(const FileCheck &file)
{
    // An absent file gets no counts, so it cannot be taken for an empty one with 0 lines and 0
    // errors.
    if (!file.present)
        return file.fileName + QStringLiteral(": ausente");
    // The counts include omitted findings, so they can exceed the number of findings listed below
    // this line.
    return QStringLiteral("%1: %2, %3, %4")
        .arg(file.fileName, counted(file.lines, "linha", "linhas"), counted(file.errors(), "erro", "erros"),
            counted(file.warnings(), "aviso", "avisos"));
}

QString severityName(CheckSeverity severity)
{
    return severity == CheckSeverity::Error ? QStringLiteral("erro") : QStringLiteral("aviso");
}

// Control characters would break the alignment of the marker, so they show as a dot.
QString printable(QString text)
{
    // Each character is replaced by exactly one other, so the length stays the same and the
    // finding's position still fits the text.
    for (QChar &ch : text) {
        if (isControl(ch))
            ch = QChar(0xB7);
    }
    return text;
}

QString issueText(const CheckIssue &issue)
{
    QString text = QStringLiteral("  ") + checkIssueLine(issue) + QLatin1Char('\n');
    // Without a kept line or a position there is nothing to mark, and the finding stays a single
    // line.
    if (issue.lineText.isEmpty() || issue.position == 0)
        return text;
    const QString indent(4, u' ');
    text += indent + printable(issue.lineText) + QLatin1Char('\n');
    // Position 5 with length 3 gives four spaces and "^^^", under characters 5 to 7. A length of 0
    // still gets one caret, so the place stays visible.
    text += indent + QString(issue.position - 1, u' ') + QString(std::max(1, issue.length), u'^')
        + QLatin1Char('\n');
    return text;
}

QString omittedText(const OmittedFindings &omitted)
{
    return QStringLiteral("  ") + omittedFindingsLine(omitted) + QLatin1Char('\n');
}

QJsonObject issueJson(const CheckIssue &issue)
{
    QJsonObject object {
        { QStringLiteral("line"), issue.line },
        { QStringLiteral("severity"),
            issue.severity == CheckSeverity::Error ? QStringLiteral("error") : QStringLiteral("warning") },
        { QStringLiteral("message"), issue.message },
    };
    // Readers must test for these keys: a finding about a line or the file has neither "field" nor
    // "column".
    if (issue.fieldNumber > 0) {
        object.insert(QStringLiteral("field"), issue.fieldNumber);
        object.insert(QStringLiteral("column"), issue.column);
    }
    if (issue.position > 0) {
        object.insert(QStringLiteral("position"), issue.position);
        object.insert(QStringLiteral("length"), issue.length);
        // Positions count from 1 and mid() from 0: position 5 with length 3 takes indexes 4 to 6.
        // When the line was not kept this is an empty string, though position and length are still
        // given.
        object.insert(QStringLiteral("text"), issue.lineText.mid(issue.position - 1, issue.length));
    }
    return object;
}

} // namespace

QString checkIssueLine(const CheckIssue &issue)
{
    QString where = issue.line > 0 ? QStringLiteral("linha %1").arg(issue.line) : QStringLiteral("arquivo");
    // The end position is inclusive, hence the -1: position 11 with length 4 reads "posições 11 a
    // 14".
    if (issue.fieldNumber > 0) {
        where += QStringLiteral(", campo %1 %2 (posições %3 a %4)")
                     .arg(issue.fieldNumber)
                     .arg(issue.column)
                     .arg(issue.position)
                     .arg(issue.position + issue.length - 1);
    } else if (issue.position > 0) {
        where += QStringLiteral(" (posição %1)").arg(issue.position);
    }
    return where + QStringLiteral(": ") + severityName(issue.severity) + QStringLiteral(": ")
        + escaped(issue.message);
}

QString omittedFindingsLine(const OmittedFindings &omitted)
{
    // A count of 12 warnings reads "... e mais 12 ocorrências (aviso: ...)", with the rule last.
    return QStringLiteral("... e mais %1 %2 (%3: %4)")
        .arg(omitted.count)
        .arg(omitted.count == 1 ? QStringLiteral("ocorrência") : QStringLiteral("ocorrências"),
            severityName(omitted.severity), escaped(omitted.rule));
}

QString checkReportText(const FolderCheck &check)
{
    QString text = QStringLiteral("Verificação dos arquivos do AGREGAR-RS em %1\n")
                       .arg(escaped(QDir::toNativeSeparators(check.folder)));
    for (const FileCheck &file : check.files) {
        text += QLatin1Char('\n') + fileSummary(file) + QLatin1Char('\n');
        for (const CheckIssue &issue : file.issues)
            text += issueText(issue);
        // The omitted counts close the file's block, after the findings that were kept.
        for (const OmittedFindings &omitted : file.omitted)
            text += omittedText(omitted);
    }
    text += QStringLiteral("\nResultado: %1, %2.\n")
                .arg(counted(check.errors(), "erro", "erros"), counted(check.warnings(), "aviso", "avisos"));
    return text;
}

QJsonDocument checkReportJson(const FolderCheck &check)
{
    QJsonArray files;
    // Absent files get an entry too, with "present" false, so a reader finds every file of the
    // check.
    for (const FileCheck &file : check.files) {
        QJsonArray issues;
        for (const CheckIssue &issue : file.issues)
            issues.append(issueJson(issue));
        QJsonArray omitted;
        for (const OmittedFindings &each : file.omitted)
            omitted.append(QJsonObject {
                { QStringLiteral("rule"), each.rule },
                { QStringLiteral("severity"),
                    each.severity == CheckSeverity::Error ? QStringLiteral("error")
                                                          : QStringLiteral("warning") },
                { QStringLiteral("count"), each.count },
            });
        files.append(QJsonObject {
            { QStringLiteral("file"), file.fileName },
            { QStringLiteral("present"), file.present },
            { QStringLiteral("lines"), file.lines },
            { QStringLiteral("errors"), file.errors() },
            { QStringLiteral("warnings"), file.warnings() },
            { QStringLiteral("issues"), issues },
            { QStringLiteral("omitted"), omitted },
        });
    }
    // The folder is written as the check holds it, while the text report shows it with native
    // separators.
    return QJsonDocument(QJsonObject {
        { QStringLiteral("folder"), check.folder },
        { QStringLiteral("errors"), check.errors() },
        { QStringLiteral("warnings"), check.warnings() },
        { QStringLiteral("files"), files },
    });
}

} // namespace agregar::exporting
