/*
 * Tests the generated demo database by building real SQLite files in a temporary directory and
 * querying them back. The setup step builds one file with default options, and its summary and
 * path are the shared state that the later tests compare against. Tests that need another seed,
 * another scale or rows of their own create further files beside it. Queries go through a
 * short-lived session per file, and small helpers reduce a result to a list or a number. One test
 * leaves the databases aside and checks that the sample CSV covers the same product codes.
 */
#include "base/AgregarError.h"
#include "base/Cp1252.h"
#include "erp/DemoDatabase.h"
#include "erp/EmbeddedRoutines.h"
#include "erp/ErpSchema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace agregar;
using namespace Qt::StringLiterals;

namespace {

// Goes into every database built here, must be accepted when the role is set, and must not show up
// in the summary text.
const QString kRolePassword = u"Papel-Da-Demo-9"_s;

// A session of its own on a database file, closed and removed when it goes.
class Connection
{
public:
    // Needs a running Qt application and an SQLite driver. The counter is raised before use, so
    // the first session is "demo-test-1" and no two sessions share a name; addDatabase with a name
    // already in use would replace the older connection.
    explicit Connection(const QString &path)
        : m_name(u"demo-test-%1"_s.arg(++s_opened))
    {
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        m_db.setDatabaseName(path);
        if (!m_db.open())
            qFatal("%s", qPrintable(m_db.lastError().text()));
        erp::installRoutines(m_db);
    }
    // The member handle is reset before removeDatabase, because Qt warns and leaves queries
    // unusable if a connection is removed while a QSqlDatabase copy still refers to it. For the
    // same reason a QSqlQuery on db() has to be gone before its Connection, which holds when it is
    // declared after it in the same scope.
    ~Connection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    QSqlDatabase &db() { return m_db; }

private:
    static inline int s_opened = 0;
    QString m_name;
    QSqlDatabase m_db;
};

// Returns the first column of each row and ignores the others. Values are bound by position, so
// their order must follow the question marks in the SQL. A failing statement aborts the whole run
// through qFatal, since QVERIFY returns without a value and cannot be used in a function that has
// a result.
QVariantList column(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    QVariantList result;
    while (query.next())
        result << query.value(0);
    return result;
}

// Reads the first row only. A result with no rows gives an invalid QVariant and so 0, the same as
// a real count of zero.
int count(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    return column(db, sql, values).value(0).toInt();
}

// Every table's rows in rowid order. Password salts are random by design, so the two stored
// password columns are left out.
QByteArray contentHash(const QString &path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    Connection connection(path);
    QSqlDatabase &db = connection.db();
    {
        // Tables are taken by name, so the digest does not depend on the order in which they were
        // created.
        const QVariantList tables
            = column(db, u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s);
        for (const QVariant &table : tables) {
            QSqlQuery query(db);
            if (!query.exec(u"SELECT * FROM \"%1\" ORDER BY rowid"_s.arg(table.toString())))
                qFatal("%s", qPrintable(query.lastError().text()));
            // The table name goes in even when the table has no rows, so a missing table and an
            // empty one give different digests.
            hash.addData(table.toString().toUtf8());
            while (query.next()) {
                const QSqlRecord record = query.record();
                for (int field = 0; field < record.count(); ++field) {
                    const QString name = record.fieldName(field);
                    if (name == u"SALT"_s || name == u"SENHA_HASH"_s)
                        continue;
                    const QVariant value = query.value(field);
                    // Each value is written as name=type:value; so that the number 1 and the text
                    // "1" hash differently. Byte arrays are added raw, because turning them into
                    // text could make different blobs look alike.
                    hash.addData(name.toUtf8() + '=' + value.typeName() + ':'
                        + (value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                   : value.toString().toUtf8())
                        + ';');
                }
            }
        }
    }
    return hash.result();
}

} // namespace

class TestDemoDatabase : public QObject
{
    Q_OBJECT

private:
    // Seed 1 and scale 1 are the defaults that the shared database uses. Each caller needs a file
    // name of its own: creating a database over an existing file throws unless replaceExisting is
    // set, and it is not set here.
    erp::DemoOptions options(const QString &fileName, quint64 seed = 1, int scale = 1) const
    {
        erp::DemoOptions options;
        options.path = m_dir.filePath(fileName);
        options.seed = seed;
        options.scale = scale;
        options.rolePassword = kRolePassword;
        return options;
    }

