#include "products/ProdutoAgregarImportacao.h"

#include "db/SqlStatement.h"
#include "host/AgregarError.h"
#include "host/Cp1252.h"

#include <QFile>

namespace agregar::products {
namespace {

constexpr int kFieldCount = 8;

const QStringList kLookup = {QStringLiteral("SELECT ID_PRODUTO_AGREGAR "),
                             QStringLiteral("  FROM vorta_ven.produto_agregar"),
                             QStringLiteral(" WHERE CODIGO_AGREGAR = :CODIGO_AGREGAR")};

const QStringList kInsertBlock = {
    QStringLiteral("BEGIN"),
    QStringLiteral("  insert into vorta_ven.produto_agregar    "),
    QStringLiteral("                          (codigo_agregar, "),
    QStringLiteral("                           descricao,      "),
    QStringLiteral("                           especie,        "),
    QStringLiteral("                           tipo,           "),
    QStringLiteral("                           aliquota,       "),
    QStringLiteral("                           sexo,           "),
    QStringLiteral("                           pauta)          "),
    QStringLiteral("                        values             "),
    QStringLiteral("                          (:codigo_agregar,"),
    QStringLiteral("                           :descricao,     "),
    QStringLiteral("                           :especie,       "),
    QStringLiteral("                           :tipo,          "),
    QStringLiteral("                           :aliquota,      "),
    QStringLiteral("                           :sexo,          "),
    QStringLiteral("                           :pauta);        "),
    QStringLiteral("  COMMIT;"),
    QStringLiteral("END;"),
};

const QStringList kUpdateBlock = {
    QStringLiteral("BEGIN"),
    QStringLiteral("  update vorta_ven.produto_agregar "),
    QStringLiteral("     set id_produto_agregar = :id_produto_agregar, "),
    QStringLiteral("         codigo_agregar = :codigo_agregar, "),
    QStringLiteral("         descricao = :descricao, "),
    QStringLiteral("         especie = :especie, "),
    QStringLiteral("         tipo = :tipo, "),
    QStringLiteral("         aliquota = :aliquota, "),
    QStringLiteral("         sexo = :sexo, "),
    QStringLiteral("         pauta = :pauta  "),
    QStringLiteral("   where id_produto_agregar = :id_produto_agregar; "),
    QStringLiteral("  COMMIT;"),
    QStringLiteral("END;"),
};

bool isBlankOrControl(QChar ch)
{
    return ch.unicode() <= 32;
}

QString upperTrimmed(const QString &text)
{
    const QString upper = text.toUpper();
    qsizetype begin = 0;
    qsizetype end = upper.size();
    while (begin < end && isBlankOrControl(upper.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(upper.at(end - 1)))
        --end;
    return upper.mid(begin, end - begin);
}

// A field can be a whole line of something else (binary data, a line megabytes long): the message
// names its start only, so that it stays readable.
constexpr qsizetype kQuotedTextLimit = 40;

[[noreturn]] void throwNotANumber(const QString &text, int lineNumber)
{
    const QString quoted
        = text.size() > kQuotedTextLimit ? text.left(kQuotedTextLimit) + QStringLiteral("...") : text;
    throw ConversionError(
        QStringLiteral("'%1' não é um valor numérico válido (linha %2 do arquivo).").arg(quoted).arg(lineNumber));
}

double localeNumber(const QString &text, const FormatSettings &settings, int lineNumber)
{
    double value = 0;
    if (!settings.toDouble(text, &value))
        throwNotANumber(text, lineNumber);
    return value;
}

double commaOrPointNumber(const QString &text, int lineNumber)
{
    double value = 0;
    if (parseDecimal(text, QLatin1Char(','), &value) || parseDecimal(text, QLatin1Char('.'), &value))
        return value;
    throwNotANumber(text, lineNumber);
}

QString withoutLineEnd(QByteArray line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return cp1252::decode(line);
}

} // namespace

QStringList splitImportLine(const QString &line)
{
    QStringList fields;
    qsizetype position = -1;
    for (int field = 0; field < kFieldCount; ++field) {
        ++position; // skips the character that ended the previous field
        QString text;
        while (position < line.size() && line.at(position) != QLatin1Char(';') && line.at(position).unicode() >= 32) {
            text.append(line.at(position));
            ++position;
        }
        text.remove(QLatin1Char('"'));
        fields << text;
    }
    return fields;
}

AgregarFileRow convertImportFields(const QStringList &fields, const FormatSettings &settings, int lineNumber)
{
    AgregarFileRow row;
    row.id = localeNumber(fields.value(0), settings, lineNumber);
    row.codigo = localeNumber(fields.value(1), settings, lineNumber);
    row.descricao = upperTrimmed(fields.value(2));
    row.especie = upperTrimmed(fields.value(3));
    row.tipo = upperTrimmed(fields.value(4));
    row.aliquota = commaOrPointNumber(fields.value(5), lineNumber);
    row.sexo = upperTrimmed(fields.value(6));
    row.pauta = commaOrPointNumber(fields.value(7), lineNumber);
    return row;
}

ProdutoAgregarImport::ProdutoAgregarImport(db::DatabaseConnection &connection, FormatSettings settings)
    : m_connection(connection)
    , m_settings(std::move(settings))
{
}

ImportProgress ProdutoAgregarImport::run(const QString &path,
                                         const std::function<void(const ImportProgress &)> &onRow)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(path, file.errorString()));
    ImportProgress progress;
    // The code lookup is one statement reused for every row; each store block is made anew.
    db::SqlStatement lookup(m_connection, kLookup);
    file.readLine(); // the heading is never imported
    for (int lineNumber = 2; !file.atEnd(); ++lineNumber) {
        const QString line = withoutLineEnd(file.readLine());
        if (line.isEmpty())
            break;
        store(convertImportFields(splitImportLine(line), m_settings, lineNumber), lookup, progress);
        ++progress.rowsRead;
        if (onRow)
            onRow(progress);
    }
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(path, file.errorString()));
    return progress;
}

void ProdutoAgregarImport::store(const AgregarFileRow &row, db::SqlStatement &lookup, ImportProgress &progress)
{
    if (row.codigo == 0) {
        ++progress.skipped;
        return;
    }
    lookup.bindDouble(QStringLiteral("CODIGO_AGREGAR"), row.codigo);
    lookup.open();
    const bool known = !lookup.eof();
    db::SqlStatement block(m_connection, known ? kUpdateBlock : kInsertBlock);
    if (known)
        block.bindVariant(QStringLiteral("id_produto_agregar"), lookup.value(QStringLiteral("ID_PRODUTO_AGREGAR")));
    lookup.close();
    block.bindDouble(QStringLiteral("codigo_agregar"), row.codigo);
    block.bindString(QStringLiteral("descricao"), row.descricao);
    block.bindString(QStringLiteral("especie"), row.especie);
    block.bindString(QStringLiteral("tipo"), row.tipo);
    block.bindDouble(QStringLiteral("aliquota"), row.aliquota);
    block.bindString(QStringLiteral("sexo"), row.sexo);
    block.bindDouble(QStringLiteral("pauta"), row.pauta);
    block.execute();
    ++(known ? progress.updated : progress.inserted);
}

} // namespace agregar::products
