/*
 * Runs the AGREGAR folder check against small sets of fixed-width files and compares its findings,
 * totals and reports with values worked out by hand. Most tests start from one correct set held as
 * lists of fields, spoil it either as fields or as encoded bytes, write it to a temporary folder
 * and call checkAgregarFolder on it. The shared set is built anew on each call, so no test sees
 * the changes of another. Its files refer to each other by document, product and invoice, so a
 * change in one can add findings in others, and the expected counts include those.
 */
#include "base/AgregarError.h"
#include "base/Cp1252.h"
#include "format/FileLayouts.h"
#include "verify/CheckReport.h"
#include "verify/FieldChecks_p.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace agregar;
using namespace agregar::format;
using namespace agregar::verify;

namespace {

// Each file's lines as their fields, in layout order.
using Lines = QList<QStringList>;
using FileSet = QMap<QString, Lines>;

// Fills a field with blanks up to its width in the layout. A longer text is not cut, so a value
// beyond its width makes the whole line longer and shifts the fields after it.
QString s(const QString &text, int width)
{
    return text.leftJustified(width, ' ');
}

// Valid documents and an RS registration, their check digits worked out by hand from the
// published rules: CNPJ 11.222.333/0001-81 and 87.345.612/0001-02, CPF 529.982.247-25 and
// 111.444.777-35, RS registration 224/3658792.
FileSet correctSet()
{
    return {
        { "EMPRESAS.TXT",
            {
                { "11222333000181", "00002243658792", s("FRIGORIFICO EXEMPLO LTDA", 40),
                    s("PORTO ALEGRE", 35), "RS", "V" },
                { "00052998224725", "ISENTO        ", s("JOÃO DA SILVA", 40), s("BAGÉ", 35), "RS", "P" },
                // Not RS, so its registration (not a valid RS one) goes unchecked.
                { "87345612000102", "00000251234567", s("MERCADO BOA VISTA LTDA", 40), s("CHAPECÓ", 35), "SC",
                    "V" },
                { "00011144477735", "ISENTO        ", s("MARIA SOUZA", 40), s("IJUÍ", 35), "RS", "P" },
            } },
        { "PRODFRIG.TXT",
            {
                { "00000000000101", s("TRASEIRO BOVINO COM OSSO", 40), s("202", 14) },
                { "00000000000501", s("BOI GORDO - RECEBIMENTO", 40), s("1", 14) },
            } },
        { "NOTASENT.TXT",
            {
                { "002001", "20241205", "00052998224725", "V", "000000058038.03", "123456", "001001",
                    "001003", "N", "N", "ISENTO        " },
            } },
        { "NOTASEN1.TXT",
            {
                { "002001", "20241205", "00052998224725", "00000000000501", "00015", "000000006849.00",
                    "000000006849.00", "000000000010.60", "001", "ISENTO        ", "20241206", "V", "1101",
                    "012.00" },
            } },
        { "NOTASSAI.TXT",
            {
                { "100051", "20241204", "11222333000181", "000000013576.41", "000000001629.17",
                    "000000000000.00", "S", "00002243658792", "5101" },
            } },
        { "NOTASSA1.TXT",
            {
                { "100051", "20241204", "11222333000181", "00000000000101", "000000000025.00",
                    "000000000499.50", "000000000027.18", "S", "001", "00002243658792", "5101", "012.00" },
            } },
    };
}

// Searches the six layouts by file name. An unknown name is a mistake in a test's own table, so it
// aborts the run rather than returning something a test could go on with.
const FileLayout &layoutNamed(const QString &fileName)
{
    for (const FileLayout *layout : { &layoutEmpresas(), &layoutProdutos(), &layoutNotasEnt(),
             &layoutNotasEntFilho(), &layoutNotasSai(), &layoutNotasSaiFilho() }) {
        if (layout->fileName == fileName)
            return *layout;
    }
    // qFatal does not return, which is why the function can end here without a value.
    qFatal("no layout named %s", qPrintable(fileName));
}

// Gives the index of a column counted from 0, as the lists of fields need it; the findings count
// fields from 1, hence the + 1 where a test compares the two.
int fieldIndex(const QString &fileName, const QString &column)
{
    const QList<FieldLayout> &fields = layoutNamed(fileName).fields;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).column == column)
            return i;
    }
    qFatal("no column %s in %s", qPrintable(column), qPrintable(fileName));
}

// Joins the fields with nothing between them, as the layout is by position alone, and ends each
// line, the last included, with CR LF. The encoding gives one byte to each character, accented
// letters too, so offsets in characters and in bytes agree. An empty list of lines gives an empty
// file.
QByteArray fileBytes(const Lines &lines)
{
    QByteArray bytes;
    for (const QStringList &fields : lines)
        bytes += cp1252::encode(fields.join(QString())) + "\r\n";
    return bytes;
}

// Turns the set into bytes by file name. Damage that fields cannot express, such as a lost line
// end or a byte order mark, is done on this form.
QMap<QString, QByteArray> bytesOf(const FileSet &set)
{
    QMap<QString, QByteArray> files;
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        files.insert(it.key(), fileBytes(it.value()));
    return files;
}

// Stays a void function because the Qt Test macros inside it leave by a plain return when they
// fail.
void writeFolder(const QTemporaryDir &dir, const QMap<QString, QByteArray> &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // The file object ends with each pass of the loop, which flushes and closes the file, so
        // the bytes are on disk before a test starts the check.
        QFile file(dir.filePath(it.key()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(it.value()), it.value().size());
    }
}

// Returns a reference into the check it is given, so that check must outlive the result. The check
// lists the files it did not find too, with present as false, so a name of the set is found here
// even when its file is absent.
const FileCheck &fileIn(const FolderCheck &check, const QString &fileName)
{
    for (const FileCheck &file : check.files) {
        if (file.fileName == fileName)
            return file;
    }
    qFatal("no file %s in the check", qPrintable(fileName));
}

QString describe(const FolderCheck &check)
{
    return checkReportText(check);
}

QList<CheckIssue> issuesAt(const FolderCheck &check, const QString &fileName, int line)
{
    QList<CheckIssue> found;
    for (const CheckIssue &issue : fileIn(check, fileName).issues) {
        if (issue.line == line)
            found.append(issue);
    }
    return found;
}

// The bytes of a single line, made as fileBytes makes them, for the cases that cut, repeat or
// lengthen one line and leave the others whole.
QByteArray crlfLine(const QStringList &fields)
{
    return cp1252::encode(fields.join(QString())) + "\r\n";
}

// Each value needs its case in damage() and its row in damagedFiles_data(), where the line and
// position expected follow from the bytes changed there.
enum class Damage {
    Truncated,
    Utf8,
    Cp1252AfterBom,
    LfOnly,
    Tab,
    NoLastLineEnd,
    Duplicate,
    EmptyLine,
    TooLong
};

