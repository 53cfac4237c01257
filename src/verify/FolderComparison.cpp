#include "verify/FolderComparison.h"

#include "base/AgregarError.h"
#include "base/FileSystem.h"
#include "format/FileLayouts.h"
#include "verify/ComparisonSort_p.h"
#include "verify/LineReader_p.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <memory>
#include <vector>

namespace agregar::verify {

using namespace format;

using namespace filecheck;
using namespace comparison;

namespace {

const QList<const FileLayout *> &allLayouts()
{
    static const QList<const FileLayout *> layouts = { &layoutEmpresas(), &layoutProdutos(),
        &layoutNotasEnt(), &layoutNotasEntFilho(), &layoutNotasSai(), &layoutNotasSaiFilho() };
    return layouts;
}

const FileLayout &layoutOf(const QString &fileName)
{
    for (const FileLayout *layout : allLayouts()) {
        if (layout->fileName == fileName)
            return *layout;
    }
    throw AgregarError(QStringLiteral("Arquivo desconhecido: %1").arg(fileName));
}

int nominalLength(const FileLayout &layout)
{
    int length = 0;
    for (const FieldLayout &field : layout.fields)
        length += field.width;
    return length;
}

// Beyond this many bytes a line is known by a digest of the rest; more than any layout's line,
// even in UTF-8.
constexpr qsizetype kKeptBytes = 1024;

quint64 digest64(QByteArrayView bytes, quint32 seed)
{
    const quint64 low = qHashBits(bytes.data(), size_t(bytes.size()), seed);
    if constexpr (sizeof(size_t) >= sizeof(quint64))
        return low;
    return low | quint64(qHashBits(bytes.data(), size_t(bytes.size()), ~seed)) << 32;
}

// Like mid(): what there is of the slice.
QByteArrayView sliceOf(QByteArrayView bytes, qsizetype start, qsizetype width)
{
    if (start >= bytes.size())
        return {};
    return bytes.sliced(start, std::min(width, bytes.size() - start));
}

// A line beyond its kept bytes: the digest of the rest and its length join the start.
QByteArray withTail(QByteArrayView start, const RawLine &raw)
{
    return start.toByteArray() + raw.excessDigest + QByteArray::number(raw.length);
}

// The same line in every encoding when decoded: a file is read as the check reads it, each line
// by itself; a BOM does not make invalid UTF-8 read as UTF-8 here, so that the same bytes always
// read the same in both folders (the BOM itself is told apart).
QString decoded(QByteArrayView bytes)
{
    return decodeLine(bytes).text;
}

// What identifies a line of one file, and how its fields are cut.
class LineShape
{
public:
    explicit LineShape(const FileLayout &layout)
        : m_layout(layout)
        , m_nominalLength(nominalLength(layout))
    {
        const QStringList &keys = layout.keyColumns;
        int start = 0;
        for (const FieldLayout &field : layout.fields) {
            m_starts << start;
            if (keys.contains(field.column))
                m_keyFields << int(m_starts.size() - 1);
            start += field.width;
        }
    }

    // The line's digests, from its bytes as read (the start of a long line with the digest of
    // the rest). ASCII lines, nearly all, are never decoded: their bytes are their text.
    LineRecord record(const RawLine &raw) const
    {
        LineRecord record;
        record.length = raw.length;
        record.end = raw.end;
        const bool whole = raw.excessDigest.isEmpty();
        const QByteArray withItsTail = whole ? QByteArray() : withTail(raw.bytes, raw);
        const QByteArrayView content = whole ? raw.bytes : QByteArrayView(withItsTail);
        record.content[0] = digest64(content, 0x243F6A88);
        record.content[1] = digest64(content, 0x85A308D3);
        if (!whole)
            record.tail = digest64(raw.excessDigest, 0x13198A2E);
        if (isAscii(raw.bytes)) {
            record.text = record.content[0];
            QByteArray key;
            for (const int field : m_keyFields)
                key += sliceOf(raw.bytes, m_starts.at(field), m_layout.fields.at(field).width);
            record.key = digest64(key, 0x03707344);
            return record;
        }
        const QString text = decoded(raw.bytes);
        const QByteArray utf8 = text.toUtf8();
        record.text = digest64(whole ? utf8 : withTail(utf8, raw), 0x243F6A88);
        QString key;
        for (const int field : m_keyFields)
            key += value(text, field);
        record.key = digest64(key.toUtf8(), 0x03707344);
        return record;
    }

