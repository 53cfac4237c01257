/*
 * Compares the files of two folders and lists which lines were removed, added or changed.
 * compareAgregarFolders finds and reads each file on both sides, then hands the line lists to
 * compareLines, which pairs equal texts first and the leftovers by key. LineShape cuts a line into
 * its layout's fields, to build that key and to name the fields that differ. DifferenceSink
 * receives the results last, already in report order, because it lists only the first ones of each
 * kind and counts the rest.
 */
#include "export/AgregarFileComparison.h"

#include "base/AgregarError.h"
#include "base/FileSystem.h"
#include "export/FileCheckLineReader_p.h"
#include "export/FileLayouts.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <deque>
#include <limits>

namespace agregar::exporting {

using namespace filecheck;

namespace {

const QList<const FileLayout *> &allLayouts()
{
    // The order of this list is the order of the files in the result.
    static const QList<const FileLayout *> layouts = { &layoutEmpresas(), &layoutProdutos(),
        &layoutNotasEnt(), &layoutNotasEntFilho(), &layoutNotasSai(), &layoutNotasSaiFilho() };
    return layouts;
}

const FileLayout &layoutOf(const QString &fileName)
{
    // Names must match exactly, case included. compareAgregarFolders takes its names from these
    // same layouts, so it does not reach the throw.
    for (const FileLayout *layout : allLayouts()) {
        if (layout->fileName == fileName)
            return *layout;
    }
    throw AgregarError(QStringLiteral("Arquivo desconhecido: %1").arg(fileName));
}

int nominalLength(const FileLayout &layout)
{
    // Widths of 6, 14 and 3 give 23, so any text from position 24 on is excess.
    int length = 0;
    for (const FieldLayout &field : layout.fields)
        length += field.width;
    return length;
}

// The whole file in memory: pairing lines in any order needs both sides at hand. Line ends and
// encoding are left to the check; a line is compared by its text.
QStringList readLines(const QString &path)
{
    fs::File input;
    if (const fs::Failure failure = input.open(path, fs::File::Mode::ReadOnly))
        throw FileError(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(path), failure.text()));
    LineReader reader(input, path, std::numeric_limits<int>::max() / 4);
    QStringList lines;
    RawLine raw;
    while (reader.next(raw)) {
        // The list is empty only before the first line, the one place for a byte order mark. Left
        // in, it would make that line differ from the same line in a file without the mark.
        if (lines.isEmpty())
            stripBom(raw);
        lines << decodeLine(raw.bytes).text;
    }
    return lines;
}

// What identifies a line of one file, and how its fields are cut.
class LineShape
{
public:
    explicit LineShape(const FileLayout &layout)
        : m_layout(layout)
        , m_nominalLength(nominalLength(layout))
    {
        // The fields lie side by side, so each one starts where the widths before it end: widths
        // 6, 14 and 3 start at 0, 6 and 20. Key fields are kept by index, in layout order rather
        // than in the order of the key list.
        const QStringList keys = comparisonKeyColumns(layout.fileName);
        int start = 0;
        for (const FieldLayout &field : layout.fields) {
            m_starts << start;
            if (keys.contains(field.column))
                m_keyFields << int(m_starts.size() - 1);
            start += field.width;
        }
    }

    QString value(const QString &line, int field) const
    {
        // A line shorter than its layout is no error: mid() gives a cut or empty value for the
        // fields it does not reach.
        return line.mid(m_starts.at(field), m_layout.fields.at(field).width);
    }

    QString key(const QString &line) const
    {
        // Values are taken with their padding, so "000123" and "   123" are different keys and
        // their lines do not pair. With no key fields every line has the same empty key, and lines
        // would pair by order alone.
        QStringList values;
        for (const int field : m_keyFields)
            values << value(line, field);
        return values.join(QChar(0x1F));
    }

    QString keyText(const QString &line) const
    {
        QStringList parts;
        for (const int field : m_keyFields)
            parts << m_layout.fields.at(field).column + QLatin1Char(' ') + value(line, field);
        return parts.join(QStringLiteral(", "));
    }

