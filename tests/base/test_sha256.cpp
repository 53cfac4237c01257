// The module's SHA-256, on the processor's extensions where there are some and on the portable
// path: the published vectors, and any split of the same bytes giving the same digest.
#include "base/Sha256.h"

#include <QCryptographicHash>
#include <QTest>

using namespace agregar;

class TestSha256 : public QObject
{
    Q_OBJECT

private slots:
    void knownVectors_data()
    {
        QTest::addColumn<bool>("portableOnly");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("digest");
        const std::pair<const char *, QByteArray> vectors[] = {
            { "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", QByteArray() },
            { "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", QByteArray("abc") },
            { "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
                QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq") },
            { "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", QByteArray(1000000, 'a') },
        };
        for (const bool portableOnly : { false, true }) {
            for (const auto &[digest, data] : vectors)
                QTest::addRow("%s, %d bytes", portableOnly ? "portable" : "best", int(data.size()))
                    << portableOnly << data << QByteArray(digest);
        }
    }

    void knownVectors()
    {
        QFETCH(bool, portableOnly);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, digest);
        Sha256::setPortableOnly(portableOnly);
        const QByteArray result = Sha256::hash(data).toHex();
        Sha256::setPortableOnly(false);
        QCOMPARE(result, digest);
    }

    // Pieces of every length across block boundaries, and a result taken midway, which more data
    // may follow.
    void piecesGiveTheSameDigest()
    {
        qInfo("SHA extensions of the processor: %s",
            Sha256::usesProcessorExtensions() ? "used" : "not available");
        QByteArray data;
        for (int i = 0; i < 1000; ++i)
            data += char(i * 131 % 251);
        for (const int piece : { 1, 3, 55, 56, 63, 64, 65, 127, 500 }) {
            Sha256 sha;
            for (qsizetype at = 0; at < data.size(); at += piece) {
                sha.addData(data.mid(at, piece));
                if (at == 0)
                    QCOMPARE(
                        sha.result(), QCryptographicHash::hash(data.left(piece), QCryptographicHash::Sha256));
            }
            QCOMPARE(sha.result(), QCryptographicHash::hash(data, QCryptographicHash::Sha256));
        }
    }
};

QTEST_GUILESS_MAIN(TestSha256)
#include "test_sha256.moc"
