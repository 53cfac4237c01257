/*
 * Runs the module's statements against a hand-made ERP database and compares the rows with values
 * worked out beforehand. initTestCase builds the fixture, loads one script and opens the session
 * whose connection the tests share; rows() binds company and period and joins the named columns of
 * each row into one text. results() checks the order by the leading key fields, then the full
 * content regardless of order. Tests that write to the database put back what they changed, so the
 * data stays as loaded. The last tests turn to SqlStatement itself: how stored values are typed
 * and how a statement survives a closed connection.
 */
#include "base/AgregarError.h"
#include "db/SqlStatement.h"
#include "export/ExportStatements.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "host/U_VORTA7.h"
#include "products/ProductStatements.h"
#include "products/ProdutoAgregarConfiguracao.h"
#include "support/ErpFixture.h"

#include <QTest>

using namespace agregar;

// Lets Kind be a column of the storage-class test's data. The macro has to stand outside any
// namespace, hence the full name.
Q_DECLARE_METATYPE(agregar::db::RawValue::Kind)
using agregar::testing::ErpFixture;

// The module's statements run through the dialect adapter on a hand-made database; each expected
// row is "order key|other columns", worked out by hand from the fixture.
class StatementsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;

    static QString text(const QVariant &value)
    {
        // Dates get a fixed form so that the expected rows can spell them out; a Null becomes an
        // empty text.
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return value.toString();
    }

    QStringList rows(const QStringList &lines, const QStringList &columns, const QVariantList &parameters)
    {
        db::SqlStatement statement(library->DBXConnection(), lines);
        // parameters is either empty or holds company, start and end in that order. The names are
        // bound in capitals though the export statements write them in lower case, so this relies
        // on SqlStatement ignoring case. One call per name also serves statements that use it in
        // two branches.
        if (!parameters.isEmpty()) {
            statement.bindDouble(QStringLiteral("CODIGO_EMPRESA"), parameters.at(0).toDouble());
            statement.bindDate(QStringLiteral("DATA_INI"), parameters.at(1).toDate());
            statement.bindDate(QStringLiteral("DATA_FIM"), parameters.at(2).toDate());
        }
        QStringList result;
        // open() already stands on the first row, so eof() is asked before each read and an empty
        // result gives an empty list.
        for (statement.open(); !statement.eof(); statement.next()) {
            QStringList values;
            for (const QString &column : columns)
                values << text(statement.value(column));
            result << values.join(QLatin1Char('|'));
        }
        return result;
    }

    // Cuts "4501|1|11|500" with keyFields 2 down to "4501|1". keyFields must be at least 1: with 0
    // the end index is -1, which section() takes as the last field, and whole rows would be
    // compared.
    static QStringList orderKeys(const QStringList &rows, int keyFields)
    {
        QStringList keys;
        for (const QString &row : rows)
            keys << row.section(QLatin1Char('|'), 0, keyFields - 1);
        return keys;
    }