// Spoils one file of the correct set the way files get spoiled on their way to the state.
void damage(QMap<QString, QByteArray> &files, Damage kind)
{
    // A fresh copy of the fields serves to rebuild single lines; the files passed in are already
    // encoded and are changed in place.
    const FileSet set = correctSet();
    switch (kind) {
    case Damage::Truncated: {
        Lines lines = set["EMPRESAS.TXT"];
        files["EMPRESAS.TXT"] = crlfLine(lines[0]) + crlfLine(lines[1]).left(60) + "\r\n" + crlfLine(lines[2])
            + crlfLine(lines[3]);
        break;
    }
    case Damage::Utf8: {
        QByteArray bytes;
        for (const QStringList &fields : set["EMPRESAS.TXT"])
            bytes += fields.join(QString()).toUtf8() + "\r\n";
        files["EMPRESAS.TXT"] = bytes;
        break;
    }
    case Damage::Cp1252AfterBom:
        files["EMPRESAS.TXT"].prepend("\xEF\xBB\xBF");
        break;
    case Damage::LfOnly:
        files["NOTASSAI.TXT"].replace("\r\n", "\n");
        break;
    case Damage::Tab:
        files["EMPRESAS.TXT"][3 * 108 + 33] = '\t';
        break;
    case Damage::NoLastLineEnd:
        // Takes the CR LF off the last line and leaves its 68 characters whole.
        files["PRODFRIG.TXT"].chop(2);
        break;
    case Damage::Duplicate:
        files["PRODFRIG.TXT"] += crlfLine(set["PRODFRIG.TXT"][0]);
        break;
    case Damage::EmptyLine:
        files["EMPRESAS.TXT"] += "\r\n";
        break;
    case Damage::TooLong:
        // The extra character goes in at offset 68, after the last field and before the CR LF, so
        // the line has 69 characters. The fields before it keep their places, and the expected
        // position is 69, the first one beyond the layout.
        files["PRODFRIG.TXT"]
            = crlfLine(set["PRODFRIG.TXT"][0]).insert(68, "X") + crlfLine(set["PRODFRIG.TXT"][1]);
        break;
    }
}

// Damage to the set as a whole, where each line may be well formed and the trouble shows when
// files are compared. Each value needs its case in folderOf() and a row in folderRules_data().
enum class Folder {
    ItemsCut,
    EmptyItems,
    TwoEmptyFiles,
    SalesOfAnotherMonth,
    OneSaleOfAnotherMonth,
    LongLine,
    ItemFilesMissing,
    SalesHeadersMissing,
    EntryHeadersMissing,
    ItemRepeatedWithOtherValues,
    HeaderAndItemRepeated,
    LargeInvoiceRepeats,
    ItemNumberLongerThanItsHeader,
};

// The folder of the correct set, spoiled the way a whole set gets mixed or cut.
QMap<QString, QByteArray> folderOf(Folder kind)
{
    // Cases that change fields edit this set and leave the switch, to be encoded at the end. Cases
    // that need an empty file, a missing one or raw bytes encode first and return from within the
    // switch.
    FileSet set = correctSet();
    switch (kind) {
    case Folder::ItemsCut: {
        QStringList header = set["NOTASSAI.TXT"][0];
        // The copied header gets a number that no item has, as if the items file had ended one
        // invoice too soon.
        header[0] = "100052";
        set["NOTASSAI.TXT"].append(header);
        break;
    }
    case Folder::EmptyItems: {
        QMap<QString, QByteArray> files = bytesOf(set);
        // The file stays in the folder with no bytes in it, which the check tells apart from a
        // file that is not there, as in ItemFilesMissing.
        files["NOTASSA1.TXT"].clear();
        return files;
    }
    case Folder::TwoEmptyFiles:
        // Two empty files are still files of the set, so the check must go through and report each
        // of them, not refuse the folder as one without files.
        return { { "NOTASENT.TXT", QByteArray() }, { "NOTASSAI.TXT", QByteArray() } };
    case Folder::SalesOfAnotherMonth:
        // Header and item get the same November date, so they still match each other and the month
        // is what is wrong with them.
        set["NOTASSAI.TXT"][0][1] = "20241104";
        set["NOTASSA1.TXT"][0][1] = "20241104";
        // This gives December three lines with an emission date against two of November. Without
        // it there would be two of each, and neither month would be that of the other invoices.
        set["NOTASEN1.TXT"].append(set["NOTASEN1.TXT"][0]);
        set["NOTASEN1.TXT"][1][8] = "002"; // a second item of the entry invoice
        break;
    case Folder::OneSaleOfAnotherMonth: {
        QStringList header = set["NOTASSAI.TXT"][0];
        QStringList item = set["NOTASSA1.TXT"][0];
        // The same number on another date, changed in header and item alike so that the pair stays
        // linked. Each sales file keeps its December line as well, which is why a warning is
        // expected here and an error when the whole file is of another month.
        header[1] = item[1] = "20241130";
        set["NOTASSAI.TXT"].append(header);
        set["NOTASSA1.TXT"].append(item);
        break;
    }
    case Folder::LongLine: {
        QMap<QString, QByteArray> files = bytesOf(set);
        files["PRODFRIG.TXT"] += QByteArray(10000, 'X') + "\r\n";
        return files;
    }
    case Folder::ItemFilesMissing: {
        QMap<QString, QByteArray> files = bytesOf(set);
        files.remove("NOTASEN1.TXT");
        files.remove("NOTASSA1.TXT");
        return files;
    }
    case Folder::SalesHeadersMissing:
        set.remove("NOTASSAI.TXT");
        break;
    case Folder::EntryHeadersMissing:
        set.remove("NOTASENT.TXT");
        break;
    case Folder::HeaderAndItemRepeated:
        set["NOTASSAI.TXT"].append(set["NOTASSAI.TXT"][0]);
        set["NOTASSA1.TXT"].append(set["NOTASSA1.TXT"][0]);
        break;
    case Folder::ItemNumberLongerThanItsHeader:
        // The entry header keeps six digits of a longer number; its item keeps them all.
        set["NOTASENT.TXT"][0][0] = "200123";
        set["NOTASEN1.TXT"][0][0] = "2001234";
        break;
    case Folder::LargeInvoiceRepeats: {
        // Twelve items of one invoice, then its item 001 again and its item 007 with another
        // quantity: the repeats of an invoice of many records are found as of one of few.
        const QStringList first = set["NOTASSA1.TXT"][0];
        for (int number = 2; number <= 12; ++number) {
            QStringList item = first;
            // Three digits filled with zeros on the left, such as 002 or 012, to keep the width of
            // the field.
            item[8] = QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
            set["NOTASSA1.TXT"].append(item);
        }
        set["NOTASSA1.TXT"].append(first);
        QStringList other = set["NOTASSA1.TXT"][6];
        other[4] = "000000000026.00";
        set["NOTASSA1.TXT"].append(other);
        break;
    }
    case Folder::ItemRepeatedWithOtherValues:
        set["NOTASSA1.TXT"].append(set["NOTASSA1.TXT"][0]);
        set["NOTASSA1.TXT"][1][4] = "000000000026.00"; // another quantity, the same item key
        break;
    }
    return bytesOf(set);
}

} // namespace

