#include "export/AgregarFileCheck.h"

#include "export/FileLayouts.h"
#include "host/AgregarError.h"
#include "host/Cp1252.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <optional>

namespace agregar::exporting {
namespace {

// What a field holds beyond its width; it decides the syntax the field must follow.
enum class Content {
    Digits,
    Document,
    StateRegistration,
    Date,
    Amount,
    Text,
    StateCode,
    Nature,
    Gta,
    AgregarCode,
    Flag,
};

struct FieldShape
{
    QString column;
    int start; // 0-based, when every field before has its nominal width
    int width;
    bool grows; // the writer's rule leaves a longer value whole
    Content content;
    int integerDigits; // amounts: the least number of integer digits
    QString flags; // one-letter fields: the letters allowed; empty allows any letter or digit
};

struct FileShape
{
    QString fileName;
    QList<FieldShape> fields;
    int nominalLength = 0;

    int indexOf(const QString &column) const
    {
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).column == column)
                return i;
        }
        return -1;
    }
};

const QString kIsento = QStringLiteral("ISENTO        ");
const QString kZeroDate = QStringLiteral("18991230");

bool isGrowingRule(FieldRule rule)
{
    switch (rule) {
    case FieldRule::Z:
    case FieldRule::S:
    case FieldRule::IE:
    case FieldRule::AsIs:
    case FieldRule::Dec12_2:
    case FieldRule::Dec3_2:
    case FieldRule::Int6:
        return true;
    case FieldRule::ZCut:
    case FieldRule::SCut:
    case FieldRule::IECut:
    case FieldRule::Date:
        break;
    }
    return false;
}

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

int integerDigitsOf(FieldRule rule)
{
    if (rule == FieldRule::Dec12_2)
        return 12;
    return rule == FieldRule::Dec3_2 ? 3 : 0;
}

FileShape shapeOf(const FileLayout &layout)
{
    FileShape shape { layout.fileName, {}, 0 };
    for (const FieldLayout &field : layout.fields) {
        shape.fields.append({ field.column, shape.nominalLength, field.width, isGrowingRule(field.rule),
            contentOf(field), integerDigitsOf(field.rule), flagsOf(field.column) });
        shape.nominalLength += field.width;
    }
    return shape;
}

const QList<FileShape> &fileShapes()
{
    static const QList<FileShape> shapes = {
        shapeOf(layoutEmpresas()),
        shapeOf(layoutProdutos()),
        shapeOf(layoutNotasEnt()),
        shapeOf(layoutNotasEntFilho()),
        shapeOf(layoutNotasSai()),
        shapeOf(layoutNotasSaiFilho()),
    };
    return shapes;
}

struct Finding
{
    CheckSeverity severity;
    QString message;
};
using MaybeFinding = std::optional<Finding>;

Finding error(const QString &message)
{
    return { CheckSeverity::Error, message };
}

Finding warning(const QString &message)
{
    return { CheckSeverity::Warning, message };
}

bool isDigits(QStringView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}

bool isAll(QStringView text, QChar ch)
{
    return std::all_of(text.begin(), text.end(), [ch](QChar each) { return each == ch; });
}

// Modulus 11 over the digits with the weights, left to right: 11 minus the remainder, where 10
// and 11 give 0. CNPJ, CPF and the RS state registration differ only in their weights.
bool hasCheckDigit(QStringView digits, qsizetype at, std::initializer_list<int> weights)
{
    int sum = 0;
    qsizetype i = 0;
    for (const int weight : weights)
        sum += digits.at(i++).digitValue() * weight;
    const int digit = 11 - sum % 11;
    return digits.at(at).digitValue() == (digit >= 10 ? 0 : digit);
}

bool isValidCnpj(QStringView digits)
{
    return hasCheckDigit(digits, 12, { 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 })
        && hasCheckDigit(digits, 13, { 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 });
}

// Eleven equal digits pass the arithmetic but are no one's CPF.
bool isValidCpf(QStringView digits)
{
    return !isAll(digits, digits.front()) && hasCheckDigit(digits, 9, { 10, 9, 8, 7, 6, 5, 4, 3, 2 })
        && hasCheckDigit(digits, 10, { 11, 10, 9, 8, 7, 6, 5, 4, 3, 2 });
}

bool isValidRsRegistration(QStringView digits)
{
    return hasCheckDigit(digits, 9, { 2, 9, 8, 7, 6, 5, 4, 3, 2 });
}

