/*
 * Runs the export against a small ERP database and compares everything it leaves behind: the
 * outcome, what the recording UI was told and asked, and the bytes in a temporary folder. The
 * helpers ahead of the test class spell out the expected records column by column, and the tests
 * compare them with the files written. Before each test or data row, init() builds the database,
 * then the session on it, a fresh UI and an empty folder; cleanup() closes the session before the
 * database goes. Trouble is staged either through SQL and files prepared before the run or through
 * UI hooks that the export calls half-way, so both kinds of change must be set up before run().
 */
#include "base/AgregarError.h"
#include "base/FileSystem.h"
#include "base/LongWork.h"
#include "export/ApuracaoAgregarCarnes.h"
#include "format/FileLayouts.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "support/ErpFixture.h"
#include "support/RecordingExportUi.h"
#include "support/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace agregar;
using namespace agregar::exporting;
using namespace agregar::format;
using namespace agregar::verify;
using agregar::testing::ErpFixture;
using agregar::testing::RecordingExportUi;
using agregar::testing::successMessageFor;
using agregar::testing::TmpfsMount;

namespace {

// Every record gets its CR LF, the last one too, so an expected file ends with a terminator and an
// empty list gives no bytes at all.
QByteArray lines(const QStringList &textLines)
{
    QByteArray bytes;
    for (const QString &line : textLines)
        bytes += line.toLatin1() + "\r\n"; // the accented letters used here are the same in Latin-1
    return bytes;
}

// Pads on the right and never cuts: s("BAGÉ", 35) is four letters and 31 spaces, while a text
// longer than the width would push the following columns along. The width counts characters, which
// equals bytes once lines() has converted to Latin-1.
QString s(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

// The six files of the March run on the small ERP.
QByteArray expectedEmpresas()
{
    // Each record is 14 + 14 + 40 + 35 + 3 = 106 characters. Values that are too long are cut to
    // their column: the punctuated number stops at "12.345.678/000" and the long company name at
    // its 40th letter. The records follow the names by character code, in which G comes before Ç,
    // so AGROPECUÁRIA precedes AÇOUGUE.
    return lines({ "11222333000181"
                   "00000000000000"
            + s("AGROPECUÁRIA PAMPA LTDA", 40) + s("BAGÉ", 35) + "RSP",
        "12.345.678/000"
        "ISENTO        "
            + s("AÇOUGUE BOM CORTE LTDA", 40) + s("PORTO ALEGRE", 35) + "RSV",
        "00012345678909"
        "00000000isento"
        "COMERCIAL DE CARNES DO VALE DO TAQUARI L"
            + s("IJUÍ", 35) + "RSV",
        "00012345678909"
        "000012345678-9"
            + s("JOÃO DA SILVA", 40) + s("IJUÍ", 35) + "RSP",
        "98765432000110"
        "00000961234567"
            + s("MERCADO SÃO JOÃO", 40) + s("CAXIAS DO SUL", 35) + "RSV" });
}

QByteArray expectedProdfrig()
{
    // Codes are filled with zeros on the left to 14, while the last column is text filled with
    // spaces on the right to 14, giving records of 68 characters.
    return lines({ "00000000000500" + s("BOI VIVO", 40) + s("1", 14),
        "00000000001001" + s("CARNE BOVINA DIANTEIRO", 40) + s("201", 14),
        "00000000001002" + s("FÍGADO BOVINO", 40) + s("305", 14) });
}

QByteArray expectedNotasent()
{
    // A single record is expected although two entry invoices fall in March: 1234567 has no
    // producer invoice, so it appears among the items only.
    return lines({ "004501"
                   "20260310"
                   "00012345678909"
                   "R"
                   "000000015000.75"
                   "000789"
                   "000003"
                   "000015"
                   "N"
                   "N"
                   "000012345678-9" });
}

QByteArray expectedNotasen1()
{
    // Numbers too wide for their column are not cut here. In the third record 1234567 takes seven
    // places where 004501 takes six, and "4500,25" takes seven where the head count takes five, so
    // that record is three characters longer than the others. The item number restarts at 001 with
    // each invoice.
    return lines({ "004501"
                   "20260310"
                   "00012345678909"
                   "00000000000500"
                   "00020"
                   "000000009000.50"
                   "000000009000.50"
                   "000000000001.66"
                   "001"
                   "000012345678-9"
                   "20260312"
                   "R"
                   "1101"
                   "012.00",
        "004501"
        "20260310"
        "00012345678909"
        "00000000000500"
        "00005"
        "000000002000.00"
        "000000002000.00"
        "000000000001.60"
        "002"
        "000012345678-9"
        "20260312"
        "R"
        "1101"
        "012.00",
        // no head count: the weight as text with the locale's comma; no slaughter date
        "1234567"
        "20260311"
        "11222333000181"
        "00000000000500"
        "4500,25"
        "000000004500.25"
        "000000004500.25"
        "000000000001.70"
        "001"
        "00000000000000"
        "18991230"
        "V"
        "1102"
        "000.00" });
}

QByteArray expectedNotassai()
{
    // One record per invoice and operation code: invoice 1234 has two, for 5101 and 5102, both
    // with the full total of 1234.50 but each with its own second amount. The order is by number
    // and not by date or as plain text, which would put 1234 before 900. A negative amount gets
    // its sign in front of the full fifteen places, making that record one character longer.
    return lines({ "000900"
                   "20260320"
                   "98765432000110"
                   "000000000075.50"
                   "000000000005.50"
                   "-000000000003.50"
                   "E"
                   "00000961234567"
                   "1202",
        "001234"
        "20260305"
        "12.345.678/000"
        "000000001234.50"
        "000000000100.25"
        "000000000000.00"
        "S"
        "ISENTO        "
        "5101",
        "001234"
        "20260305"
        "12.345.678/000"
        "000000001234.50"
        "000000000020.13"
        "000000000000.00"
        "S"
        "ISENTO        "
        "5102",
        "123456"
        "20260331"
        "00012345678909"
        "000000000000.13"
        "000000000000.00"
        "000000000000.00"
        "S"
        "00000000isento"
        "5101" });
}

QByteArray expectedNotassa1()
{
    // The item number counts through the whole invoice, across operation codes: invoice 1234 has
    // 001 under 5101 and 002 under 5102, although its header is split in two. The last record's
    // all-zero product code has no record in expectedProdfrig(), and the item is expected all the
    // same.
    return lines({ "000900"
                   "20260320"
                   "98765432000110"
                   "00000000001002"
                   "000000000003.00"
                   "000000000012.75"
                   "000000000005.92"
                   "E"
                   "001"
                   "00000961234567"
                   "1202"
                   "012.00",
        "001234"
        "20260305"
        "12.345.678/000"
        "00000000001001"
        "000000000010.00"
        "000000000250.50"
        "000000000004.13"
        "S"
        "001"
        "ISENTO        "
        "5101"
        "012.00",
        "001234"
        "20260305"
        "12.345.678/000"
        "00000000001002"
        "000000000002.00"
        "000000000030.00"
        "000000000007.50"
        "S"
        "002"
        "ISENTO        "
        "5102"
        "012.00",
        "123456"
        "20260331"
        "00012345678909"
        "00000000001001"
        "000000000001.00"
        "000000000000.13"
        "000000000000.13"
        "S"
        "001"
        "00000000isento"
        "5101"
        "000.00",
        "123456"
        "20260331"
        "00012345678909"
        "00000000000000"
        "000000000001.00"
        "000000000001.00"
        "000000000002.68"
        "S"
        "002"
        "00000000isento"
        "5101"
        "000.00" });
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. init() and cleanup() surround every row, so a test with six rows builds the database
// six times.
class ExportRunTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    // Declared after fixture so that, members being destroyed in reverse order, the session also
    // goes before its database when cleanup() has not run.
    std::unique_ptr<TGlobal_Library> library;
    // cleanup() leaves this folder alone; it is removed when init() puts the next one in its place
    // or when the test object ends.
    std::unique_ptr<QTemporaryDir> out;
    // The export works on this very object, so answers and hooks must be set before run() and the
    // records are read after it.
    RecordingExportUi ui;

    // Takes the folder from out, so it can be called only after init(). A test that needs another
    // folder changes the field in the returned value or fills ExportInputs by hand.
    ExportInputs inputs(double company, QDate start, QDate end, int groups = AllGroups) const
    {
        return ExportInputs { company, start, end, out->path(), groups };
    }

    // Makes a new export object for each call, so a second run in the same test starts without
    // state from the first, apart from the shared ui and session. Errors pass through as
    // exceptions for the test to catch.
    ExportOutcome run(const ExportInputs &in)
    {
        ApuracaoAgregarCarnes exportRun(library->DBXConnection(), library->formatSettings(), ui);
        return exportRun.run(in);
    }

    // Hidden files are not listed, so this shows what a user would see. Tests that look for
    // leftover temporary files list the folder with QDir::Hidden instead.
    QStringList writtenFiles() const { return QDir(out->path()).entryList(QDir::Files, QDir::Name); }

    // The marker text keeps a file that is missing or cannot be opened distinct from an empty one,
    // so the comparison fails with a readable reason.
    QByteArray fileBytes(const QString &name) const
    {
        QFile file(out->path() + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    // Every test gets its own database: a test that changes rows cannot leave them changed for the
    // next one, whether it passes or fails half-way.
    void init()
    {
        // The order matters: the script fills the database that the fixture has created, and the
        // session is opened on the filled database. The same session serves runs for company 1 and
        // for company 7.
        fixture = std::make_unique<ErpFixture>(QList<int> { 1, 7 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        library = fixture->openSession("1");
        // Besides clearing records and answers, this drops the hooks of the previous test. Some of
        // them capture that test's local variables by reference and must not be called once it has
        // returned.
        ui = RecordingExportUi();
        out = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        // The session goes first because it is connected to the database that the fixture owns.
        library.reset();
        fixture.reset();
    }

    // The March run as a clerk meets it: one question, every moved product linked, each file
    // announced, the six files in the folder, their text in Windows-1252.
    void marchRunAnnouncesTheSixFiles()
    {
        QCOMPARE(run(inputs(1, QDate(2026, 3, 1), QDate(2026, 3, 31))), ExportOutcome::FilesWritten);
        QCOMPARE(ui.exportQuestions, 1);
        QVERIFY(ui.configureQuestions.isEmpty()); // every product that moved has its link
        QCOMPARE(ui.messages, QStringList { successMessageFor(out->path()) });
        // This list is sorted by name, where the digit in NOTASEN1 comes before the T of NOTASENT.
        // The captions below follow the order in which the files are generated, which is a
        // different one.
        QCOMPARE(writtenFiles(),
            (QStringList { "EMPRESAS.TXT", "NOTASEN1.TXT", "NOTASENT.TXT", "NOTASSA1.TXT", "NOTASSAI.TXT",
                "PRODFRIG.TXT" }));
        // The whole list is compared, so a caption with a line count, as lineCountCaption() builds
        // it, would fail here: a run this small is expected to show none.
        QCOMPARE(ui.captions,
            (QStringList { "Aguarde! Validando os produtos das Notas Fiscais no período...",
                "Iniciando geração dos arquivos...", "Gerando arquivo \"EMPRESAS.TXT\"...",
                "Gerando arquivo \"PRODFRIG.TXT\"...", "Gerando arquivo \"NOTASENT.TXT\"...",
                "Gerando arquivo \"NOTASEN1.TXT\"...", "Gerando arquivo \"NOTASSAI.TXT\"...",
                "Gerando arquivo \"NOTASSA1.TXT\"...", "Verificando os arquivos gerados..." }));
        // The hex escape ends at the O, which is not a hex digit, so the compiler reads one byte
        // C7 followed by OUGUE.
        QVERIFY(fileBytes(QStringLiteral("EMPRESAS.TXT")).contains("A\xc7OUGUE")); // Windows-1252 byte for Ç
    }

    // Each file of the March run byte for byte, one row per file, so that each fails on its own.
    void writesTheSixFilesByteForByte_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("EMPRESAS.TXT") << QStringLiteral("EMPRESAS.TXT") << expectedEmpresas();
        QTest::newRow("PRODFRIG.TXT") << QStringLiteral("PRODFRIG.TXT") << expectedProdfrig();
        QTest::newRow("NOTASENT.TXT") << QStringLiteral("NOTASENT.TXT") << expectedNotasent();
        QTest::newRow("NOTASEN1.TXT") << QStringLiteral("NOTASEN1.TXT") << expectedNotasen1();
        QTest::newRow("NOTASSAI.TXT") << QStringLiteral("NOTASSAI.TXT") << expectedNotassai();
        QTest::newRow("NOTASSA1.TXT") << QStringLiteral("NOTASSA1.TXT") << expectedNotassa1();
    }

    // Each row makes the complete run again on its own fresh database and looks at a single file,
    // so a difference in one file does not hide the state of the others.
    void writesTheSixFilesByteForByte()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, expected);
        QCOMPARE(run(inputs(1, QDate(2026, 3, 1), QDate(2026, 3, 31))), ExportOutcome::FilesWritten);
        QCOMPARE(fileBytes(file), expected);
    }

    // Each row expects exactly one message, that of the first check to fail. The folder "x" is not
    // created by the test: a rejected run must end before it would need it.
    void inputChecks_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("groups");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus"); // -1: none
        const QDate first(2026, 3, 1), last(2026, 3, 31);
        QTest::newRow("empty start") << QDate() << last << "x" << 15 << "Periodo não preenchido corretamente!"
                                     << int(ExportField::DataInicial);
        // The focus goes to the start field even when the end is the empty one, since both share
        // one message about the period.
        QTest::newRow("empty end") << first << QDate() << "x" << 15 << "Periodo não preenchido corretamente!"
                                   << int(ExportField::DataInicial);
        QTest::newRow("start after end")
            << last << first << "x" << 15 << "Data inicial maior que a data final!"
            << int(ExportField::DataInicial);
        QTest::newRow("empty folder")
            << first << last << "" << 15
            << "Diretório onde deve ser salvo o arquivo de exportação deve ser informado"
            << int(ExportField::Salvar);
        QTest::newRow("no group") << first << last << "x" << 0
                                  << "Marque pelo menos um grupo de arquivos para gerar!" << -1;
        // A date field holding day zero (30/12/1899) or earlier is empty.
        QTest::newRow("start on day zero")
            << QDate(1899, 12, 30) << last << "x" << 15 << "Periodo não preenchido corretamente!"
            << int(ExportField::DataInicial);
        // These two dates are in the right order, so the row can only be rejected for counting as
        // empty, not for start after end.
        QTest::newRow("both before day zero")
            << QDate(1899, 1, 1) << QDate(1899, 12, 29) << "x" << 15 << "Periodo não preenchido corretamente!"
            << int(ExportField::DataInicial);
    }

    void inputChecks()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, folder);
        QFETCH(int, groups);
        QFETCH(QString, message);
        QFETCH(int, focus);
        // The inputs are built directly because inputs() would put in the temporary folder and the
        // empty-folder row could not be tested.
        QCOMPARE(run(ExportInputs { 1.0, start, end, folder, groups }), ExportOutcome::InputRejected);
        QCOMPARE(ui.messages, QStringList { QStringLiteral("W: ") + message });
        // The column holds an int, so a negative value becomes an empty list and any other is
        // turned back into the field.
        QCOMPARE(ui.focused, focus < 0 ? QList<ExportField> {} : QList<ExportField> { ExportField(focus) });
        // No question and no caption: the checks come before the confirmation and before the
        // progress notice.
        QCOMPARE(ui.exportQuestions, 0);
        QVERIFY(ui.configureQuestions.isEmpty());
        QVERIFY(ui.captions.isEmpty());
    }

