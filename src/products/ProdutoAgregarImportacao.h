#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QFile;

namespace agregar::db {
class DatabaseConnection;
class SqlStatement;
} // namespace agregar::db

namespace agregar::products {

// One row of the state's AGREGAR product file, converted.
struct AgregarFileRow
{
    double id = 0; // the file's own ID column; never stored
    double codigo = 0; // the state's AGREGAR code
    QString descricao;
    QString especie;
    QString tipo;
    double aliquota = 0;
    QString sexo;
    double pauta = 0;
};

// How the file's bytes are read: a UTF-8 byte-order mark or valid UTF-8 holding non-ASCII bytes
// means UTF-8, anything else Windows-1252.
enum class ImportEncoding { Windows1252, Utf8 };

struct ImportProgress
{
    int rowsRead = 0;
    int inserted = 0;
    int updated = 0; // rows whose code was in the table, with other values
    int unchanged = 0; // rows whose code was in the table with these very values
    int skipped = 0; // rows with code 0
    ImportEncoding encoding = ImportEncoding::Windows1252;
    bool emptyFile = false; // not even a heading line
    int blankLine = 0; // the line number of the blank line that ended the import; 0 when none did
    int rowsNotRead = 0; // the non-blank lines after that blank line
};

QString encodingName(ImportEncoding encoding);
// The text shown at the end of an import: counts, encoding, rows left unread, or that nothing was
// imported.
QString importSummary(const ImportProgress &progress);

// Splits a line into its eight fields: a semicolon or any character below code 32 ends a field,
// double quotes are dropped wherever they stand, missing fields are empty, extra ones ignored.
QStringList splitImportLine(const QString &line);

// Converts the eight fields of line lineNumber (1-based, as in the file). Fields 1 and 2 are whole
// numbers, whatever the locale; fields 6 and 8 are read with a comma, then with a point.
// Texts are upper-cased and trimmed. Throws ConversionError naming the text and the line.
AgregarFileRow convertImportFields(const QStringList &fields, int lineNumber);

// Brings the AGREGAR product table up to date from the state's file (Windows-1252 or UTF-8, CR LF
// or LF): line 1 is a heading; rows end at the first empty line; a code already in the table
// updates that row (counted as changed only when its values differ), any other is inserted; code 0
// is skipped; every row is committed by itself, so an error leaves the rows before it stored, and
// its text says how many. Throws FileError, ConversionError or DatabaseError.
class ProdutoAgregarImportacao
{
public:
    explicit ProdutoAgregarImportacao(db::DatabaseConnection &connection);

    static ImportEncoding encodingOf(const QString &path);

    // onRow is called after every row read, for progress.
    ImportProgress run(const QString &path, const std::function<void(const ImportProgress &)> &onRow = {});

private:
    struct Statements;
    void readRows(QFile &file, Statements &statements, ImportProgress &progress,
        const std::function<void(const ImportProgress &)> &onRow);
    void store(const AgregarFileRow &row, Statements &statements, ImportProgress &progress);

    db::DatabaseConnection &m_connection;
};

} // namespace agregar::products
