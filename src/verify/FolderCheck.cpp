#include "verify/FolderCheck.h"

#include "base/AgregarError.h"
#include "base/FileSystem.h"
#include "base/LongWork.h"
#include "verify/CrossRules_p.h"
#include "verify/FieldChecks_p.h"
#include "verify/Findings_p.h"
#include "verify/KeyTable_p.h"
#include "verify/LineReader_p.h"
#include "verify/Totals_p.h"
#include "verify/Words_p.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace agregar::verify {

using namespace format;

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
LineCut reportedCut(FileFindings &file, const ParsedLine &line)
{
    const FileShape &shape = *file.shape;
    LineCut cut = cutOf(shape, line.text);
    if (cut.fit == LineFit::Nominal)
        return cut;
    const int length = int(line.text.size());
    const QString lengths
        = QStringLiteral("linha com %1 caracteres; o leiaute tem %2").arg(length).arg(shape.nominalLength);
    const QString rule = QStringLiteral("comprimento da linha");
    if (cut.fit == LineFit::Short)
        file.addIssue(rule, CheckSeverity::Error, &line, -1, length + 1, 0,
            lengths + QStringLiteral(" (linha incompleta)"));
    if (cut.fit == LineFit::Unexplained)
        file.addIssue(rule, CheckSeverity::Error, &line, -1, shape.nominalLength + 1,
            length - shape.nominalLength, lengths + QStringLiteral(" e nenhum campo pode crescer tanto"));
    if (cut.ambiguous)
        file.addIssue(QStringLiteral("campos crescidos"), CheckSeverity::Warning, &line, -1, 0, 0,
            lengths
                + QStringLiteral(
                    ": mais de um campo pode ter crescido; mostrado o primeiro que explica o excesso"));
    return cut;
}

// The fields the line holds whole, in layout order.
void sliceLine(ParsedLine &line, const FileShape &shape, const LineCut &cut)
{
    // Nearly every line has its layout's length, and then the layout's fields, shared: kept from
    // the line this one takes the place of, without touching their count of users.
    if (cut.fit == LineFit::Nominal) {
        if (line.fields.constData() != shape.nominalSlices.constData())
            line.fields = shape.nominalSlices;
        return;
    }
    const QList<int> &widths = cut.widths;
    line.fields = QList<Slice>();
    int start = 0;
    for (int i = 0; i < widths.size() && start + widths.at(i) <= line.text.size(); ++i) {
        line.fields.append({ start, widths.at(i) });
        start += widths.at(i);
    }
}

// The line checked before, and which of its fields had no finding: consecutive lines share most
// values (the items of one invoice), and an equal field of a clean one is clean as well.
struct PreviousLine
{
    ParsedLine line { 0, QString(), {} };
    quint64 clean = 0;
};

// Lines of the layout's length hold their fields at the same places: they are compared whole,
// four characters at a time, without a branch, into a bit for each stretch that differs. A field
// that a differing stretch of its own lies in changed; one whose differing stretches it shares
// with a neighbour is compared by itself. (The last word may straddle two stretches and mark
// both: a field taken as changed is only checked again.)
quint64 unchangedInPlace(const FileShape &shape, const ParsedLine &line, const ParsedLine &before)
{
    const char *left = reinterpret_cast<const char *>(line.text.data());
    const char *right = reinterpret_cast<const char *>(before.text.data());
    const qsizetype bytes = line.text.size() * qsizetype(sizeof(QChar));
    quint64 differing = 0;
    quint64 stretch = 1;
    qsizetype at = 0;
    for (; at + 8 <= bytes; at += 8, stretch <<= 1)
        differing |= wordAt(left + at) != wordAt(right + at) ? stretch : 0;
    if (at < bytes)
        differing |= wordAt(left + bytes - 8) != wordAt(right + bytes - 8) ? stretch | (stretch >> 1) : 0;
    const qsizetype fields = shape.stretchesOfField.size();
    const quint64 *stretches = shape.stretchesOfField.constData();
    const quint64 *own = shape.ownStretchesOfField.constData();
    const Slice *slices = shape.nominalSlices.constData();
    quint64 unchanged = 0;
    for (int i = 0; i < fields; ++i) {
        const quint64 differs = differing & stretches[i];
        if (differs == 0
            || (!(differs & own[i])
                && sameText(QStringView(line.text.constData() + slices[i].start, slices[i].length),
                    QStringView(before.text.constData() + slices[i].start, slices[i].length))))
            unchanged |= quint64(1) << i;
    }
    return unchanged;
}

