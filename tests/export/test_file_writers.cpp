/*
 * Checks what the export leaves on disk, byte for byte and entry by entry, in temporary folders
 * that each test makes for itself. Rows travel as maps keyed by column name through a
 * ListRowSource into writeAgregarFile, or into an AgregarFileSet where a test needs its messages
 * or the moment of commit. An AgregarFileSet takes the write calls first and puts the files in
 * place at commit; destroyed without it, it leaves the older files as they were. A ListRowSource
 * may carry a hook that gets the row number, which the failure tests use to throw or to disturb
 * the folder midway.
 */
#include "base/AgregarError.h"
#include "export/AgregarFileSet.h"
#include "format/FileLayouts.h"
#include "support/ListRowSource.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace agregar;
using namespace agregar::exporting;
using namespace agregar::format;
using agregar::testing::ListRowSource;

namespace {

// Compares fileName layout by layout, so a data row can name its layout with a plain string. The
// result refers to the object its accessor returns and is not a copy.
const FileLayout &layoutByName(const QString &fileName)
{
    for (const FileLayout *layout : { &layoutEmpresas(), &layoutProdutos(), &layoutNotasEnt(),
             &layoutNotasEntFilho(), &layoutNotasSai(), &layoutNotasSaiFilho() }) {
        if (layout->fileName == fileName)
            return *layout;
    }
    // qFatal ends the process, so a misspelled name stops the run here and no return value is
    // needed after the loop.
    qFatal("no layout named %s", qPrintable(fileName));
}

QByteArray spaces(int count)
{
    return QByteArray(count, ' ');
}

QByteArray zeros(int count)
{
    return QByteArray(count, '0');
}

// One line as written by hand from the file's layout table: its fields, then CR LF.
QByteArray line(std::initializer_list<QByteArray> fields)
{
    QByteArray bytes;
    for (const QByteArray &field : fields)
        bytes += field;
    return bytes + "\r\n";
}

// A null that still carries the QString type, unlike an invalid QVariant or an empty text. The
// rule of the field decides what it becomes: blanks for GTA and CODIGO_AGREGAR, zeros for
// CODIGO_PRODUTO.
QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

// The time of day has to vanish on the way to the file: the lines below expect just 20240305.
const QDateTime kIssued(QDate(2024, 3, 5), QTime(14, 30));

// Builds one EMPRESAS row. The keys must match the column names the layout reads, and UF is fixed
// to RS, so a case can vary the other five values.
QVariantMap party(const QString &document, const QString &registration, const QString &name,
    const QString &city, const QString &type)
{
    return { { QStringLiteral("CNPJCPF"), document }, { QStringLiteral("INSCRICAO_ESTADUAL"), registration },
        { QStringLiteral("RAZAO_SOCIAL"), name }, { QStringLiteral("CIDADE"), city },
        { QStringLiteral("UF"), QStringLiteral("RS") }, { QStringLiteral("TIPO_CLIENTE"), type } };
}

// Gives identical rows, each of which becomes a line of 106 bytes (14 + 14 + 40 + 35 + 2 + 1) plus
// CR LF. At 108 bytes a line, the size of a file follows from the row count.
QVariantList companyRows(int count)
{
    QVariantList rows;
    for (int i = 0; i < count; ++i)
        rows << party(QStringLiteral("12345678901"), QStringLiteral("ISENTO"), QStringLiteral("JOÃO"),
            QStringLiteral("BAGÉ"), QStringLiteral("P"));
    return rows;
}

// A file that is missing or cannot be opened reads as empty, the same as an empty file. Tests that
// must tell the two apart also compare entriesOf.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from the function they stand in, so a failure here is recorded but
// leaves this helper alone, not the calling test. The QFile destructor closes the file, so the
// bytes are on disk when the helper returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Hidden and system entries are listed too, so a temporary file cannot escape the check by its
// name or kind. QDir sorts by name unless told otherwise, which lets the result be compared with a
// fixed list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table that its
// namesake then runs through, once per row. The class has no fields: folders, rows and collected
// messages are locals of each test, so nothing passes from one to the next through the object.
class TestFileWriters : public QObject
{
    Q_OBJECT

private slots:
    void writesEachFile_data();
    void writesEachFile();
    void noRowsLeavesFolderAsItWas();
    void replacesOlderFile();
    void controlCharactersBecomeSpacesAndAreTold();
    void rowSourceErrorLeavesNoPartialFile_data();
    void rowSourceErrorLeavesNoPartialFile();
    void missingFolderRaisesFileErrorNamingPath_data();
    void missingFolderRaisesFileErrorNamingPath();
    void failedWriteKeepsOlderFile_data();
    void failedWriteKeepsOlderFile();
    void failedRenameLeavesNoTemporaryFile();
    void folderRefusingNewFilesIsWrittenInPlace_data();
    void folderRefusingNewFilesIsWrittenInPlace();
    void replacedFileKeepsModeAndOwner();
    void leftoversOfAKilledRunAreRemoved();
};

// Each table row holds the input rows of one file and the exact bytes expected for them. The
// expected side is written in Windows-1252, where an accented letter is one byte, so the fill
// counts are in characters and bytes alike.
void TestFileWriters::writesEachFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QVariantList>("rows");
    QTest::addColumn<QByteArray>("expected");