// Lets the data tables hold these types in their columns. The macro specializes a template of Qt,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(Folder)
Q_DECLARE_METATYPE(CheckSeverity)

class TestFileCheck : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in this order. A slot whose name ends in _data is no test
    // itself: it fills the table of the slot of the same name, which then runs once for each row.
    void correctSetPasses();
    void fieldFaults_data();
    void fieldFaults();
    void damagedFiles_data();
    void damagedFiles();
    void garbageIsReportedLineByLine();
    void absentFilesLimitTheCrossChecks();
    void reportShowsTheFieldInPlace();
    void folderWithoutFilesIsRefused();
    void whatIsNoRegularFileIsNamed_data();
    void whatIsNoRegularFileIsNamed();
    void folderRules_data();
    void folderRules();
    void findingsAreLimited();
    void failingTemporarySpaceIsAnError();
    void totalsDocumentsAndDigests();
    void datesInFields_data();
    void datesInFields();
};

// The base for the other tests: they count the findings caused by one change, which works as long
// as the unchanged set gives neither errors nor warnings.
void TestFileCheck::correctSetPasses()
{
    QTemporaryDir dir;
    writeFolder(dir, bytesOf(correctSet()));

    const FolderCheck check = checkAgregarFolder(dir.path());

    QVERIFY2(check.errors() == 0 && check.warnings() == 0, qPrintable(describe(check)));
    QCOMPARE(check.files.size(), 6);
    for (const FileCheck &file : check.files) {
        QVERIFY(file.present);
        QCOMPARE(file.lines, qint64(correctSet().value(file.fileName).size()));
    }
}

// One field of the correct set replaced; the finding must land on that line and field. Some
// replacements also break a link between files, which the counts include.
void TestFileCheck::fieldFaults_data()
{
    // The value is written as it stands, without filling it up, so its length decides whether the
    // line keeps its size. The line counts from 1, and the errors and warnings are those of the
    // whole folder, not of the one file.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<CheckSeverity>("severity");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("warnings");

    const auto E = CheckSeverity::Error;
    const auto W = CheckSeverity::Warning;
    QTest::newRow("CNPJ check digit") << "EMPRESAS.TXT" << 3 << "cnpjcpf"
                                      << "87345612000103" << E << "dígitos verificadores do CNPJ" << 1 << 0;
    // A CPF stands in the 14 characters behind three zeros. With a wrong last digit the field is
    // neither a valid CPF nor a valid CNPJ, and the message has to say both.
    QTest::newRow("CPF check digit") << "EMPRESAS.TXT" << 4 << "cnpjcpf"
                                     << "00011144477736" << E << "não é CNPJ nem CPF" << 1 << 0;
    QTest::newRow("CPF of equal digits") << "EMPRESAS.TXT" << 4 << "cnpjcpf"
                                         << "00011111111111" << E << "não é CNPJ nem CPF" << 1 << 0;
    QTest::newRow("document of zeros") << "EMPRESAS.TXT" << 4 << "cnpjcpf"
                                       << "00000000000000" << E << "não informado" << 1 << 0;
    QTest::newRow("document with punctuation") << "EMPRESAS.TXT" << 3 << "cnpjcpf"
                                               << "87.345.612/000" << E << "não são dígitos" << 1 << 0;
    QTest::newRow("RS registration check digit")
        << "EMPRESAS.TXT" << 1 << "inscricao_estadual"
        << "00002243658793" << E << "dígito verificador da inscrição estadual do RS" << 1 << 0;
    // Three zeros and then eleven digits: the field has its 14 characters, but one digit more than
    // an RS registration may have.
    QTest::newRow("RS registration of 11 digits") << "EMPRESAS.TXT" << 1 << "inscricao_estadual"
                                                  << "00012243658792" << E << "deve ter 10 dígitos" << 1 << 0;
    QTest::newRow("RS registration in an invoice file")
        << "NOTASSAI.TXT" << 1 << "inscricao_estadual"
        << "00002243658793" << E << "inscrição estadual do RS" << 1 << 0;
    QTest::newRow("registration in lower case") << "EMPRESAS.TXT" << 3 << "inscricao_estadual"
                                                << "00000000isento" << E << "use ISENTO" << 1 << 0;
    QTest::newRow("registration of zeros") << "EMPRESAS.TXT" << 3 << "inscricao_estadual"
                                           << "00000000000000" << E << "não informada" << 1 << 0;
    // Separators give a warning, while the lower case letters and the zeros of the rows before are
    // errors.
    QTest::newRow("registration with a hyphen") << "EMPRESAS.TXT" << 3 << "inscricao_estadual"
                                                << "00012345678-90" << W << "separadores" << 0 << 1;
    QTest::newRow("unknown state") << "EMPRESAS.TXT" << 3 << "uf"
                                   << "XX" << E << "UF" << 1 << 0;
    QTest::newRow("party type") << "EMPRESAS.TXT" << 3 << "tipo_cliente"
                                << "C" << E << "V ou P" << 1 << 0;
    QTest::newRow("product without AGREGAR code")
        << "PRODFRIG.TXT" << 2 << "codigo_agregar" << s("", 14) << E << "sem código AGREGAR" << 1 << 0;
    QTest::newRow("weight type") << "NOTASENT.TXT" << 1 << "tipo_peso"
                                 << "X" << E << "R ou V" << 1 << 0;
    QTest::newRow("condemned flag") << "NOTASENT.TXT" << 1 << "condenado"
                                    << "S" << E << "esperado N" << 1 << 0;
    QTest::newRow("letter among digits") << "NOTASENT.TXT" << 1 << "nrp_ini"
                                         << "00A001" << E << "não são dígitos" << 1 << 0;
    QTest::newRow("no GTA") << "NOTASENT.TXT" << 1 << "gta" << s("", 6) << W << "GTA" << 0 << 1;
    QTest::newRow("date that does not exist") << "NOTASEN1.TXT" << 1 << "data_abate"
                                              << "20240230" << E << "data inválida" << 1 << 0;
    // 30 December 1899 is a real day of the calendar, but here it stands for a date left empty. It
    // is told as not informed, with a warning, unlike 30 February above.
    QTest::newRow("day zero date") << "NOTASEN1.TXT" << 1 << "data_abate"
                                   << "18991230" << W << "não informada" << 0 << 1;
    // The value has 7 characters in a field of 5, so the rest of the line moves by 2. The one
    // error allowed means that the fields after it must not be reported for having moved.
    QTest::newRow("fractional head count grows")
        << "NOTASEN1.TXT" << 1 << "quantidade_cabecas"
        << "5368.92" << E << "ocupa 7 caracteres (5 no leiaute)" << 1 << 0;
    // The first six digits are still 002001, the number of the header, so the item is matched to
    // it and no warning about an item without its invoice is expected.
    QTest::newRow("invoice number of 7 digits") << "NOTASEN1.TXT" << 1 << "nrnf"
                                                << "0020015" << E << "no NOTASENT.TXT ficou 002001" << 2 << 0;
    // The warning is for the item without a header; the error is for the header 002001, which has
    // lost its only item.
    QTest::newRow("entry item without header") << "NOTASEN1.TXT" << 1 << "nrnf"
                                               << "002002" << W << "item sem nota" << 1 << 1;
    QTest::newRow("decimal comma") << "NOTASSAI.TXT" << 1 << "valor_icms"
                                   << "000000001629,17" << E << "vírgula" << 1 << 0;
    // One sign, twelve digits, the point and two decimals make 16 characters in a field of 15.
    QTest::newRow("negative amount grows")
        << "NOTASSAI.TXT" << 1 << "icms_st"
        << "-000000000012.00" << E << "valor negativo; o campo ocupa 16" << 1 << 0;
    QTest::newRow("operation nature") << "NOTASSAI.TXT" << 1 << "codigo_natureza_operacao"
                                      << "51A1" << E << "CFOP" << 1 << 0;
    // The document is valid, but EMPRESAS.TXT does not have it. The document is also part of what
    // links header and item, so besides the absent party the header is left without an item and
    // the item without a header: three errors.
    QTest::newRow("document not in EMPRESAS") << "NOTASSAI.TXT" << 1 << "cnpjcpf"
                                              << "11444777000161" << E << "ausente do EMPRESAS.TXT" << 3 << 0;
    // Still 15 characters, so the line keeps its length and the misplaced point alone gives the
    // value away.
    QTest::newRow("amount of three decimals")
        << "NOTASSA1.TXT" << 1 << "peso"
        << "00000000499.500" << E << "fora do formato 000000000000.00" << 1 << 0;
    QTest::newRow("amount of 13 integer digits") << "NOTASSA1.TXT" << 1 << "valor_unitario"
                                                 << "1000000000000.00" << E << "mais de 12 dígitos" << 1 << 0;
    QTest::newRow("operation category") << "NOTASSA1.TXT" << 1 << "operacao_categoria"
                                        << "D" << E << "E ou S" << 1 << 0;
    QTest::newRow("product not in PRODFRIG") << "NOTASSA1.TXT" << 1 << "codigo_produto"
                                             << "00000000000999" << E << "ausente do PRODFRIG.TXT" << 1 << 0;
    // Two errors, one on each side: the item finds no header and the header 100051 finds no item.
    // In the entry files the first of these is a warning.
    QTest::newRow("sales item without header") << "NOTASSA1.TXT" << 1 << "nrnf"
                                               << "100052" << E << "item sem nota" << 2 << 0;
    // The state reads these fields as digits, and a shifted field leaves item 000 and a blank.
    QTest::newRow("sign in a sales item number") << "NOTASSA1.TXT" << 1 << "numero_item_NF"
                                                 << "-01" << E << "fração ou sinal (\"-01\")" << 1 << 0;
    QTest::newRow("comma in an entry item number") << "NOTASEN1.TXT" << 1 << "numero_item_NF"
                                                   << "0,1" << E << "fração ou sinal" << 1 << 0;
    QTest::newRow("fraction in a sales item number") << "NOTASSA1.TXT" << 1 << "numero_item_NF"
                                                     << "1.0" << E << "fração ou sinal" << 1 << 0;
    QTest::newRow("sign in an entry item's invoice number")
        << "NOTASEN1.TXT" << 1 << "nrnf"
        << "-02001" << E << "fração ou sinal" << 2 << 1; // and the invoice loses its item
    QTest::newRow("sign in the first producer invoice") << "NOTASENT.TXT" << 1 << "nrp_ini"
                                                        << "-12345" << E << "fração ou sinal" << 1 << 0;
    QTest::newRow("comma in the last producer invoice") << "NOTASENT.TXT" << 1 << "nrp_fim"
                                                        << "0885,4" << E << "fração ou sinal" << 1 << 0;
    QTest::newRow("item number 000") << "NOTASSA1.TXT" << 1 << "numero_item_NF"
                                     << "000" << E << "número do item 000" << 1 << 0;
    // Thirteen digits and one blank fill the 14 characters, so the width is right and the blank
    // itself must be noticed.
    QTest::newRow("registration with a blank at its end")
        << "NOTASEN1.TXT" << 1 << "inscricao_estadual"
        << "0002243658792 " << E << "espaço no início ou no fim" << 1 << 0;
    QTest::newRow("registration with a blank at its start")
        << "EMPRESAS.TXT" << 3 << "inscricao_estadual"
        << " 0000251234567" << E << "espaço no início ou no fim" << 1 << 0;
}