    void equalDatesAreAOneDayPeriod()
    {
        // Only entry invoice 1234567 (no producer invoice) falls on 11 March: items without header.
        QCOMPARE(run(inputs(1, QDate(2026, 3, 11), QDate(2026, 3, 11), GroupNotasProdutor)),
            ExportOutcome::FilesWritten);
        // The group covers NOTASENT.TXT as well, but with no header row that file is not created
        // at all rather than left empty.
        QCOMPARE(writtenFiles(), QStringList { QStringLiteral("NOTASEN1.TXT") });
        QCOMPARE(ui.messages, QStringList { successMessageFor(out->path()) });
    }

    void noAtTheConfirmationDoesNothing()
    {
        ui.confirm = false;
        QCOMPARE(run(inputs(1, QDate(2026, 3, 1), QDate(2026, 3, 31))), ExportOutcome::Cancelled);
        // The question comes before the products are validated and before the first caption, which
        // is why answering no leaves the other records empty.
        QCOMPARE(ui.exportQuestions, 1);
        QVERIFY(ui.configureQuestions.isEmpty());
        QVERIFY(ui.messages.isEmpty());
        QVERIFY(ui.captions.isEmpty());
        QVERIFY(writtenFiles().isEmpty());
    }

    void noRowsAnywhereWritesNothing()
    {
        // Having no rows is a normal ending with its own outcome and message, not an error; the
        // confirmation is still answered with yes beforehand.
        QCOMPARE(run(inputs(1, QDate(2026, 2, 1), QDate(2026, 2, 28))), ExportOutcome::NoFiles);
        QCOMPARE(ui.messages, QStringList { QStringLiteral("I: Nenhum arquivo foi gerado!") });
        QVERIFY(writtenFiles().isEmpty());
    }

