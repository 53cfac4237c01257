/*
 * Checks translateOracleToSqlite in four ways: by the exact SQLite text and parameter order it
 * gives, by the errors it raises, by the rows its output returns on a small in-memory database,
 * and by running the module's own statements through it. Table-driven tests take their rows from
 * the slot of the same name ending in _data. initTestCase fills one named connection that the
 * row-comparing tests look up again by name, while the schema test opens a new connection for each
 * of its rows. Helpers turn short delimited texts into expected lists and query results into
 * comparable text.
 */
#include "base/AgregarError.h"
#include "db/OracleDialect.h"
#include "erp/EmbeddedRoutines.h"
#include "erp/ErpSchema.h"
#include "export/ExportStatements.h"
#include "host/SessionStatements.h"
#include "products/ProductStatements.h"
#include "products/ProdutoAgregarConfiguracao.h"
#include "search/MultiSelectSearch.h"
#include "search/SearchStatement.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <sqlite3.h>

using namespace agregar;
using db::translateOracleToSqlite;

namespace {

// Empty parts are dropped, so split("") gives an empty list, which is how rows without parameters
// are written. Expected rows such as "3|" keep their trailing bar, because the list is cut at
// semicolons alone.
QStringList split(const char *text, char separator = ';')
{
    return QString::fromUtf8(text).split(QLatin1Char(separator), Qt::SkipEmptyParts);
}

QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

sqlite3 *sqliteHandle(const QSqlDatabase &database)
{
    // handle() returns a QVariant that holds an sqlite3 pointer, and constData() gives the address
    // of that stored pointer, hence the pointer to a pointer and the extra dereference. An invalid
    // variant gives nullptr.
    const QVariant handle = database.driver()->handle();
    return handle.isValid() ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
}

// The rows of a translated query as "a|b" texts (Null as nothing), or the database's error.
QStringList rowsOf(
    const QSqlDatabase &database, const db::SqliteStatement &statement, const QVariantMap &values = {})
{
    QSqlQuery query(database);
    if (!query.prepare(statement.sql))
        return { QStringLiteral("prepare failed: ") + query.lastError().text() };
    // Translated SQL has bare question marks, so values go in by position, with parameterNames
    // telling which name stands at each place. A name used twice gets its value twice, and a name
    // missing from the map is bound as Null.
    for (int i = 0; i < statement.parameterNames.size(); ++i)
        query.bindValue(i, values.value(statement.parameterNames.at(i)));
    if (!query.exec())
        return { QStringLiteral("exec failed: ") + query.lastError().text() };
    QStringList rows;
    while (query.next()) {
        QStringList columns;
        // A Null turns into an empty text, so material 3 without a product reads "3|". A single
        // Null column gives one empty row, which differs from a result with no rows.
        for (int column = 0; column < query.record().count(); ++column)
            columns << query.value(column).toString();
        rows << columns.join(QLatin1Char('|'));
    }
    return rows;
}

db::SqliteStatement singleStatement(const QString &oracle)
{
    const db::SqliteTranslation translation = translateOracleToSqlite(oracle);
    if (translation.isBlock || translation.statements.size() != 1)
        throw std::logic_error("expected one plain statement");
    return translation.statements.front();
}

// Statements the module sends besides its query lists, with the parameters of all their
// translated statements in order.
struct SentStatement
{
    const char *name;
    QStringList lines;
    // Names are separated by semicolons and stand once for each place of use, as
    // id_produto_agregar does at both ends of the update block's list; an empty text means none.
    const char *parameters;
};

// The search dialogs' statements as a search and the active filter leave them.
QStringList agregarSearchFor(const QString &prefix)
{
    search::SearchStatement statement = search::SearchStatement::singleChoice(
        products::ProdutoAgregarConfiguracao::agregarSearchStatement(), QStringLiteral("Código"));
    statement.applySearch(search::whereLine(
        QStringLiteral("Descrição"), QStringLiteral("Iniciado"), prefix, search::CaseOption::Maiusculas));
    return statement.lines();
}

QStringList activeProductsContaining(const QString &text)
{
    search::SearchStatement statement = search::SearchStatement::multiSelect(QStringLiteral(
        "select 0 sel, t.codigo_agregar, t.descricao, 1 ativo from vorta_ven.produto_agregar t"));
    statement.applySearch(search::whereLine(
        QStringLiteral("DESCRICAO"), QStringLiteral("Contendo"), text, search::CaseOption::Maiusculas));
    statement.lines() << *search::activeFilterLine(QStringLiteral("ATIVO"), true, false);
    return statement.lines();
}

const QList<SentStatement> &sentStatements()
{
    using vorta7::KeyListColumn;
    static const QList<SentStatement> statements = {
        { "role", roleStatement(QStringLiteral("KPE304926357N5UBM9730YR985046")), "" },
        { "national language", nationalLanguageStatement(), "" },
        { "session company", setEmpresaStatement(), "empresa" },
        { "logo", vorta7::logoStatement(), "" },
        { "user", vorta7::userStatement(), "" },
        { "company", vorta7::companyStatement(), "" },
        { "server clock", vorta7::serverClockStatement(), "" },
        { "key list cleared", vorta7::keyListClearStatement(), "Chave" },
        { "key list number", vorta7::keyListInsertStatement(KeyListColumn::Numero), "CHAVE;DADOS" },
        { "key list date", vorta7::keyListInsertStatement(KeyListColumn::Data), "CHAVE;DADOS" },
        { "key list text", vorta7::keyListInsertStatement(KeyListColumn::Caracter), "CHAVE;DADOS" },
        { "code lookup", products::codeLookupStatement(), "codigo_agregar" },
        { "link", products::linkStatement(), "ID_PRODUTO_AGREGAR;SEQUENCIAL_PRODUTO" },
        { "unlink", products::unlinkStatement(), "SEQUENCIAL_PRODUTO" },
        { "search with a WHERE line", agregarSearchFor(QStringLiteral("boi")), "" },
        { "multi-select search with the active filter", activeProductsContaining(QStringLiteral("boi")), "" },
        { "import lookup", products::importLookupStatement(), "CODIGO_AGREGAR" },
        { "import insert block", products::importInsertBlock(),
            "codigo_agregar;descricao;especie;tipo;aliquota;sexo;pauta" },
        { "import update block", products::importUpdateBlock(),
            "id_produto_agregar;codigo_agregar;descricao;especie;tipo;aliquota;sexo;pauta;id_produto_"
            "agregar" },
    };
    return statements;
}

// Plays the part of the package's session state between setEmpresa and getEmpresa. SQLite calls
// both through plain function pointers and they are registered without user data, so the value has
// to live outside them.
int empresaAtual = 0;

// Returning Null makes the translated call give one row with one empty column, which is what
// routinesRunAsFunctions expects. arguments[0] exists because the function is registered with
// exactly one argument.
void setEmpresa(sqlite3_context *context, int, sqlite3_value **arguments)
{
    empresaAtual = sqlite3_value_int(arguments[0]);
    sqlite3_result_null(context);
}

void getEmpresa(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, empresaAtual);
}

} // namespace

class OracleDialectTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        database.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(database.open());
        QSqlQuery query(database);
        // The tables carry the double-underscore names that the translator produces. The gaps in
        // the data matter: material 3 has no product, product 20 has no link, and code 777 belongs
        // to a record that no product uses, so it would surface if an outer join kept the wrong
        // side.
        for (const char *sql : {
                 "CREATE TABLE VORTA_MAT__MATERIAL (CODIGO_MATERIAL INTEGER, NOME TEXT)",
                 "INSERT INTO VORTA_MAT__MATERIAL VALUES (1, 'Boi'), (2, 'Vaca'), (3, 'Novilho')",
                 "CREATE TABLE VORTA_VEN__PRODUTO (SEQUENCIAL_PRODUTO INTEGER, CODIGO_MATERIAL INTEGER,"
                 " ID_PRODUTO_AGREGAR INTEGER)",
                 "INSERT INTO VORTA_VEN__PRODUTO VALUES (10, 1, 100), (20, 2, NULL)",
                 "CREATE TABLE VORTA_VEN__PRODUTO_AGREGAR (ID_PRODUTO_AGREGAR INTEGER,"
                 " CODIGO_AGREGAR INTEGER)",
                 "INSERT INTO VORTA_VEN__PRODUTO_AGREGAR VALUES (100, 555), (200, 777)",
             })
            QVERIFY2(query.exec(QString::fromUtf8(sql)), qPrintable(query.lastError().text()));
    }

    void cleanupTestCase()
    {
        // The second argument keeps Qt from opening the connection just to close it. The temporary
        // handle is gone before removeDatabase runs, which would otherwise warn about a connection
        // in use.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }

    void translatesStatementText_data()
    {
        QTest::addColumn<QString>("oracle");
        // Written with single blanks, since the test simplifies the translator's spacing before
        // comparing. In ordinary statements unquoted words come out in capitals, while string
        // contents, quoted names and parameter names keep their letters.
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QStringList>("parameters");

        QTest::newRow("colon inside a string is no parameter")
            << "select ':x' a from dual where b = :b"
            << "SELECT ':x' A FROM DUAL WHERE B = ?" << split("b");
        QTest::newRow("dashes inside a string are no comment") << "select '--x' a, b from t"
                                                               << "SELECT '--x' A, B FROM T" << QStringList();
        QTest::newRow("doubled quote inside a string")
            << "select 'it''s :p' from dual where c = :c"
            << "SELECT 'it''s :p' FROM DUAL WHERE C = ?" << split("c");
        QTest::newRow("quoted names keep their letters")
            << "select t.descricao \"Descrição\", t.x \"a\"\"B\" from t"
            << "SELECT T.DESCRICAO \"Descrição\", T.X \"a\"\"B\" FROM T" << QStringList();
        QTest::newRow("comments dropped with their colons and question marks")
            << "select a -- :x ?\n  from t /* :y ? */ where b = :z"
            << "SELECT A FROM T WHERE B = ?" << split("z");
        // One entry per question mark, not per distinct name: binding by position needs Id at
        // places 1 and 3.
        QTest::newRow("a name used twice is listed twice")
            << "update t set a = :Id, b = :nome where a = :Id"
            << "UPDATE T SET A = ?, B = ? WHERE A = ?" << split("Id;nome;Id");
        QTest::newRow("USER and SYSDATE are functions")
            << "select user \"USER\", sysdate from dual"
            << "SELECT ORA_USER() \"USER\", ORA_SYSDATE() FROM DUAL" << QStringList();
        QTest::newRow("columns named USER or SYSDATE stay")
            << "select t.user, t.sysdate from t"
            << "SELECT T.USER, T.SYSDATE FROM T" << QStringList();
        // Oracle calls a routine without parentheses; SQLite would read the bare name as a column.
        QTest::newRow("routine without arguments gets parentheses")
            << "select VORTA.PKG_VORTA.Get_Empresa EMPRESA from dual"
            << "SELECT VORTA__PKG_VORTA__GET_EMPRESA() EMPRESA FROM DUAL" << QStringList();
        // Position decides what a dotted name is: after FROM it is a table and gets no
        // parentheses, in a condition it is a routine. A call that already has its argument list
        // keeps it.
        QTest::newRow("routines in WHERE, table after FROM")
            << "select a from vorta_fis.empresa"
               " where vorta.permissao_empresa(a) = 1 and b = vorta.pkg_vorta.get_empresa"
            << "SELECT A FROM VORTA_FIS__EMPRESA"
               " WHERE VORTA__PERMISSAO_EMPRESA(A) = 1 AND B = VORTA__PKG_VORTA__GET_EMPRESA()"
            << QStringList();
        // A comma in a FROM list starts another table, and the alias before it must not end the
        // list. Dotted names after ON, such as m.x, are columns and keep their dot.
        QTest::newRow("tables after a FROM list comma, JOIN and in a subquery")
            << "select 1 from vorta_ven.produto p, vorta_fin.cliente c"
               " join vorta_mat.material m on m.x = p.x"
               " where p.y in (select y from vorta.empresas_permitidas)"
            << "SELECT 1 FROM VORTA_VEN__PRODUTO P, VORTA_FIN__CLIENTE C"
               " JOIN VORTA_MAT__MATERIAL M ON M.X = P.X"
               " WHERE P.Y IN (SELECT Y FROM VORTA__EMPRESAS_PERMITIDAS)"
            << QStringList();
        QTest::newRow("names with # quoted, as SQLite reads # as a parameter")
            << "select nr#nota, a$b from t#1 where x = :p#1"
            << "SELECT \"NR#NOTA\", A$B FROM \"T#1\" WHERE X = ?" << split("p#1");
        QTest::newRow("other schemas stay") << "select o.x from outro.tabela o"
                                            << "SELECT O.X FROM OUTRO.TABELA O" << QStringList();
        QTest::newRow("DELETE without FROM")
            << "DELETE VORTA.CLAUSULA_IN WHERE CHAVE = :Chave"
            << "DELETE FROM VORTA__CLAUSULA_IN WHERE CHAVE = ?" << split("Chave");
        // The parenthesis after the table opens a column list, so it must not make the name a
        // routine call. The closing semicolon is dropped.
        QTest::newRow("INSERT INTO a table")
            << "insert into vorta.clausula_in (chave, numero) values (:chave, :dados);"
            << "INSERT INTO VORTA__CLAUSULA_IN (CHAVE, NUMERO) VALUES (?, ?)" << split("chave;dados");
        // SQLite has no roles, so the command becomes a function call with role and password as
        // strings. The unquoted role is put in capitals; the password is passed as written.
        QTest::newRow("SET ROLE") << "SET ROLE VORTA_USER IDENTIFIED BY KPE304926357N5UBM9730YR985046"
                                  << "SELECT ORA_SET_ROLE('VORTA_USER', 'KPE304926357N5UBM9730YR985046')"
                                  << QStringList();
        // An ordinary scan would take the lone quote as the start of a string. Here it is doubled
        // for the new literal, the colon makes no parameter, and the final semicolon is not part
        // of the password.
        QTest::newRow("SET ROLE with a quote in the password")
            << "set role vorta_user identified by pa'ss:x;"
            << "SELECT ORA_SET_ROLE('VORTA_USER', 'pa''ss:x')" << QStringList();
        QTest::newRow("SET ROLE with a quoted password")
            << "SET ROLE r IDENTIFIED BY \"Pa ss\""
            << "SELECT ORA_SET_ROLE('R', 'Pa ss')" << QStringList();
    }

    void translatesStatementText()
    {
        QFETCH(QString, oracle);
        QFETCH(QString, sqlite);
        QFETCH(QStringList, parameters);
        const db::SqliteStatement statement = singleStatement(oracle);
        QCOMPARE(statement.sql.simplified(), sqlite);
        QCOMPARE(statement.parameterNames, parameters);
    }

    void blocksBecomeStatementLists_data()
    {
        QTest::addColumn<QString>("oracle");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("parameters"); // one entry per statement, names joined by ","

        // QStringList(1) holds one empty text, meaning one statement without names. split("")
        // would give no entry at all, and parameters[0] would be out of range.
        QTest::newRow("call without arguments")
            << "BEGIN VORTA.SET_NLS_PARAMETERS; END;" << split("SELECT VORTA__SET_NLS_PARAMETERS()")
            << QStringList(1);
        QTest::newRow("call with a parameter")
            << "BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;"
            << split("SELECT VORTA__PKG_VORTA__SET_EMPRESA(?)") << split("empresa");
        // Five inner statements give three: NULL and COMMIT yield nothing to run. The last empty
        // entry is added by hand because split drops empty parts.
        QTest::newRow("DML, NULL and COMMIT over lines")
            << "BEGIN\n  delete vorta.clausula_in where chave = :chave;  \n"
               "  insert into vorta.clausula_in (chave, numero)\n values (:chave, :n);\n  NULL;\n"
               "  vorta.pkg_vorta.set_empresa(1) ;\n  COMMIT;\nEND;  \n"
            << split("DELETE FROM VORTA__CLAUSULA_IN WHERE CHAVE = ?;"
                     "INSERT INTO VORTA__CLAUSULA_IN (CHAVE, NUMERO) VALUES (?, ?);"
                     "SELECT VORTA__PKG_VORTA__SET_EMPRESA(1)")
            << (split("chave;chave,n") << QString());
    }

    void blocksBecomeStatementLists()
    {
        QFETCH(QString, oracle);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, parameters);
        const db::SqliteTranslation translation = translateOracleToSqlite(oracle);
        QVERIFY(translation.isBlock);
        QCOMPARE(translation.statements.size(), statements.size());
        for (int i = 0; i < statements.size(); ++i) {
            QCOMPARE(translation.statements[i].sql.simplified(), statements[i]);
            QCOMPARE(translation.statements[i].parameterNames.join(QLatin1Char(',')), parameters[i]);
        }
    }

    void rejectsUntranslatableText_data()
    {
        // Each text contains SEGREDO, which the test then looks for in the error message.
        QTest::addColumn<QString>("oracle");
        QTest::newRow("unterminated string") << "select 'SEGREDO from dual";
        QTest::newRow("unterminated quoted name") << "select \"SEGREDO from dual";
        QTest::newRow("unterminated comment") << "select 1 /* SEGREDO from dual";
        QTest::newRow("parenthesis never opened") << "select SEGREDO) from dual";
        QTest::newRow("parenthesis never closed") << "select (SEGREDO from dual";
        QTest::newRow("question mark") << "select SEGREDO from t where a = ?";
        QTest::newRow("two statements") << "select 1 from dual; select SEGREDO from dual";
        QTest::newRow("only a comment") << "-- SEGREDO";
        // Moving the comparison into a join would take it out of its OR and change the result, so
        // the text is refused.
        QTest::newRow("(+) beside OR") << "select 1 from a, b where a.x(+) = b.x or b.y = 'SEGREDO'";
        QTest::newRow("(+) on two tables") << "select 1 from a, b where a.x(+) = b.x(+) and b.y = 'SEGREDO'";
        QTest::newRow("(+) on an unqualified column")
            << "select 1 from a, b where x(+) = b.x and b.y = 'SEGREDO'";
        QTest::newRow("(+) on a table not listed")
            << "select 1 from a, b where c.x(+) = b.x and b.y = 'SEGREDO'";
        // a would have to be joined after b and b after a, so no join order exists.
        QTest::newRow("(+) in a circle")
            << "select 1 from a, b where a.x(+) = b.x and b.y(+) = a.y and a.z = 'SEGREDO'";
        QTest::newRow("(+) inside a function")
            << "select 1 from a, b where nvl(a.x(+), 0) = b.x and b.y = 'SEGREDO'";
        QTest::newRow("(+) in the select list") << "select a.x(+) from a where a.y = 'SEGREDO'";
        QTest::newRow("(+) with JOIN")
            << "select 1 from a join c on c.k = a.k, b where b.x(+) = a.x and a.y = 'SEGREDO'";
        QTest::newRow("SET ROLE not in its form") << "SET ROLE VORTA_USER IDENTIFIED BY SEGREDO OUTRO";
        QTest::newRow("block without END") << "BEGIN VORTA.PKG_VORTA.SET_EMPRESA('SEGREDO');";
        // A block turns into a flat list of statements, which has no place for a branch.
        QTest::newRow("block with IF") << "BEGIN IF a = 'SEGREDO' THEN NULL; END IF; END;";
    }

    void rejectsUntranslatableText()
    {
        QFETCH(QString, oracle);
        try {
            translateOracleToSqlite(oracle);
            QFAIL("translated");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.text().contains(QLatin1String("Oracle")), qPrintable(error.text()));
            // The search ignores case, because the translator puts names in capitals and could
            // repeat the word in either form.
            QVERIFY2(!error.text().contains(QLatin1String("SEGREDO"), Qt::CaseInsensitive),
                qPrintable(error.text()));
        }
    }

    void outerJoinsKeepOracleResults_data()
    {
        QTest::addColumn<QString>("oracle");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("unmatched rows kept") << "select m.codigo_material, pr.sequencial_produto"
                                                " from vorta_mat.material m, vorta_ven.produto pr"
                                                " where pr.codigo_material(+) = m.codigo_material order by 1"
                                             << split("1|10;2|20;3|");
        // The IS NULL test has to stay in WHERE. Moved into ON with the rest, it would match no
        // product, and all three materials would come back with an empty column.
        QTest::newRow("filter without (+) runs after the join")
            << "select m.codigo_material, pr.sequencial_produto"
               " from vorta_mat.material m, vorta_ven.produto pr"
               " where m.codigo_material = pr.codigo_material(+) and pr.sequencial_produto is null"
            << split("3|");
        // Product 10 fails "> 15", yet material 1 stays with an empty column because the test
        // belongs to the join. As a WHERE filter it would drop materials 1 and 3 and leave "2|20".
        QTest::newRow("every (+) condition of the table joins")
            << "select m.codigo_material, pr.sequencial_produto"
               " from vorta_mat.material m, vorta_ven.produto pr"
               " where pr.codigo_material(+) = m.codigo_material and pr.sequencial_produto(+) > 15 order by 1"
            << split("1|;2|20;3|");
        // The list names the optional tables first, so the joins have to be put in order of
        // dependence: material, then produto, then produto_agregar. Product 20 has no link and
        // material 3 no product, giving "2|20|" and "3||".
        QTest::newRow("two-level chain listed backwards")
            << "select m.codigo_material, pr.sequencial_produto, pa.codigo_agregar"
               " from vorta_ven.produto_agregar pa, vorta_ven.produto pr, vorta_mat.material m"
               " where pa.id_produto_agregar(+) = pr.id_produto_agregar"
               " and pr.codigo_material(+) = m.codigo_material order by 1"
            << split("1|10|555;2|20|;3||");
        // The alias pr is the kept table in the first half and the optional one in the second, so
        // each SELECT needs its own joins. The ORDER BY after the last half sorts the whole union.
        QTest::newRow("each half of a UNION ALL")
            << "select 'P' k, pr.sequencial_produto n, pa.codigo_agregar c"
               " from vorta_ven.produto pr, vorta_ven.produto_agregar pa"
               " where pa.id_produto_agregar(+) = pr.id_produto_agregar"
               " union all"
               " select 'M', m.codigo_material, pr.sequencial_produto"
               " from vorta_mat.material m, vorta_ven.produto pr"
               " where pr.codigo_material(+) = m.codigo_material order by 1, 2"
            << split("M|1|10;M|2|20;M|3|;P|10|555;P|20|");
        // The condition on m points outside the subquery and has no (+), so it stays a filter
        // there. Product 20 is counted despite its missing link, and material 3 gets 0.
        QTest::newRow("scalar subquery in the select list")
            << "select m.codigo_material,"
               " (select count(*) from vorta_ven.produto pr, vorta_ven.produto_agregar pa"
               "   where pa.id_produto_agregar(+) = pr.id_produto_agregar"
               "     and pr.codigo_material = m.codigo_material) n"
               " from vorta_mat.material m order by 1"
            << split("1|1;2|1;3|0");
    }

    void outerJoinsKeepOracleResults()
    {
        QFETCH(QString, oracle);
        QFETCH(QStringList, rows);
        const db::SqliteStatement statement = singleStatement(oracle);
        QCOMPARE(rowsOf(QSqlDatabase::database(m_connection), statement), rows);
    }

    // A (+) condition moves into the FROM clause, ahead of conditions written before it.
    void parametersFollowTheTranslatedText()
    {
        const db::SqliteStatement statement = singleStatement(QStringLiteral(
            "select m.codigo_material, pr.sequencial_produto from vorta_mat.material m, vorta_ven.produto pr"
            " where m.codigo_material <= :ate and pr.codigo_material(+) = m.codigo_material"
            " and pr.sequencial_produto(+) > :acima order by 1"));
        QCOMPARE(statement.parameterNames, split("acima;ate"));
        // Materials 1 and 2 pass ate = 2, and of their products just 20 exceeds acima = 15, giving
        // "1|" and "2|20". With the two values swapped, the result would be "1|10", "2|20" and
        // "3|".
        const QVariantMap values { { QStringLiteral("ate"), 2 }, { QStringLiteral("acima"), 15 } };
        QCOMPARE(rowsOf(QSqlDatabase::database(m_connection), statement, values), split("1|;2|20"));
    }

    void routinesRunAsFunctions()
    {
        const QSqlDatabase database = QSqlDatabase::database(m_connection);
        // SQLite looks a function up by name and number of arguments, so 1 and 0 have to match the
        // calls the translator writes. The functions belong to this connection, and as scalar ones
        // they leave the step and final callbacks null.
        sqlite3_create_function_v2(sqliteHandle(database), "VORTA__PKG_VORTA__SET_EMPRESA", 1, SQLITE_UTF8,
            nullptr, setEmpresa, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(sqliteHandle(database), "VORTA__PKG_VORTA__GET_EMPRESA", 0, SQLITE_UTF8,
            nullptr, getEmpresa, nullptr, nullptr, nullptr);

        const db::SqliteTranslation block
            = translateOracleToSqlite(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;"));
        QCOMPARE(block.statements.size(), 1);
        // This has to run before the next query, as it stores 20 in empresaAtual. The expected
        // value is a list with one empty text, the Null that setEmpresa returns.
        QCOMPARE(rowsOf(database, block.statements.front(), { { QStringLiteral("empresa"), 20 } }),
            QStringList { QString() });
        // get_empresa now returns 20, so of products 10 and 20 one is left. With the initial 0 no
        // row would match.
        QCOMPARE(rowsOf(database,
                     singleStatement(
                         QStringLiteral("select pr.sequencial_produto from vorta_ven.produto pr"
                                        " where pr.sequencial_produto = vorta.pkg_vorta.get_empresa"))),
            split("20"));
    }

    void moduleStatementsTranslate_data()
    {
        QTest::addColumn<QString>("oracle");
        QTest::addColumn<QStringList>("parameters"); // of all the translated statements, in order

        const QStringList period = split("codigo_empresa;data_ini;data_fim");
        // Statements with two branches use the company and both dates in each of them, so the
        // three names are listed twice in order.
        const QStringList twoPeriods = period + period;
        QTest::newRow("qryEmpresa") << joined(exporting::qryEmpresa()) << QStringList();
        QTest::newRow("Q_ExpEmpresas") << joined(exporting::Q_ExpEmpresas()) << twoPeriods;
        QTest::newRow("Q_ExpProdutos") << joined(exporting::Q_ExpProdutos()) << twoPeriods;
        QTest::newRow("Q_ExpNotasEnt") << joined(exporting::Q_ExpNotasEnt()) << period;
        QTest::newRow("Q_ExpNotasEntFilho") << joined(exporting::Q_ExpNotasEntFilho()) << period;
        QTest::newRow("Q_ExpNotasSai") << joined(exporting::Q_ExpNotasSai()) << period;
        QTest::newRow("Q_ExpNotasSaiFilho") << joined(exporting::Q_ExpNotasSaiFilho()) << period;
        QTest::newRow("Q_ValidaProdutosMateriaPrima")
            << joined(exporting::Q_ValidaProdutosMateriaPrima()) << period;
        QTest::newRow("Q_ValidaProdutosAgregar")
            << joined(exporting::Q_ValidaProdutosAgregar()) << twoPeriods;
        QTest::newRow("Q_Produtos") << joined(products::Q_Produtos()) << twoPeriods;
        // Takes the place of the marker comment in Q_Produtos. Left alone, the marker is dropped
        // like other comments, and since the filter has no parameters the names are the same in
        // both rows.
        const QString keyListFilter = QStringLiteral(" AND EXISTS (SELECT 1 FROM VORTA.CLAUSULA_IN"
                                                     " WHERE CHAVE = 2 AND NUMERO = PR.SEQUENCIAL_PRODUTO)");
        QTest::newRow("Q_Produtos filtered by key list 2")
            << joined(products::Q_Produtos()).replace(QStringLiteral("/*FILTRO_PRODUTOS*/"), keyListFilter)
            << twoPeriods;
        QTest::newRow("Q_Empresa") << joined(products::Q_Empresa()) << QStringList();

        for (const SentStatement &sent : sentStatements())
            QTest::newRow(sent.name) << joined(sent.lines) << split(sent.parameters);
        // Lines may also end in CR LF, as a statement list written on Windows does.
        QTest::newRow("key list number, lines ending in CR LF")
            << vorta7::keyListInsertStatement(vorta7::KeyListColumn::Numero).join(QStringLiteral("\r\n"))
            << split("CHAVE;DADOS");
    }

    void moduleStatementsTranslate()
    {
        QFETCH(QString, oracle);
        QFETCH(QStringList, parameters);
        const db::SqliteTranslation translation = translateOracleToSqlite(oracle);
        QVERIFY(!translation.statements.isEmpty());
        QStringList allParameters;
        for (const db::SqliteStatement &statement : translation.statements) {
            QVERIFY2(!statement.sql.contains(QLatin1String("(+)")), qPrintable(statement.sql));
            QVERIFY2(!statement.sql.contains(QLatin1Char(':')), qPrintable(statement.sql));
            QVERIFY2(statement.sql.count(QLatin1Char('?')) == statement.parameterNames.size(),
                qPrintable(statement.sql));
            allParameters << statement.parameterNames;
        }
        QCOMPARE(allParameters, parameters);
    }

    // Every module statement, translated, names tables and columns of the embedded schema.
    void moduleStatementsPrepareOnTheSchema_data() { moduleStatementsTranslate_data(); }

    void moduleStatementsPrepareOnTheSchema()
    {
        QFETCH(QString, oracle);
        const QString connection = QStringLiteral("oracle-dialect-schema");
        {
            // The inner scope destroys the queries and the handle before removeDatabase below,
            // which needs the connection to be out of use. Each row starts from a new empty
            // database.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            database.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(database.open());
            // Tables and functions must exist before the statements are prepared, because SQLite
            // looks their names up at that point.
            erp::createSchema(database);
            erp::installRoutines(database);
            for (const db::SqliteStatement &statement : translateOracleToSqlite(oracle).statements) {
                QSqlQuery query(database);
                QVERIFY2(query.prepare(statement.sql), qPrintable(query.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(connection);
    }

private:
    const QString m_connection = QStringLiteral("oracle-dialect-test");
};

// Gives the tests an application object without a window system. The .moc file below it is needed
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(OracleDialectTest)
#include "test_oracle_dialect.moc"