void TestFileCheck::fieldFaults()
{
    QFETCH(QString, fileName);
    QFETCH(int, line);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(CheckSeverity, severity);
    QFETCH(QString, message);
    QFETCH(int, errors);
    QFETCH(int, warnings);
    FileSet set = correctSet();
    // A reference into the set, so that the new value put into it below is in the files written to
    // disk.
    QStringList &fields = set[fileName][line - 1];
    const int field = fieldIndex(fileName, column);
    fields[field] = value;
    QTemporaryDir dir;
    writeFolder(dir, bytesOf(set));

    const FolderCheck check = checkAgregarFolder(dir.path());

    const QString report = describe(check);
    QVERIFY2(check.errors() == errors && check.warnings() == warnings, qPrintable(report));
    const QList<CheckIssue> issues = issuesAt(check, fileName, line);
    // The line may have more than one finding, so the test looks for one that agrees in column,
    // severity and part of the message. The counts above have already ruled out findings beyond
    // those expected.
    const auto found = std::find_if(issues.cbegin(), issues.cend(), [&](const CheckIssue &issue) {
        return issue.column == column && issue.severity == severity && issue.message.contains(message);
    });
    QVERIFY2(found != issues.cend(), qPrintable(report));
    QCOMPARE(found->fieldNumber, field + 1);
    // A position counts from 1 and is the length of the fields before, plus one. For icms_st in
    // NOTASSAI.TXT that is 6 + 8 + 14 + 15 + 15 = 58, so 59. The length is that of the value as
    // written, 16 for the negative amount, not the 15 of the layout.
    QCOMPARE(found->position, fields.mid(0, field).join(QString()).size() + 1);
    QCOMPARE(found->length, value.size());
}

void TestFileCheck::damagedFiles_data()
{
    // Position 0 is for a finding that concerns the line or the file and points at no character,
    // such as a wrong line end.
    QTest::addColumn<Damage>("kind");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");

    QTest::newRow("truncated line") << Damage::Truncated << "EMPRESAS.TXT" << 2 << 61 << "linha incompleta";
    QTest::newRow("UTF-8 file") << Damage::Utf8 << "EMPRESAS.TXT" << 2 << 31 << "UTF-8 (3 linhas";
    // Its accented lines are Windows-1252 as they should be: no UTF-8 finding on them.
    QTest::newRow("Windows-1252 file behind a BOM")
        << Damage::Cp1252AfterBom << "EMPRESAS.TXT" << 1 << 0 << "marca BOM do UTF-8 (bytes EF BB BF)";
    QTest::newRow("LF line ends") << Damage::LfOnly << "NOTASSAI.TXT" << 1 << 0 << "só com LF (1 linha)";
    QTest::newRow("stray tab") << Damage::Tab << "EMPRESAS.TXT" << 4 << 34 << "(tabulação)";
    QTest::newRow("last line without its end")
        << Damage::NoLastLineEnd << "PRODFRIG.TXT" << 2 << 0 << "não termina com CR LF";
    QTest::newRow("duplicate line") << Damage::Duplicate << "PRODFRIG.TXT" << 3 << 1 << "igual à linha 1";
    QTest::newRow("empty line") << Damage::EmptyLine << "EMPRESAS.TXT" << 5 << 0 << "linha vazia";
    QTest::newRow("longer line, no field may grow")
        << Damage::TooLong << "PRODFRIG.TXT" << 1 << 69 << "nenhum campo pode crescer";
}

