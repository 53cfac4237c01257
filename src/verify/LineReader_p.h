#pragma once

#include "base/FileSystem.h"
#include "base/Sha256.h"

#include <QByteArray>
#include <QString>

class QDir;

// Reading the files to check: line by line through a fixed buffer, whatever their size, line ends
// and encoding.
namespace agregar::verify::filecheck {

// The path of fileName in dir, whatever the letter case of its name there (files copied from
// Windows); empty when there is none.
QString findAgregarFile(const QDir &dir, const QString &fileName);

enum class LineEnd { CrLf, Lf, None };

// One line as read: its first bytes only when it is longer than anything its layout allows.
struct RawLine
{
    // Into the reader's buffer, or into spanning: valid until the next line is read.
    QByteArrayView bytes;
    qint64 length = 0; // in bytes, without the line end
    LineEnd end = LineEnd::None;
    // With digestLineExcess: the SHA-256 of the bytes beyond those kept, without the line end;
    // empty when the line was kept whole.
    QByteArray excessDigest;
    // Where a line that two reads of the file cut is put together.
    QByteArray spanning;
};

// Reads a file line by line through a buffer of chunkBytes, keeping at most keepBytes of each
// line. Only LF ends a line; a CR before it belongs to the line end. Throws FileError when the
// file cannot be read.
class LineReader
{
public:
    LineReader(fs::File &file, QString path, qsizetype keepBytes, qsizetype chunkBytes = 1 << 16);

    // The next line; false at the end of the file. A UTF-8 byte order mark at the start of the file
    // is no part of its first line.
    bool next(RawLine &line);
    // Whether the file began with a UTF-8 byte order mark (once its first line was read).
    bool byteOrderMark() const { return m_byteOrderMark; }
    // The SHA-256 of every byte read so far: of the whole file once next() returned false.
    QByteArray sha256() const { return m_hash.result(); }
    // From now on tells lines longer than what is kept apart by a digest of the rest of each
    // (RawLine::excessDigest), instead of hashing the whole file: sha256() is then unset.
    void digestLineExcess() { m_excessDigests = true; }

private:
    QByteArrayView keep(qsizetype keptBefore, qsizetype end);
    void digestExcess(const char *data, qsizetype size);
    void endExcess(RawLine &line, bool crlf);
    bool fill();
    bool readLine(RawLine &line);

    fs::File &m_file;
    QString m_path;
    qsizetype m_keepBytes;
    qsizetype m_chunkBytes;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    Sha256 m_hash;
    bool m_excessDigests = false;
    Sha256 m_excessHash;
    qint64 m_excessBytes = 0; // of the current line, hashed or held back
    bool m_heldCr = false; // a CR that ends the excess read so far: content, or the line end's
    bool m_firstLine = true;
    bool m_byteOrderMark = false;
};

struct LineBytes
{
    bool ascii; // the line reads the same in every encoding
    bool asciiControls; // ASCII with a C0 control or DEL among its bytes
};

LineBytes classifyBytes(QByteArrayView bytes);

inline bool isAscii(QByteArrayView bytes)
{
    return classifyBytes(bytes).ascii;
}

struct DecodedLine
{
    QString text;
    bool utf8 = false; // read as UTF-8 because it was not ASCII
    bool mayHoldControls = true; // false only for ASCII found free of them
};

// Accented text saved as UTF-8 is valid UTF-8, which Windows-1252 text almost never is; each line
// is judged by itself, so that a file is read once, whether or not the file began with a BOM (a
// Windows-1252 file behind one keeps its letters).
// room: a string whose memory the text may take, so that reading a file line by line does not
// allocate for each.
DecodedLine decodeLine(QByteArrayView bytes, QString room = QString());

} // namespace agregar::verify::filecheck