    void rawMaterialWithoutSalesProductStops()
    {
        // Plants a row under key 2, the key under which the configuration test below finds the
        // product numbers handed over. The count at the end shows that stopping here neither
        // empties that key nor adds to it.
        fixture->exec(QStringLiteral("INSERT INTO VORTA__CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 999)"));
        QCOMPARE(
            run(inputs(7, QDate(2026, 3, 1), QDate(2026, 3, 31))), ExportOutcome::RawMaterialWithoutProduct);
        QCOMPARE(ui.messages,
            QStringList {
                QStringLiteral("W: Material 501 - VACA VIVA não habilitado para\u00A0faturamento!\"") });
        QVERIFY(writtenFiles().isEmpty());
        QCOMPARE(fixture->scalar(QStringLiteral("SELECT COUNT(*) FROM VORTA__CLAUSULA_IN WHERE CHAVE = 2")),
            QVariant(1));
    }

    void unlinkedProductsAnsweredNo()
    {
        // The message is the same as for a period without rows, and only the outcome tells the two
        // endings apart.
        QCOMPARE(
            run(inputs(7, QDate(2026, 4, 1), QDate(2026, 4, 30))), ExportOutcome::ProductsWithoutAgregar);
        QCOMPARE(ui.exportQuestions, 1);
        // One question carries the whole list of unlinked codes, hence a list holding a single
        // list.
        QCOMPARE(ui.configureQuestions, QList<QStringList> { QStringList { QStringLiteral("2001") } });
        QCOMPARE(ui.messages, QStringList { QStringLiteral("I: Nenhum arquivo foi gerado!") });
        QCOMPARE(ui.configurationOpened, 0);
        QVERIFY(writtenFiles().isEmpty());
    }

