/*
 * Records a file's findings in its FileCheck, up to findingsPerRule issues for each rule, and
 * counts the rest in omitted by rule and severity. The other add methods go through addIssue,
 * which applies that limit.
 */
#include "verify/Findings_p.h"

#include <algorithm>

namespace agregar::verify::filecheck {

void FileFindings::addIssue(const QString &rule, CheckSeverity severity, const ParsedLine *line, int field,
    int position, int length, const QString &message)
{
    // The count rises past the limit too: with a limit of 2, the third finding of a rule and those
    // after it go to omit.
    if (shownPerRule[rule]++ >= limits->findingsPerRule) {
        omit(rule, severity);
        return;
    }
    CheckIssue issue;
    issue.severity = severity;
    issue.message = message;
    issue.position = position;
    issue.length = length;
    if (line) {
        issue.line = line->number;
        if (position > 0)
            issue.lineText = line->text;
    }
    if (field >= 0) {
        issue.fieldNumber = field + 1;
        issue.column = shape->fields.at(field).column;
    }
    result->issues.append(issue);
}

void FileFindings::addLineIssue(
    const QString &rule, CheckSeverity severity, qint64 lineNumber, const QString &message)
{
    const ParsedLine line { lineNumber, QString(), {} };
    addIssue(rule, severity, &line, -1, 0, 0, message);
}

void FileFindings::addFieldIssue(
    const ParsedLine &line, int field, const Finding &finding, const QString &rule)
{
    // The line must hold this field whole, as at() needs a valid index.
    const Slice slice = line.fields.at(field);
    addIssue(rule.isEmpty() ? QStringLiteral("campo %1").arg(shape->fields.at(field).column) : rule,
        finding.severity, &line, field, slice.start + 1, slice.length, finding.message);
}

void FileFindings::addFileIssue(CheckSeverity severity, const QString &message)
{
    // Only issues without a line are compared, so a line's finding with the same words does not
    // silence the file's.
    const bool told = std::any_of(result->issues.cbegin(), result->issues.cend(),
        [&message](const CheckIssue &issue) { return issue.line == 0 && issue.message == message; });
    if (!told)
        addIssue(message, severity, nullptr, -1, 0, 0, message);
}

void FileFindings::omit(const QString &rule, CheckSeverity severity)
{
    for (OmittedFindings &omitted : result->omitted) {
        if (omitted.rule == rule && omitted.severity == severity) {
            ++omitted.count;
            return;
        }
    }
    result->omitted.append({ rule, severity, 1 });
}

} // namespace agregar::verify::filecheck
