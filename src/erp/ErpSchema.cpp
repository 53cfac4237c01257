#include "erp/ErpSchema.h"

#include "base/AgregarError.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace agregar::erp {

namespace {

// Oracle's SCHEMA.OBJECT is SCHEMA__OBJECT here. Where the real ERP has a view over several
// tables, the invoicing relation is kept as one table with the view's columns: the statements
// only read it, and a table is the simplest thing to fill and the fastest to read.
const char *const kSchemaStatements[] = {
    "CREATE TABLE DUAL (DUMMY TEXT)",
    "INSERT INTO DUAL (DUMMY) VALUES ('X')",

    "CREATE TABLE ORA_USUARIO (USUARIO TEXT PRIMARY KEY, SALT TEXT NOT NULL, SENHA_HASH TEXT NOT NULL)",
    "CREATE TABLE ORA_ROLE (ROLE TEXT PRIMARY KEY, SALT TEXT NOT NULL, SENHA_HASH TEXT NOT NULL)",
    "CREATE TABLE ORA_PERMISSAO (USUARIO TEXT NOT NULL, CODIGO_EMPRESA INTEGER NOT NULL,"
    " PRIMARY KEY (USUARIO, CODIGO_EMPRESA))",
    "CREATE TABLE ORA_RELOGIO (DESLOCAMENTO_SEGUNDOS INTEGER NOT NULL, INSTANTE_FIXO DATE)",
    "INSERT INTO ORA_RELOGIO (DESLOCAMENTO_SEGUNDOS, INSTANTE_FIXO) VALUES (0, NULL)",

    "CREATE TABLE VORTA__CLAUSULA_IN (CHAVE INTEGER, NUMERO REAL, CARACTER TEXT, DATA DATE)",
    "CREATE INDEX VORTA__CLAUSULA_IN_CHAVE ON VORTA__CLAUSULA_IN (CHAVE, NUMERO)",
    "CREATE VIEW VORTA__EMPRESAS_PERMITIDAS AS"
    " SELECT CODIGO_EMPRESA FROM ORA_PERMISSAO WHERE USUARIO = ORA_USER()",

    "CREATE TABLE VORTA_FIS__EMPRESA (CODIGO_EMPRESA INTEGER PRIMARY KEY, RAZAO_SOCIAL TEXT,"
    " NOME_FANTASIA TEXT, CGC TEXT, INSCRICAO_ESTADUAL TEXT, CIDADE TEXT, UF TEXT,"
    " UTILIZA_PROXY TEXT, PROXY TEXT, PORTA_INTERNET INTEGER, USUARIO_SINTEGRA TEXT,"
    " SENHA_SINTEGRA TEXT, HOST TEXT, LOGOTIPO BLOB)",
    "CREATE TABLE VORTA_VEN__PARAMETROS (CODIGO_EMPRESA INTEGER PRIMARY KEY, FRETE_PADRAO INTEGER,"
    " TIPO_NOME_CLIENTE TEXT, EXPEDICAO_MANUAL_SIMPLIFICADA INTEGER)",

    "CREATE TABLE VORTA_FIN__CLIENTE (CODIGO_CLIENTE INTEGER PRIMARY KEY, RAZAO_SOCIAL TEXT,"
    " NOME_FANTASIA TEXT, CGC TEXT, INSCRICAO_ESTADUAL TEXT, CIDADE TEXT, UF TEXT)",

    "CREATE TABLE VORTA_VEN__PRODUTO (SEQUENCIAL_PRODUTO INTEGER PRIMARY KEY, CODIGO_PRODUTO TEXT,"
    " DESCRICAO TEXT, CODIGO_MATERIAL INTEGER, ID_PRODUTO_AGREGAR INTEGER)",
    "CREATE INDEX VORTA_VEN__PRODUTO_MATERIAL ON VORTA_VEN__PRODUTO (CODIGO_MATERIAL)",
    // AUTOINCREMENT: like an Oracle sequence, a key is never given twice, even after a delete.
    "CREATE TABLE VORTA_VEN__PRODUTO_AGREGAR (ID_PRODUTO_AGREGAR INTEGER PRIMARY KEY AUTOINCREMENT,"
    " CODIGO_AGREGAR INTEGER, DESCRICAO TEXT, ESPECIE TEXT, TIPO TEXT, ALIQUOTA REAL, SEXO TEXT,"
    " PAUTA REAL)",
    "CREATE INDEX VORTA_VEN__PRODUTO_AGREGAR_CODIGO ON VORTA_VEN__PRODUTO_AGREGAR (CODIGO_AGREGAR)",

    "CREATE TABLE VORTA_VEN__V_RELACAO_FATURAMENTO (ID_ITEM_NOTA INTEGER PRIMARY KEY,"
    " CODIGO_EMPRESA INTEGER, NUMERO_NOTA_FISCAL TEXT, DATA_FATURAMENTO DATE, CODIGO_CLIENTE INTEGER,"
    " SITUACAO TEXT, OPERACAO_CATEGORIA TEXT, CODIGO_NATUREZA_OPERACAO TEXT,"
    " VALOR_TOTAL_CONTABIL REAL, VALOR_TOTAL_DEVOLVIDO REAL, SEQUENCIAL_PRODUTO INTEGER,"
    " QUANTIDADE_UNITARIA REAL, QUANTIDADE_PESO REAL, QUANTIDADE_DEVOLVIDA REAL, PESO_DEVOLVIDO REAL,"
    " VALOR_UNITARIO_ITEM REAL, VALOR_ICMS REAL, ICMS_ST REAL, ALIQUOTA_ICMS_NFE REAL)",
    "CREATE INDEX VORTA_VEN__V_RELACAO_FATURAMENTO_PERIODO"
    " ON VORTA_VEN__V_RELACAO_FATURAMENTO (CODIGO_EMPRESA, DATA_FATURAMENTO)",
    "CREATE INDEX VORTA_VEN__V_RELACAO_FATURAMENTO_PRODUTO"
    " ON VORTA_VEN__V_RELACAO_FATURAMENTO (SEQUENCIAL_PRODUTO)",

    "CREATE TABLE VORTA_MAT__FORNECEDOR (CODIGO_FORNECEDOR INTEGER PRIMARY KEY, RAZAO_SOCIAL TEXT,"
    " CGC TEXT, INSCRICAO_ESTADUAL TEXT, CIDADE TEXT, UF TEXT)",
    "CREATE TABLE VORTA_MAT__MATERIAL (CODIGO_MATERIAL INTEGER PRIMARY KEY, NOME TEXT, UNIDADE TEXT)",
    "CREATE TABLE VORTA_MAT__NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA INTEGER PRIMARY KEY,"
    " CODIGO_EMPRESA INTEGER, NOTA_ENTRADA TEXT, DATA_EMISSAO DATE, CODIGO_FORNECEDOR INTEGER,"
    " VALOR_TOTAL REAL, SITUACAO TEXT)",
    "CREATE INDEX VORTA_MAT__NOTA_ENTRADA_PERIODO ON VORTA_MAT__NOTA_ENTRADA (CODIGO_EMPRESA, DATA_EMISSAO)",

    "CREATE TABLE VORTA_PEC__ESPECIE_GADO (ID_ESPECIE_GADO INTEGER PRIMARY KEY, DESCRICAO TEXT,"
    " SEXO TEXT, CODIGO_MATERIAL_RECEBIMENTO INTEGER)",
    "CREATE TABLE VORTA_PEC__ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO INTEGER PRIMARY KEY,"
    " CODIGO_EMPRESA INTEGER, CODIGO_FORNECEDOR INTEGER, DATA_COMPRA DATE, PESO_MORTO INTEGER,"
    " TIPO_ABATE TEXT, DATA_ABATE DATE)",
    "CREATE TABLE VORTA_PEC__ACERTO (ID_ACERTO INTEGER PRIMARY KEY, SEQUENCIAL_NOTA_ENTRADA INTEGER,"
    " ID_ORDEM_COMPRA_GADO INTEGER, DATA_ACERTO DATE, CANCELADO INTEGER)",
    "CREATE INDEX VORTA_PEC__ACERTO_NOTA ON VORTA_PEC__ACERTO (SEQUENCIAL_NOTA_ENTRADA)",
    "CREATE TABLE VORTA_PEC__ITEM_ESPECIE_NOTA (ID_ITEM_ESPECIE_NOTA INTEGER PRIMARY KEY,"
    " SEQUENCIAL_NOTA_ENTRADA INTEGER, ID_ESPECIE_GADO INTEGER, QUANTIDADE_CABECAS INTEGER,"
    " QUANTIDADE REAL, VALOR_UNITARIO REAL, CODIGO_NATUREZA_OPERACAO TEXT, ALIQUOTA_ICMS REAL)",
    "CREATE INDEX VORTA_PEC__ITEM_ESPECIE_NOTA_NOTA ON VORTA_PEC__ITEM_ESPECIE_NOTA "
    "(SEQUENCIAL_NOTA_ENTRADA)",
    "CREATE TABLE VORTA_PEC__RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO INTEGER PRIMARY KEY,"
    " ID_ORDEM_COMPRA_GADO INTEGER, DATA_RECEBIMENTO DATE)",
    "CREATE INDEX VORTA_PEC__RECEBIMENTO_GADO_ORDEM ON VORTA_PEC__RECEBIMENTO_GADO (ID_ORDEM_COMPRA_GADO)",
    "CREATE TABLE VORTA_PEC__ITEM_RECEBIMENTO_GADO (ID_ITEM_RECEBIMENTO_GADO INTEGER PRIMARY KEY,"
    " ID_RECEBIMENTO_GADO INTEGER, ID_ESPECIE_GADO INTEGER, QUANTIDADE_CABECAS INTEGER)",
    "CREATE INDEX VORTA_PEC__ITEM_RECEBIMENTO_GADO_RECEBIMENTO"
    " ON VORTA_PEC__ITEM_RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO)",
    "CREATE TABLE VORTA_PEC__LOTE_ABATE_CURRAL (ID_LOTE_ABATE_CURRAL INTEGER PRIMARY KEY,"
    " ID_ITEM_RECEBIMENTO_GADO INTEGER, NUMERO_CURRAL INTEGER, DATA_ABATE DATE)",
    "CREATE INDEX VORTA_PEC__LOTE_ABATE_CURRAL_ITEM ON VORTA_PEC__LOTE_ABATE_CURRAL "
    "(ID_ITEM_RECEBIMENTO_GADO)",
    "CREATE TABLE VORTA_PEC__GTA (ID_GTA INTEGER PRIMARY KEY, ID_RECEBIMENTO_GADO INTEGER,"
    " NUMERO_GTA TEXT, DATA_EMISSAO DATE)",
    "CREATE INDEX VORTA_PEC__GTA_RECEBIMENTO ON VORTA_PEC__GTA (ID_RECEBIMENTO_GADO)",
    "CREATE TABLE VORTA_PEC__NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL_PRODUTOR INTEGER PRIMARY KEY,"
    " ID_ORDEM_COMPRA_GADO INTEGER, NUMERO_NOTA_FISCAL_PRODUTOR INTEGER, DATA_EMISSAO DATE)",
    // With the number, the entry export's first and last producer invoice per order comes from
    // the index alone.
    "CREATE INDEX VORTA_PEC__NOTA_FISCAL_PRODUTOR_ORDEM"
    " ON VORTA_PEC__NOTA_FISCAL_PRODUTOR (ID_ORDEM_COMPRA_GADO, NUMERO_NOTA_FISCAL_PRODUTOR)",
};

QByteArray passwordDigest(const QByteArray &salt, const QString &password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(password.toUtf8());
    return hash.result();
}

void storePassword(QSqlDatabase &db, const QString &table, const QString &keyColumn, const QString &name,
    const QString &password)
{
    const PasswordHash stored = hashPassword(password);
    execute(db,
        QStringLiteral("INSERT OR REPLACE INTO %1 (%2, SALT, SENHA_HASH) VALUES (?, ?, ?)")
            .arg(table, keyColumn),
        { oracleName(name), stored.salt, stored.hash });
}

} // namespace

