#include "export/ApuracaoAgregarCarnes.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "host/ui/MessageBoxes.h"
#include "support/ErpFixture.h"
#include "support/RecordingExportUi.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace agregar;
using namespace agregar::exporting;
using namespace agregar::verify;
using agregar::testing::ErpFixture;
using agregar::testing::RecordingExportUi;
using agregar::testing::RecordingMessageBoxes;
using agregar::testing::successMessageFor;
using agregar::testing::TmpfsMount;

namespace {

enum class Fault { FolderMissing, FolderReadOnly, DeviceFull };

// A fault of the output folder: where the run writes, how to strike, and the system's reason.
struct FolderFault
{
    QString folder;
    std::function<bool()> strike;
    QString reason;
    QString skipped; // why this machine cannot stage it
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file in the folder, hidden temporary files included, with its bytes.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        contents.insert(name, fileBytes(folder + QLatin1Char('/') + name));
    return contents;
}

// Root is not stopped by permission bits; everyone else is.
bool permissionBitsHold(const QString &folder)
{
    const QString probe = folder + QStringLiteral("/probe");
    QDir().mkpath(probe);
    QFile::setPermissions(probe, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile file(probe + QStringLiteral("/file"));
    const bool refused = !file.open(QIODevice::WriteOnly);
    QFile::setPermissions(probe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(probe).removeRecursively();
    return refused;
}

// Writes until the file system refuses more.
bool fillUp(const QString &path)
{
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(1024, 'x');
    while (filler.write(block) == block.size()) { }
    return true;
}

// Takes the eight wal-index locks of a -shm file, the read marks among them, from a child
// process (locks of this process would not stand against its own connections). Returns the
// child, which holds them until killed, or -1.
pid_t holdWalIndexLocks(const QString &shmPath)
{
    const QByteArray path = QFile::encodeName(shmPath);
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 120;
        lock.l_len = 8;
        const int fd = open(path.constData(), O_RDWR);
        const char locked = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? '1' : '0';
        [[maybe_unused]] const ssize_t told = write(ready[1], &locked, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char locked = '0';
    const bool holding = child > 0 && read(ready[0], &locked, 1) == 1 && locked == '1';
    close(ready[0]);
    if (child > 0 && !holding) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return holding ? child : -1;
}

void release(pid_t child)
{
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

} // namespace

// The export run meeting a fault half-way: it must stop with the fault's own text in an error box,
// put none of its files in place (not even those completed before the fault), and hide its
// progress notice. A temporary file is left only where the fault forbids removing it, under a
// name the next run recognises.
class ExportFaultsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<TmpfsMount> mount;
    RecordingExportUi ui;
    QMap<QString, QByteArray> cleanRun; // the six files of a run without faults

    void openErp()
    {
        library.reset();
        fixture = std::make_unique<ErpFixture>(QList<int> { 1 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        library = fixture->openSession(QStringLiteral("1"));
    }

    // Runs the export as the window does: an error ends the run and its text is shown in an error box.
    QStringList runShowingErrors(const QString &folder, TGlobal_Library *session = nullptr)
    {
        RecordingMessageBoxes boxes;
        if (!session)
            session = library.get();
        ApuracaoAgregarCarnes exportRun(session->DBXConnection(), session->formatSettings(), ui);
        agregar::ui::runShowingErrors(nullptr, [&] {
            exportRun.run(ExportInputs { 1.0, QDate(2026, 3, 1), QDate(2026, 3, 31), folder, AllGroups });
        });
        return boxes.shown;
    }

    void afterFirstFile(const std::function<void()> &action)
    {
        ui.afterFile = [action, done = false](const QString &) mutable {
            if (!std::exchange(done, true))
                action();
        };
    }

    FolderFault prepare(Fault fault)
    {
        FolderFault prepared { work->filePath(QStringLiteral("out")), {}, {}, {} };
        switch (fault) {
        case Fault::FolderMissing:
            QDir().mkpath(prepared.folder);
            prepared.strike = [folder = prepared.folder] {
                return QDir().rename(folder, folder + QStringLiteral(".moved"));
            };
            prepared.reason = QStringLiteral("arquivo ou pasta inexistente");
            break;
        case Fault::FolderReadOnly:
            QDir().mkpath(prepared.folder);
            if (permissionBitsHold(work->path())) {
                prepared.strike = [folder = prepared.folder] {
                    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                };
                prepared.reason = QStringLiteral("permissão negada");
                break;
            }
            mount = std::make_unique<TmpfsMount>(prepared.folder, QStringLiteral("size=1m"));
            prepared.strike = [this] { return mount->remount(QStringLiteral("ro")); };
            prepared.reason = QStringLiteral("o sistema de arquivos só permite leitura");
            if (!mount->isMounted())
                prepared.skipped
                    = QStringLiteral("permission bits do not stop root, and no tmpfs could be mounted");
            break;
        case Fault::DeviceFull:
            mount = std::make_unique<TmpfsMount>(
                work->filePath(QStringLiteral("small")), QStringLiteral("size=16k"));
            prepared.folder = work->filePath(QStringLiteral("small/out"));
            QDir().mkpath(prepared.folder);
            prepared.strike = [this] { return fillUp(work->filePath(QStringLiteral("small/filler"))); };
            prepared.reason = QStringLiteral("não há espaço livre no disco");
            if (!mount->isMounted())
                prepared.skipped = QStringLiteral("a small tmpfs to fill up can only be mounted by root");
            break;
        }
        return prepared;
    }

private slots:
    void initTestCase()
    {
        openErp();
        QTemporaryDir clean;
        QCOMPARE(runShowingErrors(clean.path()), QStringList {});
        cleanRun = folderContents(clean.path());
        QCOMPARE(cleanRun.size(), 6);
    }

    void init()
    {
        ui = RecordingExportUi();
        work = std::make_unique<QTemporaryDir>();
        openErp(); // afresh: a case may remove the database file
    }

    void cleanup()
    {
        mount.reset();
        QFile::setPermissions(work->filePath(QStringLiteral("out")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        work.reset();
    }

    void cleanupTestCase()
    {
        library.reset();
        fixture.reset();
    }

    void folderFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("atLaterFile");
        QTest::addColumn<QString>("failure"); // the step that fails: creating or writing the file
        // A missing folder at the first file is a case of test_export_run.
        QTest::newRow("folder missing at a later file") << int(Fault::FolderMissing) << true << "criar";
        QTest::newRow("folder read-only at the first file") << int(Fault::FolderReadOnly) << false << "criar";
        QTest::newRow("folder read-only at a later file") << int(Fault::FolderReadOnly) << true << "criar";
        // The temporary file is created (inodes are not full) and its first write fails. A full
        // device at a later file is a case of test_export_run.
        QTest::newRow("device full at the first file") << int(Fault::DeviceFull) << false << "gravar";
    }

    void folderFaults()
    {
        QFETCH(int, fault);
        QFETCH(bool, atLaterFile);
        QFETCH(QString, failure);
        const FolderFault prepared = prepare(Fault(fault));
        if (!prepared.skipped.isEmpty())
            QSKIP(qPrintable(prepared.skipped));
        if (atLaterFile)
            afterFirstFile([&] { QVERIFY(prepared.strike()); });
        else
            QVERIFY(prepared.strike());

        const QStringList shown = runShowingErrors(prepared.folder);

        const QString failedFile = prepared.folder
            + (atLaterFile ? QStringLiteral("/PRODFRIG.TXT") : QStringLiteral("/EMPRESAS.TXT"));
        // A folder refusing new files by its permission bits from the start is rewritten in place,
        // where every file must exist already.
        const QString reason = prepared.reason == QStringLiteral("permissão negada") && !atLaterFile
            ? QStringLiteral("a pasta não permite criar arquivos novos e o arquivo não existe nela")
            : prepared.reason;
        QCOMPARE(shown,
            QStringList {
                QStringLiteral("E: Não foi possível %1 o arquivo \"%2\": %3. A pasta ficou como estava, "
                               "com os arquivos anteriores.")
                    .arg(failure, failedFile, reason) });
        QVERIFY(ui.messages.isEmpty()); // no closing message
        QVERIFY(!ui.progressVisible);
        const QString keptIn = Fault(fault) == Fault::FolderMissing
            ? prepared.folder + QStringLiteral(".moved")
            : prepared.folder;
        const QStringList left = folderContents(keptIn).keys();
        if (!atLaterFile)
            QCOMPARE(left, QStringList {});
        for (const QString &name : left)
            QVERIFY2(name.startsWith(QStringLiteral("EMPRESAS.TXT.~agregar-")), qPrintable(name));
    }

    void databaseFileRemovedMidRun()
    {
        // The open connection keeps the removed file (and its -wal and -shm) through its
        // descriptors, so the run reads on and completes as if nothing happened.
        afterFirstFile([&] {
            for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
                QFile::remove(fixture->path() + suffix);
        });
        QCOMPARE(runShowingErrors(work->path()), QStringList {});
        QVERIFY(!QFile::exists(fixture->path()));
        QCOMPARE(ui.messages, QStringList { successMessageFor(work->path()) });
        QCOMPARE(folderContents(work->path()), cleanRun);
    }

    void writerHoldingTheDatabaseDoesNotBlockTheRun()
    {
        // The database is in WAL mode: another connection's exclusive transaction (even one asking
        // for locking_mode EXCLUSIVE, which it cannot get while the session is connected) blocks
        // other writers only; the run reads on and sees nothing uncommitted.
        afterFirstFile([&] {
            fixture->exec(QStringLiteral("BEGIN EXCLUSIVE"));
            fixture->exec(QStringLiteral(
                "UPDATE VORTA_VEN__PRODUTO_AGREGAR SET CODIGO_AGREGAR = CODIGO_AGREGAR + 1000"));
        });
        const QStringList shown = runShowingErrors(work->path());
        fixture->exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(shown, QStringList {});
        QCOMPARE(ui.messages, QStringList { successMessageFor(work->path()) });
        QCOMPARE(folderContents(work->path()), cleanRun);
    }

    // The module's session writes while a read-only session (the command line's) exports: with
    // the write-ahead log neither waits for the other. Once both are closed the database is one
    // file again, in rollback-journal mode, which a reader opens without creating a file beside it.
    void writerAndReaderLeaveOneFile()
    {
        const auto journalMode = [this] { return fileBytes(fixture->path()).mid(19, 1); };
        QCOMPARE(journalMode(), QByteArray("\x02")); // while the writing session is open
        QSqlQuery writing(library->DBXConnection().database());
        QVERIFY(writing.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(writing.exec(
            QStringLiteral("UPDATE VORTA_VEN__PRODUTO_AGREGAR SET CODIGO_AGREGAR = CODIGO_AGREGAR + 1000")));
        auto reader = std::make_unique<TGlobal_Library>(FormatSettings::brazilian());
        reader->setRolePassword(ErpFixture::kRolePassword);
        reader->DBXConnection().setReadOnly(true);
        reader->DBSyncXE(ParameterBlock::fromAnsi(fixture->parameterBlock(QStringLiteral("1")).constData()));

        QCOMPARE(runShowingErrors(work->path(), reader.get()), QStringList {});

        QVERIFY(writing.exec(QStringLiteral("ROLLBACK")));
        writing.finish();
        QCOMPARE(folderContents(work->path()), cleanRun);
        reader.reset();
        library.reset();
        QCOMPARE(QDir(fixture->folder()).entryList(QDir::Files | QDir::Hidden), QStringList { "erp.db" });
        QCOMPARE(journalMode(), QByteArray("\x01"));
    }

    // What does shut a WAL reader out: another process holding the wal-index read locks when the
    // run begins to read; SQLite gives up after its own retries (about ten seconds). Once the run
    // holds its snapshot, no other process can take them all any more.
    void readLocksHeldByAnotherProcessStopTheRun()
    {
        const pid_t holder = holdWalIndexLocks(fixture->path() + QStringLiteral("-shm"));
        QVERIFY(holder > 0);
        const QStringList shown = runShowingErrors(work->path());
        release(holder);
        QCOMPARE(shown,
            QStringList {
                QStringLiteral("E: Erro no banco de dados durante a exportação: locking protocol. A pasta "
                               "ficou como estava, com os arquivos anteriores.") });
        QVERIFY(ui.messages.isEmpty());
        QVERIFY(!ui.progressVisible);
        QCOMPARE(folderContents(work->path()), (QMap<QString, QByteArray> {}));
    }
};

QTEST_GUILESS_MAIN(ExportFaultsTest)
#include "test_export_faults.moc"
