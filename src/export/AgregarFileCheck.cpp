#include "export/AgregarFileCheck.h"

#include "base/AgregarError.h"
#include "base/Cp1252.h"
#include "base/FileSystem.h"
#include "export/FileLayouts.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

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
    // What the rule fills a short value with: "0" on the left, " " on the right, none. A value that
    // grew needed no filling, so it hardly starts (or ends) with it.
    QChar leadingFill;
    QChar trailingFill;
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
        const bool spaces = field.rule == FieldRule::S || field.rule == FieldRule::SCut;
        const bool zeros = isGrowingRule(field.rule) && !spaces && field.rule != FieldRule::AsIs;
        shape.fields.append({ field.column, shape.nominalLength, field.width, isGrowingRule(field.rule),
            contentOf(field), integerDigitsOf(field.rule), flagsOf(field.column),
            zeros ? QChar(u'0') : QChar(), spaces ? QChar(u' ') : QChar() });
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

// The field's syntax, and a field longer than the layout's, an error: it moves every later field
// of its line to the right, where the state reads other fields.
MaybeFinding fieldFinding(const FieldShape &field, const QString &text)
{
    MaybeFinding finding = contentFinding(field, text);
    if (text.size() <= field.width)
        return finding;
    const QString growth
        = QStringLiteral("o campo ocupa %1 caracteres (%2 no leiaute) e empurra os seguintes para a direita")
              .arg(text.size())
              .arg(field.width);
    return error(finding ? finding->message + QStringLiteral("; ") + growth : growth);
}

struct Slice
{
    int start;
    int length;
};

struct ParsedLine
{
    qint64 number;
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

QList<int> nominalWidths(const FileShape &file)
{
    QList<int> widths;
    for (const FieldShape &field : file.fields)
        widths.append(field.width);
    return widths;
}

// How badly a field's text breaks its syntax.
int syntaxCost(const FieldShape &field, QStringView line, int start, int width)
{
    const MaybeFinding finding = contentFinding(field, line.mid(start, width).toString());
    if (!finding)
        return 0;
    return finding->severity == CheckSeverity::Error ? 1000 : 1;
}

// The widths of the fields of a line longer than its layout, when one growing field alone explains
// the extra characters, the one that leaves the fewest fields breaking their syntax; empty when
// none does. Each field is checked three times at most (before, at and after the grown field), so
// the time grows with the line's length. ambiguous tells that another field explains it as well.
QList<int> resolveGrowth(const FileShape &file, const QString &line, bool &ambiguous)
{
    const int extra = int(line.size()) - file.nominalLength;
    const int count = int(file.fields.size());
    // before[i]: the cost of fields 0..i-1 in place; after[i]: of fields i+1.. moved right by extra.
    QList<int> before(count + 1, 0);
    QList<int> after(count + 1, 0);
    for (int i = 0; i < count; ++i) {
        const FieldShape &field = file.fields.at(i);
        before[i + 1] = before[i] + syntaxCost(field, line, field.start, field.width);
    }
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
        const QStringView grownText = QStringView(line).mid(field.start, field.width + extra);
        const bool filled = (!field.leadingFill.isNull() && grownText.startsWith(field.leadingFill))
            || (!field.trailingFill.isNull() && grownText.endsWith(field.trailingFill));
        const int cost = before[i] + syntaxCost(field, line, field.start, field.width + extra) + after[i]
            + (filled ? 1 : 0);
        if (cost < best) {
            best = cost;
            grown = i;
            ambiguous = false;
        } else if (cost == best) {
            ambiguous = true;
        }
    }
    if (grown < 0)
        return {};
    QList<int> widths = nominalWidths(file);
    widths[grown] += extra;
    return widths;
}

QString counted(qint64 count, const char *singular, const char *plural)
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

// Digests stand for keys (lines, documents, invoices) so that a key costs eight bytes whatever its
// length; 64 bits keep a false match out of reach for the keys one table may hold.
quint64 digestOf(QStringView text)
{
    quint64 hash = 14695981039346656037ULL;
    for (const QChar ch : text) {
        hash ^= ch.unicode();
        hash *= 1099511628211ULL;
    }
    hash ^= hash >> 31;
    hash *= 0x7fb5d329728ea185ULL;
    hash ^= hash >> 27;
    return hash == 0 ? 1 : hash;
}

// An open-addressing table of digests with a 32-bit value each, holding at most a set number of
// keys: the keyed rules cost the same memory for a file of any size.
class KeyTable
{
public:
    explicit KeyTable(int capacity)
        : m_capacity(capacity)
    {
    }

    quint32 *find(quint64 key)
    {
        if (m_keys.isEmpty())
            return nullptr;
        const qsizetype slot = slotOf(key);
        return m_keys.at(slot) == key ? &m_values[slot] : nullptr;
    }