MaybeFinding digitsFinding(const QString &text)
{
    if (isDigits(text))
        return {};
    // A number column with a fraction or a sign, written by the rules as it was read.
    static const QRegularExpression number(QStringLiteral("^-?\\d+([.,]\\d+)?$"));
    if (number.match(text).hasMatch())
        return warning(QStringLiteral("número com fração ou sinal (\"%1\") em campo de dígitos").arg(text));
    return error(QStringLiteral("campo numérico com caracteres que não são dígitos"));
}

MaybeFinding documentFinding(const QString &text)
{
    if (!isDigits(text))
        return error(QStringLiteral("CNPJ/CPF com caracteres que não são dígitos"));
    if (text.size() != 14)
        return error(QStringLiteral("CNPJ/CPF com %1 dígitos; são 14").arg(text.size()));
    if (isAll(text, u'0'))
        return error(QStringLiteral("CNPJ/CPF não informado (só zeros)"));
    const bool maybeCpf = text.startsWith(QLatin1String("000"));
    if (isValidCnpj(text) || (maybeCpf && isValidCpf(QStringView(text).mid(3))))
        return {};
    return error(maybeCpf ? QStringLiteral("dígitos verificadores inválidos: não é CNPJ nem CPF válido")
                          : QStringLiteral("dígitos verificadores do CNPJ inválidos"));
}

QString withoutSeparators(QString text)
{
    text.remove(QLatin1Char('-'));
    text.remove(QLatin1Char(' '));
    return text;
}

MaybeFinding registrationFinding(const QString &text)
{
    if (text == kIsento)
        return {};
    if (isDigits(text)) {
        if (isAll(text, u'0'))
            return error(QStringLiteral("inscrição estadual não informada (só zeros); use ISENTO"));
        return {};
    }
    // The writer keeps hyphens and blanks of the registration as typed in the ERP.
    if (isDigits(withoutSeparators(text)))
        return warning(QStringLiteral(
            "inscrição estadual com separadores do cadastro (\"%1\"); são esperados só dígitos")
                           .arg(text));
    return error(
        QStringLiteral("inscrição estadual inválida: use ISENTO seguido de 8 espaços ou só dígitos"));
}

// RS registrations have ten digits, the last one a check digit.
MaybeFinding rsRegistrationFinding(const QString &text)
{
    const QString digits = withoutSeparators(text);
    if (text == kIsento || !isDigits(digits) || isAll(digits, u'0'))
        return {};
    if (digits.size() < 10 || !isAll(QStringView(digits).chopped(10), u'0'))
        return error(QStringLiteral("inscrição estadual do RS deve ter 10 dígitos"));
    if (!isValidRsRegistration(QStringView(digits).right(10)))
        return error(QStringLiteral("dígito verificador da inscrição estadual do RS inválido"));
    return {};
}

MaybeFinding dateFinding(const QString &text)
{
    if (text == kZeroDate)
        return warning(QStringLiteral("data não informada (18991230, o dia zero)"));
    if (!isDigits(text) || !QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid())
        return error(QStringLiteral("data inválida: esperado aaaammdd de um dia que exista"));
    return {};
}

MaybeFinding amountFinding(const FieldShape &field, const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(-?)(\\d+)\\.(\\d\\d)$"));
    const QRegularExpressionMatch match = form.match(text);
    const int integers = match.hasMatch() ? int(match.capturedLength(2)) : 0;
    if (integers < field.integerDigits) {
        if (text.contains(QLatin1Char(',')))
            return error(QStringLiteral("valor com vírgula: o separador decimal deve ser o ponto"));
        return error(QStringLiteral("valor fora do formato %1.00").arg(QString(field.integerDigits, u'0')));
    }
    if (match.capturedLength(1) > 0)
        return warning(QStringLiteral("valor negativo"));
    if (integers > field.integerDigits)
        return warning(QStringLiteral("valor com mais de %1 dígitos inteiros").arg(field.integerDigits));
    return {};
}

MaybeFinding stateCodeFinding(const QString &text)
{
    static const QStringList states = QStringLiteral(
        "AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO RR SC SP SE TO EX")
                                          .split(QLatin1Char(' '));
    if (states.contains(text))
        return {};
    return error(QStringLiteral("UF \"%1\" desconhecida").arg(text));
}

MaybeFinding natureFinding(const QString &text)
{
    if (isDigits(text))
        return {};
    return error(QStringLiteral("natureza da operação (CFOP) inválida: são esperados 4 dígitos"));
}