    QString keyText(const QString &line) const
    {
        QStringList parts;
        for (const int field : m_keyFields)
            parts << m_layout.fields.at(field).column + QLatin1Char(' ') + value(line, field);
        return parts.join(QStringLiteral(", "));
    }

    // The fields of two lines of the same key that differ; past the layout, the rest of each line
    // is one more value, of which a long line shows its start.
    QList<FieldDifference> differences(const QString &oldLine, const LineRecord &oldRecord,
        const QString &newLine, const LineRecord &newRecord) const
    {
        QList<FieldDifference> result;
        for (int i = 0; i < m_layout.fields.size(); ++i) {
            const QString oldValue = value(oldLine, i);
            const QString newValue = value(newLine, i);
            if (oldValue != newValue)
                result.append({ m_layout.fields.at(i).column, m_starts.at(i) + 1,
                    m_starts.at(i) + m_layout.fields.at(i).width, oldValue, newValue });
        }
        const QString oldExcess = oldLine.mid(m_nominalLength);
        const QString newExcess = newLine.mid(m_nominalLength);
        const bool cut = oldRecord.tail != 0 || newRecord.tail != 0;
        if (oldExcess != newExcess || oldRecord.tail != newRecord.tail
            || oldRecord.length != newRecord.length)
            result.append({ QString(), m_nominalLength + 1,
                std::max(shownLength(oldLine, oldRecord), shownLength(newLine, newRecord)), oldExcess,
                newExcess, cut });
        return result;
    }

private:
    QString value(const QString &line, int field) const
    {
        return line.mid(m_starts.at(field), m_layout.fields.at(field).width);
    }

    // In characters: those read, and the bytes of a long line beyond them.
    static qint64 shownLength(const QString &line, const LineRecord &record)
    {
        return line.size() + std::max<qint64>(0, record.length - kKeptBytes - 1);
    }

    const FileLayout &m_layout;
    int m_nominalLength;
    QList<int> m_starts;
    QList<int> m_keyFields;
};

qint64 lineEndBytes(LineEnd end)
{
    return end == LineEnd::CrLf ? 2 : end == LineEnd::Lf ? 1 : 0;
}

FileError unreadable(const QString &path, const QString &reason)
{
    return FileError(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.")
                         .arg(QDir::toNativeSeparators(path), reason));
}

void openFile(fs::File &input, const QString &path)
{
    if (const fs::Failure failure = input.open(path, fs::File::Mode::ReadOnly))
        throw unreadable(path, failure.text());
}

// Reads a file once into records for the sorter, noting how it is written; returns its lines.
qint64 readRecords(const QString &path, const LineShape &shape, RecordSorter &sorter, FileForm &form)
{
    fs::File input;
    openFile(input, path);
    LineReader reader(input, path, kKeptBytes);
    reader.digestLineExcess();
    RawLine raw;
    qint64 lines = 0;
    qint64 offset = 0;
    while (reader.next(raw)) {
        // The reader took the byte-order mark off the first line; the file still holds it.
        const qsizetype skipped = lines == 0 && reader.byteOrderMark() ? 3 : 0;
        form.byteOrderMark = form.byteOrderMark || skipped > 0;
        const qint64 start = offset + skipped;
        offset = start + raw.length + lineEndBytes(raw.end);
        LineRecord record = shape.record(raw);
        record.line = ++lines;
        record.offset = start;
        sorter.add(record);
        form.crLfLines += raw.end == LineEnd::CrLf;
        form.lfLines += raw.end == LineEnd::Lf;
        form.lastLineUnended = raw.end == LineEnd::None;
        if (!isAscii(raw.bytes)) {
            if (decodeLine(raw.bytes).utf8)
                ++form.utf8Lines;
            else
                ++form.windows1252Lines;
        }
    }
    return lines;
}

// The start of a line, read again where it lies, as the reader kept it.
QString lineStart(QFile &file, const LineRecord &record)
{
    if (!file.seek(record.offset))
        throw unreadable(file.fileName(), file.errorString());
    return decoded(file.read(std::min<qint64>(record.length, kKeptBytes + 1)));
}

void openForLines(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(file.fileName(), fs::openFailureText(file.fileName(), false));
}

// A pair or a lone line; a lone line has the other side empty (line 0).
struct Candidate
{
    LineRecord old;
    LineRecord added;
};

// The first differences of one kind by line, the only ones ever shown; the rest are counted.
class FirstDifferences
{
public:
    explicit FirstDifferences(int limit)
        : m_limit(std::max(limit, 0))
    {
    }

