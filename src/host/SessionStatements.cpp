/*
 * Supplies the SQL texts that TGlobal_Library and the vorta7 routines load into a
 * db::SqlStatement. The fixed ones are built at their first call and then shared by reference,
 * while the role's text depends on its argument and is built anew each time. The names after the
 * colons and the column aliases are a contract with the callers, which bind and read by these
 * names.
 */
#include "host/SessionStatements.h"

namespace agregar {

QStringList roleStatement(const QString &rolePassword)
{
    return { QStringLiteral("SET ROLE VORTA_USER IDENTIFIED BY ") + rolePassword };
}

const QStringList &nationalLanguageStatement()
{
    static const QStringList lines = { QStringLiteral("BEGIN VORTA.SET_NLS_PARAMETERS; END;") };
    return lines;
}

const QStringList &setEmpresaStatement()
{
    static const QStringList lines = { QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;") };
    return lines;
}

namespace vorta7 {

const QStringList &logoStatement()
{
    // The company comes from the database session itself, so the result follows the last
    // SET_EMPRESA.
    static const QStringList lines = { QStringLiteral("SELECT LOGOTIPO FROM VORTA_FIS.EMPRESA"),
        QStringLiteral(" WHERE CODIGO_EMPRESA = VORTA.PKG_VORTA.GET_EMPRESA") };
    return lines;
}

const QStringList &userStatement()
{
    // USER is a reserved word in Oracle, so the alias needs its quotes; GetUsuario reads the
    // column by it.
    static const QStringList lines = { QStringLiteral("select user \"USER\" from dual") };
    return lines;
}

const QStringList &companyStatement()
{
    static const QStringList lines
        = { QStringLiteral("select VORTA.PKG_VORTA.Get_Empresa EMPRESA from dual") };
    return lines;
}

const QStringList &serverClockStatement()
{
    static const QStringList lines = { QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL") };
    return lines;
}

const QStringList &keyListClearStatement()
{
    static const QStringList lines = { QStringLiteral("DELETE VORTA.CLAUSULA_IN WHERE CHAVE = :Chave") };
    return lines;
}

const QStringList &keyListInsertStatement(KeyListColumn column)
{
    // Only the column's line differs: Data gives "INSERT INTO VORTA.CLAUSULA_IN ( CHAVE , DATA )
    // VALUES ( :CHAVE , :DADOS )", sent as three lines.
    const auto statement = [](const QString &columnLine) {
        return QStringList { QStringLiteral("INSERT INTO VORTA.CLAUSULA_IN ( CHAVE , "), columnLine,
            QStringLiteral("VALUES ( :CHAVE , :DADOS )") };
    };
    static const QStringList numero = statement(QStringLiteral("NUMERO ) "));
    static const QStringList data = statement(QStringLiteral("DATA )"));
    static const QStringList caracter = statement(QStringLiteral("CARACTER ) "));
    switch (column) {
    case KeyListColumn::Numero:
        return numero;
    case KeyListColumn::Data:
        return data;
    case KeyListColumn::Caracter:
        break;
    }
    return caracter;
}

} // namespace vorta7
} // namespace agregar