    QList<FieldDifference> differences(const QString &oldLine, const QString &newLine) const
    {
        QList<FieldDifference> result;
        // The fields and the excess together cover the whole line, so two lines with different
        // texts yield at least one difference.
        for (int i = 0; i < m_layout.fields.size(); ++i) {
            const QString oldValue = value(oldLine, i);
            const QString newValue = value(newLine, i);
            // Starts count from 0 inside this class and from 1 in the result, with an inclusive
            // end: start 6 and width 14 become 7 to 20.
            if (oldValue != newValue)
                result.append({ m_layout.fields.at(i).column, m_starts.at(i) + 1,
                    m_starts.at(i) + m_layout.fields.at(i).width, oldValue, newValue });
        }
        // With a nominal length of 23, lines of 23 and 26 characters compare "" with three
        // characters and report positions 24 to 26.
        const QString oldExcess = oldLine.mid(m_nominalLength);
        const QString newExcess = newLine.mid(m_nominalLength);
        if (oldExcess != newExcess)
            result.append({ QString(), m_nominalLength + 1, int(std::max(oldLine.size(), newLine.size())),
                oldExcess, newExcess });
        return result;
    }

private:
    const FileLayout &m_layout;
    int m_nominalLength;
    QList<int> m_starts;
    QList<int> m_keyFields;
};

// Keeps the first findings of each kind, counts the rest.
class DifferenceSink
{
public:
    DifferenceSink(FileComparison &file, int limit)
        : m_file(file)
        , m_limit(limit)
    {
    }

    void add(LineDifference difference)
    {
        qint64 &total = totalOf(difference.kind);
        // The total grows whether or not the difference is listed, so for each kind it equals
        // listed plus omitted. With a limit of 2, the third one brings the total to 3 and the
        // omitted count to 1.
        if (total++ < m_limit)
            m_file.differences.append(std::move(difference));
        else
            ++omittedOf(difference.kind);
    }

private:
    qint64 &totalOf(LineDifferenceKind kind)
    {
        if (kind == LineDifferenceKind::OnlyInOld)
            return m_file.onlyInOld;
        return kind == LineDifferenceKind::OnlyInNew ? m_file.onlyInNew : m_file.changed;
    }
    qint64 &omittedOf(LineDifferenceKind kind)
    {
        if (kind == LineDifferenceKind::OnlyInOld)
            return m_file.omittedOnlyInOld;
        return kind == LineDifferenceKind::OnlyInNew ? m_file.omittedOnlyInNew : m_file.omittedChanged;
    }

    FileComparison &m_file;
    int m_limit;
};

using LineQueues = QHash<QString, std::deque<qsizetype>>;

void compareLines(FileComparison &file, const QStringList &oldLines, const QStringList &newLines, int limit)
{
    const LineShape shape(layoutOf(file.fileName));
    // Equal lines first, so that a reordered file, repeated keys included, is identical.
    LineQueues oldByText;
    // Each text keeps a queue of its line indexes, so repeated lines pair one for one. Old A, A, B
    // against new A, B, B pairs one A and one B, leaving the second old A and the second new B.
    for (qsizetype i = 0; i < oldLines.size(); ++i)
        oldByText[oldLines.at(i)].push_back(i);
    QList<bool> oldPaired(oldLines.size(), false);
    QList<qsizetype> unpairedNew;
    for (qsizetype i = 0; i < newLines.size(); ++i) {
        // A text the old file lacks gets an empty queue here, the same state as one whose copies
        // are all used up.
        std::deque<qsizetype> &same = oldByText[newLines.at(i)];
        if (same.empty()) {
            unpairedNew << i;
            continue;
        }
        oldPaired[same.front()] = true;
        same.pop_front();
    }
    // Only lines without an equal partner enter here; otherwise a line already paired could be
    // taken a second time as changed.
    LineQueues oldByKey;
    for (qsizetype i = 0; i < oldLines.size(); ++i) {
        if (!oldPaired.at(i))
            oldByKey[shape.key(oldLines.at(i))].push_back(i);
    }
    QList<LineDifference> changed;
    QList<LineDifference> onlyInNew;
    for (const qsizetype i : unpairedNew) {
        const QString &line = newLines.at(i);
        std::deque<qsizetype> &sameKey = oldByKey[shape.key(line)];
        if (sameKey.empty()) {
            onlyInNew.append({ LineDifferenceKind::OnlyInNew, 0, i + 1, shape.keyText(line), line, {} });
            continue;
        }
        const qsizetype old = sameKey.front();
        sameKey.pop_front();
        // Marks the old line as used, or the last pass over the old lines would also report it as
        // missing from the new file.
        oldPaired[old] = true;
        changed.append({ LineDifferenceKind::Changed, old + 1, i + 1, shape.keyText(line), QString(),
            shape.differences(oldLines.at(old), line) });
    }
    // The changes were found in the order of the new file and are shown in that of the old one.
    // Each old line pairs at most once, so there are no ties to leave the order open.
    std::sort(changed.begin(), changed.end(),
        [](const LineDifference &a, const LineDifference &b) { return a.oldLine < b.oldLine; });
    // The limit cuts in the order of adding, so sorting has to come before this. Removed lines go
    // first, then added ones, then changed ones.
    DifferenceSink sink(file, limit);
    for (qsizetype i = 0; i < oldLines.size(); ++i) {
        if (!oldPaired.at(i))
            sink.add({ LineDifferenceKind::OnlyInOld, i + 1, 0, shape.keyText(oldLines.at(i)), oldLines.at(i),
                {} });
    }
    for (LineDifference &each : onlyInNew)
        sink.add(std::move(each));
    for (LineDifference &each : changed)
        sink.add(std::move(each));
}

QDir existingFolder(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw FileError(QStringLiteral("Pasta não encontrada: %1").arg(QDir::toNativeSeparators(folder)));
    return dir;
}

} // namespace