    // Stores the key with its value unless it is there already; false when the table is full.
    bool insert(quint64 key, quint32 value)
    {
        if (find(key))
            return true;
        if (m_count >= m_capacity) {
            m_overflowed = true;
            return false;
        }
        if ((m_count + 1) * 4 > m_keys.size() * 3)
            grow();
        const qsizetype slot = slotOf(key);
        m_keys[slot] = key;
        m_values[slot] = value;
        ++m_count;
        return true;
    }

    bool overflowed() const { return m_overflowed; }
    int capacity() const { return m_capacity; }
    const QList<quint32> &values() const { return m_values; }
    bool usedAt(qsizetype slot) const { return m_keys.at(slot) != 0; }

private:
    qsizetype slotOf(quint64 key) const
    {
        const qsizetype mask = m_keys.size() - 1;
        qsizetype slot = qsizetype(key & quint64(mask));
        while (m_keys.at(slot) != 0 && m_keys.at(slot) != key)
            slot = (slot + 1) & mask;
        return slot;
    }

    void grow()
    {
        const QList<quint64> keys
            = std::exchange(m_keys, QList<quint64>(std::max<qsizetype>(1024, m_keys.size() * 2), 0));
        const QList<quint32> values = std::exchange(m_values, QList<quint32>(m_keys.size(), 0));
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (keys.at(i) != 0) {
                const qsizetype slot = slotOf(keys.at(i));
                m_keys[slot] = keys.at(i);
                m_values[slot] = values.at(i);
            }
        }
    }

    QList<quint64> m_keys; // 0 marks an empty slot
    QList<quint32> m_values;
    qsizetype m_count = 0;
    int m_capacity;
    bool m_overflowed = false;
};

quint32 lineValue(qint64 line)
{
    return quint32(std::min<qint64>(line, 0x7FFFFFFF));
}

enum class LineEnd { CrLf, Lf, None };

// One line as read: its first bytes only when it is longer than anything its layout allows.
struct RawLine
{
    QByteArray bytes;
    qint64 length = 0; // in bytes, without the line end
    LineEnd end = LineEnd::None;
};

// Reads a file line by line through a fixed buffer, keeping at most keepBytes of each line.
class LineReader
{
public:
    LineReader(fs::File &file, QString path, qsizetype keepBytes)
        : m_file(file)
        , m_path(std::move(path))
        , m_keepBytes(keepBytes)
    {
    }

    bool next(RawLine &line)
    {
        line.bytes.clear();
        line.length = 0;
        bool started = false;
        char last = 0;
        for (;;) {
            if (m_position >= m_buffer.size() && !fill()) {
                line.end = LineEnd::None;
                return started;
            }
            started = true;
            const qsizetype newline = m_buffer.indexOf('\n', m_position);
            const qsizetype end = newline < 0 ? m_buffer.size() : newline;
            keep(line, end);
            if (end > m_position)
                last = m_buffer.at(end - 1);
            line.length += end - m_position;
            m_position = end;
            if (newline >= 0) {
                ++m_position;
                const bool crlf = last == '\r';
                line.end = crlf ? LineEnd::CrLf : LineEnd::Lf;
                if (crlf) {
                    --line.length;
                    if (line.bytes.size() > line.length)
                        line.bytes.chop(1);
                }
                return true;
            }
        }
    }

private:
    void keep(RawLine &line, qsizetype end)
    {
        const qsizetype room = m_keepBytes + 1 - line.bytes.size(); // + 1 for a CR
        if (room > 0)
            line.bytes.append(m_buffer.constData() + m_position, std::min(room, end - m_position));
    }

    bool fill()
    {
        constexpr qsizetype kChunk = 1 << 16;
        m_buffer.resize(kChunk);
        qint64 read = 0;
        if (const fs::Failure failure = m_file.read(m_buffer.data(), kChunk, read))
            throw FileError(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.")
                                .arg(QDir::toNativeSeparators(m_path), failure.text()));
        m_buffer.resize(read);
        m_position = 0;
        return read > 0;
    }

    fs::File &m_file;
    QString m_path;
    qsizetype m_keepBytes;
    QByteArray m_buffer;
    qsizetype m_position = 0;
};

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char byte) { return (byte & 0x80) == 0; });
}

std::optional<QString> asUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A file being checked: its layout, what was found, and the findings kept to a set number per rule.
struct FileRun
{
    const FileShape *shape;
    FileCheck *result;
    const CheckLimits *limits;
    QHash<QString, qint64> shownPerRule;