    void offer(qint64 line, const Candidate &candidate)
    {
        ++m_total;
        if (qsizetype(m_kept.size()) < m_limit) {
            m_kept.push_back({ line, candidate });
            std::push_heap(m_kept.begin(), m_kept.end(), earlier);
        } else if (m_limit > 0 && line < m_kept.front().first) {
            std::pop_heap(m_kept.begin(), m_kept.end(), earlier);
            m_kept.back() = { line, candidate };
            std::push_heap(m_kept.begin(), m_kept.end(), earlier);
        }
    }

    qint64 total() const { return m_total; }
    qint64 omitted() const { return m_total - qint64(m_kept.size()); }
    std::vector<Candidate> inOrder() const
    {
        auto sorted = m_kept;
        std::sort_heap(sorted.begin(), sorted.end(), earlier);
        std::vector<Candidate> result;
        for (const auto &each : sorted)
            result.push_back(each.second);
        return result;
    }

private:
    using Entry = std::pair<qint64, Candidate>;
    static bool earlier(const Entry &a, const Entry &b) { return a.first < b.first; }

    int m_limit;
    qint64 m_total = 0;
    std::vector<Entry> m_kept; // a heap, the latest line on top
};

enum class Side { Old, New };

// Pairs the records of two sorters of the same grouping: within a group, first with first,
// second with second; what is left of a group on one side comes out alone, in line order.
template <class Pair, class Alone>
void pairGroups(RecordSorter &old, RecordSorter &added, Pair pair, Alone alone)
{
    old.finish();
    added.finish();
    const Grouping grouping = old.grouping();
    LineRecord oldRecord;
    LineRecord newRecord;
    bool hasOld = old.next(oldRecord);
    bool hasNew = added.next(newRecord);
    while (hasOld || hasNew) {
        if (hasOld && hasNew && sameGroup(grouping, oldRecord, newRecord)) {
            pair(oldRecord, newRecord);
            hasOld = old.next(oldRecord);
            hasNew = added.next(newRecord);
        } else if (hasOld && (!hasNew || groupedBefore(grouping, oldRecord, newRecord))) {
            alone(oldRecord, Side::Old);
            hasOld = old.next(oldRecord);
        } else {
            alone(newRecord, Side::New);
            hasNew = added.next(newRecord);
        }
    }
}

class FileComparer
{
public:
    FileComparer(FileComparison &file, int limit)
        : m_file(file)
        , m_shape(layoutOf(file.fileName))
        , m_onlyInOld(limit)
        , m_onlyInNew(limit)
        , m_changed(limit)
    {
    }

private:
    void pair(const LineRecord &old, const LineRecord &added)
    {
        m_file.reordered = m_file.reordered || old.line != added.line;
        // The last line's missing end is told for the file, not for the line it pairs with.
        if (old.end != added.end && old.end != LineEnd::None && added.end != LineEnd::None)
            ++m_file.lineEndDifferences;
    }

    auto pairing()
    {
        return [this](const LineRecord &old, const LineRecord &added) { pair(old, added); };
    }

