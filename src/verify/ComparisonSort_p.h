#pragma once

#include "verify/LineReader_p.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// Sorting the lines of two files to compare, whatever their size: each line becomes a small fixed
// record (its digests and where it lies in its file), sorted in runs of bounded size kept in
// temporary files and merged back.
namespace agregar::verify::comparison {

struct LineRecord
{
    quint64 content[2] = {}; // the line's bytes, without the line end
    quint64 text = 0; // the line as read: the same for the same fields in other bytes
    quint64 key = 0; // the key fields as read
    quint64 tail = 0; // the bytes beyond those kept of a long line; 0 for the others
    qint64 line = 0; // from 1
    qint64 offset = 0; // of the line's first byte in its file
    qint64 length = 0; // in bytes, without the line end
    filecheck::LineEnd end = filecheck::LineEnd::None;
};

// The digest records are grouped by when pairing: equal lines, equal fields, equal keys.
enum class Grouping { Content, Text, Key };

// A private folder for the runs, removed with what is in it when the comparison ends, however.
class RunFolder
{
public:
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    QString nextRunPath();

private:
    QString m_path;
    int m_runs = 0;
};

class Run;

// Takes records in any order and gives them back by group, then by line. At most maxBuffered
// records are held at a time; the rest wait in runs in the folder.
class RecordSorter
{
public:
    RecordSorter(RunFolder &folder, Grouping grouping, qsizetype maxBuffered = qsizetype(1) << 18);
    ~RecordSorter();
    RecordSorter(const RecordSorter &) = delete;
    RecordSorter &operator=(const RecordSorter &) = delete;

    void add(const LineRecord &record);
    // Ends the adding; then next() gives the records in order, false after the last.
    void finish();
    bool next(LineRecord &record);
    Grouping grouping() const { return m_grouping; }

private:
    void writeRun();

    RunFolder &m_folder;
    Grouping m_grouping;
    qsizetype m_maxBuffered;
    std::vector<LineRecord> m_buffer;
    std::size_t m_position = 0; // in the buffer, when it was never written to a run
    std::vector<std::unique_ptr<Run>> m_runs;
    std::vector<std::size_t> m_heap; // of run indexes, the smallest head on top
};

// Whether a comes before b in the sort of the grouping; sameGroup when their digests are equal.
bool groupedBefore(Grouping grouping, const LineRecord &a, const LineRecord &b);
bool sameGroup(Grouping grouping, const LineRecord &a, const LineRecord &b);

} // namespace agregar::verify::comparison
