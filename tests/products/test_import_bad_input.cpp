#include "host/TGlobal_Library.h"
#include "host/ui/MessageBoxes.h"
#include "products/ProdutoAgregarImportacao.h"
#include "support/ErpFixture.h"
#include "support/RecordingMessageBoxes.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace agregar;
using agregar::testing::ErpFixture;
using agregar::testing::RecordingMessageBoxes;

namespace {

const QByteArray kHeading = "id;codigo;descricao;especie;tipo;aliquota;sexo;pauta\r\n";

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

} // namespace

// Files that are not what the import expects: each ends with a clear error or a defined result,
// and a refused file leaves the AGREGAR table as it was (codes 1, 201 and 305 of the fixture).
class ImportBadInputTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;

    QString importFile() const { return fixture->folder() + QStringLiteral("/produtos.csv"); }

    void writeImportFile(const QByteArray &bytes) const
    {
        QFile file(importFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // "codigo|descricao|especie|tipo|aliquota|sexo|pauta" for every row, in key order (an empty
    // text is stored as Null).
    QStringList table() const
    {
        return fixture
            ->scalar(QStringLiteral(
                "SELECT GROUP_CONCAT(r, '\n') FROM (SELECT CODIGO_AGREGAR || '|' || IFNULL(DESCRICAO, '')"
                " || '|' || IFNULL(ESPECIE, '') || '|' || IFNULL(TIPO, '') || '|' || ALIQUOTA"
                " || '|' || IFNULL(SEXO, '') || '|' || PAUTA r"
                " FROM VORTA_VEN__PRODUTO_AGREGAR ORDER BY ID_PRODUTO_AGREGAR)"))
            .toString()
            .split(QLatin1Char('\n'));
    }

    // Runs the import as its window does: an error ends it and its text is shown in an error box.
    QStringList importShowingErrors(const std::function<void(const products::ImportProgress &)> &onRow = {})
    {
        RecordingMessageBoxes boxes;
        products::ProdutoAgregarImportacao import(library->DBXConnection());
        agregar::ui::runShowingErrors(nullptr, [&] { import.run(importFile(), onRow); });
        return boxes.shown;
    }

private slots:
    void init()
    {
        fixture = std::make_unique<ErpFixture>(QList<int> { 1 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        library = fixture->openSession(QStringLiteral("1"));
    }

    void cleanup()
    {
        library.reset();
        fixture.reset();
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error"); // the error box shown, as a pattern; empty: the import completes
        QTest::addColumn<QStringList>("added");

        const QString notANumber
            = QStringLiteral("^E: '.*' não é um número inteiro válido \\(linha 2 do arquivo\\)\\. Nenhuma "
                             "linha foi gravada antes deste erro\\.$");
        // 64 KiB of random bytes: NULs, other control characters and line ends among them.
        QTest::newRow("binary garbage") << randomBytes(64 * 1024, 20261215) << notANumber << QStringList {};
        // The message quotes the start of the text only: a whole line in a message box is unreadable.
        QTest::newRow("a 10 MB row") << kHeading + QByteArray(10 * 1024 * 1024, 'X')
                                     << QStringLiteral(
                                            "^E: 'X{40}\\.\\.\\.' não é um número inteiro válido"
                                            " \\(linha 2 do arquivo\\)\\. Nenhuma linha foi gravada")
                                     << QStringList {};
        QTest::newRow("a single 10 MB line: a heading only")
            << QByteArray(10 * 1024 * 1024, 'X') << QString() << QStringList {};
        // A spreadsheet saved as UTF-8, with its byte-order mark: the accents survive.
        QTest::newRow("UTF-8 with accents")
            << QByteArray("\xef\xbb\xbf") + kHeading
                + QStringLiteral("50;900;coração bovino;miúdos;s;7,5;m;0\r\n").toUtf8()
            << QString() << QStringList { QStringLiteral("900|CORAÇÃO BOVINO|MIÚDOS|S|7.5|M|0.0") };
    }

    void badFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        QFETCH(QStringList, added);
        writeImportFile(file);
        const QStringList before = table();

        const QStringList shown = importShowingErrors();

        if (error.isEmpty()) {
            QCOMPARE(shown, QStringList {});
        } else {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(QRegularExpression(error, QRegularExpression::DotMatchesEverythingOption)
                         .match(shown.first())
                         .hasMatch(),
                qPrintable(shown.first().left(200)));
        }
        QCOMPARE(table(), before + added);
    }

    void fileStillBeingWrittenIsReadAsItStands()
    {
        // No mandatory locks here: another program may go on writing the file while it is
        // imported. The import reads what the file holds when it gets there: a row appended
        // meanwhile is imported, a line still half-written is read as it stands (here it lacks
        // its rate) and stops the import, and the rows before it stay stored.
        QFile writer(importFile());
        QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        writer.write(kHeading + "1;900;A;B;S;1;;0\r\n");
        const QStringList before = table();
        bool appended = false;

        const QStringList shown = importShowingErrors([&](const products::ImportProgress &) {
            if (!std::exchange(appended, true))
                writer.write("2;901;C;D;S;2;;0\r\n3;902;E;F");
        });

        QCOMPARE(shown,
            QStringList { QStringLiteral("E: '' não é um valor numérico válido (linha 4 do arquivo). "
                                         "2 linhas gravadas antes deste erro permanecem na tabela.") });
        const QStringList stored { QStringLiteral("900|A|B|S|1.0||0.0"),
            QStringLiteral("901|C|D|S|2.0||0.0") };
        QCOMPARE(table(), before + stored);
    }
};

QTEST_GUILESS_MAIN(ImportBadInputTest)
#include "test_import_bad_input.moc"