bool FileComparison::identical() const
{
    // A file in one folder only has all three counters at 0, so the first test alone makes it a
    // difference. A file absent from both folders counts as identical.
    return inOld == inNew && onlyInOld == 0 && onlyInNew == 0 && changed == 0;
}

bool FolderComparison::identical() const
{
    return std::all_of(
        files.cbegin(), files.cend(), [](const FileComparison &file) { return file.identical(); });
}

QStringList comparisonKeyColumns(const QString &fileName)
{
    // An invoice is its number and its issuer or recipient; an item adds its number in the invoice.
    static const QHash<QString, QStringList> keys = {
        { QStringLiteral("EMPRESAS.TXT"),
            { QStringLiteral("cnpjcpf"), QStringLiteral("inscricao_estadual") } },
        { QStringLiteral("PRODFRIG.TXT"), { QStringLiteral("codigo_produto") } },
        { QStringLiteral("NOTASENT.TXT"), { QStringLiteral("nrnf"), QStringLiteral("cnpjcpf") } },
        { QStringLiteral("NOTASEN1.TXT"),
            { QStringLiteral("nrnf"), QStringLiteral("cnpjcpf"), QStringLiteral("numero_item_NF") } },
        { QStringLiteral("NOTASSAI.TXT"), { QStringLiteral("nrnf"), QStringLiteral("cnpjcpf") } },
        { QStringLiteral("NOTASSA1.TXT"),
            { QStringLiteral("nrnf"), QStringLiteral("cnpjcpf"), QStringLiteral("numero_item_NF") } },
    };
    // An unknown name gives an empty list, not an error.
    return keys.value(fileName);
}

FolderComparison compareAgregarFolders(
    const QString &oldFolder, const QString &newFolder, const CheckLimits &limits)
{
    // Both folders are checked before any file is read, so a wrong path fails at once.
    const QDir oldDir = existingFolder(oldFolder);
    const QDir newDir = existingFolder(newFolder);
    FolderComparison comparison { oldFolder, newFolder, {} };
    bool anyOld = false;
    bool anyNew = false;
    for (const FileLayout *layout : allLayouts()) {
        FileComparison file;
        file.fileName = layout->fileName;
        const QString oldPath = findAgregarFile(oldDir, file.fileName);
        const QString newPath = findAgregarFile(newDir, file.fileName);
        file.inOld = !oldPath.isEmpty();
        file.inNew = !newPath.isEmpty();
        anyOld = anyOld || file.inOld;
        anyNew = anyNew || file.inNew;
        // A file is read even when the other folder lacks it, because its line count is still
        // reported.
        const QStringList oldLines = file.inOld ? readLines(oldPath) : QStringList();
        const QStringList newLines = file.inNew ? readLines(newPath) : QStringList();
        file.oldLines = oldLines.size();
        file.newLines = newLines.size();
        if (file.inOld && file.inNew)
            compareLines(file, oldLines, newLines, limits.findingsPerRule);
        comparison.files.append(std::move(file));
    }
    // Whether a folder holds any of the files is known only after the loop. Without this test, two
    // folders with none of them would come out as identical.
    for (const auto &[any, folder] : { std::pair(anyOld, oldFolder), std::pair(anyNew, newFolder) }) {
        if (!any)
            throw FileError(QStringLiteral("Nenhum arquivo do AGREGAR-RS encontrado em %1")
                                .arg(QDir::toNativeSeparators(folder)));
    }
    return comparison;
}

} // namespace agregar::exporting