// The damage is an error on its line, and no line but that one is reported.
void TestFileCheck::damagedFiles()
{
    QFETCH(Damage, kind);
    QFETCH(QString, fileName);
    QFETCH(int, line);
    QFETCH(int, position);
    QFETCH(QString, message);
    QMap<QString, QByteArray> files = bytesOf(correctSet());
    damage(files, kind);
    QTemporaryDir dir;
    writeFolder(dir, files);

    const FolderCheck check = checkAgregarFolder(dir.path());

    const QString report = describe(check);
    const QList<CheckIssue> issues = fileIn(check, fileName).issues;
    // An empty list would pass this check, so it says nothing alone; the search for the expected
    // finding below makes sure there is one.
    QVERIFY2(std::all_of(
                 issues.cbegin(), issues.cend(), [&](const CheckIssue &issue) { return issue.line == line; }),
        qPrintable(report));
    QVERIFY2(check.errors() == fileIn(check, fileName).errors() && check.warnings() == 0, qPrintable(report));
    const auto found = std::find_if(issues.cbegin(), issues.cend(), [&](const CheckIssue &issue) {
        return issue.severity == CheckSeverity::Error && issue.message.contains(message);
    });
    QVERIFY2(found != issues.cend(), qPrintable(report));
    QCOMPARE(found->position, position);
}

// Lines of any length and content: each is reported, and the check ends.
void TestFileCheck::garbageIsReportedLineByLine()
{
    // The lengths are chosen around the 128 characters of NOTASEN1.TXT: one less, 35 more, 500
    // more, and exactly 128 blanks, where the length is right and the content is not. Against the
    // 106 of EMPRESAS.TXT no line has the right length.
    const QByteArray lines[] = {
        "x",
        QByteArray(127, '9'),
        QByteArray(128 + 35, '7'),
        QByteArray(128 + 500, '-'),
        QByteArray(128, ' '),
        "\t\t\t",
    };
    QByteArray garbage;
    for (const QByteArray &line : lines)
        garbage += line + "\r\n";
    QTemporaryDir dir;
    writeFolder(dir, { { "NOTASEN1.TXT", garbage }, { "EMPRESAS.TXT", garbage } });

    const FolderCheck check = checkAgregarFolder(dir.path());

    for (const QString fileName : { "NOTASEN1.TXT", "EMPRESAS.TXT" }) {
        for (int line = 1; line <= int(std::size(lines)); ++line) {
            const QList<CheckIssue> issues = issuesAt(check, fileName, line);
            // At least one error on each line is enough here. Which rule reports it depends on the
            // file, as both get the same bytes.
            QVERIFY2(std::any_of(issues.cbegin(), issues.cend(),
                         [](const CheckIssue &issue) { return issue.severity == CheckSeverity::Error; }),
                qPrintable(QStringLiteral("%1 line %2").arg(fileName).arg(line)));
        }
    }
}

// With only the item file to check, the links to the other files are told as not checked; the
// same holds when the other files exist but were not asked for.
void TestFileCheck::absentFilesLimitTheCrossChecks()
{
    QTemporaryDir dir;
    writeFolder(dir, bytesOf(correctSet()));

    // All six files are in the folder but one is asked for. The others must be listed as not
    // present, and nothing may be concluded from what they contain.
    const FolderCheck check = checkAgregarFolder(dir.path(), { "NOTASSA1.TXT" });

    for (const FileCheck &file : check.files)
        QCOMPARE(file.present, file.fileName == "NOTASSA1.TXT");
    const FileCheck &items = fileIn(check, "NOTASSA1.TXT");
    QCOMPARE(items.errors(), qint64(0));
    QStringList messages;
    for (const CheckIssue &issue : items.issues) {
        QCOMPARE(issue.line, 0);
        messages << issue.message;
    }
    // Sorted so that the test does not depend on the order in which the check notes the absent
    // files.
    messages.sort();
    QCOMPARE(messages,
        QStringList({ "EMPRESAS.TXT ausente: o campo cnpjcpf não foi conferido com ele",
            "NOTASSAI.TXT ausente: os itens não foram conferidos com as notas",
            "PRODFRIG.TXT ausente: o campo codigo_produto não foi conferido com ele" }));
}

void TestFileCheck::reportShowsTheFieldInPlace()
{
    FileSet set = correctSet();
    set["EMPRESAS.TXT"][0][1] = "00002243658793";
    QTemporaryDir dir;
    writeFolder(dir, bytesOf(set));

    const FolderCheck check = checkAgregarFolder(dir.path());

    const QString line = set["EMPRESAS.TXT"][0].join(QString());
    const QString text = checkReportText(check);
    // The finding is followed by the line itself and a row of marks below it, both indented by
    // four blanks. Field 2 starts after the 14 characters of the document, so 14 blanks come
    // before its 14 marks. The expected text runs on to the heading of the next file, which also
    // fixes the blank line between files.
    QVERIFY2(
        text.contains("\nEMPRESAS.TXT: 4 linhas, 1 erro, 0 avisos\n"
                      "  linha 1, campo 2 inscricao_estadual (posições 15 a 28): erro: dígito verificador da "
                      "inscrição estadual do RS inválido\n"
                      "    "
            + line + "\n    " + QString(14, ' ') + QString(14, '^')
            + "\n\nPRODFRIG.TXT: 2 linhas, 0 erros, 0 avisos\n"),
        qPrintable(text));
    QVERIFY2(text.endsWith("\nResultado: 1 erro, 0 avisos.\n"), qPrintable(text));

    const QJsonObject json = checkReportJson(check).object();
    QCOMPARE(json["errors"].toInt(), 1);
    // The files come in the same order as in the text, so EMPRESAS.TXT is the first.
    const QJsonObject companies = json["files"].toArray().at(0).toObject();
    QCOMPARE(companies["file"].toString(), "EMPRESAS.TXT");
    QCOMPARE(companies["lines"].toInt(), 4);
    const QJsonObject issue = companies["issues"].toArray().at(0).toObject();
    QCOMPARE(issue["line"].toInt(), 1);
    QCOMPARE(issue["severity"].toString(), "error");
    QCOMPARE(issue["column"].toString(), "inscricao_estadual");
    QCOMPARE(issue["position"].toInt(), 15);
    QCOMPARE(issue["text"].toString(), "00002243658793");
}

