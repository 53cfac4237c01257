#pragma once

#include <QString>
#include <QStringList>

namespace agregar {

// The statements of the session and of the shared routines, line by line as they are sent to the
// ERP database.

// The role with its password: the whole text is a secret, never to be logged.
QStringList roleStatement(const QString &rolePassword);
const QStringList &nationalLanguageStatement();
// Takes :empresa (a number).
const QStringList &setEmpresaStatement();

namespace vorta7 {

const QStringList &logoStatement();
const QStringList &userStatement();
const QStringList &companyStatement();
const QStringList &serverClockStatement();
// Takes :Chave (a number).
const QStringList &keyListClearStatement();

// The key list's column for a value of each kind it takes.
enum class KeyListColumn { Numero, Data, Caracter };
// Takes :CHAVE (a number) and :DADOS (a value of the column's kind).
const QStringList &keyListInsertStatement(KeyListColumn column);

} // namespace vorta7
} // namespace agregar
