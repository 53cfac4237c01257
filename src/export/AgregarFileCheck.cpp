#include "export/AgregarFileCheck.h"

#include "base/AgregarError.h"
#include "base/FileSystem.h"
#include "base/LongWork.h"
#include "export/FileCheckCrossRules_p.h"
#include "export/FileCheckFieldRules_p.h"
#include "export/FileCheckFindings_p.h"
#include "export/FileCheckKeyTable_p.h"
#include "export/FileCheckLineReader_p.h"
#include "export/FileCheckTotals_p.h"

#include <QDir>

#include <algorithm>
#include <optional>
#include <utility>

namespace agregar::exporting {

using namespace filecheck;

namespace {

QString controlName(QChar ch)
{
    if (ch == u'\t')
        return QStringLiteral("tabulação");
    if (ch == u'\r')
        return QStringLiteral("CR");
    return QStringLiteral("código %1").arg(ch.unicode());
}

void checkControls(FileFindings &file, const ParsedLine &line)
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
QList<int> fieldWidths(FileFindings &file, const ParsedLine &line)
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

void checkLine(FileFindings &file, ParsedLine &line)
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

    void noteRead(RawLine &raw, qint64 number);
    QString decode(const RawLine &raw, qint64 number);
    void report(FileFindings &file, qint64 lineCount) const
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

// Keeps what the reading of each line tells: its line end, a BOM at the start of the file.
void ReadingNotes::noteRead(RawLine &raw, qint64 number)
{
    if (number == 1 && raw.bytes.startsWith("\xEF\xBB\xBF")) {
        withBom = true;
        raw.bytes.remove(0, 3);
        raw.length -= 3;
    }
    lastEnd = raw.end;
    if (raw.end == LineEnd::Lf && lfOnly++ == 0)
        firstLfOnly = number;
}

QString ReadingNotes::decode(const RawLine &raw, qint64 number)
{
    DecodedLine decoded = decodeLine(raw.bytes, withBom);
    if (decoded.utf8 && utf8Lines++ == 0) {
        firstUtf8 = ParsedLine { number, decoded.text, {} };
        firstUtf8Position = 1 + int(std::find_if(decoded.text.cbegin(), decoded.text.cend(), [](QChar ch) {
            return ch.unicode() >= 0x80;
        }) - decoded.text.cbegin());
    }
    return std::move(decoded.text);
}

// One file, line by line: each line against its layout, against the lines before it and, through
// the cross rules, against the other files.
void checkFile(CrossRules &cross, FileFindings &file, const QString &path)
{
    fs::File input;
    if (const fs::Failure failure = input.open(path, fs::File::Mode::ReadOnly))
        throw FileError(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(path), failure.text()));
    const FileShape &shape = *file.shape;
    cross.startFile(file);
    // Wider than any line the layout explains, even in UTF-8; a longer line is told by its length.
    const qsizetype keepBytes = 4 * (shape.nominalLength + kMaxGrowth);
    LineReader reader(input, path, keepBytes);
    KeyTable seenLines(file.limits->trackedKeys);
    FileTotals totals(shape, *file.result, *file.limits);
    ReadingNotes notes;
    RawLine raw;
    qint64 number = 0;
    while (reader.next(raw)) {
        // A window that checks the files stays served (LongWork); elsewhere this costs nothing.
        LongWork::pulse();
        notes.noteRead(raw, ++number);
        if (raw.length > keepBytes) {
            file.addLineIssue(QStringLiteral("comprimento da linha"), CheckSeverity::Error, number,
                QStringLiteral("linha com %1 bytes, muito além dos %2 caracteres do leiaute; não conferida")
                    .arg(raw.length)
                    .arg(shape.nominalLength));
            continue;
        }
        ParsedLine line { number, notes.decode(raw, number), {} };
        checkLine(file, line);
        if (line.text.isEmpty())
            continue;
        totals.addLine(line);
        const quint64 digest = digestOf(line.text);
        if (const quint32 *first = seenLines.find(digest))
            file.addIssue(QStringLiteral("linha repetida"), CheckSeverity::Error, &line, -1, 1,
                int(line.text.size()), QStringLiteral("linha repetida (igual à linha %1)").arg(*first));
        else
            seenLines.insert(digest, lineValue(number));
        cross.checkLine(file, line);
    }
    file.result->lines = number;
    file.result->sha256 = reader.sha256();
    totals.finish();
    if (number == 0)
        file.addFileIssue(CheckSeverity::Error, QStringLiteral("arquivo vazio"));
    notes.report(file, number);
    if (seenLines.overflowed())
        file.addFileIssue(CheckSeverity::Warning,
            QStringLiteral(
                "linhas repetidas procuradas só entre as primeiras %1 linhas diferentes (limite de memória)")
                .arg(seenLines.capacity()));
    cross.endFile(shape);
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

QDate FolderCheck::firstEmission() const
{
    QDate first;
    for (const FileCheck &file : files) {
        if (file.firstEmission.isValid() && (!first.isValid() || file.firstEmission < first))
            first = file.firstEmission;
    }
    return first;
}

QDate FolderCheck::lastEmission() const
{
    QDate last;
    for (const FileCheck &file : files) {
        if (file.lastEmission.isValid() && (!last.isValid() || file.lastEmission > last))
            last = file.lastEmission;
    }
    return last;
}

FolderCheck checkAgregarFolder(const QString &folder, const QStringList &fileNames, const CheckLimits &limits)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw FileError(QStringLiteral("Pasta não encontrada: %1").arg(QDir::toNativeSeparators(folder)));
    FolderCheck check { folder, {} };
    for (const FileShape &shape : fileShapes()) {
        FileCheck file;
        file.fileName = shape.fileName;
        check.files.append(file);
    }

    CrossRules cross(limits);
    bool any = false;
    QStringList inFolder;
    for (int i = 0; i < fileShapes().size(); ++i) {
        const FileShape &shape = fileShapes().at(i);
        const QString path = findAgregarFile(dir, shape.fileName);
        if (!path.isEmpty())
            inFolder << shape.fileName;
        if (path.isEmpty() || !isWanted(shape.fileName, fileNames))
            continue;
        check.files[i].present = true;
        any = true;
        FileFindings file { &shape, &check.files[i], &limits, {} };
        checkFile(cross, file, path);
    }
    if (!any)
        throw FileError(QStringLiteral("Nenhum arquivo do AGREGAR-RS encontrado em %1")
                            .arg(QDir::toNativeSeparators(folder)));
    cross.finish(inFolder);
    for (FileCheck &file : check.files)
        sortIssues(file);
    return check;
}

} // namespace agregar::exporting
