// Usage: bench_print_statements COMPANY FIRST_DAY LAST_DAY [--product-list]   (days as yyyy-mm-dd)
// Prints the nine export statements translated for the embedded database, with their
// parameters written in as literals, one statement per ";", for the sqlite3 shell.
// --product-list prints the configuration window's product list instead, alone, as its load
// binds it, for the product list's baseline.

#include "db/OracleDialect.h"
#include "export/ExportStatements.h"
#include "products/ProductStatements.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

#include <cstdio>

namespace {

using StatementLines = const QStringList &(*)();

const StatementLines kExportStatements[] = {
    agregar::exporting::Q_ValidaProdutosMateriaPrima,
    agregar::exporting::Q_ValidaProdutosAgregar,
    agregar::exporting::Q_ExpEmpresas,
    agregar::exporting::Q_ExpProdutos,
    agregar::exporting::Q_ExpNotasEnt,
    agregar::exporting::Q_ExpNotasEntFilho,
    agregar::exporting::Q_ExpNotasSai,
    agregar::exporting::Q_ExpNotasSaiFilho,
    agregar::exporting::qryEmpresa,
};

// The literal for each named parameter, as the export binds it.
QString literalFor(const QString &name, const QString &company, const QDate &first, const QDate &last)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("CODIGO_EMPRESA"))
        return company;
    const QDate date = upper == QLatin1String("DATA_INI") ? first : last;
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00'");
}

// Replaces each "?" outside quotes by the next literal.
QString withLiterals(const agregar::db::SqliteStatement &statement, const QString &company,
    const QDate &first, const QDate &last)
{
    QString text;
    qsizetype next = 0;
    QChar quote;
    for (const QChar c : statement.sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?') && next < statement.parameterNames.size()) {
            text += literalFor(statement.parameterNames.at(next++), company, first, last);
            continue;
        }
        text += c;
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool withProductList = args.removeAll(QStringLiteral("--product-list")) > 0;
    const QDate first = args.size() == 4 ? QDate::fromString(args.at(2), Qt::ISODate) : QDate();
    const QDate last = args.size() == 4 ? QDate::fromString(args.at(3), Qt::ISODate) : QDate();
    if (!first.isValid() || !last.isValid() || args.at(1).toInt() <= 0) {
        std::fputs("usage: bench_print_statements COMPANY FIRST_DAY LAST_DAY [--product-list] (yyyy-mm-dd)\n",
            stderr);
        return 2;
    }
    const QList<StatementLines> statements = withProductList
        ? QList<StatementLines> { agregar::products::Q_Produtos }
        : QList<StatementLines>(std::cbegin(kExportStatements), std::cend(kExportStatements));
    QTextStream out(stdout);
    for (const StatementLines lines : statements) {
        const agregar::db::SqliteTranslation translation
            = agregar::db::translateOracleToSqlite(lines().join(QLatin1Char('\n')));
        for (const agregar::db::SqliteStatement &statement : translation.statements)
            out << withLiterals(statement, args.at(1), first, last) << ";\n";
    }
    return 0;
}