    // The punctuated CNPJ is cut after 14 characters with its punctuation still in, while the
    // 11-digit CPF gets three zeros in front. The second name has 43 characters and stops at the L
    // of LTDA, the 40th. The literals are split after \xCD because the F that follows is a hex
    // digit and would be read as part of the escape.
    QTest::newRow("EMPRESAS")
        << QStringLiteral("EMPRESAS.TXT")
        << QVariantList {
               party(QStringLiteral("12.345.678/0001-95"), QStringLiteral("ISENTO"),
                   QStringLiteral("FRIGORÍFICO SANTA MARIA LTDA"), QStringLiteral("PORTO ALEGRE"), QStringLiteral("V")),
               party(QStringLiteral("12345678901"), QStringLiteral("123/4567890"),
                   QStringLiteral("AÇOUGUE E FRIGORÍFICO BOM CORTE DO SUL LTDA"), QStringLiteral("SÃO GABRIEL"),
                   QStringLiteral("P")),
           }
        << line({ "12.345.678/000", "ISENTO" + spaces(8), "FRIGOR\xCD" "FICO SANTA MARIA LTDA" + spaces(12),
               "PORTO ALEGRE" + spaces(23), "RS", "V" })
            + line({ "00012345678901", "00001234567890", "A\xC7OUGUE E FRIGOR\xCD" "FICO BOM CORTE DO SUL L",
                "S\xC3O GABRIEL" + spaces(24), "RS", "P" });

    // The product code comes once as a number and once as text, and both are filled with zeros to
    // 14. The first description has 41 characters and loses its last O; its null code becomes 14
    // blanks rather than zeros.
    QTest::newRow("PRODFRIG")
        << QStringLiteral("PRODFRIG.TXT")
        << QVariantList {
               QVariantMap { { QStringLiteral("CODIGO_PRODUTO"), qlonglong(501) },
                   { QStringLiteral("DESCRICAO_PRODUTO"), QStringLiteral("CARNE BOVINA CONGELADA DIANTEIRO SEM OSSO") },
                   { QStringLiteral("CODIGO_AGREGAR"), nullText() } },
               QVariantMap { { QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("77") },
                   { QStringLiteral("DESCRICAO_PRODUTO"), QStringLiteral("ACÉM") },
                   { QStringLiteral("CODIGO_AGREGAR"), QStringLiteral("1001") } },
           }
        << line({ "00000000000501", "CARNE BOVINA CONGELADA DIANTEIRO SEM OSS", spaces(14) })
            + line({ "00000000000077", "AC\xC9M" + spaces(36), "1001" + spaces(10) });

    // Header row of an entry note; the parameters are the three values whose formatting differs
    // between the two lines, the rest being the same in both.
    auto entryHeader = [](const QVariant &total, const QVariant &gta, const QString &registration) {
        return QVariantMap {
            { QStringLiteral("NRNF"), QStringLiteral("1234567") },
            { QStringLiteral("DATA_EMISSAO"), kIssued },
            { QStringLiteral("CNPJCPF"), QStringLiteral("12345678901") },
            { QStringLiteral("TIPO_PESO"), QStringLiteral("R") },
            { QStringLiteral("VALOR_TOTAL"), total },
            { QStringLiteral("GTA"), gta },
            { QStringLiteral("NRP_INI"), QStringLiteral("15") },
            { QStringLiteral("NRP_FIM"), QStringLiteral("123") },
            { QStringLiteral("CONDENADO"), QStringLiteral("N") },
            { QStringLiteral("TIPO_ABATE"), QStringLiteral("B") },
            { QStringLiteral("INSCRICAO_ESTADUAL"), registration },
        };
    };
    // NRNF has seven digits and is cut to six. The minus sign of -0.125 goes in front of the full
    // 15 characters, so that field is 16 wide, and the half cent rounds away from zero to .13. The
    // registration loses its dots but keeps its hyphen, then is filled with zeros to 14; ISENTO is
    // filled with blanks on the right instead.
    QTest::newRow("NOTASENT")
        << QStringLiteral("NOTASENT.TXT")
        << QVariantList {
               entryHeader(1234.5, nullText(), QStringLiteral("12.345.678-9")),
               entryHeader(-0.125, QStringLiteral("4567"), QStringLiteral("ISENTO")),
           }
        << line({ "123456", "20240305", "00012345678901", "R", "000000001234.50", spaces(6), "000015", "000123",
               "N", "B", "000012345678-9" })
            + line({ "123456", "20240305", "00012345678901", "R", "-000000000000.13", "4567  ", "000015",
                "000123", "N", "B", "ISENTO" + spaces(8) });

