/*
 * Reads a semicolon-separated product file line by line and writes its rows to a database table,
 * inserting or updating by code. run settles the encoding, prepares the Statements object, passes
 * over the heading and hands the file to readRows, which splits, converts and stores one line at a
 * time. One ImportProgress travels by reference through these steps, so it feeds the callback and
 * the sentence added to an error about rows already stored. The table's contents are loaded before
 * the first row is stored, which lets store tell changed rows from unchanged ones.
 */
#include "products/ProdutoAgregarImportacao.h"

#include "base/AgregarError.h"
#include "base/Cp1252.h"
#include "base/FormatSettings.h"
#include "base/Log.h"
#include "base/LongWork.h"
#include "base/Trim.h"
#include "db/SqlStatement.h"
#include "products/ProductStatements.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace agregar::products {
namespace {

// convertImportFields reads indexes 0 to 7, so the two must change together.
constexpr int kFieldCount = 8;

QString upperTrimmed(const QString &text)
{
    return trimmedOfBlanksAndControls(text.toUpper());
}

// A field can be a whole line of something else (binary data, a line megabytes long): the message
// names its start only, so that it stays readable.
constexpr qsizetype kQuotedTextLimit = 40;

QString quotedStart(const QString &text)
{
    return text.size() > kQuotedTextLimit ? text.left(kQuotedTextLimit) + QStringLiteral("...") : text;
}

[[noreturn]] void throwNotANumber(const QString &text, int lineNumber)
{
    throw ConversionError(QStringLiteral("'%1' não é um valor numérico válido (linha %2 do arquivo).")
                              .arg(quotedStart(text))
                              .arg(lineNumber));
}

// The state's file holds whole numbers in its ID and code columns; a separator there ("1.000",
// "1,5") would be read differently under another locale, so it is refused under every one.
double wholeNumber(const QString &text, int lineNumber)
{
    // At most 15 digits, so that a double holds the value exactly. Blanks around the number pass;
    // an empty field does not.
    static const QRegularExpression digits(QStringLiteral("^\\s*-?\\d{1,15}\\s*$"));
    if (!digits.match(text).hasMatch())
        throw ConversionError(QStringLiteral("'%1' não é um número inteiro válido (linha %2 do arquivo).")
                                  .arg(quotedStart(text))
                                  .arg(lineNumber));
    return text.trimmed().toDouble();
}

double commaOrPointNumber(const QString &text, int lineNumber)
{
    double value = 0;
    // The point is tried only when the comma fails, so a text that both would accept is read the
    // comma way.
    if (parseDecimal(text, QLatin1Char(','), &value) || parseDecimal(text, QLatin1Char('.'), &value))
        return value;
    throwNotANumber(text, lineNumber);
}

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

QString withoutLineEnd(QByteArray line, ImportEncoding encoding)
{
    // The LF goes first, since the CR of a CR LF pair is last only once the LF is gone. A last
    // line without a line end stays whole.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return encoding == ImportEncoding::Utf8 ? QString::fromUtf8(line) : cp1252::decode(line);
}

QString counted(int count, const char *singular, const char *plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? singular : plural));
}

QString storedBefore(const ImportProgress &progress)
{
    // Unchanged rows count as stored because store writes them too; skipped ones do not. With 3
    // inserted, 1 updated and 2 unchanged the text speaks of 6 rows.
    const int stored = progress.inserted + progress.updated + progress.unchanged;
    if (stored == 0)
        return QStringLiteral("Nenhuma linha foi gravada antes deste erro.");
    return QStringLiteral("%1 antes deste erro %2 na tabela.")
        .arg(counted(stored, "linha gravada", "linhas gravadas"),
            stored == 1 ? QStringLiteral("permanece") : QStringLiteral("permanecem"));
}

} // namespace

QStringList splitImportLine(const QString &line)
{
    QStringList fields;
    // Starts one before the text, so that the first step lands on character 0. In "7;10;ABC" the
    // fields start at 0, 2 and 5; after that the position is past the end and the five remaining
    // fields come out empty.
    qsizetype position = -1;
    for (int field = 0; field < kFieldCount; ++field) {
        ++position; // skips the character that ended the previous field
        QString text;
        while (position < line.size() && line.at(position) != QLatin1Char(';')
            && line.at(position).unicode() >= 32) {
            text.append(line.at(position));
            ++position;
        }
        // Quotes go only after the split, so they do not protect a semicolon: "A;B" in quotes
        // still makes two fields.
        text.remove(QLatin1Char('"'));
        fields << text;
    }
    return fields;
}

AgregarFileRow convertImportFields(const QStringList &fields, int lineNumber)
{
    AgregarFileRow row;
    // value() gives an empty text for an index the list lacks, so a missing ID or code is refused
    // as a number while a missing text is kept empty. A bad ID stops the import even though the ID
    // is not stored.
    row.id = wholeNumber(fields.value(0), lineNumber);
    row.codigo = wholeNumber(fields.value(1), lineNumber);
    row.descricao = upperTrimmed(fields.value(2));
    row.especie = upperTrimmed(fields.value(3));
    row.tipo = upperTrimmed(fields.value(4));
    row.aliquota = commaOrPointNumber(fields.value(5), lineNumber);
    row.sexo = upperTrimmed(fields.value(6));
    row.pauta = commaOrPointNumber(fields.value(7), lineNumber);
    return row;
}

