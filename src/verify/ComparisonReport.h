/*
 * Declares the text and JSON reports of a folder comparison; both only read it.
 */
#pragma once

#include "verify/FolderComparison.h"

#include <QJsonDocument>
#include <QString>

namespace agregar::verify {

QString comparisonReportText(const FolderComparison &comparison);
QJsonDocument comparisonReportJson(const FolderComparison &comparison);

} // namespace agregar::verify
