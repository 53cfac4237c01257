/*
 * Turns the export's layouts into a description of each field and judges field texts against it.
 * fileShapes builds the shapes once; contentFinding then picks the check that fits a field's
 * Content, and fieldFinding adds an error when the text is wider than the layout allows. For a
 * line longer than its layout, cutOf asks resolveGrowth which field took the extra characters, and
 * that choice rests on the same syntax checks. An empty MaybeFinding means there is nothing to
 * tell; findings are returned to the caller, which places them in the report.
 */
#include "verify/FieldChecks_p.h"

#include "base/CheckDigits.h"
#include "base/OleDate.h"
#include "format/FieldRules.h"
#include "verify/Words_p.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>

namespace agregar::verify::filecheck {

using namespace format;
namespace {

// Six letters and eight spaces, 14 characters in all. The comparisons with it are exact, so ISENTO
// with any other padding is not accepted as this value.
const QString kIsento = QStringLiteral("ISENTO        ");
const QString kDateFormat = QStringLiteral("yyyyMMdd");

// The writer's rule settles dates, amounts and Int6 fields whatever their column; the other rules
// go by column name. A column missing from the table is held to plain digits, so a new text column
// needs an entry here or its values are reported as errors.
Content contentOf(const FieldLayout &field)
{
    switch (field.rule) {
    case FieldRule::Date:
        return Content::Date;
    case FieldRule::Dec12_2:
    case FieldRule::Dec3_2:
        return Content::Amount;
    case FieldRule::Int6:
        return Content::Digits;
    default:
        break;
    }
    static const QHash<QString, Content> byColumn = {
        { QStringLiteral("numero_item_NF"), Content::ItemNumber },
        { QStringLiteral("cnpjcpf"), Content::Document },
        { QStringLiteral("inscricao_estadual"), Content::StateRegistration },
        { QStringLiteral("razao_social"), Content::Text },
        { QStringLiteral("cidade"), Content::Text },
        { QStringLiteral("descricao_produto"), Content::Text },
        { QStringLiteral("uf"), Content::StateCode },
        { QStringLiteral("codigo_natureza_operacao"), Content::Nature },
        { QStringLiteral("gta"), Content::Gta },
        { QStringLiteral("codigo_agregar"), Content::AgregarCode },
        { QStringLiteral("tipo_cliente"), Content::Flag },
        { QStringLiteral("tipo_peso"), Content::Flag },
        { QStringLiteral("operacao_categoria"), Content::Flag },
        { QStringLiteral("condenado"), Content::Flag },
        { QStringLiteral("tipo_abate"), Content::Flag },
    };
    return byColumn.value(field.column, Content::Digits);
}

// A Flag column without an entry, such as tipo_abate, gets an empty string, which flagFinding
// takes as no fixed list of letters.
QString flagsOf(const QString &column)
{
    static const QHash<QString, QString> flags = {
        { QStringLiteral("tipo_cliente"), QStringLiteral("VP") },
        { QStringLiteral("tipo_peso"), QStringLiteral("RV") },
        { QStringLiteral("operacao_categoria"), QStringLiteral("ES") },
        { QStringLiteral("condenado"), QStringLiteral("N") },
    };
    return flags.value(column);
}

// nominalLength serves as the running offset: it is a field's start until that field's width is
// added, and the line's length at the end. Widths 3, 5 and 2 give starts 0, 3 and 8 and a length
// of 10.
FileShape shapeOf(const FileLayout &layout)
{
    FileShape shape;
    // Only the address is kept, so the layout must outlive the shape.
    shape.layout = &layout;
    shape.fileName = layout.fileName;
    for (const FieldLayout &field : layout.fields) {
        const Content content = contentOf(field);
        const int integerDigits = content == Content::Amount ? numberDigits(field.rule).first : 0;
        const FieldFill fill = fillOf(field.rule);
        shape.fields.append({ field.column, shape.nominalLength, field.width, keepsLongerValue(field.rule),
            content, integerDigits, flagsOf(field.column), fill.left, fill.right });
        shape.nominalSlices.append({ shape.nominalLength, field.width });
        shape.nominalLength += field.width;
        shape.nominalWidths.append(field.width);
    }
    // Lines of one to 64 stretches of four characters are compared in place (see the check).
    shape.comparedInPlace
        = shape.nominalLength >= kCharactersPerWord && shape.nominalLength <= 64 * kCharactersPerWord;
    for (const Slice &slice : std::as_const(shape.nominalSlices)) {
        // A field at 6 with length 7 covers characters 6 to 12, hence stretches 1 to 3 and the
        // bits 1110 in binary.
        const int first = slice.start / kCharactersPerWord;
        const int last = (slice.start + slice.length - 1) / kCharactersPerWord;
        // Sets bits from to to, both included. An empty range gives 0, as for a short field that
        // holds no whole stretch: start 5 and length 2 give ownFirst 2 and ownLast 0.
        const auto stretches
            = [](int from, int to) { return from > to ? 0 : (~quint64(0) >> (63 - (to - from))) << from; };
        // The guard also keeps the shifts in range: a line compared in place has at most 256
        // characters, so its last stretch is number 63.
        shape.stretchesOfField.append(shape.comparedInPlace ? stretches(first, last) : 0);
        // Those wholly inside the field: the field's own.
        const int ownFirst = first + (slice.start % kCharactersPerWord != 0 ? 1 : 0);
        // An end that falls inside a stretch shares it with what follows, so that stretch is not
        // the field's own. The field at 6 with length 7 ends before character 13 and keeps only
        // stretch 2, characters 8 to 11.
        const int ownLast = last - ((slice.start + slice.length) % kCharactersPerWord != 0 ? 1 : 0);
        shape.ownStretchesOfField.append(shape.comparedInPlace ? stretches(ownFirst, ownLast) : 0);
    }
    shape.number = shape.indexOf(QStringLiteral("nrnf"));
    shape.emission = shape.indexOf(QStringLiteral("data_emissao"));
    shape.document = shape.indexOf(QStringLiteral("cnpjcpf"));
    shape.itemNumber = shape.indexOf(QStringLiteral("numero_item_NF"));
    shape.product = shape.indexOf(QStringLiteral("codigo_produto"));
    shape.registration = shape.indexOf(QStringLiteral("inscricao_estadual"));
    shape.state = shape.indexOf(QStringLiteral("uf"));
    return shape;
}

// True for an empty text too. Callers looking for a value of zeros check digits or length first,
// while rsRegistrationFinding relies on the empty case for a number of exactly ten digits.
bool isAll(QStringView text, QChar ch)
{
    return std::all_of(text.begin(), text.end(), [ch](QChar each) { return each == ch; });
}

// Digits with a leading "-" and one "." or "," among them: a number written as the column held it.
bool isSignedOrFraction(QStringView text)
{
    if (text.startsWith(u'-'))
        text = text.mid(1);
    // An absent separator counts as -1, so the maximum finds whichever is there. With both, as in
    // "1.234,56", the split falls on the later one and the left part fails isDigits.
    const qsizetype separator = std::max(text.indexOf(u'.'), text.indexOf(u','));
    if (separator < 0)
        return isDigits(text);
    // Both sides need a digit, since isDigits is false for an empty text: "3,50" passes, "5." does
    // not.
    return isDigits(text.left(separator)) && isDigits(text.mid(separator + 1));
}

// The state reads these fields as digits: a sign or a fraction is read as something else.
MaybeFinding digitsFinding(QStringView text)
{
    if (isDigits(text))
        return {};
    // Both outcomes are errors and differ only in the message: "-12" and "3,50" are quoted as
    // numbers, while blanks or letters get the general text.
    if (isSignedOrFraction(text))
        return error(QStringLiteral("número com fração ou sinal (\"%1\") em campo de dígitos").arg(text));
    return error(QStringLiteral("campo numérico com caracteres que não são dígitos"));
}

// Items are numbered from 1; 000 is what a field shifted one column leaves.
MaybeFinding itemNumberFinding(QStringView text)
{
    if (isDigits(text) && isAll(text, u'0'))
        return error(QStringLiteral("número do item 000: os itens são numerados a partir de 1"));
    return digitsFinding(text);
}

// The order of the tests picks the message and guards the last step: the check digit functions are
// reached only with 14 digits that are not all zeros.
MaybeFinding documentFinding(QStringView text)
{
    if (!isDigits(text))
        return error(QStringLiteral("CNPJ/CPF com caracteres que não são dígitos"));
    if (text.size() != 14)
        return error(QStringLiteral("CNPJ/CPF com %1 dígitos; são 14").arg(text.size()));
    if (isAll(text, u'0'))
        return error(QStringLiteral("CNPJ/CPF não informado (só zeros)"));
    // A CPF has 11 digits and fills the 14 places behind three zeros, which mid(3) drops. A CNPJ
    // may begin with 000 as well, so both checks are tried before the text is refused.
    const bool maybeCpf = text.startsWith(QLatin1String("000"));
    if (checkdigits::isValidCnpj(text) || (maybeCpf && checkdigits::isValidCpf(text.mid(3))))
        return {};
    return error(maybeCpf ? QStringLiteral("dígitos verificadores inválidos: não é CNPJ nem CPF válido")
                          : QStringLiteral("dígitos verificadores do CNPJ inválidos"));
}

// Only hyphens and blanks go, wherever they stand; a dot or slash stays and makes the later
// isDigits test fail.
QString withoutSeparators(QStringView text)
{
    QString digits = text.toString();
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char(' '));
    return digits;
}

// The test for a blank at either end must come before withoutSeparators, which would strip that
// blank and lower the error of a shifted field to a warning. A hyphen or blank between digits is
// only a warning.
MaybeFinding registrationFinding(QStringView text)
{
    if (text == kIsento)
        return {};
    if (isDigits(text)) {
        if (isAll(text, u'0'))
            return error(QStringLiteral("inscrição estadual não informada (só zeros); use ISENTO"));
        return {};
    }
    // The rule fills digits with zeros on the left: a blank at an end is a field shifted a column.
    if (text.startsWith(u' ') || text.endsWith(u' '))
        return error(QStringLiteral("inscrição estadual com espaço no início ou no fim (campo deslocado?); "
                                    "são esperados só dígitos"));
    // The writer keeps hyphens and blanks of the registration as typed in the ERP.
    if (isDigits(withoutSeparators(text)))
        return warning(QStringLiteral(
            "inscrição estadual com separadores do cadastro (\"%1\"); são esperados só dígitos")
                           .arg(text));
    return error(
        QStringLiteral("inscrição estadual inválida: use ISENTO seguido de 8 espaços ou só dígitos"));
}

MaybeFinding dateFinding(QStringView text)
{
    // Must come before dayIn, which gives 0 for the zero date too: a missing date would otherwise
    // be an error instead of a warning.
    if (text == zeroDate())
        return warning(QStringLiteral("data não informada (18991230, o dia zero)"));
    if (dayIn(text) == 0)
        return error(QStringLiteral("data inválida: esperado aaaammdd de um dia que exista"));
    return {};
}

// The integer digits of an amount written as [-]digits.dd; 0 for any other text.
int amountIntegers(QStringView text, bool &negative)
{
    negative = text.startsWith(u'-');
    if (negative)
        text = text.mid(1);
    // The shortest form is d.dd, so four characters are needed, which also keeps at() and last()
    // inside the text. "-1234.50" loses its sign, has its dot third from the end and yields 4.
    if (text.size() < 4 || text.at(text.size() - 3) != u'.' || !isDigits(text.last(2)))
        return 0;
    const QStringView integers = text.chopped(3);
    return isDigits(integers) ? int(integers.size()) : 0;
}

MaybeFinding amountFinding(const FieldShape &field, QStringView text)
{
    bool negative = false;
    const int integers = amountIntegers(text, negative);
    // Malformed text counts as 0 digits, so it lands here together with amounts that have too few.
    // Where three digits are asked for, "12.50" is an error, "123.50" passes and "1234.50" goes on
    // to a warning.
    if (integers < field.integerDigits) {
        if (text.contains(u','))
            return error(QStringLiteral("valor com vírgula: o separador decimal deve ser o ponto"));
        return error(QStringLiteral("valor fora do formato %1.00").arg(QString(field.integerDigits, u'0')));
    }
    // Tested before the excess of digits, so a long negative amount is told as negative only.
    if (negative)
        return warning(QStringLiteral("valor negativo"));
    if (integers > field.integerDigits)
        return warning(QStringLiteral("valor com mais de %1 dígitos inteiros").arg(field.integerDigits));
    return {};
}

MaybeFinding stateCodeFinding(QStringView text)
{
    static const QStringList states = QStringLiteral(
        "AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO RR SC SP SE TO EX")
                                          .split(QLatin1Char(' '));
    // The match is exact and case-sensitive: "rs" is reported as unknown.
    if (states.contains(text))
        return {};
    return error(QStringLiteral("UF \"%1\" desconhecida").arg(text));
}

MaybeFinding natureFinding(QStringView text)
{
    if (isDigits(text))
        return {};
    return error(QStringLiteral("natureza da operação (CFOP) inválida: são esperados 4 dígitos"));
}

MaybeFinding gtaFinding(QStringView text)
{
    // Only a blank field is told, and as a warning; the form of any other text is not judged.
    if (text.trimmed().isEmpty())
        return warning(QStringLiteral("GTA não informada"));
    return {};
}

MaybeFinding agregarCodeFinding(QStringView text)
{
    QStringView code = text;
    // Blanks on the right count as filling, so "123  " is judged as 123. A leading blank stays and
    // fails the digit test below.
    while (code.endsWith(u' '))
        code.chop(1);
    if (code.isEmpty())
        return error(QStringLiteral("produto sem código AGREGAR"));
    if (!isDigits(code))
        return error(QStringLiteral("código AGREGAR com caracteres que não são dígitos"));
    return {};
}

MaybeFinding flagFinding(const FieldShape &field, QStringView text)
{
    // Without a list, the first character alone decides, so the text must hold at least one.
    if (field.flags.isEmpty()) {
        if (text.at(0).isLetterOrNumber())
            return {};
        return error(QStringLiteral("valor \"%1\" inválido: é esperada uma letra").arg(text));
    }
    if (text.size() == 1 && field.flags.contains(text.front()))
        return {};
    // Builds the wording from the list: "VP" becomes "V ou P".
    QStringList letters;
    for (const QChar letter : field.flags)
        letters << QString(letter);
    return error(QStringLiteral("valor \"%1\" inválido: é esperado %2")
                     .arg(text, letters.join(QStringLiteral(" ou "))));
}

// How badly a field's text breaks its syntax.
int syntaxCost(const FieldShape &field, QStringView line, int start, int width)
{
    // Uses contentFinding, not fieldFinding, because the candidate being tried as the grown field
    // is wider than its layout by design.
    const MaybeFinding finding = contentFinding(field, line.mid(start, width));
    if (!finding)
        return 0;
    // One error outweighs up to 999 warnings, so resolveGrowth compares cuts by their errors first
    // and by warnings only between equals.
    return finding->severity == CheckSeverity::Error ? 1000 : 1;
}

} // namespace