QString encodingName(ImportEncoding encoding)
{
    return encoding == ImportEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252");
}

QString importSummary(const ImportProgress &progress)
{
    // Both counts must be 0: when a blank line right after the heading is followed by text, the
    // full summary is shown, with its warning about unread lines.
    if (progress.rowsRead == 0 && progress.rowsNotRead == 0)
        return progress.emptyFile
            ? QStringLiteral("O arquivo está vazio: nenhum produto foi importado.")
            : QStringLiteral("O arquivo só tem a linha de títulos: nenhum produto foi importado.");
    QString text = QStringLiteral("Importação do arquivo concluída.\n%1: %2 incluídas, %3 alteradas, %4 sem "
                                  "alteração, %5 ignoradas.")
                       .arg(counted(progress.rowsRead, "linha lida", "linhas lidas"))
                       .arg(progress.inserted)
                       .arg(progress.updated)
                       .arg(progress.unchanged)
                       .arg(progress.skipped);
    if (progress.rowsNotRead > 0)
        text += QStringLiteral("\nA linha %1 está em branco e encerrou a importação: %2 depois dela não %3.")
                    .arg(progress.blankLine)
                    .arg(counted(progress.rowsNotRead, "linha", "linhas"),
                        progress.rowsNotRead == 1 ? QStringLiteral("foi lida")
                                                  : QStringLiteral("foram lidas"));
    return text + QStringLiteral("\nArquivo lido como %1.").arg(encodingName(progress.encoding));
}

namespace {

// What a row of the file stores besides its code.
struct StoredValues
{
    QString descricao, especie, tipo, sexo;
    double aliquota = 0;
    double pauta = 0;

    // Compares every member, the doubles exactly. Only the updated and unchanged counts depend on
    // it, not what is written.
    bool operator==(const StoredValues &) const = default;
};

StoredValues storedValuesOf(const AgregarFileRow &row)
{
    // The values follow the member order of StoredValues, not that of the file row; two swapped
    // texts would still compile and spoil the comparison.
    return { row.descricao, row.especie, row.tipo, row.sexo, row.aliquota, row.pauta };
}

// The table's rows by key, as the import starts.
QHash<qint64, StoredValues> tableRows(db::DatabaseConnection &connection)
{
    QHash<qint64, StoredValues> rows;
    db::SqlStatement query(connection, importStoredRowsStatement());
    for (query.open(); !query.eof(); query.next()) {
        rows.insert(query.value(QStringLiteral("ID_PRODUTO_AGREGAR")).toLongLong(),
            { query.value(QStringLiteral("DESCRICAO")).toString(),
                query.value(QStringLiteral("ESPECIE")).toString(),
                query.value(QStringLiteral("TIPO")).toString(),
                query.value(QStringLiteral("SEXO")).toString(),
                query.value(QStringLiteral("ALIQUOTA")).toDouble(),
                query.value(QStringLiteral("PAUTA")).toDouble() });
    }
    return rows;
}

} // namespace

// The lookup and the two store blocks, each prepared once and run again for every row; each
// block stays its own transaction. Beside them, what the table holds for the codes the import meets:
// its rows as the import started, by key, then what this import stored, by code.
struct ProdutoAgregarImportacao::Statements
{
    explicit Statements(db::DatabaseConnection &connection)
        : lookup(connection, importLookupStatement())
        , insert(connection, importInsertBlock())
        , update(connection, importUpdateBlock())
        , atStart(tableRows(connection))
    {
    }

    // Whether the row stores what the table already held under its key.
    bool holds(qint64 key, double codigo, const StoredValues &values) const
    {
        // What this import stored comes first, because the starting rows are out of date once a
        // code repeats. If the table had 12 as aliquota and two lines both bring 17, the first
        // counts as updated and the second, compared with the first, as unchanged.
        if (const auto stored = storedByCode.constFind(codigo); stored != storedByCode.cend())
            return *stored == values;
        const auto held = atStart.constFind(key);
        return held != atStart.cend() && *held == values;
    }

    db::SqlStatement lookup;
    db::SqlStatement insert;
    db::SqlStatement update;
    QHash<qint64, StoredValues> atStart;
    QHash<double, StoredValues> storedByCode;
};

ProdutoAgregarImportacao::ProdutoAgregarImportacao(db::DatabaseConnection &connection)
    : m_connection(connection)
{
}