    void unlinkedProductsAnsweredYesOpenTheConfiguration()
    {
        ui.configure = true;
        // The answer given here ends the run: it hands the company and period to the configuration
        // and writes no file, so the user has to start the export again.
        QCOMPARE(run(inputs(7, QDate(2026, 4, 1), QDate(2026, 4, 30))), ExportOutcome::ConfigurationOpened);
        QCOMPARE(ui.configureQuestions, QList<QStringList> { QStringList { QStringLiteral("2001") } });
        QCOMPARE(ui.configurationOpened, 1);
        QCOMPARE(ui.configuredCompany, 7.0);
        QCOMPARE(ui.configuredStart, QDate(2026, 4, 1));
        QCOMPARE(ui.configuredEnd, QDate(2026, 4, 30));
        QCOMPARE(ui.captions.last(), QStringLiteral("Aguarde..."));
        // The question shows the code 2001, while the table receives the number 103. It is stored
        // as a real, which SQLite turns into the text "103.0" when GROUP_CONCAT joins the values.
        QCOMPARE(fixture->scalar(
                     QStringLiteral("SELECT GROUP_CONCAT(NUMERO) FROM VORTA__CLAUSULA_IN WHERE CHAVE = 2")),
            QVariant(QStringLiteral("103.0")));
        QCOMPARE(ui.messages,
            QStringList {
                QStringLiteral("I: Para gerar os arquivos, acione novamente o botão \"Exportar\"!") });
        QVERIFY(writtenFiles().isEmpty());
    }