    // Item row of an entry note, varying the item number, note number, head count and slaughter
    // date. ID_ITEM_ESPECIE_NOTA and SEQUENCIAL_NOTA_ENTRADA are part of the row but have no field
    // in the expected lines.
    auto entryItem
        = [](qlonglong item, const QVariant &number, const QVariant &heads, const QVariant &slaughter) {
              return QVariantMap {
                  { QStringLiteral("NUMERO_ITEM_NF"), item },
                  { QStringLiteral("ID_ITEM_ESPECIE_NOTA"), qlonglong(9001) },
                  { QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), qlonglong(77) },
                  { QStringLiteral("NRNF"), number },
                  { QStringLiteral("DATA_EMISSAO"), kIssued },
                  { QStringLiteral("CNPJCPF"), QStringLiteral("12345678901") },
                  { QStringLiteral("CODIGO_PRODUTO"), qlonglong(501) },
                  { QStringLiteral("QUANTIDADE_CABECAS"), heads },
                  { QStringLiteral("PESO_VIVO_CABECA"), 5400.25 },
                  { QStringLiteral("PESO_DA_CARCACA"), 5400.25 },
                  { QStringLiteral("PRECO_POR_QUILO"), 2.675 },
                  { QStringLiteral("INSCRICAO_ESTADUAL"), QStringLiteral("123/4567890") },
                  { QStringLiteral("DATA_ABATE"), slaughter },
                  { QStringLiteral("TIPO_PESO"), QStringLiteral("V") },
                  { QStringLiteral("CODIGO_NATUREZA_OPERACAO"), QStringLiteral("1101") },
                  { QStringLiteral("ALIQUOTA_ICMS"), 12.0 },
              };
          };
    // Unlike in NOTASENT, the note number is filled but not cut: 42 becomes 000042 and 1234567
    // keeps its seven digits. A head count of 450.5 is written as text with the decimal comma of
    // the Brazilian settings, while the weights beside it use a point. Item 1000 outgrows its
    // three characters and pushes the later fields along, and the null slaughter date becomes
    // 18991230.
    QTest::newRow("NOTASEN1")
        << QStringLiteral("NOTASEN1.TXT")
        << QVariantList {
               entryItem(1, QStringLiteral("1234567"), qlonglong(12), QVariant(QMetaType(QMetaType::QDateTime))),
               entryItem(1000, QStringLiteral("42"), 450.5, QDateTime(QDate(2024, 3, 4), QTime(0, 0))),
           }
        << line({ "1234567", "20240305", "00012345678901", "00000000000501", "00012", "000000005400.25",
               "000000005400.25", "000000000002.68", "001", "00001234567890", "18991230", "V", "1101", "012.00" })
            + line({ "000042", "20240305", "00012345678901", "00000000000501", "450,5", "000000005400.25",
                "000000005400.25", "000000000002.68", "1000", "00001234567890", "20240304", "V", "1101",
                "012.00" });

    // The issue date is a QDate here, not a QDateTime, and must give the same eight digits. The
    // null ICMS_ST becomes a zero amount. Lower-case isento is not taken for the word ISENTO: it
    // is treated like a number and gets eight zeros in front.
    QTest::newRow("NOTASSAI") << QStringLiteral("NOTASSAI.TXT")
                              << QVariantList { QVariantMap {
                                     { QStringLiteral("NRNF"), QStringLiteral("1234567") },
                                     { QStringLiteral("DATA_EMISSAO"), QDate(2024, 3, 5) },
                                     { QStringLiteral("CNPJCPF"), QStringLiteral("12.345.678/0001-95") },
                                     { QStringLiteral("VALOR_TOTAL"), 1500.0 },
                                     { QStringLiteral("VALOR_ICMS"), 0.375 },
                                     { QStringLiteral("ICMS_ST"), QVariant(QMetaType(QMetaType::Double)) },
                                     { QStringLiteral("OPERACAO_CATEGORIA"), QStringLiteral("S") },
                                     { QStringLiteral("INSCRICAO_ESTADUAL"), QStringLiteral("isento") },
                                     { QStringLiteral("CODIGO_NATUREZA_OPERACAO"), QStringLiteral("5101") },
                                 } }
                              << line({ "123456", "20240305", "12.345.678/000", "000000001500.00",
                                     "000000000000.38", "000000000000.00", "S", "00000000isento", "5101" });

    // A value of 1e12 needs 13 integer digits, so its field grows to 16 characters, and the
    // five-digit operation code stays whole as well. 1.005 must give 1.01 although the nearest
    // double lies just below it. The null product code becomes 14 zeros, and ID_ITEM_NOTA is not
    // written.
    QTest::newRow("NOTASSA1") << QStringLiteral("NOTASSA1.TXT")
                              << QVariantList { QVariantMap {
                                     { QStringLiteral("NUMERO_ITEM_NF"), qlonglong(1) },
                                     { QStringLiteral("ID_ITEM_NOTA"), qlonglong(3) },
                                     { QStringLiteral("NRNF"), QStringLiteral("1234567") },
                                     { QStringLiteral("DATA_EMISSAO"), kIssued },
                                     { QStringLiteral("CNPJCPF"), QStringLiteral("12345678000195") },
                                     { QStringLiteral("CODIGO_PRODUTO"), nullText() },
                                     { QStringLiteral("QUANTIDADE"), 10.0 },
                                     { QStringLiteral("PESO"), 1.005 },
                                     { QStringLiteral("VALOR_UNITARIO"), 1e12 },
                                     { QStringLiteral("OPERACAO_CATEGORIA"), QStringLiteral("E") },
                                     { QStringLiteral("INSCRICAO_ESTADUAL"), QStringLiteral("ISENTO") },
                                     { QStringLiteral("CODIGO_NATUREZA_OPERACAO"), QStringLiteral("51011") },
                                     { QStringLiteral("ALIQUOTA_ICMS_NFE"), 17.5 },
                                 } }
                              << line({ "123456", "20240305", "12345678000195", zeros(14), "000000000010.00",
                                     "000000000001.01", "1000000000000.00", "E", "001", "ISENTO" + spaces(8),
                                     "51011", "017.50" });
}

