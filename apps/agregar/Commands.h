/*
 * Declares the functions that run the tool's commands; each takes the command's arguments and
 * returns an exit code.
 */
#pragma once

#include <QStringList>

namespace agregar::cli {

int runExport(const QStringList &arguments);
int runImport(const QStringList &arguments);
int runDemoDb(const QStringList &arguments);
int runCheck(const QStringList &arguments);
int runCompare(const QStringList &arguments);
int runLayoutReport(const QStringList &arguments);

} // namespace agregar::cli
