// The file system seam as the export's replacement relies on it: which file a name holds (never a
// link's target), a private folder no one else could have prepared, and a step tried again while
// another program holds the file for a moment.
#include "base/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

using namespace agregar;

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A symbolic link; false where the system cannot make one (Wine 8 answers success and makes none).
bool makeLink(const QString &target, const QString &link)
{
#ifdef Q_OS_UNIX
    return symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
#else
    const std::wstring name = QDir::toNativeSeparators(link).toStdWString();
    return CreateSymbolicLinkW(name.c_str(), QDir::toNativeSeparators(target).toStdWString().c_str(),
               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
        && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
#endif
}

// The code a busy file fails with on this system.
fs::Failure inUse()
{
#ifdef Q_OS_UNIX
    return fs::Failure(EBUSY);
#else
    return fs::Failure(ERROR_SHARING_VIOLATION);
#endif
}

} // namespace

class TestFileSystem : public QObject
{
    Q_OBJECT

    QTemporaryDir work;

private slots:
    void initTestCase() { QVERIFY(work.isValid()); }

    // A rename keeps the file (the journal finds it under its new name); a file written anew under
    // the same name is another one; a link, even to the very file, is none.
    void identityFollowsTheFileNotTheName()
    {
        const QString first = work.filePath(QStringLiteral("primeiro"));
        const QString moved = work.filePath(QStringLiteral("movido"));
        writeBytes(first, "older\r\n");
        const fs::FileIdentity original = fs::identityOf(first);
        QVERIFY(original.isKnown());
        QCOMPARE(original.size, qint64(7));

        QVERIFY(!fs::moveFile(first, moved));
        QCOMPARE(fs::identityOf(moved), original);
        QVERIFY(!fs::identityOf(first).isKnown());

        writeBytes(first, "older\r\n");
        QVERIFY(!(fs::identityOf(first) == original));
        QVERIFY(!fs::identityOf(first).isSameFile(original));

        // Rewritten in place: the same file, a new size.
        writeBytes(moved, "rewritten\r\n");
        QVERIFY(fs::identityOf(moved).isSameFile(original));
        QVERIFY(!(fs::identityOf(moved) == original));

        const QString link = work.filePath(QStringLiteral("atalho"));
        if (!makeLink(moved, link))
            QSKIP("this system makes no symbolic link");
        QVERIFY(!fs::identityOf(link).isKnown());
        QCOMPARE(fs::entryKind(link), fs::EntryKind::Other);
        QVERIFY(!fs::identityOf(work.path()).isKnown());
    }

    void stepTriedAgainOnlyWhileTheFileIsInUse_data()
    {
        QTest::addColumn<int>("busyTimes");
        QTest::addColumn<bool>("otherFailure");
        QTest::addColumn<int>("expectedCalls");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("free at once") << 0 << false << 1 << true;
        QTest::newRow("held for a moment") << 3 << false << 4 << true;
        QTest::newRow("held throughout") << 100 << false << 5 << false;
        QTest::newRow("refused: not tried again") << 0 << true << 1 << false;
    }

    void stepTriedAgainOnlyWhileTheFileIsInUse()
    {
        QFETCH(int, busyTimes);
        QFETCH(bool, otherFailure);
        QFETCH(int, expectedCalls);
        QFETCH(bool, succeeds);
        int calls = 0;
        const fs::Failure failure = fs::retriedWhileInUse(
            [&] {
                ++calls;
                if (otherFailure)
                    return fs::Failure::notRegularFile();
                return calls <= busyTimes ? inUse() : fs::Failure();
            },
            5, std::chrono::milliseconds(0));
        QCOMPARE(calls, expectedCalls);
        QCOMPARE(!failure, succeeds);
    }

    // Made with access for its user alone; a folder of that name made by someone else first, or a
    // link under it, is refused rather than used.
    void privateFolderIsTheUsersAlone()
    {
        const QString folder = work.filePath(QStringLiteral("privada"));
        QVERIFY(!fs::makePrivateFolder(folder));
        QVERIFY(fs::isOwnFolder(folder));
        QVERIFY(!fs::makePrivateFolder(folder)); // already there: used again
#ifdef Q_OS_UNIX
        struct stat info
        {
        };
        QCOMPARE(stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        QVERIFY(QDir().mkdir(work.filePath(QStringLiteral("aberta"))));
        chmod(QFile::encodeName(work.filePath(QStringLiteral("aberta"))).constData(), 0777);
        QVERIFY(!fs::makePrivateFolder(work.filePath(QStringLiteral("aberta"))));
        QCOMPARE(stat(QFile::encodeName(work.filePath(QStringLiteral("aberta"))).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        if (geteuid() == 0) {
            const QString planted = work.filePath(QStringLiteral("de-outro"));
            QVERIFY(QDir().mkdir(planted));
            QCOMPARE(chown(QFile::encodeName(planted).constData(), 12345, 12345), 0);
            QVERIFY(fs::makePrivateFolder(planted).isPermissionRefusal());
            QVERIFY(!fs::isOwnFolder(planted));
        }
#endif
        const QString link = work.filePath(QStringLiteral("atalho-pasta"));
        if (!makeLink(folder, link))
            QSKIP("this system makes no symbolic link");
        QVERIFY(fs::makePrivateFolder(link));
        QVERIFY(!fs::isOwnFolder(link));
    }
};

QTEST_GUILESS_MAIN(TestFileSystem)
#include "test_file_system.moc"