// Fields with the same text in both lines; inPlace: both have the layout's length. Lines of other
// lengths field by field, as they were cut.
quint64 unchangedFields(
    const FileShape &shape, const ParsedLine &line, const ParsedLine &before, bool inPlace)
{
    if (inPlace && shape.comparedInPlace)
        return unchangedInPlace(shape, line, before);
    quint64 unchanged = 0;
    const qsizetype both = std::min(line.fields.size(), before.fields.size());
    for (int i = 0; i < both; ++i) {
        if (sameText(line.value(i), before.value(i)))
            unchanged |= quint64(1) << i;
    }
    return unchanged;
}

FieldsChecked checkLine(
    FileFindings &file, ParsedLine &line, const PreviousLine &previous, bool mayHoldControls)
{
    if (line.text.isEmpty()) {
        line.fields = QList<Slice>();
        file.addIssue(QStringLiteral("linha vazia"), CheckSeverity::Error, &line, -1, 0, 0,
            QStringLiteral("linha vazia"));
        return {};
    }
    if (mayHoldControls)
        checkControls(file, line);
    sliceLine(line, *file.shape, reportedCut(file, line));
    FieldsChecked checked;
    checked.inPlace = line.text.size() == file.shape->nominalLength
        && previous.line.text.size() == file.shape->nominalLength;
    checked.unchanged = unchangedFields(*file.shape, line, previous.line, checked.inPlace);
    const quint64 cleanBefore = previous.clean & checked.unchanged;
    const int fields = int(line.fields.size());
    for (int i = 0; i < fields; ++i) {
        const quint64 bit = quint64(1) << i;
        if (cleanBefore & bit)
            checked.clean |= bit;
        else if (const MaybeFinding finding = fieldFinding(file.shape->fields.at(i), line.value(i)))
            file.addFieldIssue(line, i, *finding);
        else
            checked.clean |= bit;
    }
    return checked;
}

// An item is one per invoice and item number: its key must not repeat, even with other values.
// Any other line must not repeat whole.
bool keyedByItem(const FileShape &shape, const ParsedLine &line)
{
    return shape.itemNumber >= 0 && !line.value(shape.itemNumber).isNull();
}

bool sameItem(const FileShape &shape, const ParsedLine &a, const ParsedLine &b)
{
    if (!keyedByItem(shape, a) || !keyedByItem(shape, b))
        return false;
    for (const int field : { shape.number, shape.emission, shape.document, shape.itemNumber }) {
        if (a.value(field) != b.value(field))
            return false;
    }
    return true;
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

    void noteRead(const RawLine &raw, qint64 number);
    DecodedLine decode(const RawLine &raw, qint64 number, QString room);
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
        if (withBom)
            file.addLineIssue(QStringLiteral("BOM"), CheckSeverity::Error, 1,
                QStringLiteral("o arquivo começa com a marca BOM do UTF-8 (bytes EF BB BF), que o AGREGAR-RS "
                               "leria como parte da primeira linha"));
    }
};

// Keeps what the reading of each line tells: its line end.
void ReadingNotes::noteRead(const RawLine &raw, qint64 number)
{
    lastEnd = raw.end;
    if (raw.end == LineEnd::Lf && lfOnly++ == 0)
        firstLfOnly = number;
}