// A file of the set that is a pipe, a device or a link (to either) is named as what it is, at once:
// never waited on, never read without end, never taken for an absent file.
void TestFileCheck::whatIsNoRegularFileIsNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    const QString other = QStringLiteral("não é um arquivo comum");
    QTest::newRow("a pipe") << "pipe" << other;
    QTest::newRow("a link to a pipe") << "link to a pipe" << other;
    QTest::newRow("a link to an endless device") << "link to /dev/zero" << other;
    QTest::newRow("a link to a file") << "link to a file" << other;
    QTest::newRow("a folder") << "folder" << QStringLiteral("existe uma pasta com esse nome");
}

void TestFileCheck::whatIsNoRegularFileIsNamed()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    QTemporaryDir dir;
    QMap<QString, QByteArray> files = bytesOf(correctSet());
    // Takes the items out of the set so that their name is free in the folder, and keeps the bytes
    // for the case of a link to a file.
    const QByteArray items = files.take(QStringLiteral("NOTASSA1.TXT"));
    writeFolder(dir, files);
    const QString path = dir.filePath(QStringLiteral("NOTASSA1.TXT"));
    const QByteArray native = QFile::encodeName(path);
    const QString pipe = dir.filePath(QStringLiteral("cano"));
    // Opening a pipe that nobody writes to waits without end, and /dev/zero never reaches an end
    // of file. A check that opened either one as an ordinary file would hang the test instead of
    // failing it.
    if (kind == "pipe")
        QCOMPARE(mkfifo(native.constData(), 0600), 0);
    else if (kind == "link to a pipe")
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0 && QFile::link(pipe, path));
    else if (kind == "link to /dev/zero")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (kind == "link to a file") {
        // The target has the correct items, so nothing but the link can be the reason for the
        // refusal.
        QFile elsewhere(dir.filePath(QStringLiteral("itens.txt")));
        QVERIFY(elsewhere.open(QIODevice::WriteOnly) && elsewhere.write(items) == items.size());
        QVERIFY(QFile::link(elsewhere.fileName(), path));
    } else
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("NOTASSA1.TXT")));
    try {
        checkAgregarFolder(dir.path());
        // Reached when the check returns without an error, which would mean it took the entry for
        // a file or for an absent one.
        QFAIL("the check read on");
    } catch (const FileError &error) {
        // The whole text is compared, so the error must give the path in the folder itself, not
        // the target of a link, along with what was found there.
        QCOMPARE(error.text(),
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.")
                .arg(QDir::toNativeSeparators(path), told));
    }
}

void TestFileCheck::folderWithoutFilesIsRefused()
{
    QTemporaryDir dir;
    // A folder that exists but has none of the files is refused in the same way as one that does
    // not exist; neither may come back as a check without errors.
    QVERIFY_THROWS_EXCEPTION(FileError, checkAgregarFolder(dir.path()));
    QVERIFY_THROWS_EXCEPTION(FileError, checkAgregarFolder(dir.filePath("missing")));
}

void TestFileCheck::folderRules_data()
{
    QTest::addColumn<Folder>("kind");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("line");
    QTest::addColumn<CheckSeverity>("severity");
    QTest::addColumn<QString>("message");

    const auto E = CheckSeverity::Error;
    const auto W = CheckSeverity::Warning;
    QTest::newRow("items file cut at a line end")
        << Folder::ItemsCut << "NOTASSAI.TXT" << 2 << E << "nota sem nenhum item no NOTASSA1.TXT";
    QTest::newRow("empty items file") << Folder::EmptyItems << "NOTASSA1.TXT" << 0 << E << "arquivo vazio";
    QTest::newRow("empty items file leaves its headers alone")
        << Folder::EmptyItems << "NOTASSAI.TXT" << 1 << E << "nota sem nenhum item";
    QTest::newRow("two empty files, the first")
        << Folder::TwoEmptyFiles << "NOTASENT.TXT" << 0 << E << "arquivo vazio";
    QTest::newRow("two empty files, the second")
        << Folder::TwoEmptyFiles << "NOTASSAI.TXT" << 0 << E << "arquivo vazio";
    // The sales files have no line of December, so the message also says that the file is of
    // another period.
    QTest::newRow("sales of another month") << Folder::SalesOfAnotherMonth << "NOTASSAI.TXT" << 1 << E
                                            << "conjunto misturado: 1 linha com data de emissão fora de "
                                               "12/2024, o mês das demais notas; o arquivo é de "
                                               "outro período";
    QTest::newRow("one sale of another month")
        << Folder::OneSaleOfAnotherMonth << "NOTASSA1.TXT" << 2 << W
        << "conjunto misturado: 1 linha com data de emissão fora de 12/2024";
    QTest::newRow("entry headers without their items file")
        << Folder::ItemFilesMissing << "NOTASENT.TXT" << 0 << E
        << "NOTASEN1.TXT ausente: as notas deste arquivo ficam sem nenhum item";
    QTest::newRow("sales headers without their items file")
        << Folder::ItemFilesMissing << "NOTASSAI.TXT" << 0 << E
        << "NOTASSA1.TXT ausente: as notas deste arquivo ficam sem nenhum item";
    QTest::newRow("sales items without their headers file")
        << Folder::SalesHeadersMissing << "NOTASSA1.TXT" << 0 << E
        << "NOTASSAI.TXT ausente: os itens deste arquivo ficam sem nenhuma nota";
    // The entry headers also join the producers' invoices, so an export may leave items alone.
    QTest::newRow("entry items without their headers file")
        << Folder::EntryHeadersMissing << "NOTASEN1.TXT" << 0 << W
        << "NOTASENT.TXT ausente: os itens não foram conferidos com as notas";
    QTest::newRow("item key repeated with other values")
        << Folder::ItemRepeatedWithOtherValues << "NOTASSA1.TXT" << 2 << E
        << "item repetido: mesma nota, data, CNPJ/CPF e número do item da linha 1, com outros valores";
    QTest::newRow("sales header repeated whole")
        << Folder::HeaderAndItemRepeated << "NOTASSAI.TXT" << 2 << E << "linha repetida (igual à linha 1)";
    QTest::newRow("sales item repeated whole")
        << Folder::HeaderAndItemRepeated << "NOTASSA1.TXT" << 2 << E << "linha repetida (igual à linha 1)";
    QTest::newRow("item number longer than its header's")
        << Folder::ItemNumberLongerThanItsHeader << "NOTASEN1.TXT" << 1 << E
        << "número da nota com mais de 6 dígitos: no NOTASENT.TXT ficou 200123";
    QTest::newRow("item repeated whole in an invoice of many items")
        << Folder::LargeInvoiceRepeats << "NOTASSA1.TXT" << 13 << E << "linha repetida (igual à linha 1)";
    QTest::newRow("item key repeated in an invoice of many items")
        << Folder::LargeInvoiceRepeats << "NOTASSA1.TXT" << 14 << E
        << "item repetido: mesma nota, data, CNPJ/CPF e número do item da linha 7, com outros valores";
    QTest::newRow("a line far longer than its layout")
        << Folder::LongLine << "PRODFRIG.TXT" << 3 << E
        << "linha com 10000 bytes, muito além dos 68 caracteres";
}