    QTemporaryDir m_dir;
    erp::DemoSummary m_summary; // of the demo database with default options
    QString m_path;

private slots:
    // Qt Test runs this slot before all others, and a failure here skips them, so they can rely on
    // the summary and the path being filled.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_summary = erp::createDemoDatabase(options(u"demo.db"_s));
        m_path = m_summary.path;
    }

    // The shared file and again.db both use seed 1 and must hash alike, while other-seed.db uses
    // seed 2 and must differ. The second check also shows that the digest reacts to content,
    // without which the first would prove little.
    void sameSeedGivesTheSameData()
    {
        erp::createDemoDatabase(options(u"again.db"_s));
        erp::createDemoDatabase(options(u"other-seed.db"_s, 2));
        const QByteArray reference = contentHash(m_path);
        QCOMPARE(contentHash(m_dir.filePath(u"again.db"_s)), reference);
        QVERIFY(contentHash(m_dir.filePath(u"other-seed.db"_s)) != reference);
    }

    void existingFileIsReplacedOnlyWhenAsked()
    {
        erp::DemoOptions existing = options(u"existing.db"_s);
        QFile file(existing.path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These are 14 bytes, the size checked below. The file is closed before the call, so the
        // text is on disk and not in a buffer.
        file.write("not a database");
        file.close();

        // Besides throwing, the refused call must leave the old file as it was, hence the size
        // check after it.
        QVERIFY_THROWS_EXCEPTION(FileError, erp::createDemoDatabase(existing));
        QCOMPARE(QFileInfo(existing.path).size(), qint64(14));

        existing.replaceExisting = true;
        erp::createDemoDatabase(existing);
        QVERIFY(QFileInfo(existing.path).size() > 14);
    }

    void summaryListsCompaniesAndMonths()
    {
        QCOMPARE(m_summary.user, u"demo"_s);
        QVERIFY(m_summary.companies.size() >= 3);
        Connection connection(m_path);
        QSqlDatabase &db = connection.db();
        QCOMPARE(m_summary.companies.size(), count(db, u"SELECT COUNT(*) FROM VORTA_FIS__EMPRESA"_s));

        const QString text = erp::demoSummaryText(m_summary);
        QVERIFY(text.contains(m_path));
        QVERIFY(!text.contains(kRolePassword));
        for (const erp::DemoCompany &company : m_summary.companies) {
            QStringList months;
            // The month is the first seven characters of the date text, so "2024-10-05 00:00:00"
            // gives "2024-10". In this form text order is also time order, so the sorted query
            // result can be compared directly with the summary's list.
            for (const QVariant &month : column(db,
                     u"SELECT DISTINCT substr(DATA_FATURAMENTO, 1, 7) FROM VORTA_VEN__V_RELACAO_FATURAMENTO"
                     " WHERE CODIGO_EMPRESA = ? ORDER BY 1"_s,
                     { company.code }))
                months << month.toString();
            QCOMPARE(company.months, months);
            QVERIFY(!company.months.isEmpty());
            QVERIFY(text.contains(company.name));
            QVERIFY(text.contains(company.months.join(u", "_s)));
        }
        QCOMPARE(
            m_summary.companies.first().months, QStringList({ u"2024-10"_s, u"2024-11"_s, u"2024-12"_s }));
    }

    void demoAccountsAndRole()
    {
        Connection connection(m_path);
        QSqlDatabase &db = connection.db();
        // A wrong password must make logon throw; the right one is then tried on the same session,
        // so a failed attempt must not block a later one.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, erp::logon(db, u"demo"_s, u"outra"_s));
        erp::logon(db, u"demo"_s, u"demo"_s);

        QSqlQuery role(db);
        QVERIFY(!role.exec(u"SELECT ORA_SET_ROLE('VORTA_USER', 'senha-errada')"_s));
        QVERIFY2(role.exec(u"SELECT ORA_SET_ROLE('VORTA_USER', '%1')"_s.arg(kRolePassword)),
            qPrintable(role.lastError().text()));

        // The demo user may work with every company but one.
        QList<int> allowed;
        // Codes are collected in summary order and later compared one by one with a query sorted
        // by code, so the summary has to list its companies by ascending code.
        for (const erp::DemoCompany &company : m_summary.companies) {
            if (company.demoUserAllowed)
                allowed << company.code;
        }
        QCOMPARE(allowed.size(), m_summary.companies.size() - 1);
        QVariantList permitted
            = column(db, u"SELECT CODIGO_EMPRESA FROM VORTA__EMPRESAS_PERMITIDAS ORDER BY 1"_s);
        // Compared before the loop, so that at(i) stays within both lists.
        QCOMPARE(permitted.size(), allowed.size());
        for (int i = 0; i < allowed.size(); ++i)
            QCOMPARE(permitted.at(i).toInt(), allowed.at(i));
        QCOMPARE(count(db, u"SELECT COUNT(*) FROM ORA_USUARIO"_s), 2);
    }

    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // per row. Each query counts examples of one case, and the case is covered when the count is
    // above zero. A new case needs only a new row whose SQL returns a single number.
    void holdsTheCasesTheExportMeets_data()
    {
        QTest::addColumn<QString>("sql");

        QTest::newRow("customer with CNPJ")
            << u"SELECT COUNT(*) FROM VORTA_FIN__CLIENTE WHERE length(CGC) = 14"_s;
        QTest::newRow("customer with CPF")
            << u"SELECT COUNT(*) FROM VORTA_FIN__CLIENTE WHERE length(CGC) = 11"_s;
        QTest::newRow("exempt registration")
            << u"SELECT COUNT(*) FROM VORTA_FIN__CLIENTE WHERE INSCRICAO_ESTADUAL = 'ISENTO'"_s;
        // The comparison is exact, so the plain 'ISENTO' of the row before does not satisfy this
        // one; the blanks must really be stored.
        QTest::newRow("exempt with blanks")
            << u"SELECT COUNT(*) FROM VORTA_FIN__CLIENTE WHERE INSCRICAO_ESTADUAL = ' ISENTO '"_s;
        QTest::newRow("registration with slash")
            << u"SELECT COUNT(*) FROM VORTA_FIN__CLIENTE WHERE INSCRICAO_ESTADUAL LIKE '%/%'"_s;
        QTest::newRow("registration with dots")
            << u"SELECT COUNT(*) FROM VORTA_FIN__CLIENTE WHERE INSCRICAO_ESTADUAL LIKE '%.%'"_s;
        // The join drops customers without invoices, so a customer abroad who never bought
        // anything does not count.
        QTest::newRow("customer abroad with sales")
            << u"SELECT COUNT(*) FROM VORTA_FIN__CLIENTE C"
               " JOIN VORTA_VEN__V_RELACAO_FATURAMENTO NF"
               " ON NF.CODIGO_CLIENTE = C.CODIGO_CLIENTE WHERE C.UF = 'EX'"_s;
        QTest::newRow("party both customer and supplier")
            << u"SELECT COUNT(*) FROM VORTA_FIN__CLIENTE WHERE CGC IN (SELECT CGC FROM VORTA_MAT__FORNECEDOR)"_s;
        // Here 'D' is a value of the operation category. The denied invoice below uses the same
        // letter in SITUACAO, which is a different column.
        QTest::newRow("return with returned columns")
            << u"SELECT COUNT(*) FROM VORTA_VEN__V_RELACAO_FATURAMENTO WHERE OPERACAO_CATEGORIA = 'D'"
               " AND VALOR_TOTAL_DEVOLVIDO > 0 AND QUANTIDADE_DEVOLVIDA > 0 AND PESO_DEVOLVIDO > 0"_s;
        QTest::newRow("cancelled invoice")
            << u"SELECT COUNT(*) FROM VORTA_VEN__V_RELACAO_FATURAMENTO WHERE SITUACAO = 'C'"_s;
        QTest::newRow("denied invoice")
            << u"SELECT COUNT(*) FROM VORTA_VEN__V_RELACAO_FATURAMENTO WHERE SITUACAO = 'D'"_s;
        // Rows of the view are grouped by company and number together, so equal numbers in two
        // companies are not taken for one invoice. The inner query gives one row per matching
        // invoice and the outer one counts them.
        QTest::newRow("invoice with two natures")
            << u"SELECT COUNT(*) FROM (SELECT 1 FROM VORTA_VEN__V_RELACAO_FATURAMENTO"
               " GROUP BY CODIGO_EMPRESA, NUMERO_NOTA_FISCAL HAVING COUNT(DISTINCT CODIGO_NATUREZA_OPERACAO) > 1)"_s;
        QTest::newRow("invoice with several items")
            << u"SELECT COUNT(*) FROM (SELECT 1 FROM VORTA_VEN__V_RELACAO_FATURAMENTO"
               " GROUP BY CODIGO_EMPRESA, NUMERO_NOTA_FISCAL HAVING COUNT(*) >= 3)"_s;
        QTest::newRow("cancelled entry invoice")
            << u"SELECT COUNT(*) FROM VORTA_MAT__NOTA_ENTRADA WHERE SITUACAO = 'C'"_s;
        QTest::newRow("cancelled settlement")
            << u"SELECT COUNT(*) FROM VORTA_PEC__ACERTO WHERE CANCELADO = 1"_s;
        QTest::newRow("dead-weight order")
            << u"SELECT COUNT(*) FROM VORTA_PEC__ORDEM_COMPRA_GADO WHERE PESO_MORTO = 1"_s;
        QTest::newRow("live-weight order")
            << u"SELECT COUNT(*) FROM VORTA_PEC__ORDEM_COMPRA_GADO WHERE PESO_MORTO = 0"_s;
        QTest::newRow("order without slaughter date")
            << u"SELECT COUNT(*) FROM VORTA_PEC__ORDEM_COMPRA_GADO WHERE DATA_ABATE IS NULL"_s;
        QTest::newRow("order without producer invoice")
            << u"SELECT COUNT(*) FROM VORTA_PEC__ORDEM_COMPRA_GADO OC WHERE NOT EXISTS (SELECT 1"
               " FROM VORTA_PEC__NOTA_FISCAL_PRODUTOR NP WHERE NP.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO)"_s;
        QTest::newRow("order with several producer invoices")
            << u"SELECT COUNT(*) FROM (SELECT 1 FROM VORTA_PEC__NOTA_FISCAL_PRODUTOR"
               " GROUP BY ID_ORDEM_COMPRA_GADO HAVING COUNT(*) > 1)"_s;
        // A GTA counts only if an item of its reception also appears in a slaughter lot, which the
        // two joins follow from reception to item to lot.
        QTest::newRow("GTA of a slaughtered reception")
            << u"SELECT COUNT(*) FROM VORTA_PEC__GTA G JOIN VORTA_PEC__ITEM_RECEBIMENTO_GADO IR"
               " ON IR.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO JOIN VORTA_PEC__LOTE_ABATE_CURRAL LC"
               " ON LC.ID_ITEM_RECEBIMENTO_GADO = IR.ID_ITEM_RECEBIMENTO_GADO"_s;
        QTest::newRow("entry item without head count")
            << u"SELECT COUNT(*) FROM VORTA_PEC__ITEM_ESPECIE_NOTA WHERE QUANTIDADE_CABECAS IS NULL"_s;
        QTest::newRow("company with parameters")
            << u"SELECT COUNT(*) FROM VORTA_FIS__EMPRESA E JOIN VORTA_VEN__PARAMETROS P"
               " ON P.CODIGO_EMPRESA = E.CODIGO_EMPRESA"_s;
        // LIKE in SQLite folds case for ASCII letters only, so the í has to match exactly. A name
        // stored in the wrong encoding would not be found.
        QTest::newRow("accented company name")
            << u"SELECT COUNT(*) FROM VORTA_FIS__EMPRESA WHERE RAZAO_SOCIAL LIKE 'Frigorífico%'"_s;
    }

    void holdsTheCasesTheExportMeets()
    {
        QFETCH(QString, sql);
        Connection connection(m_path);
        QSqlDatabase &db = connection.db();
        QVERIFY(count(db, sql) > 0);
    }

    void datesHaveTheOneTextForm()
    {
        Connection connection(m_path);
        QSqlDatabase &db = connection.db();
        // GLOB must match the whole text, so missing seconds or trailing characters fail. The
        // quotes are part of the string because it is spliced into the SQL as a literal.
        const QString pattern
            = u"'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'"_s;
        QCOMPARE(
            count(db,
                u"SELECT COUNT(*) FROM VORTA_VEN__V_RELACAO_FATURAMENTO WHERE DATA_FATURAMENTO NOT GLOB "_s
                    + pattern),
            0);
        // Orders without a slaughter date do not count as mismatches: NULL NOT GLOB gives NULL,
        // and WHERE drops the row.
        QCOMPARE(
            count(db,
                u"SELECT COUNT(*) FROM VORTA_PEC__ORDEM_COMPRA_GADO WHERE DATA_ABATE NOT GLOB "_s + pattern),
            0);
    }

    void oneCompanyHasABitmapLogo()
    {
        Connection connection(m_path);
        QSqlDatabase &db = connection.db();
        const QVariantList logos
            = column(db, u"SELECT LOGOTIPO FROM VORTA_FIS__EMPRESA ORDER BY CODIGO_EMPRESA"_s);
        int withLogo = 0;
        for (const QVariant &logo : logos) {
            if (logo.isNull())
                continue;
            ++withLogo;
            // "BM" is the signature at the start of a BMP file. The next check decodes the data
            // with the format named, so the signature alone is not enough.
            QVERIFY(logo.toByteArray().startsWith("BM"));
            QVERIFY(!QImage::fromData(logo.toByteArray(), "BMP").isNull());
        }
        QCOMPARE(withLogo, 1);
        QVERIFY(logos.size() > withLogo);
    }

    void linkingLeavesChecksOnlyInEarlierMonths()
    {
        // Uses a file of its own, because the inserts and the linking below change data that other
        // tests read from the shared one.
        const erp::DemoSummary summary = erp::createDemoDatabase(options(u"linked.db"_s));
        Connection connection(summary.path);
        QSqlDatabase &db = connection.db();
        for (int code : erp::demoAgregarCodes())
            erp::execute(db,
                u"INSERT INTO VORTA_VEN__PRODUTO_AGREGAR (CODIGO_AGREGAR, DESCRICAO) VALUES (?, 'X')"_s,
                { code });
        QVERIFY(erp::linkDemoProducts(db) > 0);

        // Counts sales lines of one company and month whose product has no linked state product.
        // Company code and month are bound in that order, here and in the query below.
        const QString unlinkedSold
            = u"SELECT COUNT(*) FROM VORTA_VEN__V_RELACAO_FATURAMENTO NF JOIN VORTA_VEN__PRODUTO PR"
              " ON PR.SEQUENCIAL_PRODUTO = NF.SEQUENCIAL_PRODUTO"
              " WHERE NF.CODIGO_EMPRESA = ? AND substr(NF.DATA_FATURAMENTO, 1, 7) = ? AND PR.ID_PRODUTO_AGREGAR IS NULL"_s;
        // Follows entry invoices through their cattle items to the material received. The LEFT
        // JOIN keeps materials that no product uses, and %1 takes the condition that picks which
        // rows to count.
        const QString receivedMaterials
            = u"SELECT COUNT(*) FROM VORTA_MAT__NOTA_ENTRADA NE"
              " JOIN VORTA_PEC__ITEM_ESPECIE_NOTA IE ON IE.SEQUENCIAL_NOTA_ENTRADA = "
              "NE.SEQUENCIAL_NOTA_ENTRADA"
              " JOIN VORTA_PEC__ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = IE.ID_ESPECIE_GADO"
              " LEFT JOIN VORTA_VEN__PRODUTO PR ON PR.CODIGO_MATERIAL = EG.CODIGO_MATERIAL_RECEBIMENTO"
              " WHERE NE.CODIGO_EMPRESA = ? AND substr(NE.DATA_EMISSAO, 1, 7) = ? AND %1"_s;
        // This condition is true both for a product without a link and for a material without a
        // product, since the LEFT JOIN fills the missing product with NULL. The next one is true
        // only in the second case.
        const QString withoutLinkedProduct = receivedMaterials.arg(u"PR.ID_PRODUTO_AGREGAR IS NULL"_s);
        const QString withoutAnyProduct = receivedMaterials.arg(u"PR.SEQUENCIAL_PRODUTO IS NULL"_s);

        int companiesBuyingCattle = 0;
        for (const erp::DemoCompany &company : summary.companies) {
            const QString latest = company.months.last();
            QCOMPARE(count(db, unlinkedSold, { company.code, latest }), 0);
            QCOMPARE(count(db, withoutLinkedProduct, { company.code, latest }), 0);
            // The condition 1 = 1 counts all cattle items, so companies that received none in
            // their first month are passed over. Those that did need at least two months: the
            // latest must have no gaps and the first must have one.
            if (count(db, receivedMaterials.arg(u"1 = 1"_s), { company.code, company.months.first() }) > 0) {
                ++companiesBuyingCattle;
                QVERIFY(count(db, withoutAnyProduct, { company.code, company.months.first() }) > 0);
            }
        }
        // Without this the check inside the loop could be skipped for every company and the test
        // would still pass.
        QVERIFY(companiesBuyingCattle > 0);

        const erp::DemoCompany &first = summary.companies.first();
        QVERIFY(first.months.size() > 1);
        QVERIFY(count(db, unlinkedSold, { first.code, first.months.first() }) > 0);
    }

    void sampleStateFileHoldsTheDemoCodes()
    {
        QFile file(QStringLiteral(AGREGAR_SOURCE_DIR "/data/produtos_agregar_exemplo.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.endsWith("\r\n"));
        // Equal counts mean that no line feed stands without a carriage return before it.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));

        const QString text = cp1252::decode(bytes);
        // The accented words come out right only if the file is really stored in code page 1252;
        // UTF-8 bytes would decode to other characters.
        QVERIFY(text.contains(u"FÍGADO"_s));
        QVERIFY(text.contains(u"CORAÇÃO"_s));
        QStringList lines = text.split(u"\r\n"_s, Qt::SkipEmptyParts);
        // Taking the header out leaves only data lines for the loop. The empty piece after the
        // final line break was already dropped by SkipEmptyParts.
        QCOMPARE(lines.takeFirst(), u"id;codigo;descricao;especie;tipo;aliquota;sexo;pauta"_s);
        QList<int> codes;
        for (const QString &line : lines) {
            const QStringList fields = line.split(QLatin1Char(';'));
            // The split knows no quoting, so a semicolon inside a description would give nine
            // fields and fail here.
            QCOMPARE(fields.size(), 8);
            QVERIFY2(!codes.contains(fields.at(1).toInt()), qPrintable(line));
            codes << fields.at(1).toInt();
        }
        for (int code : erp::demoAgregarCodes())
            QVERIFY2(codes.contains(code), qPrintable(QString::number(code)));
    }

    // Linear growth: going from scale 11 to 21 adds about as many rows as going from 1 to 11.
    void dataGrowsLinearlyWithScale()
    {
        std::vector<std::unique_ptr<Connection>> scales;
        // Both steps span ten units of scale, which makes their growth comparable. The sessions
        // are held by pointer because Connection cannot be copied, and they stay open for the loop
        // over the tables.
        for (const int scale : { 11, 21 }) {
            const erp::DemoSummary summary
                = erp::createDemoDatabase(options(u"scale%1.db"_s.arg(scale), 1, scale));
            scales.push_back(std::make_unique<Connection>(summary.path));
        }
        Connection small(m_path);
        for (const QString &table :
            { u"VORTA_FIN__CLIENTE"_s, u"VORTA_VEN__PRODUTO"_s, u"VORTA_VEN__V_RELACAO_FATURAMENTO"_s,
                u"VORTA_MAT__NOTA_ENTRADA"_s, u"VORTA_PEC__ITEM_ESPECIE_NOTA"_s }) {
            const QString sql = u"SELECT COUNT(*) FROM "_s + table;
            const int atOne = count(small.db(), sql);
            const int atEleven = count(scales.at(0)->db(), sql);
            const int atTwentyOne = count(scales.at(1)->db(), sql);
            // Also keeps the divisor below from being zero.
            QVERIFY2(atEleven > atOne, qPrintable(table));
            const double stepRatio = double(atTwentyOne - atEleven) / (atEleven - atOne);
            // With 100 rows plus 50 per scale unit the counts are 150, 650 and 1150, and the ratio
            // is 500 / 500 = 1. Growth with the square of the scale would give 1, 121 and 441, a
            // ratio of 320 / 120 or about 2.67, well outside the limits.
            QVERIFY2(stepRatio > 0.8 && stepRatio < 1.25,
                qPrintable(table + QLatin1Char(' ') + QString::number(stepRatio)));
        }
    }
};

// Creates a QCoreApplication, which the SQL drivers need, but no GUI; QImage can decode the logo
// without one. The .moc include must follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDemoDatabase)
#include "test_demo_database.moc"
