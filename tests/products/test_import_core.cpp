#include "base/AgregarError.h"
#include "db/SqlStatement.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "products/ProdutoAgregarImportacao.h"
#include "support/ErpFixture.h"

#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTest>

using namespace agregar;
using agregar::testing::ErpFixture;

// The import over small files: each case writes a file, imports it into a table that starts with
// the fixture's three AGREGAR rows (codes 1, 201, 305), and compares the table afterwards.
class ImportCoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    // Opened from the fixture, so it is declared after it and released before it.
    std::unique_ptr<TGlobal_Library> library;

    // Each call overwrites the same file in the fixture's folder, so just one import file exists
    // at a time.
    QString writeFile(const QByteArray &bytes)
    {
        const QString path = fixture->folder() + "/produtos.csv";
        QFile file(path);
        // QVERIFY cannot be used here: on failure it returns without a value, and this function
        // returns a path.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the import file");
        file.write(bytes);
        // The file object is destroyed on return, which flushes and closes it before the import
        // opens the path.
        return path;
    }

    // "codigo|descricao|especie|tipo|aliquota|sexo|pauta" for every row, by code.
    QStringList table()
    {
        // Reads through the connection that the import uses. Sorting by code puts the added rows,
        // 900 and up, after the fixture's 1, 201 and 305, so tests can expect the old list
        // followed by the new rows.
        db::SqlStatement rows(library->DBXConnection(),
            { "SELECT codigo_agregar, descricao, especie, tipo, aliquota, sexo, pauta",
                "  FROM vorta_ven.produto_agregar ORDER BY codigo_agregar" });
        QStringList result;
        for (rows.open(); !rows.eof(); rows.next()) {
            QStringList values;
            for (const char *column :
                { "codigo_agregar", "descricao", "especie", "tipo", "aliquota", "sexo", "pauta" })
                values << rows.value(column).toString();
            // A Null column becomes an empty text, so a row without sexo reads like
            // "900|A|B|S|1||0".
            result << values.join('|');
        }
        return result;
    }