void TestFileCheck::folderRules()
{
    QFETCH(Folder, kind);
    QFETCH(QString, fileName);
    QFETCH(int, line);
    QFETCH(CheckSeverity, severity);
    QFETCH(QString, message);
    QTemporaryDir dir;
    writeFolder(dir, folderOf(kind));

    const FolderCheck check = checkAgregarFolder(dir.path());

    const QString report = describe(check);
    const QList<CheckIssue> issues = issuesAt(check, fileName, line);
    // Unlike damagedFiles(), this asks only that the expected finding be there. Most of these
    // cases disturb two files at once and give other findings as well.
    const auto found = std::find_if(issues.cbegin(), issues.cend(), [&](const CheckIssue &issue) {
        return issue.severity == severity && issue.message.contains(message);
    });
    QVERIFY2(found != issues.cend(), qPrintable(report));
    // Matters for the line of 10000 bytes, whose finding may keep at most 1000 characters of it.
    QVERIFY2(found->lineText.size() <= 1000, "a finding keeps no more of its line than the layout explains");
}

// A file of garbage: each rule shows a set number of findings and counts the rest; control
// characters of the file reach the report escaped; the keyed rules stay exact when their records
// leave memory for temporary files; parties and products beyond what memory holds are an error.
void TestFileCheck::findingsAreLimited()
{
    QByteArray garbage;
    for (int i = 0; i < 10; ++i)
        garbage += "\r\n";
    FileSet set = correctSet();
    // Escape and bell characters inside a name. They make the line a finding, so the report quotes
    // it, and that is where they could reach a terminal.
    set["EMPRESAS.TXT"][0][2] = s("FRIGORIFICO \x1b]0;titulo\x07\x1b[2J", 40);
    QMap<QString, QByteArray> files = bytesOf(set);
    files["NOTASSA1.TXT"] += garbage;
    files["PRODFRIG.TXT"] += crlfLine(set["PRODFRIG.TXT"][0]); // repeated, beyond the records in memory
    QTemporaryDir dir;
    writeFolder(dir, files);

    // Limits far below what the set needs: four documents and two products against room for one
    // key, and one record in memory, so that even these few lines go through the temporary files.
    CheckLimits limits;
    limits.findingsPerRule = 3;
    limits.memoryRecords = 1;
    limits.referenceKeys = 1;
    const FolderCheck check = checkAgregarFolder(dir.path(), {}, limits);

    const QString report = checkReportText(check);
    const FileCheck &items = fileIn(check, "NOTASSA1.TXT");
    const auto emptyLines = std::count_if(items.issues.cbegin(), items.issues.cend(),
        [](const CheckIssue &issue) { return issue.message == "linha vazia"; });
    // Ten empty lines with three shown leave seven, the number the summary line must give.
    QCOMPARE(emptyLines, 3);
    QVERIFY2(report.contains("  ... e mais 7 ocorrências (erro: linha vazia)\n"), qPrintable(report));
    // The count covers the findings that are not shown too; it must not fall to the three that
    // are.
    QVERIFY2(items.errors() >= 10, qPrintable(report));
    QVERIFY2(!report.contains(QChar(0x1b)) && !report.contains(QChar(0x07)),
        "raw control characters in the report");
    // Each control character becomes one dot, so the two side by side, bell and escape, become
    // two, and the characters after them keep their places in the line.
    QVERIFY2(report.contains("FRIGORIFICO ·]0;titulo··[2J"), qPrintable(report));
    QVERIFY2(
        report.contains("linha 3 (posição 1): erro: linha repetida (igual à linha 1)"), qPrintable(report));
    // The header of the sale must still find its item although the records no longer fit in
    // memory.
    QCOMPARE(fileIn(check, "NOTASSAI.TXT").errors(), 0);
    QVERIFY2(report.contains("arquivo: erro: mais de 1 CNPJ/CPF diferentes")
            && report.contains("arquivo: erro: mais de 1 produtos diferentes"),
        qPrintable(report));
    // The item belongs to one invoice, and the ten empty lines add none.
    QCOMPARE(fileIn(check, "NOTASSA1.TXT").documents, 1);
}

// Beyond the records kept in memory the keyed rules need the temporary folder: when it fails, the
// check fails with an error that says so, never a pass with less checked.
void TestFileCheck::failingTemporarySpaceIsAnError()
{
    QTemporaryDir dir;
    // The folder has to exist before the variables change, as QTemporaryDir would otherwise look
    // for its place in the missing folder.
    writeFolder(dir, bytesOf(correctSet()));
    const QByteArray missing = QFile::encodeName(dir.filePath("sem-pasta"));
    QMap<QByteArray, QByteArray> saved;
    // Which of these names the temporary folder depends on the platform, so all three are pointed
    // at a folder that does not exist.
    for (const QByteArray name : { "TMPDIR", "TMP", "TEMP" }) {
        saved.insert(name, qgetenv(name.constData()));
        qputenv(name.constData(), missing);
    }
    CheckLimits limits;
    // With room for one record the check cannot keep all of its records in memory and has to write
    // some out.
    limits.memoryRecords = 1;
    QString told;
    try {
        checkAgregarFolder(dir.path(), {}, limits);
    } catch (const FileError &error) {
        told = error.text();
    }
    // Restored before the result is judged: a failing QVERIFY2 leaves the function at once, and
    // the tests after it would then have no temporary folder.
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        // A null value means that the variable was not set; it is removed again, since setting it
        // to an empty text would not be the same.
        if (it.value().isNull())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
    // If nothing was thrown the text is still empty, and the test fails here.
    QVERIFY2(told.contains("A verificação não conseguiu gravar seus arquivos temporários"), qPrintable(told));
}