    void addIssue(const QString &rule, CheckSeverity severity, const ParsedLine *line, int field,
        int position, int length, const QString &message)
    {
        if (shownPerRule[rule]++ >= limits->findingsPerRule) {
            omit(rule, severity);
            return;
        }
        CheckIssue issue;
        issue.severity = severity;
        issue.message = message;
        issue.position = position;
        issue.length = length;
        if (line) {
            issue.line = line->number;
            if (position > 0)
                issue.lineText = line->text;
        }
        if (field >= 0) {
            issue.fieldNumber = field + 1;
            issue.column = shape->fields.at(field).column;
        }
        result->issues.append(issue);
    }

    void addLineIssue(const QString &rule, CheckSeverity severity, qint64 lineNumber, const QString &message)
    {
        const ParsedLine line { lineNumber, QString(), {} };
        addIssue(rule, severity, &line, -1, 0, 0, message);
    }

    void addFieldIssue(
        const ParsedLine &line, int field, const Finding &finding, const QString &rule = QString())
    {
        const Slice slice = line.fields.at(field);
        addIssue(rule.isEmpty() ? QStringLiteral("campo %1").arg(shape->fields.at(field).column) : rule,
            finding.severity, &line, field, slice.start + 1, slice.length, finding.message);
    }

    // Told once for the file, however many lines lead to it.
    void addFileIssue(CheckSeverity severity, const QString &message)
    {
        const bool told = std::any_of(result->issues.cbegin(), result->issues.cend(),
            [&message](const CheckIssue &issue) { return issue.line == 0 && issue.message == message; });
        if (!told)
            addIssue(message, severity, nullptr, -1, 0, 0, message);
    }

private:
    void omit(const QString &rule, CheckSeverity severity)
    {
        for (OmittedFindings &omitted : result->omitted) {
            if (omitted.rule == rule && omitted.severity == severity) {
                ++omitted.count;
                return;
            }
        }
        result->omitted.append({ rule, severity, 1 });
    }
};

void checkControls(FileRun &file, const ParsedLine &line)
{
    const auto first = std::find_if(line.text.cbegin(), line.text.cend(), isControl);
    if (first == line.text.cend())
        return;
    const int position = int(first - line.text.cbegin());
    const auto count = std::count_if(line.text.cbegin(), line.text.cend(), isControl);
    file.addIssue(QStringLiteral("caracteres de controle"), CheckSeverity::Error, &line, -1, position + 1, 1,
        QStringLiteral("caractere de controle (%1) na linha; %2 no total")
            .arg(controlName(*first))
            .arg(count));
}

// Cuts the line into its fields, reporting a length the layout cannot explain.
QList<int> fieldWidths(FileRun &file, const ParsedLine &line)
{
    const FileShape &shape = *file.shape;
    const int length = int(line.text.size());
    const int extra = length - shape.nominalLength;
    const QString lengths
        = QStringLiteral("linha com %1 caracteres; o leiaute tem %2").arg(length).arg(shape.nominalLength);
    const QString rule = QStringLiteral("comprimento da linha");
    if (extra < 0) {
        file.addIssue(rule, CheckSeverity::Error, &line, -1, length + 1, 0,
            lengths + QStringLiteral(" (linha incompleta)"));
        return nominalWidths(shape);
    }
    if (extra == 0)
        return nominalWidths(shape);
    bool ambiguous = false;
    QList<int> widths = extra <= kMaxGrowth ? resolveGrowth(shape, line.text, ambiguous) : QList<int>();
    if (widths.isEmpty()) {
        file.addIssue(rule, CheckSeverity::Error, &line, -1, shape.nominalLength + 1, extra,
            lengths + QStringLiteral(" e nenhum campo pode crescer tanto"));
        return nominalWidths(shape);
    }
    if (ambiguous)
        file.addIssue(QStringLiteral("campos crescidos"), CheckSeverity::Warning, &line, -1, 0, 0,
            lengths
                + QStringLiteral(
                    ": mais de um campo pode ter crescido; mostrado o primeiro que explica o excesso"));
    return widths;
}

