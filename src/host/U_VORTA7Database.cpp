/*
 * Runs the shared statements on the connection the caller passes, each through a local
 * SqlStatement. The readers open a query and convert one column of its current row. The key list
 * works by a number: LimpaClausulaIn deletes the rows under it, and InsereClausulaIn adds one row
 * per call, in the column that keyListColumnFor picks from the value's type.
 */
#include "host/U_VORTA7.h"

#include "base/AgregarError.h"
#include "base/Cp1252.h"
#include "base/OleDate.h"
#include "db/DatabaseConnection.h"
#include "db/SqlStatement.h"
#include "host/SessionStatements.h"

#include <optional>

namespace agregar::vorta7 {
namespace {

// The key list takes 16- and 32-bit signed and 8-bit unsigned integers, single and double
// floats, date-times and texts; every other type (Boolean, 64-bit, unsigned 16/32-bit, Null...)
// is refused.
std::optional<KeyListColumn> keyListColumnFor(const QVariant &value)
{
    // A null value is refused even when its type is one of those below, so this test comes before
    // the switch.
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return KeyListColumn::Numero;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return KeyListColumn::Data;
    case QMetaType::QByteArray:
    case QMetaType::QString:
        return KeyListColumn::Caracter;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QImage> GetLogotipoEmpresa(db::DatabaseConnection &connection)
{
    // A missing logo must never stop a report: every failure gives no image.
    try {
        db::SqlStatement query(connection, logoStatement());
        query.open();
        if (query.eof())
            return std::nullopt;
        const QVariant logo = query.value(QStringLiteral("LOGOTIPO"));
        if (logo.isNull())
            return std::nullopt;
        QImage image;
        // The format is fixed, so a logo stored as anything but a BMP gives no image.
        if (!image.loadFromData(logo.toByteArray(), "BMP"))
            return std::nullopt;
        return image;
    } catch (...) {
        // Catches database errors too, since the statement is made and opened inside the try.
        return std::nullopt;
    }
}

QString GetUsuario(db::DatabaseConnection &connection)
{
    db::SqlStatement query(connection, userStatement());
    query.open();
    return query.value(QStringLiteral("USER")).toString();
}

QVariant GetEmpresa(db::DatabaseConnection &connection)
{
    db::SqlStatement query(connection, companyStatement());
    query.open();
    // toInt gives 0 for a null or unreadable value, so the caller gets a valid integer variant in
    // that case too.
    return QVariant(query.value(QStringLiteral("EMPRESA")).toInt());
}

double GetDataHoraServidor(db::DatabaseConnection &connection)
{
    db::SqlStatement query(connection, serverClockStatement());
    query.open();
    const QDateTime now = query.value(QStringLiteral("Data")).toDateTime();
    query.close();
    // Noon on 31 December 1899 would be 1.5.
    return oledate::fromDateTime(now);
}

void LimpaClausulaIn(db::DatabaseConnection &connection, qint32 chave)
{
    db::SqlStatement statement(connection, keyListClearStatement());
    statement.bindInteger(QStringLiteral("Chave"), chave);
    statement.execute();
}

void InsereClausulaIn(db::DatabaseConnection &connection, qint32 chave, const QVariant &value)
{
    const std::optional<KeyListColumn> column = keyListColumnFor(value);
    // Thrown before a statement is made, so a refused value sends nothing to the database.
    if (!column)
        throw AgregarError(QStringLiteral("Tipo de dado inválido!"));
    db::SqlStatement statement(connection, keyListInsertStatement(*column));
    statement.bindInteger(QStringLiteral("CHAVE"), chave);
    // Bytes are taken as Windows-1252 and bound as text, to suit the CARACTER column; other values
    // are bound unchanged.
    statement.bindVariant(QStringLiteral("DADOS"),
        value.typeId() == QMetaType::QByteArray ? QVariant(cp1252::decode(value.toByteArray())) : value);
    statement.execute();
}

} // namespace agregar::vorta7