DecodedLine ReadingNotes::decode(const RawLine &raw, qint64 number, QString room)
{
    DecodedLine decoded = decodeLine(raw.bytes, std::move(room));
    if (decoded.utf8 && utf8Lines++ == 0) {
        firstUtf8 = ParsedLine { number, decoded.text, {} };
        firstUtf8Position = 1 + int(std::find_if(decoded.text.cbegin(), decoded.text.cend(), [](QChar ch) {
            return ch.unicode() >= 0x80;
        }) - decoded.text.cbegin());
    }
    return decoded;
}

void openToCheck(fs::File &input, const QString &path)
{
    if (const fs::Failure failure = input.open(path, fs::File::Mode::ReadOnly))
        throw FileError(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(path), failure.text()));
}

// Wider than any line the layout explains, even in UTF-8; a longer line is told by its length.
qsizetype keptBytes(const FileShape &shape)
{
    return 4 * (shape.nominalLength + kMaxGrowth);
}

ParsedLine cutLine(const FileShape &shape, qint64 number, QString text)
{
    ParsedLine line { number, std::move(text), {} };
    sliceLine(line, shape, cutOf(shape, line.text));
    return line;
}

void tellPending(
    FileFindings &file, const PendingFinding &pending, const ParsedLine &line, const QString &earlier)
{
    const FileShape &shape = *file.shape;
    const bool entries = shape.fileName == layoutNotasEntFilho().fileName;
    const QString headers = entries ? layoutNotasEnt().fileName : layoutNotasSai().fileName;
    switch (pending.kind) {
    case Revisit::Repeat:
        if (line.text == earlier)
            file.addIssue(QStringLiteral("linha repetida"), CheckSeverity::Error, &line, -1, 1,
                int(line.text.size()),
                QStringLiteral("linha repetida (igual à linha %1)").arg(pending.other));
        else if (sameItem(shape, line, cutLine(shape, pending.other, earlier)))
            file.addFieldIssue(line, shape.itemNumber,
                error(
                    QStringLiteral("item repetido: mesma nota, data, CNPJ/CPF e número do item da linha %1, "
                                   "com outros valores")
                        .arg(pending.other)),
                QStringLiteral("item repetido"));
        return; // else only the digests matched
    case Revisit::ItemWithoutHeader:
        file.addFieldIssue(line, shape.number,
            { entries ? CheckSeverity::Warning : CheckSeverity::Error,
                QStringLiteral("item sem nota no %1 com o mesmo número, data e CNPJ/CPF").arg(headers) },
            QStringLiteral("itens sem nota"));
        return;
    case Revisit::NumberCut:
        file.addFieldIssue(line, shape.number,
            error(QStringLiteral("número da nota com mais de 6 dígitos: no %1 ficou %2")
                      .arg(headers, line.value(shape.number).left(6))),
            QStringLiteral("número da nota cortado"));
        return;
    }
}

// Reads the file again up to its last pending line, keeping the earlier lines that pending repeats
// name, and tells each pending finding at its line.
void revisitFile(FileFindings &file, const QString &path)
{
    QList<PendingFinding> pending = std::exchange(file.pending, {});
    if (pending.isEmpty())
        return;
    std::sort(pending.begin(), pending.end(),
        [](const PendingFinding &a, const PendingFinding &b) { return a.line < b.line; });
    QList<quint32> earlier;
    for (const PendingFinding &each : std::as_const(pending)) {
        if (each.kind == Revisit::Repeat)
            earlier.append(each.other);
    }
    std::sort(earlier.begin(), earlier.end());
    QHash<quint32, QString> kept;
    fs::File input;
    openToCheck(input, path);
    LineReader reader(input, path, keptBytes(*file.shape));
    RawLine raw;
    auto next = pending.cbegin();
    for (qint64 number = 1; next != pending.cend() && reader.next(raw); ++number) {
        LongWork::pulse();
        const bool wanted = next->line == number;
        const bool keep = std::binary_search(earlier.cbegin(), earlier.cend(), quint32(number));
        if (!wanted && !keep)
            continue;
        QString text = decodeLine(raw.bytes).text;
        if (keep)
            kept.insert(quint32(number), text);
        if (!wanted)
            continue;
        const ParsedLine line = cutLine(*file.shape, number, std::move(text));
        for (; next != pending.cend() && next->line == number; ++next)
            tellPending(file, *next, line, kept.value(next->other));
    }
}

