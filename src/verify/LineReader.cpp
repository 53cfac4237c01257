#include "verify/LineReader_p.h"

#include "verify/Words_p.h"

#include "base/AgregarError.h"
#include "base/Cp1252.h"

#include <QDir>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace agregar::verify::filecheck {

QString findAgregarFile(const QDir &dir, const QString &fileName)
{
    // Every kind of entry: a folder, a pipe or a link under the name is named as what it is when
    // opened, never taken for an absent file.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
}

// Eight bytes at a time: every line of every file goes through here. A word of ASCII has a C0
// control where a byte minus 0x20 borrows, DEL where a byte XOR 0x7F minus 1 does; a borrow only
// crosses into the next byte from a byte that was found already, so "any" stays exact.
LineBytes classifyBytes(QByteArrayView bytes)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHigh = 0x80 * kOnes;
    quint64 high = 0;
    quint64 controls = 0;
    const auto look = [&](quint64 word) {
        high |= word;
        controls |= ((word - 0x20 * kOnes) | ((word ^ (0x7F * kOnes)) - kOnes)) & ~word;
    };
    if (bytes.size() >= 8) {
        forEachWord(bytes.data(), bytes.size(), [&look](quint64 word, qsizetype) { look(word); });
    } else {
        for (const char byte : bytes)
            look(0x20 * kOnes ^ 0x20 ^ static_cast<unsigned char>(byte)); // the byte among blanks
    }
    const bool ascii = (high & kHigh) == 0;
    return { ascii, ascii && (controls & kHigh) != 0 };
}

namespace {

std::optional<QString> asUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

LineReader::LineReader(fs::File &file, QString path, qsizetype keepBytes, qsizetype chunkBytes)
    : m_file(file)
    , m_path(std::move(path))
    , m_keepBytes(keepBytes)
    , m_chunkBytes(chunkBytes)
{
}

bool LineReader::next(RawLine &line)
{
    if (!readLine(line))
        return false;
    if (std::exchange(m_firstLine, false) && line.bytes.startsWith("\xEF\xBB\xBF")) {
        line.bytes = line.bytes.sliced(3);
        line.length -= 3;
        m_byteOrderMark = true;
    }
    return true;
}

bool LineReader::readLine(RawLine &line)
{
    line.spanning.resize(0); // keeps its capacity for the next line
    line.length = 0;
    bool started = false;
    bool spans = false;
    char last = 0;
    for (;;) {
        if (m_position >= m_buffer.size() && !fill()) {
            line.bytes = line.spanning;
            line.end = LineEnd::None;
            endExcess(line, false);
            return started;
        }
        started = true;
        const qsizetype newline = m_buffer.indexOf('\n', m_position);
        const qsizetype end = newline < 0 ? m_buffer.size() : newline;
        const QByteArrayView kept = keep(line.spanning.size(), end);
        if (end > m_position)
            last = m_buffer.at(end - 1);
        line.length += end - m_position;
        m_position = end;
        // Most lines lie whole in the buffer and are handed out where they are.
        if (newline < 0 || spans) {
            line.spanning.append(kept);
            spans = true;
        }
        if (newline >= 0) {
            line.bytes = spans ? QByteArrayView(line.spanning) : kept;
            ++m_position;
            const bool crlf = last == '\r';
            line.end = crlf ? LineEnd::CrLf : LineEnd::Lf;
            endExcess(line, crlf);
            if (crlf) {
                --line.length;
                if (line.bytes.size() > line.length)
                    line.bytes.chop(1);
            }
            return true;
        }
    }
}

QByteArrayView LineReader::keep(qsizetype keptBefore, qsizetype end)
{
    const qsizetype room = m_keepBytes + 1 - keptBefore; // + 1 for a CR
    const qsizetype kept = std::clamp<qsizetype>(room, 0, end - m_position);
    if (m_excessDigests)
        digestExcess(m_buffer.constData() + m_position + kept, end - m_position - kept);
    return QByteArrayView(m_buffer.constData() + m_position, kept);
}

void LineReader::digestExcess(const char *data, qsizetype size)
{
    if (size == 0)
        return;
    if (m_excessBytes == 0)
        m_excessHash = Sha256();
    m_excessBytes += size;
    if (m_heldCr)
        m_excessHash.addData("\r", 1);
    // The last CR may be the line end's, known only when the LF comes.
    m_heldCr = data[size - 1] == '\r';
    m_excessHash.addData(data, m_heldCr ? size - 1 : size);
}

void LineReader::endExcess(RawLine &line, bool crlf)
{
    if (m_heldCr && !crlf)
        m_excessHash.addData("\r", 1);
    const bool onlyTheCr = crlf && m_excessBytes == 1;
    line.excessDigest = m_excessBytes > 0 && !onlyTheCr ? m_excessHash.result() : QByteArray();
    m_excessBytes = 0;
    m_heldCr = false;
}

bool LineReader::fill()
{
    m_buffer.resize(m_chunkBytes);
    qint64 read = 0;
    if (const fs::Failure failure = m_file.read(m_buffer.data(), m_chunkBytes, read))
        throw FileError(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(m_path), failure.text()));
    m_buffer.resize(read);
    if (!m_excessDigests)
        m_hash.addData(m_buffer);
    m_position = 0;
    return read > 0;
}

DecodedLine decodeLine(QByteArrayView bytes, QString room)
{
    const LineBytes kind = classifyBytes(bytes);
    if (kind.ascii) {
        room.resize(0);
        room.append(QLatin1StringView(bytes));
        return { std::move(room), false, kind.asciiControls };
    }
    const std::optional<QString> utf8 = asUtf8(bytes);
    if (!utf8)
        return { cp1252::decode(bytes), false, true };
    return { *utf8, true, true };
}

} // namespace agregar::verify::filecheck
