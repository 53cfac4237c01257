#include "db/SqlStatement.h"
#include "host/AgregarError.h"
#include "host/ParameterBlock.h"
#include "host/U_Global_Library.h"
#include "products/ProdutoAgregarImportacao.h"
#include "support/ErpFixture.h"

#include <QFile>
#include <QTest>

using namespace agregar;
using agregar::testing::ErpFixture;

// The import over small files: each case writes a file, imports it into a table that starts with
// the fixture's three AGREGAR rows (codes 1, 201, 305), and compares the table afterwards.
class ImportCoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;

    QString writeFile(const QByteArray &bytes)
    {
        const QString path = fixture->folder() + "/produtos.csv";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the import file");
        file.write(bytes);
        return path;
    }

    // "codigo|descricao|especie|tipo|aliquota|sexo|pauta" for every row, by code.
    QStringList table()
    {
        db::SqlStatement rows(library->DBXConnection,
                              {"SELECT codigo_agregar, descricao, especie, tipo, aliquota, sexo, pauta",
                               "  FROM vorta_ven.produto_agregar ORDER BY codigo_agregar"});
        QStringList result;
        for (rows.open(); !rows.eof(); rows.next()) {
            QStringList values;
            for (const char *column : {"codigo_agregar", "descricao", "especie", "tipo", "aliquota", "sexo", "pauta"})
                values << rows.value(column).toString();
            result << values.join('|');
        }
        return result;
    }

private slots:
    void init()
    {
        fixture = std::make_unique<ErpFixture>(QList<int>{1});
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        library = fixture->openSession("1");
    }

    void cleanup()
    {
        library.reset();
        fixture.reset();
    }

    void importsFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("added"); // rows beyond the fixture's three, by code
        QTest::addColumn<int>("inserted"); // -1: the import stops on line 2

        const QByteArray heading = "id;codigo;descricao;especie;tipo;aliquota;sexo;pauta\r\n";
        QTest::newRow("heading only") << heading << QStringList{} << 0;
        QTest::newRow("no heading: the first row is lost")
            << QByteArray("50;900;A;B;S;1;;0\r\n51;901;C;D;S;2;;0\r\n") << QStringList{"901|C|D|S|2||0"} << 1;
        QTest::newRow("last line without line end, LF only")
            << QByteArray("h\n50;900;A;B;S;1;;0\n51;901;C;D;S;2;;0") << QStringList{"900|A|B|S|1||0", "901|C|D|S|2||0"} << 2;
        QTest::newRow("empty line ends the import")
            << heading + "50;900;A;B;S;1;;0\r\n\r\n51;901;C;D;S;2;;0\r\n" << QStringList{"900|A|B|S|1||0"} << 1;
        QTest::newRow("short line: the missing reference value stops") << heading + "50;900;A;B;S;7,5\r\n" << QStringList{} << -1;
        QTest::newRow("code 0 skipped") << heading + "50;0;A;B;S;1;M;0\r\n" << QStringList{} << 0;
        QTest::newRow("comma and point rates store the same")
            << heading + "50;900;A;B;S;7,5;;1.25\r\n51;901;C;D;S;7.5;;1,25\r\n"
            << QStringList{"900|A|B|S|7.5||1.25", "901|C|D|S|7.5||1.25"} << 2;
        QTest::newRow("quotes dropped")
            << heading + "\"50\";\"900\";\"CARNE \"\"BOA\"\"\";BOVINOS;S;12;;0\r\n" << QStringList{"900|CARNE BOA|BOVINOS|S|12||0"} << 1;
        QTest::newRow("a quoted semicolon splits the field")
            << heading + "50;900;\"CARNE; OSSO\";BOVINOS;S;12;;0\r\n" << QStringList{} << -1;
        QTest::newRow("a tab ends a field") << heading + "50\t900;A;B;S;1;M;0\r\n" << QStringList{"900|A|B|S|1|M|0"} << 1;
        QTest::newRow("lower-case accented text stored upper case, trimmed")
            << heading + "50;900;  f\xedgado de boi ;bovinos;s;1;m;0\r\n" << QStringList{"900|FÍGADO DE BOI|BOVINOS|S|1|M|0"} << 1;
    }

    void importsFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, added);
        QFETCH(int, inserted);
        const QStringList before = table();
        products::ProdutoAgregarImport import(library->DBXConnection, library->formatSettings());
        if (inserted < 0) {
            // A field that must be a number is empty or text: the import stops with the line named.
            try {
                import.run(writeFile(file));
                QFAIL("the import ended normally");
            } catch (const ConversionError &error) {
                QVERIFY2(error.text().contains("linha 2"), qPrintable(error.text()));
            }
            QCOMPARE(table(), before);
            return;
        }
        const products::ImportProgress progress = import.run(writeFile(file));
        QCOMPARE(progress.inserted, inserted);
        QCOMPARE(table(), QStringList(before + added));
    }

    void knownCodeUpdatesItsRowAndKeepsTheKey()
    {
        const QVariant key = fixture->scalar("SELECT ID_PRODUTO_AGREGAR FROM VORTA_VEN__PRODUTO_AGREGAR WHERE CODIGO_AGREGAR = 201");
        products::ProdutoAgregarImport import(library->DBXConnection, library->formatSettings());
        const products::ImportProgress progress
            = import.run(writeFile("h\r\n999;201;DIANTEIRO NOVO;BOVINOS;S;7;;3,5\r\n"));
        QCOMPARE(progress.updated, 1);
        QCOMPARE(fixture->scalar("SELECT ID_PRODUTO_AGREGAR FROM VORTA_VEN__PRODUTO_AGREGAR WHERE CODIGO_AGREGAR = 201"), key);
        QCOMPARE(fixture->scalar("SELECT COUNT(*) FROM VORTA_VEN__PRODUTO_AGREGAR"), QVariant(3));
        QVERIFY(table().contains("201|DIANTEIRO NOVO|BOVINOS|S|7||3.5"));
    }

    void badNumberStopsKeepingEarlierRows()
    {
        products::ProdutoAgregarImport import(library->DBXConnection, library->formatSettings());
        try {
            import.run(writeFile("h\r\n1;900;A;B;S;1;;0\r\n2;901;A;B;S;1;;0\r\n3;902;A;B;S;1;;0\r\n4;903;A;B;S;doze;;0\r\n"
                                 "5;904;A;B;S;1;;0\r\n"));
            QFAIL("the import ended normally");
        } catch (const ConversionError &error) {
            QCOMPARE(error.text(), QStringLiteral("'doze' não é um valor numérico válido (linha 5 do arquivo)."));
        }
        QCOMPARE(fixture->scalar("SELECT GROUP_CONCAT(CODIGO_AGREGAR) FROM VORTA_VEN__PRODUTO_AGREGAR WHERE CODIGO_AGREGAR >= 900"),
                 QVariant("900,901,902"));
    }

    void missingFileIsAFileError()
    {
        products::ProdutoAgregarImport import(library->DBXConnection, library->formatSettings());
        QVERIFY_THROWS_EXCEPTION(FileError, import.run(fixture->folder() + "/nao-existe.csv"));
    }
};

QTEST_GUILESS_MAIN(ImportCoreTest)
#include "test_import_core.moc"