// Runs one file of the table through writeAgregarFile, whose true result means that there were
// rows and a file was made.
void TestFileWriters::writesEachFile()
{
    QFETCH(QString, fileName);
    QFETCH(QVariantList, rows);
    QFETCH(QByteArray, expected);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ListRowSource source(rows);

    QVERIFY(writeAgregarFile(folder.path(), layoutByName(fileName), source, FormatSettings::brazilian()));

    QCOMPARE(readFile(folder.filePath(fileName)), expected);
    // The file must be the folder's sole entry, which shows that no temporary file stayed behind.
    QCOMPARE(entriesOf(folder.path()), QStringList { fileName });
}

// With no rows writeAgregarFile returns false and touches nothing. EMPRESAS.TXT exists beforehand
// and must keep its old bytes; PRODFRIG.TXT does not exist and must not appear, not even empty.
void TestFileWriters::noRowsLeavesFolderAsItWas()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeFile(folder.filePath(QStringLiteral("EMPRESAS.TXT")), "older run\r\n");
    ListRowSource noRows({});

    QVERIFY(!writeAgregarFile(folder.path(), layoutEmpresas(), noRows, FormatSettings::brazilian()));
    QVERIFY(!writeAgregarFile(folder.path(), layoutProdutos(), noRows, FormatSettings::brazilian()));

    QCOMPARE(readFile(folder.filePath(QStringLiteral("EMPRESAS.TXT"))), QByteArray("older run\r\n"));
    QCOMPARE(entriesOf(folder.path()), QStringList { QStringLiteral("EMPRESAS.TXT") });
}

void TestFileWriters::replacesOlderFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("EMPRESAS.TXT"));
    // At 1000 bytes the older file is far longer than the 108 bytes of the new one, so writing
    // over it without dropping the rest would leave x characters at the end and fail the
    // comparison.
    writeFile(path, QByteArray(1000, 'x'));
    ListRowSource source(companyRows(1));

    QVERIFY(writeAgregarFile(folder.path(), layoutEmpresas(), source, FormatSettings::brazilian()));

    QCOMPARE(readFile(path),
        line({ "00012345678901", "ISENTO" + spaces(8), "JO\xC3O" + spaces(36), "BAG\xC9" + spaces(31), "RS",
            "P" }));
}

// A line end, tab or NUL in a stored name would break the line or shift the later fields: each is
// written as a space, the layout and the clean values stay byte for byte, and each field cleaned is
// told (the first ones by line and field, the rest counted).
void TestFileWriters::controlCharactersBecomeSpacesAndAreTold()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The name holds CR, LF, tab and NUL, and the city holds DEL, so this row has two fields to
    // clean. Each control character gives one space: the name stays at eight characters, with two
    // spaces for CR LF, and needs 32 more to reach 40.
    QVariantList rows { party(QStringLiteral("12345678901"), QStringLiteral("ISENTO"),
        QStringLiteral("A\r\nB\tC") + QChar(0) + QStringLiteral("D"), QStringLiteral("X\x7FY"),
        QStringLiteral("P")) };
    rows += companyRows(1);
    // Each of these rows has one field to clean, which makes 2 + 21 = 23 in all, enough to go past
    // the fields that are told one by one.
    for (int i = 0; i < 21; ++i)
        rows << party(QStringLiteral("12345678901"), QStringLiteral("ISENTO"), QStringLiteral("NOME\n"),
            QStringLiteral("BAGÉ"), QStringLiteral("P"));
    ListRowSource source(rows);
    QStringList told;
    // The callback keeps a reference to told, so told has to be declared before files and outlive
    // it.
    AgregarFileSet files(folder.path(), [&told](const QString &text) { told << text; });

    QVERIFY(files.write(layoutEmpresas(), source, FormatSettings::brazilian()));
    // Up to here the lines are not under their final name; commit puts the file in place, and the
    // bytes can be read after it.
    files.commit();

    const QByteArray clean = line({ "00012345678901", "ISENTO" + spaces(8), "JO\xC3O" + spaces(36),
        "BAG\xC9" + spaces(31), "RS", "P" });
    const QByteArray written = readFile(folder.filePath(QStringLiteral("EMPRESAS.TXT")));
    // Two whole lines are compared together, so a shift caused by the cleaned fields would show up
    // in the clean line that follows.
    QVERIFY(written.startsWith(line({ "00012345678901", "ISENTO" + spaces(8), "A  B C D" + spaces(32),
                                   "X Y" + spaces(32), "RS", "P" })
        + clean));
    // 1 + 1 + 21 rows give 23 line ends; a CR LF let through from the name would make it 24.
    QCOMPARE(written.count("\r\n"), 23);
    // Twenty fields are told one by one and the remaining 23 - 20 = 3 are summed up in a last
    // message, which gives 21.
    QCOMPARE(told.size(), 21);
    QCOMPARE(told.at(0),
        "O arquivo \"EMPRESAS.TXT\", linha 1, campo razao_social: caractere de controle trocado por espaço.");
    QCOMPARE(told.at(1),
        "O arquivo \"EMPRESAS.TXT\", linha 1, campo cidade: caractere de controle trocado por espaço.");
    QCOMPARE(told.at(2),
        "O arquivo \"EMPRESAS.TXT\", linha 3, campo razao_social: caractere de controle trocado por espaço.");
    QCOMPARE(told.last(),
        "O arquivo \"EMPRESAS.TXT\" tem mais 3 campos com caractere de controle trocado por espaço.");
}