private slots:
    void init()
    {
        fixture = std::make_unique<ErpFixture>(QList<int> { 1 });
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
        QTest::newRow("heading only") << heading << QStringList {} << 0;
        // The first line is skipped whatever it holds: here 900 is lost and only 901 is stored.
        QTest::newRow("no heading: the first row is lost")
            << QByteArray("50;900;A;B;S;1;;0\r\n51;901;C;D;S;2;;0\r\n") << QStringList { "901|C|D|S|2||0" }
            << 1;
        // The heading is a bare "h", which shows that its text is not checked.
        QTest::newRow("last line without line end, LF only")
            << QByteArray("h\n50;900;A;B;S;1;;0\n51;901;C;D;S;2;;0")
            << QStringList { "900|A|B|S|1||0", "901|C|D|S|2||0" } << 2;
        QTest::newRow("empty line ends the import")
            << heading + "50;900;A;B;S;1;;0\r\n\r\n51;901;C;D;S;2;;0\r\n"
            << QStringList { "900|A|B|S|1||0" } << 1;
        // The line ends after the sixth field. An empty sexo is accepted elsewhere, but pauta must
        // be a number, so its absence stops the import.
        QTest::newRow("short line: the missing reference value stops") << heading + "50;900;A;B;S;7,5\r\n"
                                                                       << QStringList {} << -1;
        // Neither an error nor a stored row: the import completes with 0 inserted.
        QTest::newRow("code 0 skipped") << heading + "50;0;A;B;S;1;M;0\r\n" << QStringList {} << 0;
        // Both rate and pauta accept either decimal sign: 7,5 and 7.5 are stored as 7.5, 1.25 and
        // 1,25 as 1.25.
        QTest::newRow("comma and point rates store the same")
            << heading + "50;900;A;B;S;7,5;;1.25\r\n51;901;C;D;S;7.5;;1,25\r\n"
            << QStringList { "900|A|B|S|7.5||1.25", "901|C|D|S|7.5||1.25" } << 2;
        // Every quote goes, doubled ones too, so the description becomes CARNE BOA without inner
        // quotes.
        QTest::newRow("quotes dropped")
            << heading + "\"50\";\"900\";\"CARNE \"\"BOA\"\"\";BOVINOS;S;12;;0\r\n"
            << QStringList { "900|CARNE BOA|BOVINOS|S|12||0" } << 1;
        // Quotes do not protect the separator. CARNE and OSSO become two fields, everything after
        // them moves one place, and the S lands in aliquota, where a number is required.
        QTest::newRow("a quoted semicolon splits the field")
            << heading + "50;900;\"CARNE; OSSO\";BOVINOS;S;12;;0\r\n"
            << QStringList {} << -1;
        QTest::newRow("a tab ends a field") << heading + "50\t900;A;B;S;1;M;0\r\n"
                                            << QStringList { "900|A|B|S|1|M|0" } << 1;
        // The byte \xed is í in Windows-1252; the stored text shows it decoded, raised to Í and
        // stripped of its outer spaces.
        QTest::newRow("lower-case accented text stored upper case, trimmed")
            << heading + "50;900;  f\xedgado de boi ;bovinos;s;1;m;0\r\n"
            << QStringList { "900|FÍGADO DE BOI|BOVINOS|S|1|M|0" } << 1;
    }

    void importsFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, added);
        QFETCH(int, inserted);
        const QStringList before = table();
        products::ProdutoAgregarImportacao import(library->DBXConnection());
        if (inserted < 0) {
            // A field that must be a number is empty or text: the import stops with the line named.
            try {
                import.run(writeFile(file));
                // Reached only if run returns without throwing, which would otherwise let the case
                // pass unnoticed.
                QFAIL("the import ended normally");
            } catch (const ConversionError &error) {
                QVERIFY2(error.text().contains("linha 2"), qPrintable(error.text()));
            }
            // The bad row is the first after the heading, so nothing may have been stored before
            // it.
            QCOMPARE(table(), before);
            return;
        }
        const products::ImportProgress progress = import.run(writeFile(file));
        QCOMPARE(progress.inserted, inserted);
        QCOMPARE(table(), QStringList(before + added));
    }

    void knownCodeUpdatesItsRowAndKeepsTheKey()
    {
        const QVariant key = fixture->scalar(
            "SELECT ID_PRODUTO_AGREGAR FROM VORTA_VEN__PRODUTO_AGREGAR WHERE CODIGO_AGREGAR = 201");
        products::ProdutoAgregarImportacao import(library->DBXConnection());
        // The row is matched by its code, 201. The file's id, 999, must not replace the key read
        // above.
        const products::ImportProgress progress
            = import.run(writeFile("h\r\n999;201;DIANTEIRO NOVO;BOVINOS;S;7;;3,5\r\n"));
        QCOMPARE(progress.updated, 1);
        QCOMPARE(fixture->scalar(
                     "SELECT ID_PRODUTO_AGREGAR FROM VORTA_VEN__PRODUTO_AGREGAR WHERE CODIGO_AGREGAR = 201"),
            key);
        // Still the fixture's three rows: the import changed one and added none.
        QCOMPARE(fixture->scalar("SELECT COUNT(*) FROM VORTA_VEN__PRODUTO_AGREGAR"), QVariant(3));
        QVERIFY(table().contains("201|DIANTEIRO NOVO|BOVINOS|S|7||3.5"));
    }

    void badNumberStopsKeepingEarlierRows()
    {
        products::ProdutoAgregarImportacao import(library->DBXConnection());
        try {
            import.run(writeFile(
                "h\r\n1;900;A;B;S;1;;0\r\n2;901;A;B;S;1;;0\r\n3;902;A;B;S;1;;0\r\n4;903;A;B;S;doze;;0\r\n"
                "5;904;A;B;S;1;;0\r\n"));
            QFAIL("the import ended normally");
        } catch (const ConversionError &error) {
            QCOMPARE(error.text(),
                QStringLiteral("'doze' não é um valor numérico válido (linha 5 do arquivo). "
                               "3 linhas gravadas antes deste erro permanecem na tabela."));
        }
        QCOMPARE(fixture->scalar("SELECT GROUP_CONCAT(CODIGO_AGREGAR) FROM VORTA_VEN__PRODUTO_AGREGAR WHERE "
                                 "CODIGO_AGREGAR >= 900"),
            QVariant("900,901,902"));
    }

    // The cases a clerk runs into, each with the text the user reads at the end (completion or
    // error) and the rows stored. Code 1 is the fixture's "BOVINOS (MACHOS)".
    void reportsWhatItDid_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text"); // E: an error, I: the completion text
        QTest::addColumn<QStringList>("added");

        const QByteArray heading = "id;codigo;descricao;especie;tipo;aliquota;sexo;pauta\r\n";
        const QString notWhole = "E: '%1' não é um número inteiro válido (linha 2 do arquivo). "
                                 "Nenhuma linha foi gravada antes deste erro.";
        // In pt_BR the point groups thousands and the comma marks decimals, so 1.000 could pass
        // for 1000 there. The code must be refused alike under both locales.
        for (const char *locale : { "C", "pt_BR" }) {
            QTest::addRow("code 1.000, %s", locale) << heading + "5;1.000;BOI;BOVINOS;S;1;M;0\r\n"
                                                    << locale << notWhole.arg("1.000") << QStringList {};
            QTest::addRow("code 1,5, %s", locale) << heading + "5;1,5;BOI;BOVINOS;S;1;M;0\r\n"
                                                  << locale << notWhole.arg("1,5") << QStringList {};
        }
        // Exponent notation would make this 1000 as a floating-point number, but the id must be
        // written as a whole number.
        QTest::newRow("ID 1e3") << heading + "1e3;900;BOI;BOVINOS;S;1;M;0\r\n"
                                << "C" << notWhole.arg("1e3") << QStringList {};
        const QString utf8Done
            = "I: Importação do arquivo concluída.\n1 linha lida: 1 incluídas, 0 alteradas, 0 sem alteração, "
              "0 ignoradas.\nArquivo lido como UTF-8.";
        const QByteArray femea = QStringLiteral("5;900;Fêmea;BOVINOS;S;1;F;0\r\n").toUtf8();
        QTest::newRow("UTF-8 without BOM")
            << heading + femea << "C" << utf8Done << QStringList { "900|FÊMEA|BOVINOS|S|1|F|0" };
        // The byte-order mark must change neither the stored text nor the summary compared with
        // the row above.
        QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + heading + femea << "C" << utf8Done
                                        << QStringList { "900|FÊMEA|BOVINOS|S|1|F|0" };
        // The byte \xea is ê in Windows-1252. Followed by a plain m it is not valid UTF-8, so the
        // file has to be read as Windows-1252.
        QTest::newRow("Windows-1252") << heading + "5;900;F\xeamea;BOVINOS;S;1;F;0\r\n"
                                      << "C"
                                      << "I: Importação do arquivo concluída.\n1 linha lida: 1 incluídas, 0 "
                                         "alteradas, 0 sem alteração, "
                                         "0 ignoradas.\nArquivo lido como Windows-1252."
                                      << QStringList { "900|FÊMEA|BOVINOS|S|1|F|0" };
        QTest::newRow("blank line before more rows")
            << heading
                + "5;900;A;B;S;1;;0\r\n6;0;A;B;S;1;;0\r\n\r\n7;901;A;B;S;1;;0\r\n\r\n8;902;A;B;S;1;;0\r\n"
            << "C"
            << "I: Importação do arquivo concluída.\n2 linhas lidas: 1 incluídas, 0 alteradas, 0 sem "
               "alteração, 1 ignoradas.\n"
               "A linha 4 está em branco e encerrou a importação: 2 linhas depois dela não foram lidas.\n"
               "Arquivo lido como Windows-1252."
            << QStringList { "900|A|B|S|1||0" };
        QTest::newRow("empty file") << QByteArray() << "C"
                                    << "I: O arquivo está vazio: nenhum produto foi importado."
                                    << QStringList {};
        QTest::newRow("heading only")
            << heading << "C"
            << "I: O arquivo só tem a linha de títulos: nenhum produto foi importado." << QStringList {};
        // The two stored rows are an insert, 900, and an update of the fixture's code 1. Only 900
        // is therefore listed as added.
        QTest::newRow("error on line 4 after two stored rows")
            << heading + "5;900;A;B;S;1;;0\r\n6;1;A;B;S;1;;0\r\n7;902;A;B;S;x;;0\r\n"
            << "C"
            << "E: 'x' não é um valor numérico válido (linha 4 do arquivo). "
               "2 linhas gravadas antes deste erro permanecem na tabela."
            << QStringList { "900|A|B|S|1||0" };
    }

    void reportsWhatItDid()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QStringList, added);
        QLocale::setDefault(QLocale(locale));
        // The default locale belongs to the whole process, and a failed check returns early, so a
        // guard restores it for the next case.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        QStringList before = table();
        products::ProdutoAgregarImportacao import(library->DBXConnection());
        try {
            const QString summary = products::importSummary(import.run(writeFile(file)));
            // The I: and E: prefixes keep the outcomes apart, so an error cannot pass for a
            // completion with the same text.
            QCOMPARE("I: " + summary, text);
        } catch (const AgregarError &error) {
            QCOMPARE("E: " + error.text(), text);
        }
        QStringList after = table();
        // Code 1 sorts first, so its row is entry 0 of the list.
        if (text.startsWith("E: 'x'")) // the row of code 1 was stored over the fixture's
            before.replace(0, "1|A|B|S|1||0");
        QCOMPARE(after, QStringList(before + added));
    }

    void missingFileIsAFileError()
    {
        products::ProdutoAgregarImportacao import(library->DBXConnection());
        // A file that cannot be opened is reported by its own exception type, apart from the
        // ConversionError raised for bad contents.
        QVERIFY_THROWS_EXCEPTION(FileError, import.run(fixture->folder() + "/nao-existe.csv"));
    }
};

// No widgets are used here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(ImportCoreTest)
#include "test_import_core.moc"