MaybeFinding gtaFinding(const QString &text)
{
    if (text.trimmed().isEmpty())
        return warning(QStringLiteral("GTA não informada"));
    return {};
}

MaybeFinding agregarCodeFinding(const QString &text)
{
    QString code = text;
    while (code.endsWith(QLatin1Char(' ')))
        code.chop(1);
    if (code.isEmpty())
        return error(QStringLiteral("produto sem código AGREGAR"));
    if (!isDigits(code))
        return error(QStringLiteral("código AGREGAR com caracteres que não são dígitos"));
    return {};
}

MaybeFinding flagFinding(const FieldShape &field, const QString &text)
{
    if (field.flags.isEmpty()) {
        if (text.at(0).isLetterOrNumber())
            return {};
        return error(QStringLiteral("valor \"%1\" inválido: é esperada uma letra").arg(text));
    }
    if (text.size() == 1 && field.flags.contains(text))
        return {};
    QStringList letters;
    for (const QChar letter : field.flags)
        letters << QString(letter);
    return error(QStringLiteral("valor \"%1\" inválido: é esperado %2")
                     .arg(text, letters.join(QStringLiteral(" ou "))));
}

MaybeFinding contentFinding(const FieldShape &field, const QString &text)
{
    switch (field.content) {
    case Content::Digits:
        return digitsFinding(text);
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

// The field's syntax, and a longer field than the layout's told as a warning, since it moves
// every later field to the right.
MaybeFinding fieldFinding(const FieldShape &field, const QString &text)
{
    const MaybeFinding finding = contentFinding(field, text);
    if (text.size() <= field.width || (finding && finding->severity == CheckSeverity::Error))
        return finding;
    const QString growth
        = QStringLiteral("o campo ocupa %1 caracteres (%2 no leiaute)").arg(text.size()).arg(field.width);
    return warning(finding ? finding->message + QStringLiteral("; ") + growth : growth);
}

struct Slice
{
    int start;
    int length;
};

struct ParsedLine
{
    int number;
    QString text;
    QList<Slice> fields; // the fields the line holds whole, in layout order

    QString value(int field) const
    {
        if (field < 0 || field >= fields.size())
            return QString();
        return text.mid(fields.at(field).start, fields.at(field).length);
    }
};

// Beyond this many extra characters a line is taken as broken rather than grown.
constexpr int kMaxGrowth = 40;

int findingCost(const MaybeFinding &finding, bool grown)
{
    const int growthCost = grown ? 1 : 0;
    if (!finding)
        return growthCost;
    return (finding->severity == CheckSeverity::Error ? 1000 : 10) + growthCost;
}

// The widths of the fields of a line longer than its layout: the growing fields share the extra
// characters so that the fewest fields break their syntax. Empty when no sharing exists.
// ambiguous tells that another sharing explains the line as well.
QList<int> resolveGrowth(const FileShape &file, const QString &line, bool &ambiguous)
{
    const int extra = int(line.size()) - file.nominalLength;
    const int count = int(file.fields.size());
    constexpr int unreachable = std::numeric_limits<int>::max();
    // best[i][g]: least cost of fields i.. when the fields before them grew by g in all;
    // ways[i][g]: how many choices reach it (2 standing for more than one).
    QList<QList<int>> best(count + 1, QList<int>(extra + 1, unreachable));
    QList<QList<int>> ways(count + 1, QList<int>(extra + 1, 0));
    QList<QList<int>> growth(count + 1, QList<int>(extra + 1, 0));
    best[count][extra] = 0;
    ways[count][extra] = 1;
    for (int i = count - 1; i >= 0; --i) {
        const FieldShape &field = file.fields.at(i);
        for (int grownBefore = 0; grownBefore <= extra; ++grownBefore) {
            const int mostGrowth = field.grows ? extra - grownBefore : 0;
            for (int grows = 0; grows <= mostGrowth; ++grows) {
                const int rest = best[i + 1][grownBefore + grows];
                if (rest == unreachable)
                    continue;
                const QString text = line.mid(field.start + grownBefore, field.width + grows);
                const int cost = rest + findingCost(fieldFinding(field, text), grows > 0);
                if (cost < best[i][grownBefore]) {
                    best[i][grownBefore] = cost;
                    ways[i][grownBefore] = ways[i + 1][grownBefore + grows];
                    growth[i][grownBefore] = grows;
                } else if (cost == best[i][grownBefore]) {
                    ways[i][grownBefore]
                        = std::min(2, ways[i][grownBefore] + ways[i + 1][grownBefore + grows]);
                }
            }
        }
    }
    if (best[0][0] == unreachable)
        return {};
    ambiguous = ways[0][0] > 1;
    QList<int> widths;
    int grown = 0;
    for (int i = 0; i < count; ++i) {
        widths.append(file.fields.at(i).width + growth[i][grown]);
        grown += growth[i][grown];
    }
    return widths;
}

QList<int> nominalWidths(const FileShape &file)
{
    QList<int> widths;
    for (const FieldShape &field : file.fields)
        widths.append(field.width);
    return widths;
}

QString counted(int count, const char *singular, const char *plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? singular : plural));
}