// An empty olderFile stands for a folder with no file in it at all, not for a file of zero bytes.
void TestFileWriters::rowSourceErrorLeavesNoPartialFile_data()
{
    QTest::addColumn<QByteArray>("olderFile");

    QTest::newRow("no older file") << QByteArray();
    QTest::newRow("older file kept") << QByteArray("older run\r\n");
}

void TestFileWriters::rowSourceErrorLeavesNoPartialFile()
{
    QFETCH(QByteArray, olderFile);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("EMPRESAS.TXT"));
    if (!olderFile.isEmpty())
        writeFile(path, olderFile);
    // The hook throws when it gets row number 2 of a five-row source, so the error comes from the
    // reading of rows, inside writeAgregarFile, and not before the export has begun.
    ListRowSource failsOnThirdRow(companyRows(5), [](qsizetype row) {
        if (row == 2)
            throw DatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel"));
    });

    // QFAIL returns from the test, so the checks after this block are reached just when the
    // exception came. Its text must pass through unchanged, without being wrapped as a file error.
    try {
        writeAgregarFile(folder.path(), layoutEmpresas(), failsOnThirdRow, FormatSettings::brazilian());
        QFAIL("the database error did not come through");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.text(), QStringLiteral("ORA-03113: end-of-file on communication channel"));
    }

    // With no older file both sides are empty, which a leftover file of zero bytes would satisfy
    // too; the entry list below rules that out.
    QCOMPARE(readFile(path), olderFile);
    QCOMPARE(entriesOf(folder.path()),
        olderFile.isEmpty() ? QStringList() : QStringList { QStringLiteral("EMPRESAS.TXT") });
}

// The folder is joined to the file name with a slash and is not tidied first, so a folder given as
// /missing/ shows up in the message with two slashes, just as it was typed.
void TestFileWriters::missingFolderRaisesFileErrorNamingPath_data()
{
    QTest::addColumn<QString>("folderSuffix");
    QTest::addColumn<QString>("pathSuffix");

    QTest::newRow("plain folder") << QStringLiteral("/missing") << QStringLiteral("/missing/EMPRESAS.TXT");
    QTest::newRow("trailing separator kept")
        << QStringLiteral("/missing/") << QStringLiteral("/missing//EMPRESAS.TXT");
}

// The message has to open with the failed action and the full path and close with the reason. The
// prefix says criar, for a file that could not be created; a file that fails while being written
// says gravar instead.
void TestFileWriters::missingFolderRaisesFileErrorNamingPath()
{
    QFETCH(QString, folderSuffix);
    QFETCH(QString, pathSuffix);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ListRowSource source(companyRows(1));

    try {
        writeAgregarFile(folder.path() + folderSuffix, layoutEmpresas(), source, FormatSettings::brazilian());
        QFAIL("no FileError");
    } catch (const FileError &error) {
        QVERIFY2(error.text().startsWith(QStringLiteral("Não foi possível criar o arquivo \"") + folder.path()
                     + pathSuffix + QStringLiteral("\": ")),
            qPrintable(error.text()));
        QVERIFY2(error.text().endsWith(QStringLiteral("\": arquivo ou pasta inexistente.")),
            qPrintable(error.text()));
    }
    // The missing folder must not have been created as a side effect.
    QVERIFY(entriesOf(folder.path()).isEmpty());
}

// A file size limit makes the system refuse bytes the way a full disk does, inside this process:
// a few rows are refused with the last block, many rows in the middle of the file.
void TestFileWriters::failedWriteKeepsOlderFile_data()
{
    // Either count goes beyond the limit of 64 bytes: 3 rows make 324 bytes and 2000 rows make
    // 216000.
    QTest::addColumn<int>("rowCount");

    QTest::newRow("refused at the end") << 3;
    QTest::newRow("refused mid-file") << 2000;
}