// One file, line by line: each line against its layout, against the lines before it and, through
// the cross rules, against the other files.
void checkFile(CrossRules &cross, FileFindings &file, const QString &path)
{
    fs::File input;
    openToCheck(input, path);
    const FileShape &shape = *file.shape;
    cross.startFile(file);
    const qsizetype keepBytes = keptBytes(shape);
    // Large reads: fewer calls into the system for files of hundreds of megabytes.
    LineReader reader(input, path, keepBytes, 1 << 20);
    KeyStore repeats(file.limits->memoryRecords);
    FileTotals totals(shape, *file.result);
    ReadingNotes notes;
    RawLine raw;
    ParsedLine line { 0, QString(), {} };
    PreviousLine previous;
    LineKeys keys;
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
            previous.clean = 0;
            continue;
        }
        line.number = number;
        DecodedLine decoded = notes.decode(raw, number, std::move(line.text));
        line.text = std::move(decoded.text);
        const FieldsChecked fields = checkLine(file, line, previous, decoded.mayHoldControls);
        std::swap(previous.line, line);
        previous.clean = fields.clean;
        const ParsedLine &checked = previous.line;
        if (checked.text.isEmpty())
            continue;
        keys = keysOf(shape, checked, fields.unchanged, keys);
        totals.addLine(checked, fields, keys.emissionDay);
        // The repeats of lines that name an invoice are found among its headers or items.
        if (keys.invoice == 0)
            repeats.add(digestOf(QStringView(checked.text)), lineValue(number), 0);
        cross.checkLine(file, checked, keys);
    }
    file.result->lines = number;
    file.result->sha256 = reader.sha256();
    if (number == 0)
        file.addFileIssue(CheckSeverity::Error, QStringLiteral("arquivo vazio"));
    notes.withBom = reader.byteOrderMark();
    notes.report(file, number);
    // Of the lines of one digest, each after the first is a suspected repeat of it.
    repeats.resolve([&file](const std::vector<KeyRecord> &records) {
        for (size_t first = 0; first < records.size();) {
            size_t next = first + 1;
            for (; next < records.size() && records.at(next).digest == records.at(first).digest; ++next)
                file.addPending({ records.at(next).line, records.at(first).line, Revisit::Repeat });
            first = next;
        }
    });
    cross.endFile(file);
    revisitFile(file, path);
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

    QStringList paths;
    QStringList inFolder;
    for (const FileShape &shape : fileShapes()) {
        paths << findAgregarFile(dir, shape.fileName);
        if (!paths.last().isEmpty())
            inFolder << shape.fileName;
    }
    CrossRules cross(limits, inFolder);
    // Kept to the end: findings of a file may be told when a later one was read.
    std::vector<FileFindings> findings;
    findings.reserve(size_t(fileShapes().size()));
    bool any = false;
    for (int i = 0; i < fileShapes().size(); ++i) {
        const FileShape &shape = fileShapes().at(i);
        const QString &path = paths.at(i);
        if (path.isEmpty() || !isWanted(shape.fileName, fileNames))
            continue;
        check.files[i].present = true;
        any = true;
        findings.push_back({ &shape, &check.files[i], &limits, {} });
        FileFindings &file = findings.back();
        file.revisit = [path](FileFindings &pending) { revisitFile(pending, path); };
        checkFile(cross, file, path);
    }
    if (!any)
        throw FileError(QStringLiteral("Nenhum arquivo do AGREGAR-RS encontrado em %1")
                            .arg(QDir::toNativeSeparators(folder)));
    cross.finish();
    for (FileCheck &file : check.files)
        sortIssues(file);
    return check;
}

} // namespace agregar::verify
