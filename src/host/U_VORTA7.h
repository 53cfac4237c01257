#pragma once

#include <QImage>
#include <QString>
#include <QVariant>
#include <optional>

namespace agregar {

namespace db {
class DatabaseConnection;
}

// Routines shared by the windows. The database ones run one statement each on the session's
// main connection and let database errors through, except the logo, which never fails.
namespace vorta7 {

std::optional<QImage> GetLogotipoEmpresa(db::DatabaseConnection &connection);
QString GetUsuario(db::DatabaseConnection &connection);
QVariant GetEmpresa(db::DatabaseConnection &connection);
// Days since 30 December 1899, the fraction being the time of day.
double GetDataHoraServidor(db::DatabaseConnection &connection);
void LimpaClausulaIn(db::DatabaseConnection &connection, qint32 chave);
// Raises "Tipo de dado inválido!" for a value of a type the key list does not take.
void InsereClausulaIn(db::DatabaseConnection &connection, qint32 chave, const QVariant &value);

// Replaces old by new from left to right, never searching again what new brought in.
QString SubstituiTexto(const QString &text, const QString &oldText, const QString &newText);
// SubstituiTexto on every line of a statement.
void SubstituiNoSQL(QStringList &lines, const QString &oldText, const QString &newText);
// Pads on the left with "0" / on the right with blanks up to width; never cuts.
QString ZerosEsquerda(const QString &text, int width);
QString EspacosDireita(const QString &text, int width);

} // namespace vorta7
} // namespace agregar