void TestFileWriters::failedWriteKeepsOlderFile()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit");
#else
    QFETCH(int, rowCount);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("EMPRESAS.TXT"));
    writeFile(path, "older run\r\n");
    ListRowSource source(companyRows(rowCount));

    // The current limit is read first because it is needed twice: as the base of the smaller one
    // and to put things back.
    rlimit original {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
    // By default the signal sent for going over the limit kills the process. Once it is ignored,
    // the write call returns an error instead, which the export can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = original;
    // Just the soft limit is lowered. The hard limit stays as it was, since a process without
    // privileges could not raise that one again afterwards.
    tiny.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // Limit and signal handling belong to the whole process, so they have to be restored on each
    // way out, including the early returns inside QFAIL, QCOMPARE and QVERIFY2. Otherwise later
    // tests would fail to write their own files.
    const auto restore = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &original);
        std::signal(SIGXFSZ, previousHandler);
    });

    try {
        writeAgregarFile(folder.path(), layoutEmpresas(), source, FormatSettings::brazilian());
        QFAIL("no FileError");
    } catch (const FileError &error) {
        QVERIFY2(error.text().startsWith(
                     QStringLiteral("Não foi possível gravar o arquivo \"") + path + QStringLiteral("\": ")),
            qPrintable(error.text()));
        // The message also promises that the folder is unchanged; the two comparisons at the end
        // hold it to that.
        QVERIFY2(error.text().contains(
                     QStringLiteral(": o arquivo passou do tamanho máximo permitido. A pasta ficou "
                                    "como estava, com os arquivos anteriores.")),
            qPrintable(error.text()));
    }

    QCOMPARE(readFile(path), QByteArray("older run\r\n"));
    QCOMPARE(entriesOf(folder.path()), QStringList { QStringLiteral("EMPRESAS.TXT") });
#endif
}

// Something takes the file's name while the lines are written: the replacement sees it before it
// touches anything, and says so in Portuguese.
void TestFileWriters::failedRenameLeavesNoTemporaryFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("EMPRESAS.TXT"));
    // The hook makes a folder under the target's own name once the export is already reading rows,
    // so a check made before the start would not see it. It refers to path, which therefore has to
    // be declared before the source.
    ListRowSource source(companyRows(3), [&](qsizetype row) {
        if (row == 1)
            QDir().mkdir(path);
    });

    try {
        writeAgregarFile(folder.path(), layoutEmpresas(), source, FormatSettings::brazilian());
        QFAIL("no FileError");
    } catch (const FileError &error) {
        QCOMPARE(error.text(),
            QStringLiteral(
                "Não foi possível gravar o arquivo \"%1\": existe uma pasta com esse nome. A pasta ficou "
                "como estava, com os arquivos anteriores.")
                .arg(path));
    }

    // The folder that took the name must survive, and it must be the sole entry: the lines written
    // so far may not stay behind in a temporary file.
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(entriesOf(folder.path()), QStringList { QStringLiteral("EMPRESAS.TXT") });
}

#ifdef Q_OS_UNIX
namespace {

// Serves as both user id and group id in the calls below.
constexpr uid_t kNobody = 65534;

// Writes the two files of a folder that lets them be written but takes no new file. 0 when both
// were written in place, as expected; otherwise what went wrong.
int writeTwoFilesInPlace(const QString &folder, const QByteArray &cache, const QByteArray &temporary)
{
    // The older contents are kept in the user's cache while the files are rewritten, or in the
    // temporary folder when the cache cannot be written.
    if (!cache.isEmpty())
        qputenv("XDG_CACHE_HOME", cache);
    // The variables are set before the AgregarFileSet exists, so it cannot have looked at the
    // older values. They hold for the whole process and are not put back on return.
    qputenv("TMPDIR", temporary);
    try {
        AgregarFileSet files(folder);
        ListRowSource companies(companyRows(2));
        ListRowSource products({ QVariantMap { { QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("1001") },
            { QStringLiteral("DESCRICAO_PRODUTO"), QStringLiteral("CARNE") },
            { QStringLiteral("CODIGO_AGREGAR"), QStringLiteral("201") } } });
        // A write returns false when its source had no rows. Both sources have some, so this would
        // mean that rows got lost, and it has its own code, 2.
        if (!files.write(layoutEmpresas(), companies, FormatSettings::brazilian())
            || !files.write(layoutProdutos(), products, FormatSettings::brazilian()))
            return 2;
        files.commit();
        // The names must come in the order in which the files were written. Code 3 means that the
        // files were finished without an error, but not in the way this test is about.
        return files.writtenInPlace()
                == QStringList { QStringLiteral("EMPRESAS.TXT"), QStringLiteral("PRODFRIG.TXT") }
            ? 0
            : 3;
    } catch (const AgregarError &error) {
        // The caller may be another process that receives nothing but the exit code, so the error
        // text has to be logged here.
        qWarning("%s", qPrintable(error.text()));
        return 1;
    }
}

} // namespace
#endif