QString controlName(QChar ch)
{
    if (ch == u'\t')
        return QStringLiteral("tabulação");
    if (ch == u'\r')
        return QStringLiteral("CR");
    return QStringLiteral("código %1").arg(ch.unicode());
}

bool isControl(QChar ch)
{
    return ch.unicode() < 0x20 || (ch.unicode() >= 0x7F && ch.unicode() <= 0x9F);
}

// A file being checked: its layout, its lines as read and what was found.
struct LoadedFile
{
    const FileShape *shape;
    FileCheck *result;
    QList<ParsedLine> lines;

    void addIssue(CheckSeverity severity, const ParsedLine *line, int field, int position, int length,
        const QString &message)
    {
        CheckIssue issue;
        issue.severity = severity;
        issue.message = message;
        issue.position = position;
        issue.length = length;
        if (line) {
            issue.line = line->number;
            issue.lineText = line->text;
        }
        if (field >= 0) {
            issue.fieldNumber = field + 1;
            issue.column = shape->fields.at(field).column;
        }
        result->issues.append(issue);
    }

    void addFieldIssue(const ParsedLine &line, int field, const Finding &finding)
    {
        const Slice slice = line.fields.at(field);
        addIssue(finding.severity, &line, field, slice.start + 1, slice.length, finding.message);
    }

    void addFileIssue(CheckSeverity severity, const QString &message)
    {
        addIssue(severity, nullptr, -1, 0, 0, message);
    }
};

void checkControls(LoadedFile &file, const ParsedLine &line)
{
    const auto first = std::find_if(line.text.cbegin(), line.text.cend(), isControl);
    if (first == line.text.cend())
        return;
    const int position = int(first - line.text.cbegin());
    const auto count = std::count_if(line.text.cbegin(), line.text.cend(), isControl);
    file.addIssue(CheckSeverity::Error, &line, -1, position + 1, 1,
        QStringLiteral("caractere de controle (%1) na linha; %2 no total")
            .arg(controlName(*first))
            .arg(count));
}

// Cuts the line into its fields, reporting a length the layout cannot explain.
QList<int> fieldWidths(LoadedFile &file, const ParsedLine &line)
{
    const FileShape &shape = *file.shape;
    const int length = int(line.text.size());
    const int extra = length - shape.nominalLength;
    const QString lengths
        = QStringLiteral("linha com %1 caracteres; o leiaute tem %2").arg(length).arg(shape.nominalLength);
    if (extra < 0) {
        file.addIssue(
            CheckSeverity::Error, &line, -1, length + 1, 0, lengths + QStringLiteral(" (linha incompleta)"));
        return nominalWidths(shape);
    }
    if (extra == 0)
        return nominalWidths(shape);
    bool ambiguous = false;
    const QList<int> widths = extra <= kMaxGrowth ? resolveGrowth(shape, line.text, ambiguous) : QList<int>();
    if (widths.isEmpty()) {
        file.addIssue(CheckSeverity::Error, &line, -1, shape.nominalLength + 1, extra,
            lengths + QStringLiteral(" e nenhum campo pode crescer tanto"));
        return nominalWidths(shape);
    }
    if (ambiguous)
        file.addIssue(CheckSeverity::Warning, &line, -1, 0, 0,
            lengths
                + QStringLiteral(": mais de um campo pode ter crescido; mostrado o primeiro arranjo válido"));
    return widths;
}

void checkLine(LoadedFile &file, ParsedLine &line)
{
    if (line.text.isEmpty()) {
        file.addIssue(CheckSeverity::Error, &line, -1, 0, 0, QStringLiteral("linha vazia"));
        return;
    }
    checkControls(file, line);
    const QList<int> widths = fieldWidths(file, line);
    int start = 0;
    for (int i = 0; i < widths.size() && start + widths.at(i) <= line.text.size(); ++i) {
        line.fields.append({ start, widths.at(i) });
        if (const MaybeFinding finding = fieldFinding(file.shape->fields.at(i), line.value(i)))
            file.addFieldIssue(line, i, *finding);
        start += widths.at(i);
    }
}