// The correct set with a second sale of two items, two sales whose amounts the state would not read
// (a line grown by its first amount, a comma) and an entry item whose carcass weight is no number:
// its sums and counts are worked out by hand below.
void TestFileCheck::totalsDocumentsAndDigests()
{
    FileSet set = correctSet();
    // The letter in the carcass weight takes that amount out of its sum, while the 5 head and the
    // 2000.00 of live weight in the same line still count.
    set["NOTASEN1.TXT"].append({ "002001", "20241205", "00052998224725", "00000000000501", "00005",
        "000000002000.00", "0000000020X0.00", "000000000010.60", "002", "ISENTO        ", "20241206", "V",
        "1101", "012.00" });
    set["NOTASSAI.TXT"].append({ "100052", "20241210", "11222333000181", "000000001000.50", "000000000120.06",
        "000000000005.00", "S", "00002243658792", "5101" });
    // The first amount has 17 characters instead of 15. Cut at the places of the layout, the three
    // amounts read "12000000001000.", "50000000000120." and "06000000000005.", none of which has
    // its two decimals, so the line adds nothing to any sum.
    set["NOTASSAI.TXT"].append({ "100053", "20241211", "11222333000181", "12000000001000.50",
        "000000000120.06", "000000000005.00", "S", "00002243658792", "5101" });
    // The comma spoils its own field alone: 500.00 and 1.00 still count, the tax does not.
    set["NOTASSAI.TXT"].append({ "100054", "20241211", "11222333000181", "000000000500.00", "000000000120,06",
        "000000000001.00", "S", "00002243658792", "5101" });
    set["NOTASSA1.TXT"].append({ "100051", "20241204", "11222333000181", "00000000000101", "000000000010.00",
        "000000000200.25", "000000000027.18", "S", "002", "00002243658792", "5101", "012.00" });
    set["NOTASSA1.TXT"].append({ "100052", "20241210", "11222333000181", "00000000000101", "000000000003.50",
        "000000000070.00", "000000000020.00", "S", "001", "00002243658792", "5101", "012.00" });
    const QMap<QString, QByteArray> files = bytesOf(set);
    QTemporaryDir dir;
    writeFolder(dir, files);

    const FolderCheck check = checkAgregarFolder(dir.path());

    struct Expected
    {
        // Counts the different invoices and not the lines, so the two entry items make 1; -1 is
        // for a file that has no invoices.
        qint64 documents;
        QList<std::pair<QString, qint64>> totals; // column, hundredths
    };
    // Sums are whole hundredths, so no rounding enters. The 15 and 5 head give 2000, the sales
    // 13576.41 + 1000.50 + 500.00 give 1507691, their tax 1629.17 + 120.06 gives 174923, and the
    // item weights 499.50 + 200.25 + 70.00 give 76975. The four sales all count as documents, even
    // those with an amount that is left out.
    const QMap<QString, Expected> expected = {
        { "EMPRESAS.TXT", { -1, {} } },
        { "PRODFRIG.TXT", { -1, {} } },
        { "NOTASENT.TXT", { 1, { { "valor_total", 5803803 } } } },
        { "NOTASEN1.TXT",
            { 1,
                { { "quantidade_cabecas", 2000 }, { "peso_vivo_cabeca", 884900 },
                    { "peso_da_carcaca", 684900 } } } },
        { "NOTASSAI.TXT",
            { 4, { { "valor_total", 1507691 }, { "valor_icms", 174923 }, { "icms_st", 600 } } } },
        { "NOTASSA1.TXT", { 2, { { "quantidade", 3850 }, { "peso", 76975 } } } },
    };
    for (const FileCheck &file : check.files) {
        const Expected &want = expected[file.fileName];
        QCOMPARE(file.documents, want.documents);
        QVERIFY(!file.documentsCapped);
        QCOMPARE(file.totals.size(), want.totals.size());
        for (int i = 0; i < want.totals.size(); ++i) {
            QCOMPARE(file.totals[i].column, want.totals[i].first);
            QCOMPARE(file.totals[i].hundredths, want.totals[i].second);
            QVERIFY(!file.totals[i].overflowed);
        }
        // The digest must be that of the bytes as written, line ends included, so it can be
        // compared with one taken of the file by other means.
        QCOMPARE(file.sha256, QCryptographicHash::hash(files[file.fileName], QCryptographicHash::Sha256));
    }
    // The carcass weight that is no number is left out of its sum, and counted.
    QCOMPARE(fileIn(check, "NOTASEN1.TXT").totals[2].unreadable, qint64(1));
    QCOMPARE(fileIn(check, "NOTASEN1.TXT").totals[1].unreadable, qint64(0));
    // Read at their places, every amount of the grown line is out of the sums; the comma, its field.
    const QList<ColumnTotal> &sales = fileIn(check, "NOTASSAI.TXT").totals;
    // One line for the total and for icms_st, the grown one; two for the tax, the grown line and
    // the one with the comma.
    QCOMPARE(QList<qint64>({ sales[0].unreadable, sales[1].unreadable, sales[2].unreadable }),
        QList<qint64>({ 1, 2, 1 }));
    // The earliest and the latest emission date come from the sales, the 4th and the 11th; the
    // entry invoice of the 5th lies between them.
    QCOMPARE(check.firstEmission(), QDate(2024, 12, 4));
    QCOMPARE(check.lastEmission(), QDate(2024, 12, 11));

    // The same figures for other programs, sums as exact decimal text.
    const QJsonArray json = checkReportJson(check).object().value("files").toArray();
    // Index 4 is the place of NOTASSAI.TXT in the order of the files, after EMPRESAS, PRODFRIG,
    // NOTASENT and NOTASEN1.
    const QJsonObject salesJson = json.at(4).toObject();
    QCOMPARE(salesJson.value("file").toString(), "NOTASSAI.TXT");
    QCOMPARE(salesJson.value("documents").toInt(), 4);
    QCOMPARE(salesJson.value("sha256").toString(),
        QCryptographicHash::hash(files["NOTASSAI.TXT"], QCryptographicHash::Sha256).toHex());
    const QJsonObject icms = salesJson.value("totals").toArray().at(1).toObject();
    QCOMPARE(icms.value("column").toString(), "valor_icms");
    QCOMPARE(icms.value("sum").toString(), "1749.23");
    // A file without amounts leaves the key out instead of giving an empty list.
    QVERIFY(!json.at(0).toObject().contains("totals"));
}

void TestFileCheck::datesInFields_data()
{
    QTest::addColumn<QString>("text");
    // Rows without a day expect a default QDate, which compares equal to the result when the text
    // is refused.
    QTest::addColumn<QDate>("date"); // invalid for no day
    QTest::newRow("a day") << "20241205" << QDate(2024, 12, 5);
    QTest::newRow("leap day") << "20240229" << QDate(2024, 2, 29);
    QTest::newRow("no such day") << "20230229" << QDate();
    QTest::newRow("month 13") << "20241305" << QDate();
    QTest::newRow("month 00") << "20240005" << QDate();
    QTest::newRow("day 00") << "20241200" << QDate();
    QTest::newRow("31 April") << "20240431" << QDate();
    QTest::newRow("31 December") << "20241231" << QDate(2024, 12, 31);
    // A year that ends a century is a leap year only when 400 divides it, so 1900 has no 29
    // February and the 2000 of the next row has.
    QTest::newRow("1900 not leap") << "19000229" << QDate();
    QTest::newRow("2000 leap") << "20000229" << QDate(2000, 2, 29);
    QTest::newRow("year 0") << "00000101" << QDate();
    QTest::newRow("the empty date") << "18991230" << QDate();
    // A blank at the end, and a sign in the next row, bring the text to eight characters, so a
    // test of the length would let both through; each character has to be a digit.
    QTest::newRow("short") << "2024125 " << QDate();
    QTest::newRow("sign") << "+2024125" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestFileCheck::datesInFields()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // Goes through both functions, text to day number and day number to date, so a text without a
    // valid day must come out of the pair as an invalid date.
    QCOMPARE(filecheck::dateOfDay(filecheck::dayIn(text)), date);
}

// Provides a main without a graphical application, so the tests run where there is no display. The
// include after it brings in the meta-object code of the class, needed here because the class is
// declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFileCheck)
#include "test_folder_check.moc"