// A shared folder prepared by someone else: its files may be written, no file may be created in
// it. The files are then written where they are, keeping their owner and mode.
void TestFileWriters::folderRefusingNewFilesIsWrittenInPlace_data()
{
    // Chooses where the older contents are kept during the rewrite: in the cache folder, or in the
    // temporary folder when the cache path cannot be used.
    QTest::addColumn<bool>("homeWritable");
    QTest::newRow("older copies in the user's cache") << true;
    QTest::newRow("a home that cannot be written") << false;
}

void TestFileWriters::folderRefusingNewFilesIsWrittenInPlace()
{
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX users and permission bits");
#else
    QFETCH(bool, homeWritable);
    // Three separate folders: the shared one that refuses new files, the cache and the temporary
    // one. What is left in each can then be checked without the others getting in the way.
    QTemporaryDir folder;
    QTemporaryDir cache;
    QTemporaryDir temporary;
    QVERIFY(folder.isValid() && cache.isValid() && temporary.isValid());
    // Shared by every user, as /tmp is.
    QCOMPARE(chmod(QFile::encodeName(temporary.path()).constData(), 01777), 0);
    const QByteArray cachePath
        = homeWritable ? QFile::encodeName(cache.path()) : QByteArray("/nonexistent/.cache");
    const QByteArray temporaryPath = QFile::encodeName(temporary.path());
    // Mode 0666 lets a user who is neither owner nor in the group change the contents. Making or
    // renaming an entry depends on the folder's mode instead, and that is the difference this test
    // needs.
    for (const char *name : { "EMPRESAS.TXT", "PRODFRIG.TXT" }) {
        writeFile(folder.filePath(QString::fromLatin1(name)), "older run\r\n");
        QCOMPARE(chmod(QFile::encodeName(folder.filePath(QString::fromLatin1(name))).constData(), 0666), 0);
    }
    // Stays at -1 unless a result comes back, and so cannot be mistaken for the 0 of success.
    int status = -1;
    if (geteuid() == 0) {
        // Root is not stopped by permission bits: the writing runs as nobody, in a child.
        QCOMPARE(chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
        // The child runs as nobody and must be able to make its own folder inside the cache.
        QCOMPARE(chown(QFile::encodeName(cache.path()).constData(), kNobody, kNobody), 0);
        // The group is changed before the user, because after setuid the child would no longer
        // have the right to change its group; if either call fails the code is 4. The child leaves
        // through _exit, so that it runs none of the cleanup it inherited: the temporary folders
        // belong to the parent, which still has to look at them.
        const pid_t child = fork();
        if (child == 0)
            _exit(setgid(kNobody) == 0 && setuid(kNobody) == 0
                    ? writeTwoFilesInPlace(folder.path(), cachePath, temporaryPath)
                    : 4);
        int wstatus = 0;
        QCOMPARE(waitpid(child, &wstatus, 0), child);
        // WEXITSTATUS has a meaning just for a child that exited by itself; one killed by a signal
        // gives -1 and fails the check below.
        status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    } else {
        // Without root, taking away the owner's own write permission is enough to make the folder
        // refuse new files.
        QCOMPARE(chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
        // An empty cache argument leaves XDG_CACHE_HOME as it is, so this case uses the cache
        // already set for the test process.
        status = writeTwoFilesInPlace(folder.path(), homeWritable ? QByteArray() : cachePath, temporaryPath);
        // Write permission comes back before the status is checked: a failed check returns at
        // once, and QTemporaryDir could not delete the files in a folder that is still read-only.
        QCOMPARE(chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    }
    QCOMPARE(status, 0);
    // The list is put in parentheses because the preprocessor does not treat braces as grouping
    // and would split the macro's arguments at the comma inside them.
    QCOMPARE(entriesOf(folder.path()),
        (QStringList { QStringLiteral("EMPRESAS.TXT"), QStringLiteral("PRODFRIG.TXT") }));
    QCOMPARE(readFile(folder.filePath(QStringLiteral("PRODFRIG.TXT"))),
        line({ "00000000001001", "CARNE" + spaces(35), "201" + spaces(11) }));
    QCOMPARE(readFile(folder.filePath(QStringLiteral("EMPRESAS.TXT"))).count("\r\n"), 2);
    const QFileInfo written(folder.filePath(QStringLiteral("EMPRESAS.TXT")));
    // When the test runs as root, nobody did the writing, yet the file still belongs to root. A
    // new file put in its place would belong to nobody.
    QCOMPARE(written.ownerId(), uint(geteuid()));
    QVERIFY(written.permissions().testFlag(QFileDevice::WriteOther));
    // The copies kept while the files were rewritten are gone; outside the home, the folder that
    // held them is the user's alone.
    const uid_t writer = geteuid() == 0 ? kNobody : geteuid();
    // Within the temporary folder the name ends in the writer's user id, agregar-rs-65534 for the
    // child of a root run, so users who share that folder do not meet in the same one.
    const QString kept = homeWritable ? cache.filePath(QStringLiteral("agregar-rs"))
                                      : temporary.filePath(QStringLiteral("agregar-rs-%1").arg(writer));
    if (homeWritable && geteuid() != 0)
        return; // the test's own cache, shared with other cases
    // A folder that does not exist would give an empty list as well; the stat call further down
    // shows that it is there.
    QCOMPARE(entriesOf(kept), QStringList {});
    // The word struct is needed because stat is also the name of the function. The empty braces
    // set the fields to zero.
    struct stat info
    {
    };
    QCOMPARE(stat(QFile::encodeName(kept).constData(), &info), 0);
    QCOMPARE(info.st_uid, writer);
    // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits,
    // so the comparison is exact: owner only, and nothing extra.
    if (!homeWritable)
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
#endif
}

// Replacing a file by a new one must not change who may read it; the new file is the running
// user's, as with any program that saves a file safely.
void TestFileWriters::replacedFileKeepsModeAndOwner()
{
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX owners and modes");
#else
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("EMPRESAS.TXT"));
    writeFile(path, "older run\r\n");
    // 0640 gives others no access, unlike the 0644 that a new file gets under the common umask of
    // 022, so the mode has to be carried over from the older file.
    QCOMPARE(chmod(QFile::encodeName(path).constData(), 0640), 0);
    // Only root may give a file away, so the case of a different owner is set up in a root run and
    // left out otherwise.
    const bool otherOwner = geteuid() == 0;
    if (otherOwner)
        QCOMPARE(chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    ListRowSource source(companyRows(1));

    QVERIFY(writeAgregarFile(folder.path(), layoutEmpresas(), source, FormatSettings::brazilian()));

    // Shows that the contents are new; without this, an export that did nothing would pass the
    // mode check.
    QVERIFY(readFile(path).startsWith("00012345678901"));
    struct stat info
    {
    };
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    // In a root run this differs from the owner set above: the mode is carried over to the new
    // file, but the owner is not.
    QCOMPARE(info.st_uid, geteuid());

    // A file of this user's own is replaced by the new one, which takes over its mode.
    const QString own = folder.filePath(QStringLiteral("PRODFRIG.TXT"));
    // Mode 0604 lets others read but not the group, a mix that no ordinary default gives, so
    // finding it afterwards means it was copied.
    writeFile(own, "older run\r\n");
    QCOMPARE(chmod(QFile::encodeName(own).constData(), 0604), 0);
    ListRowSource products({ QVariantMap { { QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("1001") },
        { QStringLiteral("DESCRICAO_PRODUTO"), QStringLiteral("CARNE") },
        { QStringLiteral("CODIGO_AGREGAR"), QStringLiteral("201") } } });
    QVERIFY(writeAgregarFile(folder.path(), layoutProdutos(), products, FormatSettings::brazilian()));
    QVERIFY(readFile(own).startsWith("00000000001001"));
    QCOMPARE(stat(QFile::encodeName(own).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0604));
    QCOMPARE(entriesOf(folder.path()),
        (QStringList { QStringLiteral("EMPRESAS.TXT"), QStringLiteral("PRODFRIG.TXT") }));
#endif
}

// A run killed outright leaves its temporary files; the next run that writes in the folder removes
// them, and only them, and says so.
void TestFileWriters::leftoversOfAKilledRunAreRemoved()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The first two names are a layout's file name followed by the .~agregar- mark, and they count
    // as leftovers. The others must stay: the real file, a copy with another ending, and a file
    // that has the mark but whose first part is no layout's name.
    for (const char *name : { "EMPRESAS.TXT.~agregar-k1ll3d00", "NOTASSA1.TXT.~agregar-zz", "EMPRESAS.TXT",
             "EMPRESAS.TXT.bak", "outro.txt.~agregar-12345678" })
        writeFile(folder.filePath(QString::fromLatin1(name)), "x");
    QStringList told;

    {
        // The inner scope ends without a commit, so the destructor has to take away the temporary
        // file of this run. The first write is what triggers the search for leftovers.
        AgregarFileSet files(folder.path(), [&told](const QString &text) { told << text; });
        QCOMPARE(entriesOf(folder.path()).size(), 5); // nothing happens before the first file
        ListRowSource companies(companyRows(1));
        QVERIFY(files.write(layoutEmpresas(), companies, FormatSettings::brazilian()));
    } // not put in place: its own file goes too

    // The leftover of NOTASSA1.TXT is gone although this run wrote just EMPRESAS.TXT, so the
    // search covers the other layouts' names as well.
    QCOMPARE(entriesOf(folder.path()),
        (QStringList { QStringLiteral("EMPRESAS.TXT"), QStringLiteral("EMPRESAS.TXT.bak"),
            QStringLiteral("outro.txt.~agregar-12345678") }));
    QCOMPARE(readFile(folder.filePath(QStringLiteral("EMPRESAS.TXT"))), QByteArray("x"));
    // One message sums up the two leftovers. The temporary file of this run is removed too, but it
    // is not counted.
    QCOMPARE(told,
        QStringList { QStringLiteral("2 arquivos temporários deixados na pasta \"%1\" por uma exportação "
                                     "interrompida foram removidos.")
                          .arg(folder.path()) });
}

// Supplies a main with a QCoreApplication, so no display is needed. The .moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFileWriters)
#include "test_file_writers.moc"