void checkLine(FileRun &file, ParsedLine &line)
{
    if (line.text.isEmpty()) {
        file.addIssue(QStringLiteral("linha vazia"), CheckSeverity::Error, &line, -1, 0, 0,
            QStringLiteral("linha vazia"));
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

// How a file's lines were read: line ends and encoding, told once for the file.
struct ReadingNotes
{
    bool withBom = false;
    qint64 lfOnly = 0;
    qint64 firstLfOnly = 0;
    LineEnd lastEnd = LineEnd::CrLf;
    qint64 utf8Lines = 0;
    std::optional<ParsedLine> firstUtf8; // the first line with accents read as UTF-8
    int firstUtf8Position = 0;

    void report(FileRun &file, qint64 lineCount) const
    {
        if (lfOnly > 0)
            file.addLineIssue(QStringLiteral("fim de linha"), CheckSeverity::Error, firstLfOnly,
                QStringLiteral("fim de linha só com LF (%1); o AGREGAR-RS espera CR LF")
                    .arg(counted(lfOnly, "linha", "linhas")));
        if (lineCount > 0 && lastEnd == LineEnd::None)
            file.addLineIssue(QStringLiteral("fim da última linha"), CheckSeverity::Error, lineCount,
                QStringLiteral("a última linha não termina com CR LF"));
        if (firstUtf8)
            file.addIssue(QStringLiteral("UTF-8"), CheckSeverity::Error, &*firstUtf8, -1, firstUtf8Position,
                1,
                QStringLiteral(
                    "arquivo gravado em UTF-8 (%1 com acentos ou símbolos); o AGREGAR-RS espera Windows-1252")
                    .arg(counted(utf8Lines, "linha", "linhas")));
        else if (withBom)
            file.addLineIssue(QStringLiteral("BOM"), CheckSeverity::Error, 1,
                QStringLiteral(
                    "o arquivo começa com a marca BOM do UTF-8; o AGREGAR-RS espera Windows-1252"));
    }
};

// Accented text saved as UTF-8 is valid UTF-8, which Windows-1252 text almost never is; each line
// is judged by itself, so that a file is read once.
QString decodeLine(const RawLine &raw, qint64 number, ReadingNotes &notes)
{
    if (isAscii(raw.bytes))
        return QString::fromLatin1(raw.bytes);
    std::optional<QString> utf8 = asUtf8(raw.bytes);
    if (!utf8 && notes.withBom)
        utf8 = QString::fromUtf8(raw.bytes);
    if (!utf8)
        return cp1252::decode(raw.bytes);
    if (notes.utf8Lines++ == 0) {
        notes.firstUtf8 = ParsedLine { number, *utf8, {} };
        notes.firstUtf8Position = 1 + int(std::find_if(utf8->cbegin(), utf8->cend(), [](QChar ch) {
            return ch.unicode() >= 0x80;
        }) - utf8->cbegin());
    }
    return *utf8;
}

QString invoiceKey(const QString &number, const QString &date, const QString &document)
{
    return number + QLatin1Char('|') + date + QLatin1Char('|') + document;
}

struct KeyFields
{
    int number;
    int date;
    int document;
};

KeyFields keyFieldsOf(const FileShape &shape)
{
    return { shape.indexOf(QStringLiteral("nrnf")), shape.indexOf(QStringLiteral("data_emissao")),
        shape.indexOf(QStringLiteral("cnpjcpf")) };
}

constexpr quint32 kHasItems = 0x80000000U;
constexpr quint32 kIsRs = 1;

// The invoices of a header file, each with its line and whether an item named it.
struct Headers
{
    explicit Headers(int capacity)
        : keys(capacity)
    {
    }

    KeyTable keys;
    FileCheck *result = nullptr;
    const FileShape *shape = nullptr;
    bool itemsChecked = false;
};

// The months of one file's emission dates, with the first line of each.
struct MonthTally
{
    qint64 count = 0;
    qint64 firstLine = 0;
};
constexpr int kMostMonths = 240;

// Checks the files of a folder one after the other, in writing order, so that each file meets
// the keys of the files it refers to (parties, products, invoices) already collected.
class FolderRun
{
public:
    explicit FolderRun(const CheckLimits &limits)
        : m_limits(limits)
        , m_documents(limits.trackedKeys)
        , m_products(limits.trackedKeys)
    {
    }

    void checkFile(const FileShape &shape, FileCheck &result, const QString &path);
    // inFolder: the files of the six the folder holds, checked or not.
    void finish(const QStringList &inFolder);

private:
    bool isFile(const FileShape &shape, const FileLayout &layout) const
    {
        return shape.fileName == layout.fileName;
    }
    void startFile(FileRun &file);
    void crossCheckLine(FileRun &file, const ParsedLine &line);
    void checkReference(FileRun &file, const ParsedLine &line, const QString &column, KeyTable &known,
        const FileLayout &reference, const QString &message);
    void checkRsRegistration(FileRun &file, const ParsedLine &line);
    void checkItem(FileRun &file, const ParsedLine &line, Headers &headers, const FileLayout &headerLayout,
        CheckSeverity severity);
    void reportHeadersWithoutItems(Headers &headers, const FileLayout &itemLayout);
    void tallyMonth(FileRun &file, const ParsedLine &line);
    void reportMixedPeriods();

    const CheckLimits &m_limits;
    KeyTable m_documents; // value: kIsRs for parties of RS
    KeyTable m_products;
    bool m_companiesChecked = false;
    bool m_productsChecked = false;
    std::unique_ptr<Headers> m_entries;
    std::unique_ptr<Headers> m_sales;
    QList<std::pair<FileCheck *, QMap<int, MonthTally>>> m_months;
};

void FolderRun::startFile(FileRun &file)
{
    const FileShape &shape = *file.shape;
    if (isFile(shape, layoutEmpresas())) {
        m_companiesChecked = true;
        return;
    }
    if (isFile(shape, layoutProdutos())) {
        m_productsChecked = true;
        return;
    }
    const auto absent = [&file](const FileLayout &reference, const QString &what) {
        file.addFileIssue(
            CheckSeverity::Warning, QStringLiteral("%1 ausente: %2").arg(reference.fileName, what));
    };
    if (!m_companiesChecked)
        absent(layoutEmpresas(), QStringLiteral("o campo cnpjcpf não foi conferido com ele"));
    const bool items = isFile(shape, layoutNotasEntFilho()) || isFile(shape, layoutNotasSaiFilho());
    if (items && !m_productsChecked)
        absent(layoutProdutos(), QStringLiteral("o campo codigo_produto não foi conferido com ele"));
    if (isFile(shape, layoutNotasEnt()))
        m_entries = std::make_unique<Headers>(m_limits.trackedKeys);
    if (isFile(shape, layoutNotasSai()))
        m_sales = std::make_unique<Headers>(m_limits.trackedKeys);
    Headers *headers = isFile(shape, layoutNotasEnt()) ? m_entries.get()
        : isFile(shape, layoutNotasSai())              ? m_sales.get()
                                                       : nullptr;
    if (headers) {
        headers->result = file.result;
        headers->shape = file.shape;
    }
    if (isFile(shape, layoutNotasEntFilho()) && !m_entries)
        absent(layoutNotasEnt(), QStringLiteral("os itens não foram conferidos com as notas"));
    if (isFile(shape, layoutNotasSaiFilho()) && !m_sales)
        absent(layoutNotasSai(), QStringLiteral("os itens não foram conferidos com as notas"));
}

void FolderRun::checkFile(const FileShape &shape, FileCheck &result, const QString &path)
{
    fs::File input;
    if (const fs::Failure failure = input.open(path, fs::File::Mode::ReadOnly))
        throw FileError(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(path), failure.text()));
    FileRun file { &shape, &result, &m_limits, {} };
    startFile(file);
    m_months.append(std::pair(&result, QMap<int, MonthTally>()));
    // Wider than any line the layout explains, even in UTF-8; a longer line is told by its length.
    const qsizetype keepBytes = 4 * (shape.nominalLength + kMaxGrowth);
    LineReader reader(input, path, keepBytes);
    KeyTable seenLines(m_limits.trackedKeys);
    ReadingNotes notes;
    RawLine raw;
    qint64 number = 0;
    while (reader.next(raw)) {
        ++number;
        if (number == 1 && raw.bytes.startsWith("\xEF\xBB\xBF")) {
            notes.withBom = true;
            raw.bytes.remove(0, 3);
            raw.length -= 3;
        }
        notes.lastEnd = raw.end;
        if (raw.end == LineEnd::Lf && notes.lfOnly++ == 0)
            notes.firstLfOnly = number;
        if (raw.length > keepBytes) {
            file.addLineIssue(QStringLiteral("comprimento da linha"), CheckSeverity::Error, number,
                QStringLiteral("linha com %1 bytes, muito além dos %2 caracteres do leiaute; não conferida")
                    .arg(raw.length)
                    .arg(shape.nominalLength));
            continue;
        }
        ParsedLine line { number, decodeLine(raw, number, notes), {} };
        checkLine(file, line);
        if (line.text.isEmpty())
            continue;
        const quint64 digest = digestOf(line.text);
        if (const quint32 *first = seenLines.find(digest))
            file.addIssue(QStringLiteral("linha repetida"), CheckSeverity::Error, &line, -1, 1,
                int(line.text.size()), QStringLiteral("linha repetida (igual à linha %1)").arg(*first));
        else
            seenLines.insert(digest, lineValue(number));
        crossCheckLine(file, line);
    }
    result.lines = number;
    if (number == 0)
        file.addFileIssue(CheckSeverity::Error, QStringLiteral("arquivo vazio"));
    notes.report(file, number);
    if (seenLines.overflowed())
        file.addFileIssue(CheckSeverity::Warning,
            QStringLiteral(
                "linhas repetidas procuradas só entre as primeiras %1 linhas diferentes (limite de memória)")
                .arg(seenLines.capacity()));
    if (isFile(shape, layoutNotasEntFilho()) && m_entries) {
        reportHeadersWithoutItems(*m_entries, layoutNotasEntFilho());
        m_entries.reset();
    }
    if (isFile(shape, layoutNotasSaiFilho()) && m_sales) {
        reportHeadersWithoutItems(*m_sales, layoutNotasSaiFilho());
        m_sales.reset();
    }
}

void FolderRun::crossCheckLine(FileRun &file, const ParsedLine &line)
{
    const FileShape &shape = *file.shape;
    tallyMonth(file, line);
    if (isFile(shape, layoutEmpresas())) {
        const QString document = line.value(shape.indexOf(QStringLiteral("cnpjcpf")));
        if (!document.isNull()) {
            const bool rs = line.value(shape.indexOf(QStringLiteral("uf"))) == QLatin1String("RS");
            m_documents.insert(digestOf(document), rs ? kIsRs : 0);
        }
        checkRsRegistration(file, line);
        return;
    }
    if (isFile(shape, layoutProdutos())) {
        const QString code = line.value(shape.indexOf(QStringLiteral("codigo_produto")));
        if (!code.isNull())
            m_products.insert(digestOf(code), 0);
        return;
    }
    checkRsRegistration(file, line);
    if (m_companiesChecked)
        checkReference(file, line, QStringLiteral("cnpjcpf"), m_documents, layoutEmpresas(),
            QStringLiteral("CNPJ/CPF ausente do %1"));
    const bool entryItems = isFile(shape, layoutNotasEntFilho());
    const bool saleItems = isFile(shape, layoutNotasSaiFilho());
    if ((entryItems || saleItems) && m_productsChecked)
        checkReference(file, line, QStringLiteral("codigo_produto"), m_products, layoutProdutos(),
            QStringLiteral("produto ausente do %1"));
    const KeyFields key = keyFieldsOf(shape);
    if (isFile(shape, layoutNotasEnt()) || isFile(shape, layoutNotasSai())) {
        Headers &headers = isFile(shape, layoutNotasEnt()) ? *m_entries : *m_sales;
        if (!line.value(key.document).isNull())
            headers.keys.insert(
                digestOf(invoiceKey(line.value(key.number), line.value(key.date), line.value(key.document))),
                lineValue(line.number));
    }
    if (entryItems && m_entries)
        checkItem(file, line, *m_entries, layoutNotasEnt(), CheckSeverity::Warning);
    if (saleItems && m_sales)
        checkItem(file, line, *m_sales, layoutNotasSai(), CheckSeverity::Error);
}

// Every value of the column must appear in the reference file; a full table only confirms.
void FolderRun::checkReference(FileRun &file, const ParsedLine &line, const QString &column, KeyTable &known,
    const FileLayout &reference, const QString &message)
{
    const int field = file.shape->indexOf(column);
    const QString value = line.value(field);
    if (value.isNull() || known.find(digestOf(value)))
        return;
    if (known.overflowed()) {
        file.addFileIssue(CheckSeverity::Warning,
            QStringLiteral(
                "o campo %1 foi conferido só com os primeiros %2 valores do %3 (limite de memória)")
                .arg(column)
                .arg(known.capacity())
                .arg(reference.fileName));
        return;
    }
    file.addFieldIssue(line, field, error(message.arg(reference.fileName)),
        QStringLiteral("campo %1 ausente do %2").arg(column, reference.fileName));
}

// The party's state comes from its own line in the companies file, from there for the others.
void FolderRun::checkRsRegistration(FileRun &file, const ParsedLine &line)
{
    const FileShape &shape = *file.shape;
    const int registration = shape.indexOf(QStringLiteral("inscricao_estadual"));
    const int ownState = shape.indexOf(QStringLiteral("uf"));
    if (registration < 0 || line.value(registration).isNull())
        return;
    bool rs = false;
    if (ownState >= 0) {
        rs = line.value(ownState) == QLatin1String("RS");
    } else if (m_companiesChecked) {
        const quint32 *party
            = m_documents.find(digestOf(line.value(shape.indexOf(QStringLiteral("cnpjcpf")))));
        rs = party && (*party & kIsRs);
    }
    if (!rs)
        return;
    if (const MaybeFinding finding = rsRegistrationFinding(line.value(registration)))
        file.addFieldIssue(line, registration, *finding, QStringLiteral("inscrição estadual do RS"));
}

void FolderRun::checkItem(FileRun &file, const ParsedLine &line, Headers &headers,
    const FileLayout &headerLayout, CheckSeverity severity)
{
    headers.itemsChecked = true;
    const KeyFields key = keyFieldsOf(*file.shape);
    const QString number = line.value(key.number);
    const QString date = line.value(key.date);
    const QString document = line.value(key.document);
    if (document.isNull())
        return;
    if (quint32 *header = headers.keys.find(digestOf(invoiceKey(number, date, document)))) {
        *header |= kHasItems;
        return;
    }
    // The header keeps six digits of a longer number; its items keep them all.
    if (number.size() > 6) {
        if (quint32 *header = headers.keys.find(digestOf(invoiceKey(number.left(6), date, document)))) {
            *header |= kHasItems;
            file.addFieldIssue(line, key.number,
                error(QStringLiteral("número da nota com mais de 6 dígitos: no %1 ficou %2")
                          .arg(headerLayout.fileName, number.left(6))),
                QStringLiteral("número da nota cortado"));
            return;
        }
    }
    if (headers.keys.overflowed()) {
        file.addFileIssue(CheckSeverity::Warning,
            QStringLiteral("os itens foram conferidos só com as primeiras %1 notas do %2 (limite de memória)")
                .arg(headers.keys.capacity())
                .arg(headerLayout.fileName));
        return;
    }
    file.addFieldIssue(line, key.number,
        { severity,
            QStringLiteral("item sem nota no %1 com o mesmo número, data e CNPJ/CPF")
                .arg(headerLayout.fileName) },
        QStringLiteral("itens sem nota"));
}

// A header without items is what a file cut at a line end leaves behind.
void FolderRun::reportHeadersWithoutItems(Headers &headers, const FileLayout &itemLayout)
{
    QList<quint32> lines;
    const QList<quint32> &values = headers.keys.values();
    for (qsizetype slot = 0; slot < values.size(); ++slot) {
        if (headers.keys.usedAt(slot) && !(values.at(slot) & kHasItems))
            lines.append(values.at(slot));
    }
    std::sort(lines.begin(), lines.end());
    FileRun file { headers.shape, headers.result, &m_limits, {} };
    for (const quint32 line : lines)
        file.addLineIssue(QStringLiteral("notas sem itens"), CheckSeverity::Error, line,
            QStringLiteral("nota sem nenhum item no %1 (arquivo de itens cortado?)")
                .arg(itemLayout.fileName));
    headers.itemsChecked = true;
}

void FolderRun::tallyMonth(FileRun &file, const ParsedLine &line)
{
    const int field = file.shape->indexOf(QStringLiteral("data_emissao"));
    const QString text = line.value(field);
    if (field < 0 || text.isNull())
        return;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    if (!date.isValid() || text == kZeroDate)
        return;
    QMap<int, MonthTally> &months = m_months.last().second;
    const int month = date.year() * 100 + date.month();
    if (!months.contains(month) && months.size() >= kMostMonths)
        return;
    MonthTally &tally = months[month];
    if (tally.count++ == 0)
        tally.firstLine = line.number;
}

QString monthName(int month)
{
    return QStringLiteral("%1/%2").arg(month % 100, 2, 10, QLatin1Char('0')).arg(month / 100);
}

// The files of one export cover one month; emission dates of another month mean a mixed set,
// and a file wholly in another month comes from another export.
void FolderRun::reportMixedPeriods()
{
    QMap<int, qint64> total;
    for (const auto &[result, months] : std::as_const(m_months)) {
        for (auto it = months.cbegin(); it != months.cend(); ++it)
            total[it.key()] += it.value().count;
    }
    if (total.size() < 2)
        return;
    const auto common = std::max_element(total.cbegin(), total.cend());
    const int month = common.key();
    for (const auto &[result, months] : std::as_const(m_months)) {
        qint64 outside = 0;
        qint64 firstLine = 0;
        for (auto it = months.cbegin(); it != months.cend(); ++it) {
            if (it.key() == month)
                continue;
            outside += it.value().count;
            if (firstLine == 0 || it.value().firstLine < firstLine)
                firstLine = it.value().firstLine;
        }
        if (outside == 0)
            continue;
        const FileShape *shape = nullptr;
        for (const FileShape &each : fileShapes()) {
            if (each.fileName == result->fileName)
                shape = &each;
        }
        FileRun file { shape, result, &m_limits, {} };
        const bool wholeFile = !months.contains(month);
        file.addLineIssue(QStringLiteral("período"),
            wholeFile ? CheckSeverity::Error : CheckSeverity::Warning, firstLine,
            QStringLiteral("conjunto misturado: %1 com data de emissão fora de %2, o mês das demais notas%3")
                .arg(counted(outside, "linha", "linhas"), monthName(month),
                    wholeFile ? QStringLiteral("; o arquivo é de outro período") : QString()));
    }
}

void FolderRun::finish(const QStringList &inFolder)
{
    for (Headers *headers : { m_entries.get(), m_sales.get() }) {
        if (headers && !headers->itemsChecked) {
            FileRun file { headers->shape, headers->result, &m_limits, {} };
            const QString items = headers == m_entries.get() ? layoutNotasEntFilho().fileName
                                                             : layoutNotasSaiFilho().fileName;
            // The export writes no header file without its items: one missing from the folder
            // leaves every invoice without items in the set as sent.
            if (inFolder.contains(items))
                file.addFileIssue(CheckSeverity::Warning,
                    QStringLiteral("%1 não verificado: as notas não foram conferidas com os itens")
                        .arg(items));
            else
                file.addFileIssue(CheckSeverity::Error,
                    QStringLiteral("%1 ausente: as notas deste arquivo ficam sem nenhum item").arg(items));
        }
    }
    reportMixedPeriods();
}

QString findFile(const QDir &dir, const QString &fileName)
{
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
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

qint64 countOf(const FileCheck &file, CheckSeverity severity)
{
    qint64 count = std::count_if(file.issues.cbegin(), file.issues.cend(),
        [severity](const CheckIssue &issue) { return issue.severity == severity; });
    for (const OmittedFindings &omitted : file.omitted) {
        if (omitted.severity == severity)
            count += omitted.count;
    }
    return count;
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

// Content of the files reaches a terminal only with its control characters written out, so that
// an escape sequence in a file cannot retitle or clear the terminal.
QString escaped(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        if (isControl(ch))
            result += QStringLiteral("\\x")
                + QString::number(ch.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            result += ch;
    }
    return result;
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
    return where + QStringLiteral(": ") + severityName(issue.severity) + QStringLiteral(": ")
        + escaped(issue.message);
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

QString omittedText(const OmittedFindings &omitted)
{
    return QStringLiteral("  ... e mais %1 %2 (%3: %4)\n")
        .arg(omitted.count)
        .arg(omitted.count == 1 ? QStringLiteral("ocorrência") : QStringLiteral("ocorrências"),
            severityName(omitted.severity), escaped(omitted.rule));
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

qint64 FileCheck::errors() const
{
    return countOf(*this, CheckSeverity::Error);
}

qint64 FileCheck::warnings() const
{
    return countOf(*this, CheckSeverity::Warning);
}

qint64 FolderCheck::errors() const
{
    qint64 count = 0;
    for (const FileCheck &file : files)
        count += file.errors();
    return count;
}

qint64 FolderCheck::warnings() const
{
    qint64 count = 0;
    for (const FileCheck &file : files)
        count += file.warnings();
    return count;
}

FolderCheck checkAgregarFolder(const QString &folder, const QStringList &fileNames, const CheckLimits &limits)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw FileError(QStringLiteral("Pasta não encontrada: %1").arg(QDir::toNativeSeparators(folder)));
    FolderCheck check { folder, {} };
    for (const FileShape &shape : fileShapes())
        check.files.append({ shape.fileName, false, 0, {}, {} });

    FolderRun run(limits);
    bool any = false;
    QStringList inFolder;
    for (int i = 0; i < fileShapes().size(); ++i) {
        const FileShape &shape = fileShapes().at(i);
        const QString path = findFile(dir, shape.fileName);
        if (!path.isEmpty())
            inFolder << shape.fileName;
        if (path.isEmpty() || !isWanted(shape.fileName, fileNames))
            continue;
        check.files[i].present = true;
        any = true;
        run.checkFile(shape, check.files[i], path);
    }
    if (!any)
        throw FileError(QStringLiteral("Nenhum arquivo do AGREGAR-RS encontrado em %1")
                            .arg(QDir::toNativeSeparators(folder)));
    run.finish(inFolder);
    for (FileCheck &file : check.files)
        sortIssues(file);
    return check;
}

QString checkReportText(const FolderCheck &check)
{
    QString text = QStringLiteral("Verificação dos arquivos do AGREGAR-RS em %1\n")
                       .arg(escaped(QDir::toNativeSeparators(check.folder)));
    for (const FileCheck &file : check.files) {
        text += QLatin1Char('\n') + fileSummary(file) + QLatin1Char('\n');
        for (const CheckIssue &issue : file.issues)
            text += issueText(issue);
        for (const OmittedFindings &omitted : file.omitted)
            text += omittedText(omitted);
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
        QJsonArray omitted;
        for (const OmittedFindings &each : file.omitted)
            omitted.append(QJsonObject {
                { QStringLiteral("rule"), each.rule },
                { QStringLiteral("severity"),
                    each.severity == CheckSeverity::Error ? QStringLiteral("error")
                                                          : QStringLiteral("warning") },
                { QStringLiteral("count"), each.count },
            });
        files.append(QJsonObject {
            { QStringLiteral("file"), file.fileName },
            { QStringLiteral("present"), file.present },
            { QStringLiteral("lines"), file.lines },
            { QStringLiteral("errors"), file.errors() },
            { QStringLiteral("warnings"), file.warnings() },
            { QStringLiteral("issues"), issues },
            { QStringLiteral("omitted"), omitted },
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
