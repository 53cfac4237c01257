/*
 * Sorts line records by one grouping of digests without holding them all in memory. Records gather
 * in a buffer; a full buffer is sorted and written as a run, and once adding ends a heap over the
 * runs' first records merges them back in order. A set that fits the buffer writes no run. Calls
 * must go add, then finish once, then next until it returns false. The folder is held by reference
 * and must outlive the sorters using it.
 */
#include "verify/ComparisonSort_p.h"

#include "base/AgregarError.h"
#include "base/FileSystem.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

namespace agregar::verify::comparison {

namespace {

QString runFailure(const QString &path, const fs::Failure &failure)
{
    return QStringLiteral("Não foi possível usar o arquivo temporário \"%1\" da comparação: %2.")
        .arg(QDir::toNativeSeparators(path), failure.text());
}

} // namespace

// A run's records, read back through a small buffer.
class Run
{
public:
    explicit Run(QString path)
        : m_path(std::move(path))
    {
    }
    ~Run()
    {
        // Closed before the removal, as Windows can refuse to delete a file that is still open.
        m_file.close();
        fs::removeFile(m_path);
    }

    void write(const std::vector<LineRecord> &records)
    {
        if (fs::Failure failure = m_file.open(m_path, fs::File::Mode::CreateNew))
            throw FileError(runFailure(m_path, failure));
        const qint64 bytes = qint64(records.size() * sizeof(LineRecord));
        // Records go out as raw memory, so LineRecord must stay trivially copyable: a QString in
        // it would not survive the round trip.
        if (fs::Failure failure = m_file.write(reinterpret_cast<const char *>(records.data()), bytes))
            throw FileError(runFailure(m_path, failure));
        m_file.close();
        if (fs::Failure failure = m_file.open(m_path, fs::File::Mode::ReadOnly))
            throw FileError(runFailure(m_path, failure));
        // Loads the first block, so head() is valid as soon as write returns, unless the run is
        // empty.
        advance();
    }

    bool atEnd() const { return m_position >= m_buffer.size(); }
    const LineRecord &head() const { return m_buffer[m_position]; }

    void advance()
    {
        if (++m_position < m_buffer.size())
            return;
        m_buffer.resize(kBufferRecords);
        qint64 read = 0;
        if (fs::Failure failure = m_file.read(
                reinterpret_cast<char *>(m_buffer.data()), qint64(kBufferRecords * sizeof(LineRecord)), read))
            throw FileError(runFailure(m_path, failure));
        // A run is read back by the process that wrote it, whole records each time but the last.
        m_buffer.resize(std::size_t(read) / sizeof(LineRecord));
        m_position = 0;
    }

private:
    static constexpr std::size_t kBufferRecords = 1024;
    QString m_path;
    fs::File m_file;
    std::vector<LineRecord> m_buffer;
    std::size_t m_position = 0;
};

bool groupedBefore(Grouping grouping, const LineRecord &a, const LineRecord &b)
{
    switch (grouping) {
    case Grouping::Content:
        // The line number breaks ties, so equal digests come out in line order although std::sort
        // is not stable.
        return std::tie(a.content[0], a.content[1], a.line) < std::tie(b.content[0], b.content[1], b.line);
    case Grouping::Text:
        return std::tie(a.text, a.line) < std::tie(b.text, b.line);
    case Grouping::Key:
        break;
    }
    return std::tie(a.key, a.line) < std::tie(b.key, b.line);
}

bool sameGroup(Grouping grouping, const LineRecord &a, const LineRecord &b)
{
    switch (grouping) {
    case Grouping::Content:
        return a.content[0] == b.content[0] && a.content[1] == b.content[1];
    case Grouping::Text:
        return a.text == b.text;
    case Grouping::Key:
        break;
    }
    return a.key == b.key;
}

RunFolder::RunFolder()
{
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("agregar-comparacao-XXXXXX")));
    if (!folder.isValid())
        throw FileError(QStringLiteral("Não foi possível criar a pasta temporária da comparação em %1: %2.")
                            .arg(QDir::toNativeSeparators(QDir::tempPath()), folder.errorString()));
    // Removed by this object's destructor, once every run in it is gone.
    folder.setAutoRemove(false);
    m_path = folder.path();
}

RunFolder::~RunFolder()
{
    QDir(m_path).removeRecursively();
}

QString RunFolder::nextRunPath()
{
    return QDir(m_path).filePath(QString::number(++m_runs));
}

RecordSorter::RecordSorter(RunFolder &folder, Grouping grouping, qsizetype maxBuffered)
    : m_folder(folder)
    , m_grouping(grouping)
    , m_maxBuffered(maxBuffered)
{
}

// Defined here because Run is incomplete in the header and unique_ptr needs the whole type to
// delete it.
RecordSorter::~RecordSorter() = default;

void RecordSorter::add(const LineRecord &record)
{
    // Checked before the insertion: with the default limit of 262,144, 600,000 records leave two
    // full runs and 75,712 records that finish() writes as a third.
    if (qsizetype(m_buffer.size()) >= m_maxBuffered)
        writeRun();
    m_buffer.push_back(record);
}

void RecordSorter::writeRun()
{
    std::sort(m_buffer.begin(), m_buffer.end(),
        [this](const LineRecord &a, const LineRecord &b) { return groupedBefore(m_grouping, a, b); });
    // The pointer owns the run before anything is written, so a failed write still has the run's
    // destructor remove its file.
    auto run = std::make_unique<Run>(m_folder.nextRunPath());
    run->write(m_buffer);
    m_runs.push_back(std::move(run));
    m_buffer.clear();
}

void RecordSorter::finish()
{
    if (m_runs.empty()) {
        // Everything fits: no run is written.
        std::sort(m_buffer.begin(), m_buffer.end(),
            [this](const LineRecord &a, const LineRecord &b) { return groupedBefore(m_grouping, a, b); });
        return;
    }
    if (!m_buffer.empty())
        writeRun();
    m_buffer = {};
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        if (!m_runs[i]->atEnd())
            m_heap.push_back(i);
    }
    std::make_heap(m_heap.begin(), m_heap.end(), [this](std::size_t a, std::size_t b) {
        // The arguments are swapped because the standard heap keeps the greatest on top, and the
        // merge needs the smallest head there.
        return groupedBefore(m_grouping, m_runs[b]->head(), m_runs[a]->head());
    });
}

bool RecordSorter::next(LineRecord &record)
{
    if (m_runs.empty()) {
        if (m_position >= m_buffer.size())
            return false;
        record = m_buffer[m_position++];
        return true;
    }
    if (m_heap.empty())
        return false;
    const auto later = [this](std::size_t a, std::size_t b) {
        return groupedBefore(m_grouping, m_runs[b]->head(), m_runs[a]->head());
    };
    // pop_heap moves the chosen run to the back, out of the heap. Only then may its head change;
    // advancing it inside the heap would break the heap's order.
    std::pop_heap(m_heap.begin(), m_heap.end(), later);
    Run &run = *m_runs[m_heap.back()];
    // Copied before advance(), which can refill the buffer that head() refers to.
    record = run.head();
    run.advance();
    if (run.atEnd())
        m_heap.pop_back();
    else
        std::push_heap(m_heap.begin(), m_heap.end(), later);
    return true;
}

} // namespace agregar::verify::comparison