void execute(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError().text());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(query.lastError().text());
}

void createSchema(QSqlDatabase &db)
{
    if (!db.transaction())
        throw DatabaseError(db.lastError().text());
    try {
        for (const char *statement : kSchemaStatements)
            execute(db, QString::fromLatin1(statement));
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw DatabaseError(db.lastError().text());
}

QString oracleName(const QString &name)
{
    return name.trimmed().toUpper();
}

PasswordHash hashPassword(const QString &password)
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return { QString::fromLatin1(salt.toHex()), QString::fromLatin1(passwordDigest(salt, password).toHex()) };
}

bool passwordMatches(const PasswordHash &stored, const QString &password)
{
    const QByteArray expected = QByteArray::fromHex(stored.hash.toLatin1());
    const QByteArray actual = passwordDigest(QByteArray::fromHex(stored.salt.toLatin1()), password);
    if (expected.size() != actual.size())
        return false;
    // Compares every byte, so the time taken tells nothing about where a guess went wrong.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < actual.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ actual[i]);
    return difference == 0;
}

void createUser(QSqlDatabase &db, const QString &user, const QString &password)
{
    storePassword(db, QStringLiteral("ORA_USUARIO"), QStringLiteral("USUARIO"), user, password);
}

void setRolePassword(QSqlDatabase &db, const QString &role, const QString &password)
{
    storePassword(db, QStringLiteral("ORA_ROLE"), QStringLiteral("ROLE"), role, password);
}

void grantCompany(QSqlDatabase &db, const QString &user, int companyCode)
{
    execute(db, QStringLiteral("INSERT OR IGNORE INTO ORA_PERMISSAO (USUARIO, CODIGO_EMPRESA) VALUES (?, ?)"),
        { oracleName(user), companyCode });
}

void setServerClockOffset(QSqlDatabase &db, qint64 seconds)
{
    execute(db, QStringLiteral("UPDATE ORA_RELOGIO SET DESLOCAMENTO_SEGUNDOS = ?"), { seconds });
}

void setServerClockFixed(QSqlDatabase &db, const QDateTime &instant)
{
    const QVariant value = instant.isValid() ? QVariant(toErpDateTime(instant)) : QVariant();
    execute(db, QStringLiteral("UPDATE ORA_RELOGIO SET INSTANTE_FIXO = ?"), { value });
}

QString toErpDateTime(const QDateTime &dateTime)
{
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString toErpDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

} // namespace agregar::erp