    void missingFolderStopsAtTheFirstFile()
    {
        ExportInputs in = inputs(1, QDate(2026, 3, 1), QDate(2026, 3, 31));
        in.folder = out->path() + QStringLiteral("/nao-existe");
        // The run must not create the folder itself. The progress notice has to be hidden on the
        // way out of the exception too, which the next line checks.
        QVERIFY_THROWS_EXCEPTION(FileError, run(in));
        QVERIFY(!ui.progressVisible);
        QVERIFY(ui.messages.isEmpty());
        // With no rows anywhere the folder is never needed.
        in.start = QDate(2026, 2, 1);
        in.end = QDate(2026, 2, 28);
        QCOMPARE(run(in), ExportOutcome::NoFiles);
    }

    void errorOnALaterRowLeavesNoPartialFile()
    {
        // The third item's unit value is not a number: the items file fails half-way.
        QFile older(out->path() + QStringLiteral("/NOTASSA1.TXT"));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older run\r\n");
        older.close();
        // SQLite keeps the text 'x' even in a numeric column because it cannot be converted, so
        // the update succeeds and the error comes only when the export converts the value.
        // NOTASSA1.TXT is the last file generated, so the other five are complete by then.
        fixture->exec(QStringLiteral(
            "UPDATE VORTA_VEN__V_RELACAO_FATURAMENTO SET VALOR_UNITARIO_ITEM = 'x' WHERE ID_ITEM_NOTA = 2"));
        // Only ConversionError is accepted as the ending; an exception of another type is not
        // caught here.
        try {
            run(inputs(1, QDate(2026, 3, 1), QDate(2026, 3, 31)));
            QFAIL("the run ended normally");
        } catch (const ConversionError &) {
        }
        QVERIFY(!ui.progressVisible);
        // The five files completed before it are not put in place either.
        QCOMPARE(fileBytes(QStringLiteral("NOTASSA1.TXT")), QByteArray("older run\r\n"));
        // Hidden files are listed as well, so a forgotten temporary file would show up beside the
        // older one.
        QCOMPARE(QDir(out->path()).entryList(QDir::Files | QDir::Hidden), QStringList { "NOTASSA1.TXT" });
    }

    void fullDiskStopsWithoutAPartialFile()
    {
        if (geteuid() != 0)
            QSKIP("mounting a small file system to fill it needs root");
        const QString mountPoint = out->path() + QStringLiteral("/small");
        // The mount belongs to a local object, so it is gone before the next init() replaces the
        // folder it lies in.
        const TmpfsMount small(mountPoint, QStringLiteral("size=16k"));
        if (!small.isMounted())
            QSKIP("this machine does not let the test mount a tmpfs");
        // Leave room for one small file: the first file fits, the second does not.
        QFile filler(mountPoint + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // tmpfs gives out whole pages. With pages of 4 KiB, 12 of the 16 KiB are taken and one
        // page is left: EMPRESAS.TXT needs 5 x 108 = 540 bytes and uses it, so the 3 x 70 = 210
        // bytes of PRODFRIG.TXT find no page.
        filler.write(QByteArray(12 * 1024, 'x'));
        filler.close();
        ExportInputs in = inputs(1, QDate(2026, 3, 1), QDate(2026, 3, 31));
        in.folder = mountPoint;
        QStringList completed;
        ui.afterFile = [&](const QString &path) { completed << QFileInfo(path).fileName(); };
        QVERIFY_THROWS_EXCEPTION(FileError, run(in));
        QVERIFY(!ui.progressVisible);
        // The hook reports a file once it is completely written, which is before any file is put
        // in place. That is why the name appears here but not in the folder below.
        QCOMPARE(completed, QStringList { "EMPRESAS.TXT" });
        // The completed first file is not put in place, and no temporary file is left.
        QCOMPARE(
            QDir(mountPoint).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList { "filler" });
    }

    // The run stops at each file in turn (its query fails as it is about to be opened): the folder,
    // holding an older set and a file of the user's, stays exactly as it was.
    void failureAtAnyFileLeavesTheFolderAsItWas_data()
    {
        QTest::addColumn<QString>("failingFile");
        for (const QString &name : agregarFileNames())
            QTest::newRow(qPrintable(name)) << name;
    }

    void failureAtAnyFileLeavesTheFolderAsItWas()
    {
        QFETCH(QString, failingFile);
        const QStringList names = agregarFileNames() << QStringLiteral("leia-me.txt");
        // Gives every file distinct contents, so that a file replaced, swapped or removed shows up
        // in the comparison of the two maps.
        for (const QString &name : names)
            writeOlder(name, "older " + name.toLatin1() + "\r\n");
        const QMap<QString, QByteArray> before = folderContents();
        // Stands in for a query that fails: the caption is set just before each file is read, so
        // throwing from it stops the run at exactly that file. The base class records the caption
        // first. The text is matched in full, so a caption with a line count does not trigger it.
        struct FailingUi : RecordingExportUi
        {
            QString failAt;
            void setProgressCaption(const QString &caption) override
            {
                RecordingExportUi::setProgressCaption(caption);
                if (caption == QStringLiteral("Gerando arquivo \"%1\"...").arg(failAt))
                    throw DatabaseError(QStringLiteral("ORA-00942: table or view does not exist"));
            }
        } failing;
        failing.failAt = failingFile;
        // Built by hand because run() would pass the member ui, which never throws.
        ApuracaoAgregarCarnes exportRun(library->DBXConnection(), library->formatSettings(), failing);
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, exportRun.run(inputs(1, QDate(2026, 3, 1), QDate(2026, 3, 31))));
        QVERIFY(!failing.progressVisible);
        QVERIFY(failing.messages.isEmpty());
        QCOMPARE(folderContents(), before);
    }