void checkDuplicates(LoadedFile &file)
{
    QHash<QString, int> firstSeen;
    for (const ParsedLine &line : std::as_const(file.lines)) {
        if (line.text.isEmpty())
            continue;
        const auto seen = firstSeen.constFind(line.text);
        if (seen == firstSeen.cend())
            firstSeen.insert(line.text, line.number);
        else
            file.addIssue(CheckSeverity::Error, &line, -1, 1, int(line.text.size()),
                QStringLiteral("linha repetida (igual à linha %1)").arg(seen.value()));
    }
}

enum class LineEnd { CrLf, Lf, None };

struct RawLine
{
    QByteArray bytes;
    LineEnd end;
};

QList<RawLine> splitLines(const QByteArray &content)
{
    QList<RawLine> lines;
    qsizetype begin = 0;
    while (begin < content.size()) {
        const qsizetype newline = content.indexOf('\n', begin);
        if (newline < 0) {
            lines.append({ content.mid(begin), LineEnd::None });
            break;
        }
        const bool crlf = newline > begin && content.at(newline - 1) == '\r';
        lines.append(
            { content.mid(begin, newline - begin - (crlf ? 1 : 0)), crlf ? LineEnd::CrLf : LineEnd::Lf });
        begin = newline + 1;
    }
    return lines;
}

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char byte) { return (byte & 0x80) == 0; });
}

// Accented text saved as UTF-8 is valid UTF-8 as a whole, which Windows-1252 text almost never is.
bool isUtf8(const QByteArray &content)
{
    if (isAscii(content))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(content);
    return !decoder.hasError() && !decoded.isEmpty();
}

void checkLineEnds(LoadedFile &file, const QList<RawLine> &raw)
{
    const auto lfOnly = std::count_if(
        raw.cbegin(), raw.cend(), [](const RawLine &line) { return line.end == LineEnd::Lf; });
    if (lfOnly > 0) {
        const auto first = std::find_if(
            raw.cbegin(), raw.cend(), [](const RawLine &line) { return line.end == LineEnd::Lf; });
        file.addIssue(CheckSeverity::Error, &file.lines.at(int(first - raw.cbegin())), -1, 0, 0,
            QStringLiteral("fim de linha só com LF (%1); o AGREGAR-RS espera CR LF")
                .arg(counted(int(lfOnly), "linha", "linhas")));
    }
    if (!raw.isEmpty() && raw.last().end == LineEnd::None)
        file.addIssue(CheckSeverity::Error, &file.lines.last(), -1, 0, 0,
            QStringLiteral("a última linha não termina com CR LF"));
}

void reportUtf8(LoadedFile &file)
{
    const auto hasNonAscii = [](const ParsedLine &line) {
        return std::any_of(
            line.text.cbegin(), line.text.cend(), [](QChar ch) { return ch.unicode() >= 0x80; });
    };
    const auto count = std::count_if(file.lines.cbegin(), file.lines.cend(), hasNonAscii);
    const auto first = std::find_if(file.lines.cbegin(), file.lines.cend(), hasNonAscii);
    const int position = int(std::find_if(first->text.cbegin(), first->text.cend(), [](QChar ch) {
        return ch.unicode() >= 0x80;
    }) - first->text.cbegin());
    file.addIssue(CheckSeverity::Error, &*first, -1, position + 1, 1,
        QStringLiteral(
            "arquivo gravado em UTF-8 (%1 com acentos ou símbolos); o AGREGAR-RS espera Windows-1252")
            .arg(counted(int(count), "linha", "linhas")));
}

void loadLines(LoadedFile &file, QByteArray content)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const bool withBom = content.startsWith(bom);
    if (withBom)
        content.remove(0, bom.size());
    const bool utf8 = withBom || isUtf8(content);
    const QList<RawLine> raw = splitLines(content);
    for (int i = 0; i < raw.size(); ++i) {
        const QString text = utf8 ? QString::fromUtf8(raw.at(i).bytes) : cp1252::decode(raw.at(i).bytes);
        file.lines.append({ i + 1, text, {} });
    }
    file.result->lines = int(file.lines.size());
    if (file.lines.isEmpty()) {
        file.addFileIssue(CheckSeverity::Warning, QStringLiteral("arquivo vazio"));
        return;
    }
    if (utf8 && !isAscii(content))
        reportUtf8(file);
    else if (withBom)
        file.addIssue(CheckSeverity::Error, &file.lines.first(), -1, 0, 0,
            QStringLiteral("o arquivo começa com a marca BOM do UTF-8; o AGREGAR-RS espera Windows-1252"));
    checkLineEnds(file, raw);
}

