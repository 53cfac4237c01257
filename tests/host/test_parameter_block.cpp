/*
 * Checks how a block of KEY=value lines is read into a ParameterBlock and built back into bytes.
 * Reading starts from Windows-1252 bytes (fromAnsi) or from a QString (fromText), and value() then
 * looks a key up without regard to case. Building writes the pairs in the order given, and the
 * last test feeds its bytes back to the reader.
 */
#include "host/ParameterBlock.h"

#include <QTest>

using agregar::ParameterBlock;

class ParameterBlockTest : public QObject
{
    Q_OBJECT

private slots:
    void readsKeys_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray crlf = "SERVER NAME=erp.db\r\nUSER NAME=ana\r\nPASSWORD=s3\r\nDEFAULT COMPANY=7\r\n";
        QTest::newRow("upper-case keys") << crlf << "SERVER NAME"
                                         << "erp.db";
        QTest::newRow("lower-case keys") << QByteArray("server name=erp.db\nuser name=ana\n") << "USER NAME"
                                         << "ana";
        QTest::newRow("LF only") << QByteArray("SERVER NAME=a.db\nPASSWORD=x\n") << "PASSWORD"
                                 << "x";
        QTest::newRow("CR only") << QByteArray("SERVER NAME=a.db\rPASSWORD=x\r") << "PASSWORD"
                                 << "x";
        // The key is the text up to the = sign, blanks included, so this line's key ends in a
        // blank and the lookup finds nothing.
        QTest::newRow("space before = does not match") << QByteArray("SERVER NAME =a.db\r\n") << "SERVER NAME"
                                                       << "";
        // The line splits at its first = sign, so a password may contain more of them.
        QTest::newRow("second = belongs to the value") << QByteArray("PASSWORD=a=b==c\r\n") << "PASSWORD"
                                                       << "a=b==c";
        QTest::newRow("value untrimmed") << QByteArray("USER NAME= ana \r\n") << "USER NAME"
                                         << " ana ";
        QTest::newRow("first occurrence wins")
            << QByteArray("USER NAME=first\r\nUSER NAME=second\r\n") << "USER NAME"
            << "first";
        QTest::newRow("missing key") << crlf << "NOPE"
                                     << "";
        QTest::newRow("last line without line end")
            << QByteArray("A=1\r\nDEFAULT COMPANY=3") << "DEFAULT COMPANY"
            << "3";
        QTest::newRow("Windows-1252 value")
            << QByteArray("USER NAME=Jo\xe3o\r\n") << "USER NAME" << QStringLiteral("João");
    }

    void readsKeys()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // A null and an empty QString compare equal here, so the rows expecting "" do not tell a
        // missing key from an empty value.
        QCOMPARE(ParameterBlock::fromAnsi(block.constData()).value(key), expected);
    }

    void textEndsAtFirstNul()
    {
        // The NUL sits inside the QString, which carries its own length, so the reader itself has
        // to stop there and leave PASSWORD unread.
        const QString text = QStringLiteral("USER NAME=ana") + QChar(0) + QStringLiteral("\r\nPASSWORD=x");
        const ParameterBlock block = ParameterBlock::fromText(text);
        QCOMPARE(block.value(QStringLiteral("USER NAME")), QStringLiteral("ana"));
        QCOMPARE(block.value(QStringLiteral("PASSWORD")), QString());
    }

    void buildsWhatItReads()
    {
        const QByteArray bytes
            = ParameterBlock::build({ { QStringLiteral("USER NAME"), QStringLiteral("João") },
                { QStringLiteral("PASSWORD"), QStringLiteral("p=1") } });
        // Each pair ends in CR LF, the last one too, and ã becomes the single byte E3.
        QCOMPARE(bytes, QByteArray("USER NAME=Jo\xe3o\r\nPASSWORD=p=1\r\n"));
        const ParameterBlock block = ParameterBlock::fromAnsi(bytes.constData());
        QCOMPARE(block.value(QStringLiteral("password")), QStringLiteral("p=1"));
    }
};

QTEST_GUILESS_MAIN(ParameterBlockTest)
#include "test_parameter_block.moc"