    // What a run says of the check of its files: the window's notice only when there are errors,
    // the command line's line always; counts grouped as the clerk reads them.
    void checkOfTheRunTold_data()
    {
        // The values streamed into a row must have exactly the column's type, and QFETCH must name
        // it too, hence qint64(0) and not a plain 0.
        QTest::addColumn<qint64>("errors");
        QTest::addColumn<qint64>("warnings");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("line");
        // An empty text means that no notice is shown; QCOMPARE treats the null QString() as equal
        // to an empty one.
        QTest::newRow("clean") << qint64(0) << qint64(0) << QString()
                               << "Verificação dos arquivos gerados: 0 erros e 0 avisos.";
        // The singular is used for one alone, and zero takes the plural: "0 erros e 1 aviso".
        QTest::newRow("warnings only")
            << qint64(0) << qint64(1) << QString() << "Verificação dos arquivos gerados: 0 erros e 1 aviso.";
        QTest::newRow("one error")
            << qint64(1) << qint64(2)
            << "A verificação encontrou 1 erro nos arquivos gerados: veja a Conferência antes de enviar."
            << "Verificação dos arquivos gerados: 1 erro e 2 avisos.";
        QTest::newRow("thousands")
            << qint64(4212) << qint64(53530)
            << "A verificação encontrou 4.212 erros nos arquivos gerados: veja a Conferência antes de enviar."
            << "Verificação dos arquivos gerados: 4.212 erros e 53.530 avisos.";
    }

    void checkOfTheRunTold()
    {
        QFETCH(qint64, errors);
        QFETCH(qint64, warnings);
        QFETCH(QString, notice);
        QFETCH(QString, line);
        FolderCheck check;
        FileCheck file;
        // The counts are given as omitted findings, each with its rule, severity and number, so
        // 4212 errors need no list of 4212 entries. It also shows that both texts count the
        // omitted findings.
        file.omitted = { { QStringLiteral("regra"), CheckSeverity::Error, errors },
            { QStringLiteral("regra"), CheckSeverity::Warning, warnings } };
        check.files = { file };
        QCOMPARE(checkErrorsNotice(check), notice);
        QCOMPARE(checkResultLine(check), line);
    }

    // A run that writes only some of the six files tells which files in the folder are not its own.
    void staleFilesAreReported()
    {
        // Of the two older files, EMPRESAS.TXT belongs to a group that this run writes and is
        // replaced. Only NOTASENT.TXT remains from before, so it alone is named in the message,
        // and it keeps its bytes.
        writeOlder(QStringLiteral("NOTASENT.TXT"), "another company\r\n");
        writeOlder(QStringLiteral("EMPRESAS.TXT"), "another company\r\n");
        QCOMPARE(run(inputs(1, QDate(2026, 3, 1), QDate(2026, 3, 31), GroupEmpresas | GroupProdutos)),
            ExportOutcome::FilesWritten);
        QCOMPARE(ui.messages,
            QStringList { successMessageFor(out->path())
                + QStringLiteral("\n\nO arquivo \"NOTASENT.TXT\" da pasta não foi gerado nesta "
                                 "execução: é de uma execução anterior.") });
        QCOMPARE(fileBytes(QStringLiteral("NOTASENT.TXT")), QByteArray("another company\r\n"));
        QVERIFY(fileBytes(QStringLiteral("EMPRESAS.TXT")).startsWith("11222333000181"));
    }

    // What reads the files of a run (the command line's check and conference) reads them while the
    // run still holds the folder: another run into it waits, and cannot slip its files in.
    void filesInPlaceAreReadWhileTheFolderIsHeld()
    {
        ApuracaoAgregarCarnes exportRun(library->DBXConnection(), library->formatSettings(), ui);
        QStringList seen;
        // This flag and busyAfterwards start with the opposite of what is expected, so a lock that
        // never sets them makes the test fail.
        bool otherRunWaited = false;
        ui.filesInPlace = [&](const QString &folder) {
            seen = QDir(folder).entryList(QDir::Files, QDir::Name);
            fs::FolderLock other;
            // The wait is zero because the run holding the folder is further up in this same
            // thread and could not let go while this call waits. The returned value tests false
            // here and also later, when the folder is free; only the flag tells the two cases
            // apart. QVERIFY returns from the lambda alone, though the failure is still recorded.
            QVERIFY(!other.acquire(folder, std::chrono::milliseconds(0), otherRunWaited));
        };
        QCOMPARE(
            exportRun.run(inputs(1, QDate(2026, 3, 1), QDate(2026, 3, 31))), ExportOutcome::FilesWritten);
        // At the time of the hook the set was already complete: nothing is added to the folder
        // afterwards.
        QCOMPARE(seen, writtenFiles());
        QVERIFY(otherRunWaited);
        bool busyAfterwards = true;
        fs::FolderLock later;
        QVERIFY(!later.acquire(out->path(), std::chrono::milliseconds(0), busyAfterwards));
        QVERIFY(!busyAfterwards);
    }