    static auto setAside(RecordSorter &old, RecordSorter &added)
    {
        return [&old, &added](
                   const LineRecord &record, Side side) { (side == Side::Old ? old : added).add(record); };
    }

public:
    void compare(const QString &oldPath, const QString &newPath)
    {
        auto oldByText = std::make_unique<RecordSorter>(m_runs, Grouping::Text);
        auto newByText = std::make_unique<RecordSorter>(m_runs, Grouping::Text);
        {
            RecordSorter oldLines(m_runs, Grouping::Content);
            RecordSorter newLines(m_runs, Grouping::Content);
            m_file.oldLines = readRecords(oldPath, m_shape, oldLines, m_file.oldForm);
            m_file.newLines = readRecords(newPath, m_shape, newLines, m_file.newForm);
            pairGroups(oldLines, newLines, pairing(), setAside(*oldByText, *newByText));
        }
        RecordSorter oldByKey(m_runs, Grouping::Key);
        RecordSorter newByKey(m_runs, Grouping::Key);
        pairGroups(
            *oldByText, *newByText,
            [this](const LineRecord &old, const LineRecord &added) {
                pair(old, added);
                ++m_file.encodingDifferences;
            },
            setAside(oldByKey, newByKey));
        oldByText.reset();
        newByText.reset();
        pairGroups(
            oldByKey, newByKey,
            [this](const LineRecord &old, const LineRecord &added) {
                pair(old, added);
                m_changed.offer(old.line, { old, added });
            },
            [this](const LineRecord &record, Side side) {
                if (side == Side::Old)
                    m_onlyInOld.offer(record.line, { record, {} });
                else
                    m_onlyInNew.offer(record.line, { {}, record });
            });
        m_file.onlyInOld = m_onlyInOld.total();
        m_file.onlyInNew = m_onlyInNew.total();
        m_file.changed = m_changed.total();
        m_file.omittedOnlyInOld = m_onlyInOld.omitted();
        m_file.omittedOnlyInNew = m_onlyInNew.omitted();
        m_file.omittedChanged = m_changed.omitted();
        m_file.reordered = m_file.reordered && m_file.onlyInOld == 0 && m_file.onlyInNew == 0;
        describe(oldPath, newPath);
    }

private:
    // Builds what is shown of the first differences only, reading their lines again.
    void describe(const QString &oldPath, const QString &newPath)
    {
        QFile oldFile(oldPath);
        QFile newFile(newPath);
        openForLines(oldFile);
        openForLines(newFile);
        for (const Candidate &each : m_onlyInOld.inOrder())
            m_file.differences.append(
                alone(LineDifferenceKind::OnlyInOld, each.old, lineStart(oldFile, each.old)));
        for (const Candidate &each : m_onlyInNew.inOrder())
            m_file.differences.append(
                alone(LineDifferenceKind::OnlyInNew, each.added, lineStart(newFile, each.added)));
        for (const Candidate &each : m_changed.inOrder()) {
            const QString oldText = lineStart(oldFile, each.old);
            const QString newText = lineStart(newFile, each.added);
            m_file.differences.append(
                { LineDifferenceKind::Changed, each.old.line, each.added.line, m_shape.keyText(newText),
                    QString(), 0, false, m_shape.differences(oldText, each.old, newText, each.added) });
        }
    }

    LineDifference alone(LineDifferenceKind kind, const LineRecord &record, const QString &text) const
    {
        const bool old = kind == LineDifferenceKind::OnlyInOld;
        return { kind, old ? record.line : 0, old ? 0 : record.line, m_shape.keyText(text), text,
            record.length, record.tail != 0, {} };
    }

    FileComparison &m_file;
    const LineShape m_shape;
    RunFolder m_runs;
    FirstDifferences m_onlyInOld;
    FirstDifferences m_onlyInNew;
    FirstDifferences m_changed;
};

void countLines(const QString &path, qint64 &lines)
{
    fs::File input;
    openFile(input, path);
    LineReader reader(input, path, kKeptBytes);
    reader.digestLineExcess();
    RawLine raw;
    while (reader.next(raw))
        ++lines;
}

QDir existingFolder(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw FileError(QStringLiteral("Pasta não encontrada: %1").arg(QDir::toNativeSeparators(folder)));
    return dir;
}

} // namespace

bool FileComparison::sameFields() const
{
    return inOld == inNew && onlyInOld == 0 && onlyInNew == 0 && changed == 0;
}

bool FileComparison::identical() const
{
    return sameFields() && lineEndDifferences == 0 && encodingDifferences == 0
        && oldForm.byteOrderMark == newForm.byteOrderMark
        && oldForm.lastLineUnended == newForm.lastLineUnended;
}

bool FolderComparison::identical() const
{
    return std::all_of(
        files.cbegin(), files.cend(), [](const FileComparison &file) { return file.identical(); });
}

FolderComparison compareAgregarFolders(
    const QString &oldFolder, const QString &newFolder, const CheckLimits &limits)
{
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
        if (file.inOld && file.inNew)
            FileComparer(file, limits.findingsPerRule).compare(oldPath, newPath);
        else if (file.inOld || file.inNew)
            countLines(file.inOld ? oldPath : newPath, file.inOld ? file.oldLines : file.newLines);
        comparison.files.append(std::move(file));
    }
    for (const auto &[any, folder] : { std::pair(anyOld, oldFolder), std::pair(anyNew, newFolder) }) {
        if (!any)
            throw FileError(QStringLiteral("Nenhum arquivo do AGREGAR-RS encontrado em %1")
                                .arg(QDir::toNativeSeparators(folder)));
    }
    return comparison;
}

} // namespace agregar::verify
