#pragma once

#include "base/FileSystem.h"
#include "base/Sha256.h"

#include <QByteArray>
#include <QString>

class QDir;

// Reading the files to check: line by line through a fixed buffer, whatever their size, line ends
// and encoding.
namespace agregar::exporting::filecheck {

// The path of fileName in dir, whatever the letter case of its name there (files copied from
// Windows); empty when there is none.
QString findAgregarFile(const QDir &dir, const QString &fileName);

enum class LineEnd { CrLf, Lf, None };

// One line as read: its first bytes only when it is longer than anything its layout allows.
struct RawLine
{
    QByteArray bytes;
    qint64 length = 0; // in bytes, without the line end
    LineEnd end = LineEnd::None;
};

// Reads a file line by line through a buffer of chunkBytes, keeping at most keepBytes of each
// line. Only LF ends a line; a CR before it belongs to the line end. Throws FileError when the
// file cannot be read.
class LineReader
{
public:
    LineReader(fs::File &file, QString path, qsizetype keepBytes, qsizetype chunkBytes = 1 << 16);

    // The next line; false at the end of the file.
    bool next(RawLine &line);
    // The SHA-256 of every byte read so far: of the whole file once next() returned false.
    QByteArray sha256() const { return m_hash.result(); }

private:
    void keep(RawLine &line, qsizetype end);
    bool fill();

    fs::File &m_file;
    QString m_path;
    qsizetype m_keepBytes;
    qsizetype m_chunkBytes;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    Sha256 m_hash;
};

// Takes a UTF-8 byte order mark off the start of the file's first line; whether there was one.
bool stripBom(RawLine &line);

struct DecodedLine
{
    QString text;
    bool utf8 = false; // read as UTF-8 because it was not ASCII
};

// Accented text saved as UTF-8 is valid UTF-8, which Windows-1252 text almost never is; each line
// is judged by itself, so that a file is read once, whether or not the file began with a BOM (a
// Windows-1252 file behind one keeps its letters).
DecodedLine decodeLine(const QByteArray &bytes);

} // namespace agregar::exporting::filecheck
