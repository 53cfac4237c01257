// The file check's reading: lines through a small buffer, so that line ends and long lines fall
// across its chunks, and each line's encoding judged by itself.
#include "base/FileSystem.h"
#include "verify/LineReader_p.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace agregar;
using namespace agregar::verify;
using namespace agregar::verify::filecheck;

namespace {

// A line as "bytes|length|end", with a CR shown as \r.
QString described(const RawLine &line)
{
    // Indexed by the numeric value of the line's end, so the three names must keep the order of
    // that enumeration.
    const char *ends[] = { "CRLF", "LF", "none" };
    // Latin-1 turns each byte into one character, so bytes above 0x7F stay visible one by one. The
    // length is printed apart from the bytes because a long line keeps fewer bytes than it counts.
    return QString::fromLatin1(line.bytes.toByteArray()).replace(QLatin1Char('\r'), QLatin1String("\\r"))
        + QStringLiteral("|%1|%2").arg(line.length).arg(QLatin1String(ends[int(line.end)]));
}

// The excess digest of the first line, read with digestLineExcess.
QByteArray excessDigestOf(const QByteArray &content, int keepBytes, int chunkBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("NOTASSA1.TXT");
    QFile file(path);
    // QVERIFY returns from a void function and cannot be used in a helper that returns a value, so
    // a failed setup ends the whole program instead.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    // Closing flushes the buffered bytes before the second handle reads the file.
    file.close();
    fs::File input;
    // open() gives back something that tests true on failure, the reverse of QFile::open above.
    if (input.open(path, fs::File::Mode::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    LineReader reader(input, path, keepBytes, chunkBytes);
    // Asked for before the first next(), so that the first line is already digested.
    reader.digestLineExcess();
    RawLine line;
    if (!reader.next(line))
        qFatal("no line in %s", qPrintable(path));
    return line.excessDigest;
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data, and runs it once per row
// filled in there.
class TestFileCheckLineReader : public QObject
{
    Q_OBJECT

private slots:
    void readsLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("keepBytes");
        QTest::addColumn<int>("chunkBytes");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("CR LF ends") << QByteArray("ab\r\ncd\r\n") << 10 << 64
                                    << QStringList { "ab|2|CRLF", "cd|2|CRLF" };
        QTest::newRow("LF ends") << QByteArray("ab\ncd\n") << 10 << 64
                                 << QStringList { "ab|2|LF", "cd|2|LF" };
        QTest::newRow("last line without its end")
            << QByteArray("ab\r\ncd") << 10 << 64 << QStringList { "ab|2|CRLF", "cd|2|none" };
        QTest::newRow("empty lines") << QByteArray("\r\n\n") << 10 << 64
                                     << QStringList { "|0|CRLF", "|0|LF" };
        QTest::newRow("empty file") << QByteArray() << 10 << 64 << QStringList {};
        QTest::newRow("a CR without LF stays in the line")
            << QByteArray("a\rb\r\nc\r") << 10 << 64 << QStringList { "a\\rb|3|CRLF", "c\\r|2|none" };
        // Only the file's first bytes are a byte order mark; the line keeps the rest, its length follows.
        const QString bomText = QString::fromLatin1("\xEF\xBB\xBF");
        // The literal is split after the mark because a hex escape takes every hex digit that
        // follows: "\xBFab" would be read as one escape. The second mark is ordinary content,
        // three bytes long.
        QTest::newRow("a BOM before the first line only") << QByteArray(
            "\xEF\xBB\xBF"
            "ab\r\n\xEF\xBB\xBF\r\n") << 10 << 64 << QStringList { "BOM", "ab|2|CRLF", bomText + "|3|CRLF" };
        // In chunks of two bytes the mark comes as EF BB and then BF with the "a", and the CR is
        // parted from its LF as well.
        QTest::newRow("a BOM across chunks") << QByteArray("\xEF\xBB\xBF"
                                                           "ab\r\n")
                                             << 10 << 2 << QStringList { "BOM", "ab|2|CRLF" };
        // Unlike the empty file, which has no line, a file holding only the mark gives one empty
        // line without an end.
        QTest::newRow("a BOM and nothing else")
            << QByteArray("\xEF\xBB\xBF") << 10 << 64 << QStringList { "BOM", "|0|none" };
        // The chunks are "abc\r", "\nde\r" and "\n": both CRs are read before it is known whether
        // an LF follows.
        QTest::newRow("CR and LF in different chunks")
            << QByteArray("abc\r\nde\r\n") << 10 << 4 << QStringList { "abc|3|CRLF", "de|2|CRLF" };
        QTest::newRow("a line across several chunks")
            << QByteArray("abcdefghij\r\nk\n") << 20 << 3 << QStringList { "abcdefghij|10|CRLF", "k|1|LF" };
        // One byte more than keepBytes is kept, here "abcde" for 4, while the length still counts
        // all 10. The next line must start clean at "xy".
        QTest::newRow("a long line keeps its start and its length")
            << QByteArray("abcdefghij\r\nxy\r\n") << 4 << 3 << QStringList { "abcde|10|CRLF", "xy|2|CRLF" };
        // The CR falls in the one extra byte kept, and must be taken off once the LF shows it
        // belongs to the line end.
        QTest::newRow("a line of the kept length loses its CR")
            << QByteArray("abcd\r\n") << 4 << 64 << QStringList { "abcd|4|CRLF" };
        QTest::newRow("a long last line without its end")
            << QByteArray("abcdefgh") << 2 << 3 << QStringList { "abc|8|none" };
    }

    void readsLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, keepBytes);
        QFETCH(int, chunkBytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath("NOTASSA1.TXT");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        file.close();
        fs::File input;
        QVERIFY(!input.open(path, fs::File::Mode::ReadOnly));

        LineReader reader(input, path, keepBytes, chunkBytes);
        QStringList read;
        RawLine line;
        // Each line is turned into text at once, since the next call fills the same RawLine again.
        while (reader.next(line))
            read << described(line);
        // The mark is reported by the reader and not as a line. Put first in the list, it also
        // makes a row fail when a mark is reported that the row does not name.
        if (reader.byteOrderMark())
            read.prepend(QStringLiteral("BOM"));

        QCOMPARE(read, lines);
    }

    // Two lines longer than what is kept are told apart by the rest of their bytes, wherever the
    // chunks fall; their line ends are not part of it.
    void digestsWhatItDoesNotKeep_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<int>("firstChunk");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("secondChunk");
        QTest::addColumn<bool>("same");

        // Beyond the three bytes kept, the rest arrives as "def", "ghi", "j" in one file and "d",
        // "efgh", "ij" in the other, and must give one digest.
        QTest::newRow("the same rest in other chunks, CR LF and LF")
            << QByteArray("abcdefghij\r\n") << 3 << QByteArray("abcdefghij\n") << 4 << true;
        QTest::newRow("the last byte differs")
            << QByteArray("abcdefghij\n") << 64 << QByteArray("abcdefghiJ\n") << 64 << false;
        // The CR is the seventh byte, the last of its chunk; only the "g" of the next chunk shows
        // that it belongs to the line.
        QTest::newRow("a CR at a chunk's end, inside the line")
            << QByteArray("abcdef\rgh\n") << 7 << QByteArray("abcdefgh\n") << 7 << false;
        QTest::newRow("a last CR without LF is the line's")
            << QByteArray("abcdefgh\r") << 3 << QByteArray("abcdefgh\r\n") << 3 << false;
    }

    void digestsWhatItDoesNotKeep()
    {
        QFETCH(QByteArray, first);
        QFETCH(int, firstChunk);
        QFETCH(QByteArray, second);
        QFETCH(int, secondChunk);
        QFETCH(bool, same);

        const QByteArray a = excessDigestOf(first, 2, firstChunk);
        const QByteArray b = excessDigestOf(second, 2, secondChunk);

        // Two empty digests would compare equal and let a row pass without anything having been
        // digested.
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        QCOMPARE(a == b, same);
    }

    // A line kept whole, its CR included, has nothing to digest.
    void noDigestForALineKeptWhole()
    {
        // Keeping 2 holds three bytes, so "abc" fits and its CR counts as line end; the "d" below
        // is the first byte left over.
        QVERIFY(excessDigestOf("abc\r\n", 2, 64).isEmpty());
        QVERIFY(!excessDigestOf("abcd\r\n", 2, 64).isEmpty());
    }

    void decodesEachLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("utf8");

        // Pure ASCII reads the same in both encodings and is not reported as UTF-8.
        QTest::newRow("ASCII") << QByteArray("BAGE RS") << "BAGE RS" << false;
        // C9 followed by a blank is not valid UTF-8, so the line falls back to Windows-1252, where
        // 80 is the euro sign.
        QTest::newRow("Windows-1252") << QByteArray("BAG\xC9 \x80") << "BAGÉ €" << false;
        QTest::newRow("UTF-8") << QByteArray("BAG\xC3\x89") << "BAGÉ" << true;
    }