    // The ERP invoices while the run writes: an invoice committed between the sales headers and
    // their items is in neither file, so the files agree with each other.
    void oneMomentOfTheDatabaseForTheWholeRun()
    {
        ui.afterFile = [this](const QString &path) {
            // The hook runs after each file. Inserting only here puts the new invoice between the
            // headers, already written, and the items, not yet read.
            if (QFileInfo(path).fileName() != QStringLiteral("NOTASSAI.TXT"))
                return;
            // Goes through the fixture and not through the session, so the rows are committed
            // while the run is still reading. The date lies inside the period, so only the run's
            // fixed view of the database keeps them out.
            fixture->exec(QStringLiteral(
                "INSERT INTO VORTA_VEN__V_RELACAO_FATURAMENTO (ID_ITEM_NOTA, CODIGO_EMPRESA, "
                "NUMERO_NOTA_FISCAL, "
                "DATA_FATURAMENTO, CODIGO_CLIENTE, SITUACAO, SEQUENCIAL_PRODUTO, OPERACAO_CATEGORIA, "
                "VALOR_TOTAL_CONTABIL, VALOR_TOTAL_DEVOLVIDO, VALOR_ICMS, ICMS_ST, CODIGO_NATUREZA_OPERACAO, "
                "QUANTIDADE_UNITARIA, QUANTIDADE_DEVOLVIDA, QUANTIDADE_PESO, PESO_DEVOLVIDO, "
                "VALOR_UNITARIO_ITEM, ALIQUOTA_ICMS_NFE) VALUES "
                "(90, 1, '5555', '2026-03-06 00:00:00', 10, 'N', 100, 'V', 50, 0, 6, 0, '5101', 1, 0, 5, 0, "
                "10, 12), "
                "(91, 1, '5555', '2026-03-06 00:00:00', 10, 'N', 101, 'V', 50, 0, 6, 0, '5101', 1, 0, 5, 0, "
                "10, 12)"));
        };
        QCOMPARE(run(inputs(1, QDate(2026, 3, 1), QDate(2026, 3, 31))), ExportOutcome::FilesWritten);
        QVERIFY(!fileBytes(QStringLiteral("NOTASSAI.TXT")).contains("5555"));
        // This is the check that matters, since the headers were finished before the insert. A
        // plain search is enough because no other field of the March files contains 5555.
        QVERIFY(!fileBytes(QStringLiteral("NOTASSA1.TXT")).contains("5555"));
        // The next run reads the invoice whole.
        ui.afterFile = {};
        QCOMPARE(run(inputs(1, QDate(2026, 3, 1), QDate(2026, 3, 31))), ExportOutcome::FilesWritten);
        QVERIFY(fileBytes(QStringLiteral("NOTASSAI.TXT")).contains("5555"));
        QVERIFY(fileBytes(QStringLiteral("NOTASSA1.TXT")).contains("5555"));
    }