private slots:
    void initTestCase()
    {
        // Companies 1 and 7 are the two that the company queries in results_data expect back.
        // AGREGAR_SMALL_ERP_SQL is a macro that must expand to a string literal, because
        // QStringLiteral accepts nothing else.
        fixture = std::make_unique<ErpFixture>(QList<int> { 1, 7 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        library = fixture->openSession("1");
    }

    void cleanupTestCase()
    {
        library.reset();
        fixture.reset();
    }

    // The raw material's join is written in three statements (the export's product list, its
    // check of unlinked products, the product grid), each as the ERP has it: they must keep
    // joining the same tables on the same conditions.
    void rawMaterialJoinIsTheSameEverywhere()
    {
        // The tables (in any order) and the conditions of the branch that reads nota_entrada.
        const auto joinOf = [](const QStringList &statement) {
            // Remembers the latest line that starts with "from " until the nota_entrada line
            // appears, so the scan below starts at the FROM of that branch and not at an earlier
            // one's.
            qsizetype from = 0;
            for (qsizetype i = 0; i < statement.size(); ++i) {
                if (statement.at(i).trimmed().startsWith(QLatin1String("from ")))
                    from = i;
                if (statement.at(i).contains(QLatin1String("vorta_mat.nota_entrada ne")))
                    break;
            }
            QStringList tables;
            QStringList conditions;
            for (qsizetype i = from; i < statement.size(); ++i) {
                const QString line = statement.at(i).trimmed();
                // Cutting at "vorta_" and removing commas makes a table read the same whether it
                // stands first, in the middle or last: "from vorta_mat.nota_entrada ne," becomes
                // "vorta_mat.nota_entrada ne".
                if (line.startsWith(QLatin1String("vorta_")) || line.startsWith(QLatin1String("from vorta_")))
                    tables << line.mid(line.indexOf(QLatin1String("vorta_"))).remove(QLatin1Char(','));
                // Conditions keep their written order, so the three statements have to list them
                // alike; the tables alone are sorted.
                if (line.startsWith(QLatin1String("where ")) || line.startsWith(QLatin1String("and ")))
                    conditions << line;
                // The date condition is still included, but what follows it, such as a filter of
                // one statement, is not compared.
                if (line.startsWith(QLatin1String("and ne.data_emissao")))
                    break;
            }
            tables.sort();
            return tables.join(QLatin1Char(';')) + QLatin1Char('|') + conditions.join(QLatin1Char(';'));
        };
        const QString exported = joinOf(exporting::Q_ExpProdutos());
        // Three empty texts would also be equal, so this makes sure that the scan found the branch
        // and reached its date condition.
        QVERIFY(exported.contains(QLatin1String("vorta_pec.especie_gado eg"))
            && exported.contains(QLatin1String("ne.data_emissao between")));
        QCOMPARE(joinOf(exporting::Q_ValidaProdutosAgregar()), exported);
        QCOMPARE(joinOf(products::Q_Produtos()), exported);
    }

    void results_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QVariantList>("parameters"); // company, start, end; empty for none
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("keyFields"); // leading fields the statement orders by; 0 for no order
        QTest::addColumn<QStringList>("expected");

        const QVariantList march1 { 1.0, QDate(2026, 3, 1), QDate(2026, 3, 31) };
        const QVariantList march7 { 7.0, QDate(2026, 3, 1), QDate(2026, 3, 31) };
        const QVariantList april7 { 7.0, QDate(2026, 4, 1), QDate(2026, 4, 30) };

        QTest::newRow("qryEmpresa: permitted companies, code with its sign blank")
            << exporting::qryEmpresa() << QVariantList {} << QStringList { "razao_social", "codigo_empresa" }
            << 1 << QStringList { "( 01) FRIGORÍFICO MODELO LTDA|1", "( 07) ABATEDOURO SETE LTDA|7" };
        QTest::newRow("Q_Empresa: permitted companies with sales parameters")
            << products::Q_Empresa() << QVariantList {}
            << QStringList { "RAZAO_SOCIAL", "CODIGO_EMPRESA", "DESC_NOME_CLIENTE" } << 1
            << QStringList { "( 01) FRIGORÍFICO MODELO LTDA|1|Razão Social",
                   "( 07) ABATEDOURO SETE LTDA|7|Nome Fantasia" };
        // The party 12345678909 comes twice with the same key, and the key alone does not say
        // which row comes first. That is why the test checks order on the key and the other
        // columns separately.
        QTest::newRow("Q_ExpEmpresas: customers then suppliers, a party in both twice")
            << exporting::Q_ExpEmpresas() << march1
            << QStringList { "cnpjcpf", "inscricao_estadual", "razao_social", "tipo_cliente" } << 1
            << QStringList { "11222333000181||AGROPECUÁRIA PAMPA LTDA|P",
                   "12.345.678/0001-95| ISENTO |AÇOUGUE BOM CORTE LTDA|V",
                   "12345678909|isento|COMERCIAL DE CARNES DO VALE DO TAQUARI LT|V",
                   "12345678909|12.345.678-9|JOÃO DA SILVA|P",
                   "98765432000110|096/1234567|MERCADO SÃO JOÃO|V" };
        QTest::newRow("Q_ExpProdutos: sold products and received raw material")
            << exporting::Q_ExpProdutos() << march1
            << QStringList { "codigo_produto", "descricao_produto", "codigo_agregar" } << 1
            << QStringList { "500|BOI VIVO|1", "1001|CARNE BOVINA DIANTEIRO|201", "1002|FÍGADO BOVINO|305" };
        // Invoice number 1234567 appears in the item query below for the same period and yet gets
        // no header here.
        QTest::newRow("Q_ExpNotasEnt: order without producer invoice has no header")
            << exporting::Q_ExpNotasEnt() << march1
            << QStringList { "nrnf", "data_emissao", "cnpjcpf", "tipo_peso", "valor_total", "gta", "nrp_ini",
                   "nrp_fim", "condenado", "tipo_abate", "inscricao_estadual" }
            << 1
            << QStringList { "4501|2026-03-10 00:00:00|12345678909|R|15000.75|000789|3|15|N|N|12.345.678-9" };
        // Item numbers start again at 1 for each invoice, while id_item_especie_nota runs on from
        // 11 to 13. In the last row the head count column shows 4500.25, the same figure as the
        // weight column, which is the fallback.
        QTest::newRow("Q_ExpNotasEntFilho: numbered per invoice, head count falls back")
            << exporting::Q_ExpNotasEntFilho() << march1
            << QStringList { "nrnf", "numero_item_NF", "id_item_especie_nota", "codigo_produto",
                   "quantidade_cabecas", "peso_vivo_cabeca", "preco_por_quilo", "data_abate", "tipo_peso",
                   "aliquota_icms" }
            << 2
            << QStringList { "4501|1|11|500|20|9000.5|1.655|2026-03-12 00:00:00|R|12",
                   "4501|2|12|500|5|2000|1.6|2026-03-12 00:00:00|R|12",
                   "1234567|1|13|500|4500.25|4500.25|1.7||V|0" };
        // Both rows of invoice 1234 repeat the total 1234.5 but carry their own ICMS, 100.25 and
        // 20.125. The key is the number alone, so those two may come in either order.
        QTest::newRow("Q_ExpNotasSai: two natures give two headers, returns use returned totals")
            << exporting::Q_ExpNotasSai() << march1
            << QStringList { "nrnf", "valor_total", "valor_icms", "icms_st", "operacao_categoria",
                   "codigo_natureza_operacao", "data_emissao", "inscricao_estadual" }
            << 1
            << QStringList { "900|75.5|5.5|-3.5|E|1202|2026-03-20 00:00:00|096/1234567",
                   "1234|1234.5|100.25|0|S|5101|2026-03-05 00:00:00| ISENTO ",
                   "1234|1234.5|20.125|0|S|5102|2026-03-05 00:00:00| ISENTO ",
                   "1234567|0.125|0|0|S|5101|2026-03-31 00:00:00|isento" };
        // Numbering runs through the invoice, not the nature: 1234 has two headers above but items
        // 1 and 2 here. Item 2 of 1234567 keeps its row with an empty product code.
        QTest::newRow("Q_ExpNotasSaiFilho: missing product gives Null code")
            << exporting::Q_ExpNotasSaiFilho() << march1
            << QStringList { "nrnf", "numero_item_NF", "ID_ITEM_NOTA", "codigo_produto", "quantidade", "peso",
                   "valor_unitario", "operacao_categoria", "aliquota_icms_nfe" }
            << 2
            << QStringList { "900|1|8|1002|3|12.75|5.92|E|12", "1234|1|1|1001|10|250.5|4.125|S|12",
                   "1234|2|2|1002|2|30|7.5|S|12", "1234567|1|3|1001|1|0.125|0.125|S|0",
                   "1234567|2|4||1|1|2.675|S|0" };
        QTest::newRow("Q_ValidaProdutosMateriaPrima: material without sales product")
            << exporting::Q_ValidaProdutosMateriaPrima() << march7
            << QStringList { "codigo_produto", "descricao_produto", "sequencial_produto" } << 0
            << QStringList { "501|VACA VIVA|" };
        QTest::newRow("Q_ValidaProdutosMateriaPrima: none when every material has a product")
            << exporting::Q_ValidaProdutosMateriaPrima() << march1 << QStringList { "codigo_produto" } << 0
            << QStringList {};
        // The two rows are listed for different reasons: 2001 is a product without a link, 501 a
        // material without any product, so it has no sequencial_produto either.
        QTest::newRow("Q_ValidaProdutosAgregar: unlinked product and unmatched material")
            << exporting::Q_ValidaProdutosAgregar() << march7
            << QStringList { "sequencial_produto", "codigo_produto", "descricao_produto", "codigo_agregar" }
            << 0 << QStringList { "103|2001|LINGUIÇA TOSCANA|", "|501|VACA VIVA|" };
        QTest::newRow("Q_ValidaProdutosAgregar: only the unlinked product")
            << exporting::Q_ValidaProdutosAgregar() << april7
            << QStringList { "sequencial_produto", "codigo_produto" } << 0 << QStringList { "103|2001" };
        QTest::newRow("Q_ValidaProdutosAgregar: none when all linked")
            << exporting::Q_ValidaProdutosAgregar() << march1 << QStringList { "sequencial_produto" } << 0
            << QStringList {};
        QTest::newRow("Q_Produtos: both branches with their links")
            << products::Q_Produtos() << march1
            << QStringList { "CODIGO_PRODUTO", "SEQUENCIAL_PRODUTO", "DESCRICAO_PRODUTO",
                   "ID_PRODUTO_AGREGAR", "CODIGO_AGREGAR", "DESCRICAO_PRODUTO_AGREGAR" }
            << 1
            << QStringList { "500|102|BOI VIVO|3|1|BOVINOS (MACHOS)",
                   "1001|100|CARNE BOVINA DIANTEIRO|1|201|CARNE BOVINA COM OSSO - DIANTEIRO",
                   "1002|101|FÍGADO BOVINO|2|305|MIÚDOS BOVINOS" };
        QTest::newRow("Q_Produtos: a material without product keeps an empty key")
            << products::Q_Produtos() << march7
            << QStringList { "CODIGO_PRODUTO", "SEQUENCIAL_PRODUTO", "DESCRICAO_PRODUTO", "CODIGO_AGREGAR" }
            << 1 << QStringList { "501||VACA VIVA|", "2001|103|LINGUIÇA TOSCANA|" };
    }

    void results()
    {
        QFETCH(QStringList, lines);
        QFETCH(QVariantList, parameters);
        QFETCH(QStringList, columns);
        QFETCH(int, keyFields);
        QFETCH(QStringList, expected);
        const QStringList actual = rows(lines, columns, parameters);
        // Order is checked first, on the key fields alone, because rows with equal keys may come
        // in any order. Statements without an order pass 0 and are compared just as sorted lists.
        if (keyFields > 0)
            QCOMPARE(orderKeys(actual, keyFields), orderKeys(expected, keyFields));
        QStringList sortedActual = actual;
        QStringList sortedExpected = expected;
        sortedActual.sort();
        sortedExpected.sort();
        QCOMPARE(sortedActual, sortedExpected);
    }

    // Start and end are the same date, and a bound date stands for midnight, so the period is the
    // single instant 2026-03-31 00:00:00.
    void periodEndsAtMidnightOfTheLastDay()
    {
        // Invoice 777 is stamped 10:00 on the last day: outside. 1234567 at 00:00: inside.
        const QStringList invoices = rows(exporting::Q_ExpNotasSai(), { QStringLiteral("nrnf") },
            { 1.0, QDate(2026, 3, 31), QDate(2026, 3, 31) });
        QCOMPARE(invoices, QStringList { QStringLiteral("1234567") });
    }

    void productFilterRestrictsBothBranchesToKeyList()
    {
        QStringList lines = products::Q_Produtos();
        vorta7::SubstituiNoSQL(lines, QStringLiteral("/*FILTRO_PRODUTOS*/"),
            QStringLiteral(" AND EXISTS (SELECT 1 FROM VORTA.CLAUSULA_IN WHERE CHAVE = 2 AND NUMERO = "
                           "PR.SEQUENCIAL_PRODUTO)"));
        // Cleared before the insert, since a number left under key 2 would let more products
        // through.
        vorta7::LimpaClausulaIn(library->DBXConnection(), 2);
        vorta7::InsereClausulaIn(library->DBXConnection(), 2, QVariant(103.0));
        // Without the filter this period gives 501 and 2001. Product 103 is 2001, and material 501
        // has no product number to match, so its branch returns nothing.
        QCOMPARE(
            rows(lines, { QStringLiteral("CODIGO_PRODUTO") }, { 7.0, QDate(2026, 3, 1), QDate(2026, 3, 31) }),
            QStringList { QStringLiteral("2001") });
        vorta7::LimpaClausulaIn(library->DBXConnection(), 2);
    }

    void linkLookupAndUnlink()
    {
        // The SQL is written out here instead of coming from products::codeLookupStatement() and
        // its companions, so a change there does not reach this test.
        db::SqlStatement lookup(library->DBXConnection(),
            { QStringLiteral("   SELECT t.descricao ,                "),
                QStringLiteral("          t.ID_PRODUTO_AGREGAR         "),
                QStringLiteral("     FROM vorta_ven.produto_agregar t  "),
                QStringLiteral("    WHERE t.codigo_agregar = :codigo_agregar ") });
        lookup.bindDouble(QStringLiteral("codigo_agregar"), 305);
        lookup.open();
        QCOMPARE(lookup.value(QStringLiteral("ID_PRODUTO_AGREGAR")), QVariant(2));
        db::SqlStatement link(library->DBXConnection(),
            { QStringLiteral("  UPDATE VORTA_VEN.PRODUTO "),
                QStringLiteral("   SET ID_PRODUTO_AGREGAR  = :ID_PRODUTO_AGREGAR  "),
                QStringLiteral("  WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO ") });
        link.bindDouble(QStringLiteral("ID_PRODUTO_AGREGAR"), 2);
        link.bindDouble(QStringLiteral("SEQUENCIAL_PRODUTO"), 103);
        link.execute();
        QCOMPARE(fixture->scalar(QStringLiteral(
                     "SELECT ID_PRODUTO_AGREGAR FROM VORTA_VEN__PRODUTO WHERE SEQUENCIAL_PRODUTO = 103")),
            QVariant(2));
        // Besides testing the unlink, this returns product 103 to the Null it was loaded with,
        // which the company 7 rows of results_data count on.
        db::SqlStatement unlink(library->DBXConnection(),
            { QStringLiteral("  UPDATE VORTA_VEN.PRODUTO "),
                QStringLiteral("   SET ID_PRODUTO_AGREGAR  = NULL  "),
                QStringLiteral("  WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO ") });
        unlink.bindDouble(QStringLiteral("SEQUENCIAL_PRODUTO"), 103);
        unlink.execute();
        QVERIFY(fixture
                    ->scalar(QStringLiteral(
                        "SELECT ID_PRODUTO_AGREGAR FROM VORTA_VEN__PRODUTO WHERE SEQUENCIAL_PRODUTO = 103"))
                    .isNull());
    }

    void nonNumericInvoiceNumberIsRejectedByTheDatabase()
    {
        // The row is dated May 2026, outside the periods that other tests query, and is deleted at
        // the end.
        fixture->exec(QStringLiteral(
            "INSERT INTO VORTA_VEN__V_RELACAO_FATURAMENTO (ID_ITEM_NOTA, CODIGO_EMPRESA, "
            "NUMERO_NOTA_FISCAL, DATA_FATURAMENTO, CODIGO_CLIENTE, SITUACAO, SEQUENCIAL_PRODUTO, "
            "OPERACAO_CATEGORIA) VALUES (50, 1, 'A12', '2026-05-02 00:00:00', 10, 'N', 100, 'V')"));
        try {
            // SQLite's own CAST would turn 'A12' into 0 without complaint, so the Oracle error has
            // to come from the embedded conversion.
            rows(exporting::Q_ExpNotasSai(), { QStringLiteral("nrnf") },
                { 1.0, QDate(2026, 5, 1), QDate(2026, 5, 31) });
            QFAIL("the statement ran");
        } catch (const DatabaseError &error) {
            QVERIFY2(
                error.text().contains(QStringLiteral("ORA-01722: invalid number")), qPrintable(error.text()));
        }
        fixture->exec(QStringLiteral("DELETE FROM VORTA_VEN__V_RELACAO_FATURAMENTO WHERE ID_ITEM_NOTA = 50"));
    }

    void searchStatementReportsQuotedAliasesAsWritten()
    {
        const QString callerSql = products::ProdutoAgregarConfiguracao::agregarSearchStatement();
        // The caller's SQL becomes a subquery, so WHERE and ORDER BY can use its quoted aliases as
        // column names.
        db::SqlStatement search(library->DBXConnection(),
            { QStringLiteral("SELECT * FROM ("), callerSql, QStringLiteral(")"),
                QStringLiteral("/* Clausula WHERE */"),
                QStringLiteral("WHERE Upper(\"Descrição\") LIKE 'MIÚ%' "),
                QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"Código\"") });
        search.open();
        QCOMPARE(search.columnName(0), QStringLiteral("Descrição"));
        QCOMPARE(search.columnName(1), QStringLiteral("Código"));
        // "Código" is the record's id: the MIÚDOS BOVINOS record has id 2, while its
        // codigo_agregar is 305.
        QCOMPARE(search.value(1), QVariant(2));
        search.next();
        QVERIFY(search.eof());
    }

    // Each SQLite storage class as the embedded route reads it: the value every caller sees, and
    // the raw form the file layouts format from.
    void embeddedValuesByStorageClass_data()
    {
        using Kind = db::RawValue::Kind;
        QTest::addColumn<QVariant>("bound");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<Kind>("kind");
        const QDateTime stamp(QDate(2026, 3, 1), QTime(10, 20, 30), Qt::UTC);
        // An integer that fits 32 bits comes back as an int and a larger one as a qlonglong, which
        // the type check in the test tells apart.
        QTest::newRow("integer") << QVariant(qlonglong(-7)) << QVariant(-7) << Kind::Integer;
        QTest::newRow("integer beyond 32 bits")
            << QVariant(qlonglong(123456789012)) << QVariant(qlonglong(123456789012)) << Kind::Integer;
        QTest::newRow("whole real") << QVariant(7.0) << QVariant(7.0) << Kind::Real;
        QTest::newRow("fractional real") << QVariant(2.5) << QVariant(2.5) << Kind::Real;
        QTest::newRow("digits as text")
            << QVariant(QStringLiteral("0500")) << QVariant(QStringLiteral("0500")) << Kind::Text;
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QVariant(QStringLiteral(""))
                                    << Kind::Text;
        QTest::newRow("accented text") << QVariant(QStringLiteral("AÇOUGUE SÃO JOÃO"))
                                       << QVariant(QStringLiteral("AÇOUGUE SÃO JOÃO")) << Kind::Text;
        QTest::newRow("text in the date form")
            << QVariant(QStringLiteral("2026-03-01 10:20:30")) << QVariant(stamp) << Kind::Stamp;
        // Built without a time zone, so it is local time, yet the same clock reading comes back
        // marked as UTC: the time is not shifted.
        QTest::newRow("bound date-time")
            << QVariant(QDateTime(stamp.date(), stamp.time())) << QVariant(stamp) << Kind::Stamp;
        // The shape fits the date form but 30 February does not exist, so the text is handed on
        // unchanged.
        QTest::newRow("impossible date stays text")
            << QVariant(QStringLiteral("2026-02-30 10:20:30"))
            << QVariant(QStringLiteral("2026-02-30 10:20:30")) << Kind::Text;
        QTest::newRow("date without time stays text")
            << QVariant(QStringLiteral("2026-03-01")) << QVariant(QStringLiteral("2026-03-01")) << Kind::Text;
        QTest::newRow("null") << QVariant() << QVariant() << Kind::Null;
        // The length is given because the array starts with a zero byte, at which a plain C string
        // would end.
        QTest::newRow("blob") << QVariant(QByteArray("\x00\xff", 2)) << QVariant(QByteArray("\x00\xff", 2))
                              << Kind::Other;
    }

    void embeddedValuesByStorageClass()
    {
        QFETCH(QVariant, bound);
        QFETCH(QVariant, expected);
        QFETCH(db::RawValue::Kind, kind);
        db::SqlStatement statement(
            library->DBXConnection(), { QStringLiteral("SELECT :valor AS valor FROM DUAL") });
        statement.bindVariant(QStringLiteral("valor"), bound);
        statement.open();
        const QVariant value = statement.value(QStringLiteral("VALOR"));
        // Compared first, because QVariant treats an int and a qlonglong with the same number as
        // equal.
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);
        const db::RawValue raw = statement.rawValue(statement.columnIndex(QStringLiteral("valor")));
        QCOMPARE(raw.kind, kind);
        if (kind == db::RawValue::Kind::Text)
            QCOMPARE(QString::fromUtf8(raw.utf8), expected.toString());
        if (kind == db::RawValue::Kind::Integer)
            QCOMPARE(raw.integer, expected.toLongLong());
        if (kind == db::RawValue::Kind::Real)
            QCOMPARE(raw.real, expected.toDouble());
        statement.next();
        QVERIFY(statement.eof());
        // Past the last row rawValue() gives Other and raises nothing.
        QCOMPARE(statement.rawValue(0).kind, db::RawValue::Kind::Other);
    }

    // A statement is prepared once and run again with new values; a connection closed under it
    // takes its prepared statements with it, and the next run prepares them on the new connection.
    void preparedStatementsAreRerunAndSurviveAReconnection()
    {
        db::SqlStatement statement(library->DBXConnection(),
            { QStringLiteral("SELECT DESCRICAO FROM vorta_ven.produto_agregar"),
                QStringLiteral(" WHERE codigo_agregar = :codigo") });
        QStringList found;
        // The middle value matches no record, which gives "-", and is the point where the
        // connection is closed, so the third run has to give the first run's text on a new
        // connection.
        for (const double codigo : { 305.0, -1.0, 305.0 }) {
            statement.bindDouble(QStringLiteral("codigo"), codigo);
            statement.open();
            found << (statement.eof() ? QStringLiteral("-")
                                      : statement.value(QStringLiteral("descricao")).toString());
            if (codigo < 0)
                library->DBXConnection().close();
        }
        const QString expected
            = fixture
                  ->scalar(QStringLiteral(
                      "SELECT DESCRICAO FROM VORTA_VEN__PRODUTO_AGREGAR WHERE CODIGO_AGREGAR = 305"))
                  .toString();
        QVERIFY(!expected.isEmpty());
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE(found, (QStringList { expected, QStringLiteral("-"), expected }));
        try {
            // The statement stands on its one row. The first next() reaches the end and the second
            // goes past it, so the read after that must end in a DatabaseError.
            statement.value(0);
            statement.next();
            statement.next();
            statement.value(0);
            QFAIL("a value was read past the last row");
        } catch (const DatabaseError &) {
        }
    }
};

QTEST_GUILESS_MAIN(StatementsTest)
#include "test_statements.moc"