// The checks that need more than one file.
class CrossCheck
{
public:
    explicit CrossCheck(QList<LoadedFile> &files)
        : m_files(files)
    {
    }

    void run()
    {
        const LoadedFile *companies = file(layoutEmpresas().fileName);
        const LoadedFile *products = file(layoutProdutos().fileName);
        if (companies)
            collectPartyStates(*companies);
        const QSet<QString> documents = valuesOf(companies, QStringLiteral("cnpjcpf"));
        const QSet<QString> productCodes = valuesOf(products, QStringLiteral("codigo_produto"));
        for (LoadedFile &each : m_files) {
            checkRsRegistrations(each, companies != nullptr);
            if (&each == companies || &each == products)
                continue;
            checkKnown(each, QStringLiteral("cnpjcpf"), layoutEmpresas(), companies ? &documents : nullptr,
                QStringLiteral("CNPJ/CPF ausente do %1"));
            if (each.shape->fileName == layoutNotasEntFilho().fileName
                || each.shape->fileName == layoutNotasSaiFilho().fileName)
                checkKnown(each, QStringLiteral("codigo_produto"), layoutProdutos(),
                    products ? &productCodes : nullptr, QStringLiteral("produto ausente do %1"));
        }
        checkItemsHaveHeaders(layoutNotasEnt(), layoutNotasEntFilho(), CheckSeverity::Warning);
        checkItemsHaveHeaders(layoutNotasSai(), layoutNotasSaiFilho(), CheckSeverity::Error);
    }

private:
    LoadedFile *file(const QString &fileName)
    {
        for (LoadedFile &each : m_files) {
            if (each.shape->fileName == fileName)
                return &each;
        }
        return nullptr;
    }

    static QSet<QString> valuesOf(const LoadedFile *file, const QString &column)
    {
        QSet<QString> values;
        if (!file)
            return values;
        const int field = file->shape->indexOf(column);
        for (const ParsedLine &line : file->lines) {
            if (!line.value(field).isNull())
                values.insert(line.value(field));
        }
        return values;
    }

    void collectPartyStates(const LoadedFile &companies)
    {
        const int document = companies.shape->indexOf(QStringLiteral("cnpjcpf"));
        const int state = companies.shape->indexOf(QStringLiteral("uf"));
        for (const ParsedLine &line : companies.lines) {
            if (!line.value(document).isNull() && !m_partyStates.contains(line.value(document)))
                m_partyStates.insert(line.value(document), line.value(state));
        }
    }

    // The party's state comes from its own line in the companies file, from there for the others.
    void checkRsRegistrations(LoadedFile &each, bool companiesPresent)
    {
        const int registration = each.shape->indexOf(QStringLiteral("inscricao_estadual"));
        const int document = each.shape->indexOf(QStringLiteral("cnpjcpf"));
        const int ownState = each.shape->indexOf(QStringLiteral("uf"));
        if (registration < 0 || (ownState < 0 && !companiesPresent))
            return;
        for (const ParsedLine &line : each.lines) {
            const QString state
                = ownState >= 0 ? line.value(ownState) : m_partyStates.value(line.value(document));
            if (state != QLatin1String("RS") || line.value(registration).isNull())
                continue;
            if (const MaybeFinding finding = rsRegistrationFinding(line.value(registration)))
                each.addFieldIssue(line, registration, *finding);
        }
    }

    // Every value of the column must appear in the reference file; known is null when it is absent.
    static void checkKnown(LoadedFile &each, const QString &column, const FileLayout &reference,
        const QSet<QString> *known, const QString &message)
    {
        if (!known) {
            each.addFileIssue(CheckSeverity::Warning,
                QStringLiteral("%1 ausente: o campo %2 não foi conferido com ele")
                    .arg(reference.fileName, column));
            return;
        }
        const int field = each.shape->indexOf(column);
        for (const ParsedLine &line : each.lines) {
            const QString value = line.value(field);
            if (!value.isNull() && !known->contains(value))
                each.addFieldIssue(line, field, error(message.arg(reference.fileName)));
        }
    }