// Four characters at a time: every number of every line goes through here. A character is a
// digit when it is ASCII (no bit above 0x7F), adding 0x46 leaves it below 0x80 (at most '9')
// and adding 0x50 brings it to 0x80 (at least '0'); no sum leaves its 16 bits.
bool isDigits(QStringView text)
{
    constexpr quint64 kLanes = 0x0001000100010001ULL;
    constexpr quint64 kHigh = 0x80 * kLanes;
    // The bits that make a character no digit.
    const auto notDigits = [](quint64 word) {
        // '7' is 0x37: the sums are 0x7D and 0x87, and no bit is left. ':' (0x3A) reaches 0x80 in
        // the first sum and '/' (0x2F) only 0x7F in the second, so each leaves a bit.
        return (word & (0xFF80 * kLanes)) | ((word + 0x46 * kLanes) & kHigh)
            | (~(word + 0x50 * kLanes) & kHigh);
    };
    const qsizetype bytes = text.size() * qsizetype(sizeof(QChar));
    // Fewer than four characters do not fill a word and are tested one by one. An empty text is
    // not digits, which several callers count on.
    if (bytes < 8)
        return !text.isEmpty()
            && std::all_of(text.begin(), text.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
    // Bits are only added, so one bad character anywhere leaves the result nonzero, whatever the
    // order of the words.
    quint64 bad = 0;
    forEachWord(reinterpret_cast<const char *>(text.data()), bytes,
        [&bad, &notDigits](quint64 word, qsizetype) { bad |= notDigits(word); });
    return bad == 0;
}

const QList<FileShape> &fileShapes()
{
    // Built on the first call and constant afterwards, so pointers to its shapes, such as the one
    // in FileFindings, stay valid while the program runs.
    static const QList<FileShape> shapes = [] {
        QList<FileShape> all;
        for (const FileLayout *layout : agregarLayouts())
            all << shapeOf(*layout);
        return all;
    }();
    return shapes;
}

const QString &zeroDate()
{
    static const QString text = oledate::epoch().toString(kDateFormat);
    return text;
}

int dayIn(QStringView text)
{
    if (text.size() != 8 || !isDigits(text))
        return 0;
    // Eight digits make at most 99999999, which fits an int.
    int value = 0;
    for (const QChar digit : text)
        value = value * 10 + (digit.unicode() - u'0');
    static const int zeroDay = zeroDate().toInt();
    const int year = value / 10000;
    const int month = value / 100 % 100;
    const int day = value % 100;
    // The month has to be in range before it indexes kMonthLengths below. The zero date is a real
    // calendar day, so it must be turned into 0 explicitly.
    if (value == zeroDay || year == 0 || month < 1 || month > 12 || day < 1)
        return 0;
    // The Gregorian calendar, as the state's programme and QDate count it.
    static constexpr int kMonthLengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // 2000 and 2024 are leap years, 1900 is not: "20240229" is accepted and "19000229" gives 0.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kMonthLengths[month - 1] + (month == 2 && leap ? 1 : 0))
        return 0;
    return value;
}

QDate dateOfDay(int day)
{
    // 20240315 splits into 2024, 3 and 15; the month is the last two digits of 202403.
    return day == 0 ? QDate() : QDate(day / 10000, day / 100 % 100, day % 100);
}

Finding error(const QString &message)
{
    return { CheckSeverity::Error, message };
}

Finding warning(const QString &message)
{
    return { CheckSeverity::Warning, message };
}

bool isError(const MaybeFinding &finding)
{
    return finding && finding->severity == CheckSeverity::Error;
}

// RS registrations have ten digits, the last one a check digit.
MaybeFinding rsRegistrationFinding(QStringView text)
{
    const QString digits = withoutSeparators(text);
    if (text == kIsento || !isDigits(digits) || isAll(digits, u'0'))
        return {};
    // Digits before the last ten may only be zeros: in a text of 14 digits the first four must be
    // 0000.
    if (digits.size() < 10 || !isAll(QStringView(digits).chopped(10), u'0'))
        return error(QStringLiteral("inscrição estadual do RS deve ter 10 dígitos"));
    if (!checkdigits::isValidRsRegistration(QStringView(digits).right(10)))
        return error(QStringLiteral("dígito verificador da inscrição estadual do RS inválido"));
    return {};
}

MaybeFinding contentFinding(const FieldShape &field, QStringView text)
{
    // A new Content value needs a case here; without one it falls through to the empty result and
    // its fields go unchecked.
    switch (field.content) {
    case Content::Digits:
        return digitsFinding(text);
    case Content::ItemNumber:
        return itemNumberFinding(text);
    case Content::Document:
        return documentFinding(text);
    case Content::StateRegistration:
        return registrationFinding(text);
    case Content::Date:
        return dateFinding(text);
    case Content::Amount:
        return amountFinding(field, text);
    case Content::Text:
        return {};
    case Content::StateCode:
        return stateCodeFinding(text);
    case Content::Nature:
        return natureFinding(text);
    case Content::Gta:
        return gtaFinding(text);
    case Content::AgregarCode:
        return agregarCodeFinding(text);
    case Content::Flag:
        return flagFinding(field, text);
    }
    return {};
}

// The field's syntax, and a field longer than the layout's, an error: it moves every later field
// of its line to the right, where the state reads other fields.
MaybeFinding fieldFinding(const FieldShape &field, QStringView text)
{
    MaybeFinding finding = contentFinding(field, text);
    // A text narrower than the field adds no finding of its own.
    if (text.size() <= field.width)
        return finding;
    const QString growth
        = QStringLiteral("o campo ocupa %1 caracteres (%2 no leiaute) e empurra os seguintes para a direita")
              .arg(text.size())
              .arg(field.width);
    // Growth makes the result an error even when the syntax gave only a warning, and the two
    // messages are joined so that neither is lost.
    return error(finding ? finding->message + QStringLiteral("; ") + growth : growth);
}

// The widths of the fields of a line longer than its layout, when one growing field alone explains
// the extra characters, the one that leaves the fewest fields breaking their syntax; empty when
// none does. Each field is checked three times at most (before, at and after the grown field), so
// the time grows with the line's length. ambiguous tells that another field explains it as well.
QList<int> resolveGrowth(const FileShape &file, QStringView line, bool &ambiguous)
{
    // Expected to be positive: cutOf calls this only for 1 to kMaxGrowth extra characters.
    const int extra = int(line.size()) - file.nominalLength;
    const int count = int(file.fields.size());
    // before[i]: the cost of fields 0..i-1 in place; after[i]: of fields i+1.. moved right by extra.
    QList<int> before(count + 1, 0);
    QList<int> after(count + 1, 0);
    for (int i = 0; i < count; ++i) {
        const FieldShape &field = file.fields.at(i);
        before[i + 1] = before[i] + syntaxCost(field, line, field.start, field.width);
    }
    // Sums from the right. With fields 0, 1 and 2, after[2] is 0, after[1] the cost of field 2,
    // and after[0] that of fields 1 and 2, each read extra characters further on.
    for (int i = count - 1; i > 0; --i) {
        const FieldShape &field = file.fields.at(i);
        after[i - 1] = after[i] + syntaxCost(field, line, field.start + extra, field.width);
    }
    int grown = -1;
    int best = std::numeric_limits<int>::max();
    ambiguous = false;
    for (int i = 0; i < count; ++i) {
        const FieldShape &field = file.fields.at(i);
        if (!field.grows)
            continue;
        const QStringView grownText = line.mid(field.start, field.width + extra);
        // Filling at the edge of the widened text speaks against this field. It costs as much as
        // one warning, enough to settle a tie but not to outweigh an error.
        const bool filled = (!field.leadingFill.isNull() && grownText.startsWith(field.leadingFill))
            || (!field.trailingFill.isNull() && grownText.endsWith(field.trailingFill));
        const int cost = before[i] + syntaxCost(field, line, field.start, field.width + extra) + after[i]
            + (filled ? 1 : 0);
        // The strict comparison keeps the leftmost of equal candidates. A better cost clears
        // ambiguous, so it describes only the final best: costs 5, 5, 1 end unambiguous, 5, 1, 1
        // ambiguous.
        if (cost < best) {
            best = cost;
            grown = i;
            ambiguous = false;
        } else if (cost == best) {
            ambiguous = true;
        }
    }
    // Happens only when no field of the file may grow; a high cost alone does not rule a candidate
    // out.
    if (grown < 0)
        return {};
    QList<int> widths = file.nominalWidths;
    widths[grown] += extra;
    return widths;
}

LineCut cutOf(const FileShape &file, QStringView line)
{
    const int extra = int(line.size()) - file.nominalLength;
    // No widths are given here: sliceLine takes the shape's nominalSlices for such lines.
    if (extra == 0)
        return { LineFit::Nominal, {}, false };
    if (extra < 0)
        return { LineFit::Short, file.nominalWidths, false };
    LineCut cut { LineFit::Grown, {}, false };
    if (extra <= kMaxGrowth)
        cut.widths = resolveGrowth(file, line, cut.ambiguous);
    // Too many extra characters and no field that may grow both end here with empty widths, and
    // the line is then cut at its nominal places.
    if (cut.widths.isEmpty())
        return { LineFit::Unexplained, file.nominalWidths, false };
    return cut;
}

} // namespace agregar::verify::filecheck