ImportEncoding ProdutoAgregarImportacao::encodingOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    // peek leaves the position at the start, so the check below decodes the file from its first
    // byte.
    if (file.peek(kUtf8Bom.size()) == kUtf8Bom)
        return ImportEncoding::Utf8;
    QStringDecoder decoder(QStringDecoder::Utf8);
    bool nonAscii = false;
    while (!file.atEnd()) {
        // One decoder serves all the chunks and keeps its state, so a character cut by a chunk
        // boundary is not taken for an error.
        const QByteArray chunk = file.read(1 << 16);
        nonAscii
            = nonAscii || std::any_of(chunk.cbegin(), chunk.cend(), [](char byte) { return byte & 0x80; });
        const QString decoded = decoder(chunk); // the decoder works on this conversion
        // An "é" stored as the single byte E9 before a semicolon is invalid UTF-8 and ends the
        // check here; stored as C3 A9 it passes and sets nonAscii.
        if (decoder.hasError())
            return ImportEncoding::Windows1252;
    }
    // Pure ASCII, and an empty file, end up as Windows-1252; ASCII text reads the same either way.
    return nonAscii ? ImportEncoding::Utf8 : ImportEncoding::Windows1252;
}

ImportProgress ProdutoAgregarImportacao::run(
    const QString &path, const std::function<void(const ImportProgress &)> &onRow)
{
    ImportProgress progress;
    progress.encoding = encodingOf(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    const LongWork importing;
    // Built outside the try: an error while preparing or loading the table comes before any row,
    // so it gets no sentence about stored rows.
    Statements statements(m_connection);
    // Must be asked before the heading is read, or a file holding only a heading would look empty
    // too.
    progress.emptyFile = file.atEnd();
    file.readLine(); // the heading is never imported, a byte-order mark with it
    try {
        readRows(file, statements, progress, onRow);
    } catch (const ConversionError &error) {
        throw ConversionError(error.text() + QLatin1Char(' ') + storedBefore(progress));
    } catch (const DatabaseError &error) {
        throw DatabaseError(error.text() + QLatin1Char(' ') + storedBefore(progress));
    }
    // readLine does not throw when a read fails, it returns an empty array; without this check an
    // import cut short would pass for a complete one.
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Erro ao ler o arquivo \"%1\": %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    qCInfo(log::products) << "importação concluída:" << progress.rowsRead << "linhas," << progress.inserted
                          << "incluídas," << progress.updated << "alteradas," << progress.unchanged
                          << "sem alteração," << progress.skipped << "ignoradas";
    return progress;
}

void ProdutoAgregarImportacao::readRows(QFile &file, Statements &statements, ImportProgress &progress,
    const std::function<void(const ImportProgress &)> &onRow)
{
    int lineNumber = 1;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = withoutLineEnd(file.readLine(), progress.encoding);
        // Only a line with no characters at all ends the import; one made of spaces goes on to the
        // conversion and is refused for its empty ID.
        if (line.isEmpty()) {
            progress.blankLine = lineNumber;
            break;
        }
        LongWork::pulse();
        // The whole line is converted before anything is stored, so a bad field leaves no part of
        // its row behind. The row is counted as read only after this succeeds.
        store(convertImportFields(splitImportLine(line), lineNumber), statements, progress);
        ++progress.rowsRead;
        if (onRow)
            onRow(progress);
    }
    // The blank line ends the import; what follows it is only counted, so that the user learns of it.
    while (progress.blankLine > 0 && !file.atEnd()) {
        if (!withoutLineEnd(file.readLine(), progress.encoding).trimmed().isEmpty())
            ++progress.rowsNotRead;
    }
}

void ProdutoAgregarImportacao::store(
    const AgregarFileRow &row, Statements &statements, ImportProgress &progress)
{
    db::SqlStatement &lookup = statements.lookup;
    if (row.codigo == 0) {
        ++progress.skipped;
        return;
    }
    lookup.bindDouble(QStringLiteral("CODIGO_AGREGAR"), row.codigo);
    lookup.open();
    const bool known = !lookup.eof();
    // Both blocks take the same value parameters; only the update also needs the key of the row
    // found.
    db::SqlStatement &block = known ? statements.update : statements.insert;
    const StoredValues values = storedValuesOf(row);
    bool unchanged = false;
    if (known) {
        const QVariant key = lookup.value(QStringLiteral("ID_PRODUTO_AGREGAR"));
        block.bindVariant(QStringLiteral("id_produto_agregar"), key);
        // The key is read while the lookup is still open, and the comparison comes before
        // storedByCode receives this row, which would otherwise be compared with itself.
        unchanged = statements.holds(key.toLongLong(), row.codigo, values);
    }
    lookup.close();
    block.bindDouble(QStringLiteral("codigo_agregar"), row.codigo);
    block.bindString(QStringLiteral("descricao"), row.descricao);
    block.bindString(QStringLiteral("especie"), row.especie);
    block.bindString(QStringLiteral("tipo"), row.tipo);
    block.bindDouble(QStringLiteral("aliquota"), row.aliquota);
    block.bindString(QStringLiteral("sexo"), row.sexo);
    block.bindDouble(QStringLiteral("pauta"), row.pauta);
    block.execute();
    // Recorded and counted only after the block has run, so a row that fails appears neither here
    // nor in the totals.
    statements.storedByCode.insert(row.codigo, values);
    ++(!known ? progress.inserted : unchanged ? progress.unchanged : progress.updated);
}

} // namespace agregar::products