    static QString invoiceKey(const QString &number, const QString &date, const QString &document)
    {
        return number + QLatin1Char('|') + date + QLatin1Char('|') + document;
    }

    struct KeyFields
    {
        int number;
        int date;
        int document;
    };

    static KeyFields keyFieldsOf(const FileShape &shape)
    {
        return { shape.indexOf(QStringLiteral("nrnf")), shape.indexOf(QStringLiteral("data_emissao")),
            shape.indexOf(QStringLiteral("cnpjcpf")) };
    }

    void checkItemsHaveHeaders(
        const FileLayout &headerLayout, const FileLayout &itemLayout, CheckSeverity severity)
    {
        LoadedFile *items = file(itemLayout.fileName);
        if (!items)
            return;
        const LoadedFile *headers = file(headerLayout.fileName);
        if (!headers) {
            items->addFileIssue(CheckSeverity::Warning,
                QStringLiteral("%1 ausente: os itens não foram conferidos com as notas")
                    .arg(headerLayout.fileName));
            return;
        }
        const KeyFields headerKey = keyFieldsOf(*headers->shape);
        QSet<QString> keys;
        for (const ParsedLine &line : headers->lines)
            keys.insert(invoiceKey(
                line.value(headerKey.number), line.value(headerKey.date), line.value(headerKey.document)));
        const KeyFields itemKey = keyFieldsOf(*items->shape);
        for (const ParsedLine &line : items->lines) {
            const QString number = line.value(itemKey.number);
            const QString date = line.value(itemKey.date);
            const QString document = line.value(itemKey.document);
            if (document.isNull() || keys.contains(invoiceKey(number, date, document)))
                continue;
            // The header keeps six digits of a longer number; its items keep them all.
            if (number.size() > 6 && keys.contains(invoiceKey(number.left(6), date, document))) {
                items->addFieldIssue(line, itemKey.number,
                    error(QStringLiteral("número da nota com mais de 6 dígitos: no %1 ficou %2")
                              .arg(headerLayout.fileName, number.left(6))));
                continue;
            }
            items->addFieldIssue(line, itemKey.number,
                { severity,
                    QStringLiteral("item sem nota no %1 com o mesmo número, data e CNPJ/CPF")
                        .arg(headerLayout.fileName) });
        }
    }

    QList<LoadedFile> &m_files;
    QHash<QString, QString> m_partyStates;
};

QString findFile(const QDir &dir, const QString &fileName)
{
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(path, file.errorString()));
    return file.readAll();
}

bool isWanted(const QString &fileName, const QStringList &fileNames)
{
    return fileNames.isEmpty() || fileNames.contains(fileName, Qt::CaseInsensitive);
}

void sortIssues(FileCheck &file)
{
    std::stable_sort(file.issues.begin(), file.issues.end(), [](const CheckIssue &a, const CheckIssue &b) {
        return std::pair(a.line, a.position) < std::pair(b.line, b.position);
    });
}

int countOf(const QList<CheckIssue> &issues, CheckSeverity severity)
{
    return int(std::count_if(issues.cbegin(), issues.cend(),
        [severity](const CheckIssue &issue) { return issue.severity == severity; }));
}

QString fileSummary(const FileCheck &file)
{
    if (!file.present)
        return file.fileName + QStringLiteral(": ausente");
    return QStringLiteral("%1: %2, %3, %4")
        .arg(file.fileName, counted(file.lines, "linha", "linhas"), counted(file.errors(), "erro", "erros"),
            counted(file.warnings(), "aviso", "avisos"));
}

QString severityName(CheckSeverity severity)
{
    return severity == CheckSeverity::Error ? QStringLiteral("erro") : QStringLiteral("aviso");
}

QString issueHeading(const CheckIssue &issue)
{
    QString where = issue.line > 0 ? QStringLiteral("linha %1").arg(issue.line) : QStringLiteral("arquivo");
    if (issue.fieldNumber > 0) {
        where += QStringLiteral(", campo %1 %2 (posições %3 a %4)")
                     .arg(issue.fieldNumber)
                     .arg(issue.column)
                     .arg(issue.position)
                     .arg(issue.position + issue.length - 1);
    } else if (issue.position > 0) {
        where += QStringLiteral(" (posição %1)").arg(issue.position);
    }
    return where + QStringLiteral(": ") + severityName(issue.severity) + QStringLiteral(": ") + issue.message;
}

// Control characters would break the alignment of the marker, so they show as a dot.
QString printable(QString text)
{
    for (QChar &ch : text) {
        if (isControl(ch))
            ch = QChar(0xB7);
    }
    return text;
}