    void decodesEachLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, utf8);

        const DecodedLine decoded = decodeLine(bytes);

        QCOMPARE(decoded.text, text);
        QCOMPARE(decoded.utf8, utf8);
    }

    // Every byte value at every place of lines of 1 to 17 bytes, the others blanks or other
    // controls: the word-wise scan agrees with the byte-by-byte definition, and a borrow from one
    // byte never hides or invents another's class.
    void classifiesEveryByteAtEveryPlace()
    {
        for (const char other : { ' ', 'A', '\x1F', '\x7F' }) {
            // 17 bytes are two 8-byte words and one byte over, so places at the start, the end and
            // beyond a word are all met.
            for (int length = 1; length <= 17; ++length) {
                for (int place = 0; place < length; ++place) {
                    for (int value = 0; value < 256; ++value) {
                        QByteArray bytes(length, other);
                        bytes[place] = char(value);
                        bool ascii = true;
                        bool controls = false;
                        for (const char byte : std::as_const(bytes)) {
                            // Where char is signed, bytes from 0x80 up would be negative and pass
                            // for controls.
                            const auto code = static_cast<unsigned char>(byte);
                            ascii &= code < 0x80;
                            controls |= code < 0x20 || code == 0x7F;
                        }
                        const LineBytes kind = classifyBytes(bytes);
                        // Controls are expected only in a line that is ASCII throughout: 0x1F
                        // beside 0xC9 must give false for both.
                        if (kind.ascii != ascii || kind.asciiControls != (ascii && controls))
                            QFAIL(qPrintable(
                                QStringLiteral("bytes %1").arg(QString::fromLatin1(bytes.toHex(' ')))));
                    }
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestFileCheckLineReader)
#include "test_line_reader.moc"
