#pragma once

#include "verify/FolderCheck.h"

#include <QJsonDocument>
#include <QString>

namespace agregar::verify {

// The findings grouped by file, each shown under its line, with a summary line per file. Control
// characters of the files' content are shown escaped.
QString checkReportText(const FolderCheck &check);
// One finding or one count of findings left out, on one line: where, severity and message.
QString checkIssueLine(const CheckIssue &issue);
QString omittedFindingsLine(const OmittedFindings &omitted);
QJsonDocument checkReportJson(const FolderCheck &check);

// What the closing message of an export run says of the check of its files: "A verificação
// encontrou N erros nos arquivos gerados: ..."; empty when it found none.
QString checkErrorsNotice(const FolderCheck &check);
// One line for the command line: "Verificação dos arquivos gerados: N erros e M avisos."
QString checkResultLine(const FolderCheck &check);

} // namespace agregar::verify