QString issueText(const CheckIssue &issue)
{
    QString text = QStringLiteral("  ") + issueHeading(issue) + QLatin1Char('\n');
    if (issue.lineText.isEmpty() || issue.position == 0)
        return text;
    const QString indent(4, u' ');
    text += indent + printable(issue.lineText) + QLatin1Char('\n');
    text += indent + QString(issue.position - 1, u' ') + QString(std::max(1, issue.length), u'^')
        + QLatin1Char('\n');
    return text;
}

QJsonObject issueJson(const CheckIssue &issue)
{
    QJsonObject object {
        { QStringLiteral("line"), issue.line },
        { QStringLiteral("severity"),
            issue.severity == CheckSeverity::Error ? QStringLiteral("error") : QStringLiteral("warning") },
        { QStringLiteral("message"), issue.message },
    };
    if (issue.fieldNumber > 0) {
        object.insert(QStringLiteral("field"), issue.fieldNumber);
        object.insert(QStringLiteral("column"), issue.column);
    }
    if (issue.position > 0) {
        object.insert(QStringLiteral("position"), issue.position);
        object.insert(QStringLiteral("length"), issue.length);
        object.insert(QStringLiteral("text"), issue.lineText.mid(issue.position - 1, issue.length));
    }
    return object;
}

} // namespace

int FileCheck::errors() const
{
    return countOf(issues, CheckSeverity::Error);
}

int FileCheck::warnings() const
{
    return countOf(issues, CheckSeverity::Warning);
}

int FolderCheck::errors() const
{
    int count = 0;
    for (const FileCheck &file : files)
        count += file.errors();
    return count;
}

int FolderCheck::warnings() const
{
    int count = 0;
    for (const FileCheck &file : files)
        count += file.warnings();
    return count;
}

FolderCheck checkAgregarFolder(const QString &folder, const QStringList &fileNames)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw FileError(QStringLiteral("Pasta não encontrada: %1").arg(folder));
    FolderCheck check { folder, {} };
    for (const FileShape &shape : fileShapes())
        check.files.append({ shape.fileName, false, 0, {} });

    QList<LoadedFile> loaded;
    for (int i = 0; i < fileShapes().size(); ++i) {
        const FileShape &shape = fileShapes().at(i);
        const QString path = isWanted(shape.fileName, fileNames) ? findFile(dir, shape.fileName) : QString();
        if (path.isEmpty())
            continue;
        check.files[i].present = true;
        LoadedFile file { &shape, &check.files[i], {} };
        loadLines(file, readAll(path));
        for (ParsedLine &line : file.lines)
            checkLine(file, line);
        checkDuplicates(file);
        loaded.append(file);
    }
    if (loaded.isEmpty())
        throw FileError(QStringLiteral("Nenhum arquivo do AGREGAR-RS encontrado em %1").arg(folder));
    CrossCheck(loaded).run();
    for (FileCheck &file : check.files)
        sortIssues(file);
    return check;
}

QString checkReportText(const FolderCheck &check)
{
    QString text = QStringLiteral("Verificação dos arquivos do AGREGAR-RS em %1\n").arg(check.folder);
    for (const FileCheck &file : check.files) {
        text += QLatin1Char('\n') + fileSummary(file) + QLatin1Char('\n');
        for (const CheckIssue &issue : file.issues)
            text += issueText(issue);
    }
    text += QStringLiteral("\nResultado: %1, %2.\n")
                .arg(counted(check.errors(), "erro", "erros"), counted(check.warnings(), "aviso", "avisos"));
    return text;
}

QJsonDocument checkReportJson(const FolderCheck &check)
{
    QJsonArray files;
    for (const FileCheck &file : check.files) {
        QJsonArray issues;
        for (const CheckIssue &issue : file.issues)
            issues.append(issueJson(issue));
        files.append(QJsonObject {
            { QStringLiteral("file"), file.fileName },
            { QStringLiteral("present"), file.present },
            { QStringLiteral("lines"), file.lines },
            { QStringLiteral("errors"), file.errors() },
            { QStringLiteral("warnings"), file.warnings() },
            { QStringLiteral("issues"), issues },
        });
    }
    return QJsonDocument(QJsonObject {
        { QStringLiteral("folder"), check.folder },
        { QStringLiteral("errors"), check.errors() },
        { QStringLiteral("warnings"), check.warnings() },
        { QStringLiteral("files"), files },
    });
}

} // namespace agregar::exporting