    // Three cases the field rules meet only end to end: a raw material whose code is also a sold
    // product's, an entry invoice with more than 999 items, an order without GTA.
    void edgeRowsEndToEnd()
    {
        // Sells product 102 within May. It shares code 500 with the raw material, so PRODFRIG.TXT
        // is expected to list that code twice, under two names.
        fixture->exec(QStringLiteral(
            "INSERT INTO VORTA_VEN__V_RELACAO_FATURAMENTO (ID_ITEM_NOTA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, "
            "DATA_FATURAMENTO, CODIGO_CLIENTE, SITUACAO, SEQUENCIAL_PRODUTO, OPERACAO_CATEGORIA, "
            "VALOR_TOTAL_CONTABIL, "
            "VALOR_TOTAL_DEVOLVIDO, VALOR_ICMS, ICMS_ST, CODIGO_NATUREZA_OPERACAO, QUANTIDADE_UNITARIA, "
            "QUANTIDADE_DEVOLVIDA, QUANTIDADE_PESO, PESO_DEVOLVIDO, VALOR_UNITARIO_ITEM, ALIQUOTA_ICMS_NFE) "
            "VALUES "
            "(12, 1, '950', '2026-05-04 00:00:00', 13, 'N', 102, 'V', 300, 0, 36, 0, '5101', 1, 0, 20, 0, "
            "15, 12)"));
        fixture->exec(QStringLiteral(
            "INSERT INTO VORTA_MAT__NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA, DATA_EMISSAO, "
            "CODIGO_FORNECEDOR, CODIGO_EMPRESA, SITUACAO, VALOR_TOTAL) VALUES (5, '4600', '2026-05-06 "
            "00:00:00', 20, 1, "
            "'N', 5000)"));
        fixture->exec(
            QStringLiteral("INSERT INTO VORTA_PEC__ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, PESO_MORTO, "
                           "TIPO_ABATE, DATA_ABATE) VALUES (4, 0, 'N', '2026-05-07 00:00:00')"));
        // Ties invoice 5 to order 4, and the next insert hangs producer invoice 21 on that order.
        // Both links are needed: an entry invoice without a producer invoice gets no header
        // record.
        fixture->exec(
            QStringLiteral("INSERT INTO VORTA_PEC__ACERTO (SEQUENCIAL_NOTA_ENTRADA, ID_ORDEM_COMPRA_GADO, "
                           "CANCELADO) VALUES (5, 4, 0)"));
        fixture->exec(QStringLiteral("INSERT INTO VORTA_PEC__NOTA_FISCAL_PRODUTOR (ID_ORDEM_COMPRA_GADO, "
                                     "NUMERO_NOTA_FISCAL_PRODUTOR) VALUES (4, 21)"));
        // Counts from 101 to 1101, both included, which makes 1001 items, two more than three
        // digits can number.
        fixture->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 101 UNION ALL SELECT i + 1 FROM n WHERE i < 1101) "
            "INSERT INTO VORTA_PEC__ITEM_ESPECIE_NOTA (ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
            "ID_ESPECIE_GADO, "
            "QUANTIDADE_CABECAS, QUANTIDADE, VALOR_UNITARIO, CODIGO_NATUREZA_OPERACAO, ALIQUOTA_ICMS) "
            "SELECT i, 5, 1, 1, 10, 1.5, '1101', 12 FROM n"));

        QCOMPARE(run(inputs(1, QDate(2026, 5, 1), QDate(2026, 5, 31), GroupProdutos | GroupNotasProdutor)),
            ExportOutcome::FilesWritten);

        // Splitting at the line feed leaves the CR on each record and an empty piece after the
        // last one. The two records have the same code and their order is not what is tested, so
        // the pieces are sorted, which brings the empty one to the front. chopped(1) takes the
        // line feed off the expected records to match.
        QList<QByteArray> products = fileBytes(QStringLiteral("PRODFRIG.TXT")).split('\n');
        std::sort(products.begin(), products.end());
        QCOMPARE(products,
            (QList<QByteArray> { "", lines({ "00000000000500" + s("BOI GORDO", 40) + s("1", 14) }).chopped(1),
                lines({ "00000000000500" + s("BOI VIVO", 40) + s("1", 14) }).chopped(1) }));
        // An order without GTA gives six spaces and not zeros. The single producer invoice 21
        // fills both columns that hold 000003 and 000015 in the March file.
        QCOMPARE(fileBytes(QStringLiteral("NOTASENT.TXT")),
            lines({ "004600"
                    "20260506"
                    "00012345678909"
                    "V"
                    "000000005000.00"
                    "      "
                    "000021"
                    "000021"
                    "N"
                    "N"
                    "000012345678-9" }));
        const QList<QByteArray> items = fileBytes(QStringLiteral("NOTASEN1.TXT")).split('\n');
        // The extra piece is the empty one after the last terminator.
        QCOMPARE(items.size(), 1001 + 1);
        // The item number is passed as text because its width changes: it is the only part that
        // differs between the records compared.
        const auto item = [](const char *number) {
            return lines({ QStringLiteral("004600"
                                          "20260506"
                                          "00012345678909"
                                          "00000000000500"
                                          "00001"
                                          "000000000010.00"
                                          "000000000010.00"
                                          "000000000001.50")
                             + QLatin1String(number)
                             + QStringLiteral("000012345678-9"
                                              "20260507"
                                              "V"
                                              "1101"
                                              "012.00") })
                .chopped(1);
        };
        QCOMPARE(items.at(998), item("999"));
        // Index 999 is the thousandth item. Its number is neither cut to three digits nor started
        // again, so the record is one character longer from here on.
        QCOMPARE(items.at(999), item("1000"));
        QCOMPARE(items.at(1000), item("1001"));
    }

    void lineCountCaption_data()
    {
        QTest::addColumn<qint64>("lines");
        QTest::addColumn<QString>("count");
        QTest::newRow("one") << qint64(1) << "1 linha";
        QTest::newRow("below a thousand") << qint64(999) << "999 linhas";
        QTest::newRow("thousands") << qint64(123456) << "123.456 linhas";
        QTest::newRow("millions") << qint64(1234567) << "1.234.567 linhas";
    }

    // Grouped with a point whatever the locale the program runs under.
    void lineCountCaption()
    {
        // Inside this function the fetched value hides the helper lines() of the same name.
        QFETCH(qint64, lines);
        QFETCH(QString, count);
        QCOMPARE(ApuracaoAgregarCarnes::lineCountCaption("NOTASSA1.TXT", lines),
            "Gerando arquivo \"NOTASSA1.TXT\"... " + count);
    }

private:
    // Opening for writing empties a file that already exists, and the destructor closes it, so the
    // bytes are in the folder before the run starts. A failed QVERIFY leaves only this helper: the
    // test is marked as failed but its remaining steps still run.
    void writeOlder(const QString &name, const QByteArray &bytes) const
    {
        QFile file(out->path() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Every file in the output folder, hidden ones included, with its bytes.
    QMap<QString, QByteArray> folderContents() const
    {
        QMap<QString, QByteArray> contents;
        // The map orders the names itself, so two snapshots compare equal whatever order the
        // folder is listed in.
        for (const QString &name : QDir(out->path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            contents.insert(name, fileBytes(name));
        return contents;
    }
};

// A QCoreApplication is enough because the recording UI replaces the windows. The .moc file is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(ExportRunTest)
#include "test_export_run.moc"
