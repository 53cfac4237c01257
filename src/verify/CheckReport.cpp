/*
 * Turns a finished FolderCheck into text for people and JSON for programs. It only reads the
 * check: totals come from its errors() and warnings(), and nothing is checked again here. The text
 * report and the JSON walk the files in the same order, each giving a file's findings first and
 * then the summary of those left out. The single-line functions also stand alone, and the text
 * report indents their lines under each file.
 */
#include "verify/CheckReport.h"
#include "verify/ReportText.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

namespace agregar::verify {

namespace {

QString fileSummary(const FileCheck &file)
{
    if (!file.present)
        return file.fileName + QStringLiteral(": ausente");
    // The four values go in with one arg call, so a file name that happens to contain something
    // like %2 is not taken for a placeholder.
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
    // Each character is replaced by exactly one other, so the length stays the same and the carets
    // below the text still point at the right place.
    for (QChar &ch : text) {
        if (isControl(ch))
            ch = QChar(0xB7);
    }
    return text;
}

QString issueText(const CheckIssue &issue)
{
    QString text = QStringLiteral("  ") + checkIssueLine(issue) + QLatin1Char('\n');
    // Position 0 means the finding has no place within the line, so there is nothing to mark and
    // the message stands alone.
    if (issue.lineText.isEmpty() || issue.position == 0)
        return text;
    const QString indent(4, u' ');
    text += indent + printable(issue.lineText) + QLatin1Char('\n');
    // Positions count from 1: position 5 with length 3 gives four spaces after the indent and then
    // ^^^, under characters 5 to 7. A length of 0 still gets one caret.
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
    // Field and position are optional independently of each other. When one does not apply its
    // keys are left out, so readers must test for the key and not for a zero.
    if (issue.fieldNumber > 0) {
        object.insert(QStringLiteral("field"), issue.fieldNumber);
        object.insert(QStringLiteral("column"), issue.column);
    }
    if (issue.position > 0) {
        object.insert(QStringLiteral("position"), issue.position);
        object.insert(QStringLiteral("length"), issue.length);
        // Takes the raw characters, without the dots of the text report: position 5 with length 3
        // reads indexes 4 to 6.
        object.insert(QStringLiteral("text"), issue.lineText.mid(issue.position - 1, issue.length));
    }
    return object;
}

// What the conference shows of a present file: its invoices, sums (as exact decimal text with a
// point, "8695047.41", where a JSON number may not be exact) and digest.
void addFigures(QJsonObject &object, const FileCheck &file)
{
    object.insert(QStringLiteral("sha256"), QString::fromLatin1(file.sha256.toHex()));
    // A negative count means there are no figures for this file. The digest is still written, but
    // the documents and totals keys are absent, which differs from a count of 0.
    if (file.documents < 0)
        return;
    object.insert(QStringLiteral("documents"), file.documents);
    object.insert(QStringLiteral("documents_capped"), file.documentsCapped);
    QJsonArray totals;
    for (const ColumnTotal &total : file.totals) {
        QJsonObject sum { { QStringLiteral("column"), total.column },
            { QStringLiteral("unreadable"), total.unreadable } };
        // An overflowed sum is written as null, so a reader cannot mistake a wrong amount for the
        // total.
        sum.insert(QStringLiteral("sum"),
            total.overflowed ? QJsonValue() : QJsonValue(hundredthsText(total.hundredths, QLatin1Char('.'))));
        totals.append(sum);
    }
    object.insert(QStringLiteral("totals"), totals);
}

} // namespace

QString checkIssueLine(const CheckIssue &issue)
{
    QString where = issue.line > 0 ? QStringLiteral("linha %1").arg(issue.line) : QStringLiteral("arquivo");
    // Position and length become an inclusive range: position 10 with length 4 reads "posições 10
    // a 13". A finding without a field shows only its starting position, and one without a line is
    // attributed to the whole file.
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
    // The count is filled in first and the remaining three values together, so a percent sign in
    // the rule's text is not expanded.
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
        QJsonObject object {
            { QStringLiteral("file"), file.fileName },
            { QStringLiteral("present"), file.present },
            { QStringLiteral("lines"), file.lines },
            { QStringLiteral("errors"), file.errors() },
            { QStringLiteral("warnings"), file.warnings() },
            { QStringLiteral("issues"), issues },
            { QStringLiteral("omitted"), omitted },
        };
        // An absent file still gets its entry, with present set to false, but no digest, documents
        // or totals.
        if (file.present)
            addFigures(object, file);
        files.append(object);
    }
    // The folder is written as the check holds it, while the text report converts it to the
    // platform's separators.
    return QJsonDocument(QJsonObject {
        { QStringLiteral("folder"), check.folder },
        { QStringLiteral("errors"), check.errors() },
        { QStringLiteral("warnings"), check.warnings() },
        { QStringLiteral("files"), files },
    });
}

QString checkErrorsNotice(const FolderCheck &check)
{
    const qint64 errors = check.errors();
    // An empty string means there is nothing to announce. Warnings alone do not produce a notice.
    if (errors == 0)
        return QString();
    return QStringLiteral(
        "A verificação encontrou %1 %2 nos arquivos gerados: veja a Conferência antes de enviar.")
        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(errors),
            errors == 1 ? QStringLiteral("erro") : QStringLiteral("erros"));
}

QString checkResultLine(const FolderCheck &check)
{
    // The Brazilian locale is named outright so that the grouping does not follow the machine's
    // settings: 12345 shows as 12.345. Only a count of exactly 1 takes the singular, so zero reads
    // "0 erros".
    const QLocale brazilian(QLocale::Portuguese, QLocale::Brazil);
    return QStringLiteral("Verificação dos arquivos gerados: %1 %2 e %3 %4.")
        .arg(brazilian.toString(check.errors()),
            check.errors() == 1 ? QStringLiteral("erro") : QStringLiteral("erros"),
            brazilian.toString(check.warnings()),
            check.warnings() == 1 ? QStringLiteral("aviso") : QStringLiteral("avisos"));
}

} // namespace agregar::verify
