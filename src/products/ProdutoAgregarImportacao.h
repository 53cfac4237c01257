#pragma once

#include "host/FormatSettings.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace agregar::db {
class DatabaseConnection;
class SqlStatement;
} // namespace agregar::db

namespace agregar::products {

// One row of the state's AGREGAR product file, converted.
struct AgregarFileRow
{
    double id = 0;     // the file's own ID column; never stored
    double codigo = 0; // the state's AGREGAR code
    QString descricao;
    QString especie;
    QString tipo;
    double aliquota = 0;
    QString sexo;
    double pauta = 0;
};

struct ImportProgress
{
    int rowsRead = 0;
    int inserted = 0;
    int updated = 0;
    int skipped = 0; // rows with code 0
};

// Splits a line into its eight fields: a semicolon or any character below code 32 ends a field,
// double quotes are dropped wherever they stand, missing fields are empty, extra ones ignored.
QStringList splitImportLine(const QString &line);

// Converts the eight fields of line lineNumber (1-based, as in the file). Numbers of fields 1 and 2
// use the locale's decimal separator; fields 6 and 8 are read with a comma, then with a point.
// Texts are upper-cased and trimmed. Throws ConversionError naming the text and the line.
AgregarFileRow convertImportFields(const QStringList &fields, const FormatSettings &settings, int lineNumber);

// Brings the AGREGAR product table up to date from the state's file (Windows-1252, CR LF or LF):
// line 1 is a heading; rows end at the first empty line; a code already in the table updates
// that row, any other is inserted; code 0 is skipped; every row is committed by itself, so an
// error leaves the rows before it stored. Throws FileError, ConversionError or DatabaseError.
class ProdutoAgregarImport
{
public:
    ProdutoAgregarImport(db::DatabaseConnection &connection, FormatSettings settings);

    // onRow is called after every row read, for progress.
    ImportProgress run(const QString &path, const std::function<void(const ImportProgress &)> &onRow = {});

private:
    void store(const AgregarFileRow &row, db::SqlStatement &lookup, ImportProgress &progress);

    db::DatabaseConnection &m_connection;
    FormatSettings m_settings;
};

} // namespace agregar::products
