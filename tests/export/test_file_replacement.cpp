#include "base/AgregarError.h"
#include "base/InterruptCleanup.h"
#include "export/AgregarFileSet.h"
#include "format/FileLayouts.h"
#include "support/ListRowSource.h"
#include "support/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace agregar;
using namespace agregar::exporting;
using namespace agregar::format;
using agregar::testing::ListRowSource;
using agregar::testing::TmpfsMount;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
constexpr uid_t kOtherClerk = 12345;

using Folder = QMap<QString, QByteArray>;

// Every entry of the folder, hidden ones included, with its bytes; a folder shows as "<pasta>".
Folder contentsOf(const QString &folder)
{
    Folder contents;
    const QDir dir(folder);
    for (const QFileInfo &entry :
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(entry.filePath());
        // Seen as they are: a link by where it leads, a pipe never opened (it would wait).
        if (entry.isSymLink())
            contents.insert(entry.fileName(), "<link " + QFile::encodeName(entry.symLinkTarget()) + ">");
        else if (!entry.isDir() && !entry.isFile())
            contents.insert(entry.fileName(), "<outro>");
        else
            contents.insert(entry.fileName(),
                entry.isDir()                        ? QByteArray("<pasta>")
                    : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                     : QByteArray("<ilegível>"));
    }
    return contents;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QVariantList companyRows()
{
    return { QVariantMap { { QStringLiteral("CNPJCPF"), QStringLiteral("12345678901") },
        { QStringLiteral("INSCRICAO_ESTADUAL"), QStringLiteral("ISENTO") },
        { QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("JOÃO") },
        { QStringLiteral("CIDADE"), QStringLiteral("BAGÉ") }, { QStringLiteral("UF"), QStringLiteral("RS") },
        { QStringLiteral("TIPO_CLIENTE"), QStringLiteral("P") } } };
}

QVariantList productRows()
{
    QVariantList rows;
    for (int code = 1001; code <= 1200; ++code)
        rows << QVariantMap { { QStringLiteral("CODIGO_PRODUTO"), QString::number(code) },
            { QStringLiteral("DESCRICAO_PRODUTO"), QStringLiteral("CARNE") },
            { QStringLiteral("CODIGO_AGREGAR"), QStringLiteral("201") } };
    return rows;
}

// The run of these tests writes EMPRESAS.TXT, which replaces an older one, and PRODFRIG.TXT, which
// is new; NOTASSAI.TXT of an earlier run is no business of it.
void writeTheSet(AgregarFileSet &files)
{
    ListRowSource companies(companyRows());
    ListRowSource products(productRows());
    files.write(layoutEmpresas(), companies, FormatSettings::brazilian());
    files.write(layoutProdutos(), products, FormatSettings::brazilian());
}

// Runs body in a child process, as another user when uid is given; the child's exit code, or
// 128 + the signal that ended it. The child reports what a test checks by its exit code and by
// the text it writes to report.
int inChild(const std::function<int()> &body, uid_t uid = uid_t(-1), gid_t gid = gid_t(-1))
{
    const pid_t child = fork();
    if (child == 0) {
        if (gid != gid_t(-1) && (setgroups(0, nullptr) != 0 || setgid(gid) != 0))
            _exit(90);
        if (uid != uid_t(-1) && setuid(uid) != 0)
            _exit(91);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A child's run: writes the set and puts it in place; the text of a failure goes to report, what
// the set told about the folder to report + ".aviso".
int runSet(const QString &folder, const QString &report, const std::function<void(int)> &onStep = {})
{
    try {
        AgregarFileSet files(folder,
            [&report](const QString &text) { writeBytes(report + QStringLiteral(".aviso"), text.toUtf8()); });
        files.setReplacementObserver(onStep);
        writeTheSet(files);
        files.commit();
        return 0;
    } catch (const AgregarError &error) {
        writeBytes(report, error.text().toUtf8());
        return 1;
    }
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The step that puts a run's files in place, struck as a hostile administrator or bad luck would:
// each case ends with the folder holding exactly the older set or exactly the new one, byte for
// byte, and the user told which.
class FileReplacementTest : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    Folder olderSet;
    Folder newSet;
    int cases = 0;

    // A folder of its own for each case, holding the older set; open to every user, for the cases
    // that run as another one.
    QString freshFolder()
    {
        const QString folder = work.filePath(QStringLiteral("pasta-%1").arg(++cases));
        QDir().mkpath(folder);
        chmod(QFile::encodeName(folder).constData(), 0777);
        for (auto it = olderSet.cbegin(); it != olderSet.cend(); ++it)
            writeBytes(folder + QLatin1Char('/') + it.key(), it.value());
        return folder;
    }

    // Where a child, whoever it runs as, tells what happened.
    QString reportPath() { return work.filePath(QStringLiteral("relatos/%1.txt").arg(cases)); }

    // The user's cache folder, for the runs that rewrite files in place as nobody.
    QByteArray cacheFor(uid_t uid)
    {
        const QString cache = work.filePath(QStringLiteral("cache-%1").arg(cases));
        QDir().mkpath(cache);
        if (chown(QFile::encodeName(cache).constData(), uid, uid) != 0)
            qFatal("cannot give the cache folder away");
        return QFile::encodeName(cache);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        chmod(QFile::encodeName(work.path()).constData(), 0755);
        QDir().mkpath(work.filePath(QStringLiteral("relatos")));
        chmod(QFile::encodeName(work.filePath(QStringLiteral("relatos"))).constData(), 0777);
        olderSet = { { QStringLiteral("EMPRESAS.TXT"), "older EMPRESAS\r\n" },
            { QStringLiteral("NOTASSAI.TXT"), "older NOTASSAI\r\n" } };
        const QString reference = work.filePath(QStringLiteral("referencia"));
        QDir().mkpath(reference);
        AgregarFileSet files(reference);
        writeTheSet(files);
        files.commit();
        newSet = contentsOf(reference);
        newSet.insert(QStringLiteral("NOTASSAI.TXT"), olderSet.value(QStringLiteral("NOTASSAI.TXT")));
        QCOMPARE(newSet.size(), 3);
    }

    // Killed outright between two steps; the next run puts the folder right first: the older set
    // until the journal said the new one was complete, the new one from then on.
    void killedDuringTheReplacement_data()
    {
        QTest::addColumn<int>("killedAfter");
        QTest::addColumn<bool>("mixedMeanwhile");
        QTest::addColumn<bool>("newSetKept");
        QTest::addColumn<QString>("told");
        // Steps: 1 EMPRESAS moved aside, 2 the new EMPRESAS in, 3 the new PRODFRIG in, 4 the
        // journal marked complete.
        QTest::newRow("older file moved aside")
            << 1 << true << false << "os arquivos anteriores foram restaurados";
        QTest::newRow("between two renames")
            << 2 << true << false << "os arquivos anteriores foram restaurados";
        QTest::newRow("every new file in")
            << 3 << false << false << "os arquivos anteriores foram restaurados";
        QTest::newRow("journal complete") << 4 << false << true << "a troca foi concluída";
    }

    void killedDuringTheReplacement()
    {
        QFETCH(int, killedAfter);
        QFETCH(bool, mixedMeanwhile);
        QFETCH(bool, newSetKept);
        QFETCH(QString, told);
        const QString folder = freshFolder();

        const int ended = inChild([&] {
            return runSet(folder, reportPath(), [killedAfter](int step) {
                if (step == killedAfter)
                    raise(SIGKILL);
            });
        });

        QCOMPARE(ended, 128 + SIGKILL);
        // What a person sees in the folder meanwhile, the run's hidden files aside.
        Folder visible = contentsOf(folder);
        QVERIFY(std::any_of(visible.keyBegin(), visible.keyEnd(),
            [](const QString &name) { return name.startsWith(QStringLiteral(".~agregar-troca-")); }));
        visible.removeIf(
            [](const auto &entry) { return entry.key().contains(QStringLiteral(".~agregar-")); });
        QCOMPARE(visible != olderSet && visible != newSet, mixedMeanwhile);
        const QStringList found = recoverReplacement(folder, { work.filePath(QStringLiteral("sem-uso")) });
        QCOMPARE(contentsOf(folder), newSetKept ? newSet : olderSet);
        QVERIFY2(
            found.size() == 1 && found.first().contains(told), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A file put under a name of the set after the run was killed (a copy made by hand) is nobody's
    // but its author's: the recovery neither moves nor removes it, and says where the older one is.
    void fileChangedAfterTheKillIsKept()
    {
        const QString folder = freshFolder();
        const int ended = inChild([&] {
            return runSet(folder, reportPath(), [](int step) {
                if (step == 3) // every new file in, the journal not yet marked complete
                    raise(SIGKILL);
            });
        });
        QCOMPARE(ended, 128 + SIGKILL);
        const QString empresas = folder + QStringLiteral("/EMPRESAS.TXT");
        QVERIFY(QFile::remove(empresas));
        writeBytes(empresas, "by hand\r\n");

        const QStringList found = recoverReplacement(folder, { work.filePath(QStringLiteral("sem-uso")) });

        Folder after = contentsOf(folder);
        const QStringList aside = QDir(folder).entryList(
            { QStringLiteral("EMPRESAS.TXT.~agregar-anterior-*") }, QDir::Hidden | QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(after.take(aside.first()), olderSet.value(QStringLiteral("EMPRESAS.TXT")));
        Folder expected = olderSet;
        expected.insert(QStringLiteral("EMPRESAS.TXT"), "by hand\r\n");
        QCOMPARE(after, expected);
        QCOMPARE(found,
            QStringList {
                QStringLiteral("Uma exportação anterior foi interrompida no meio da troca dos arquivos da "
                               "pasta \"%1\": os arquivos anteriores foram restaurados (PRODFRIG.TXT). "
                               "\"EMPRESAS.TXT\" foi trocado depois da interrupção e ficou como está; o "
                               "anterior ficou em \"%2\".")
                    .arg(folder, aside.first()) });
    }

    // A failure or an interrupt in the middle of the step undoes every rename done.
    void stoppedDuringTheReplacement_data()
    {
        QTest::addColumn<int>("interrupt"); // 0: a failure instead
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told");
        QTest::newRow("a new file lost before its rename")
            << 0 << 0
            << "arquivo ou pasta inexistente. A pasta ficou como estava, com os arquivos anteriores.";
        // Ctrl+C, the terminal closed (an SSH session dropped), Ctrl+\ and a termination request.
        for (const int signal : { SIGINT, SIGHUP, SIGQUIT, SIGTERM })
            QTest::newRow(qPrintable(QStringLiteral("signal %1 between two renames").arg(signal)))
                << signal << 128 + signal << "ficou como estava.\n";
    }

    void stoppedDuringTheReplacement()
    {
        QFETCH(int, interrupt);
        const bool interrupted = interrupt != 0;
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        const QString folder = freshFolder();
        const QString report = reportPath();
        const QString stderrPath = work.filePath(QStringLiteral("stderr-%1.txt").arg(cases));

        const int ended = inChild([&] {
            const int errors
                = open(QFile::encodeName(stderrPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(errors, STDERR_FILENO);
            if (interrupted)
                signal(interrupt, SIG_DFL); // as in a program of its own, not the test's handler
            interrupt::installCleanup();
            const int result = runSet(folder, report, [&](int step) {
                if (step != 2)
                    return;
                if (interrupted)
                    raise(interrupt);
                else
                    QFile::remove(QDir(folder)
                                      .entryList({ QStringLiteral("PRODFRIG.TXT.~agregar-*") },
                                          QDir::Hidden | QDir::Files)
                                      .value(0)
                                      .prepend(folder + QLatin1Char('/')));
            });
            // The failure was reported, and the interrupt never let the run come here.
            return result == 1 ? 0 : 2;
        });

        QCOMPARE(ended, exitCode);
        QCOMPARE(contentsOf(folder), olderSet);
        const QString text = QString::fromUtf8(interrupted ? readAll(stderrPath) : readAll(report));
        QVERIFY2(text.endsWith(told), qPrintable(text));
    }

    // What only looks like a journal (another user's, planted in a shared sticky folder and naming
    // the six files; a pipe; a folder) is told, with its owner, and left alone: it neither deletes
    // nor restores anything, holds no run, and blocks no later run.
    void foreignJournalIsIgnored_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("another user's journal") << "journal";
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("a folder") << "folder";
    }

    void foreignJournalIsIgnored()
    {
        QFETCH(QString, planted);
        const bool asColleague = planted == "journal";
        if (asColleague && geteuid() != 0)
            QSKIP("needs root to run as two users");
        const QString folder = freshFolder();
        const QString journal = folder + QStringLiteral("/.~agregar-troca");
        if (planted == "pipe") {
            QCOMPARE(mkfifo(QFile::encodeName(journal).constData(), 0666), 0);
        } else if (planted == "folder") {
            QVERIFY(QDir(folder).mkdir(QStringLiteral(".~agregar-troca")));
        } else {
            QByteArray text = "AGREGAR-RS troca 2\n";
            for (const QString &name : agregarFileNames())
                text += (name + '\t' + name + ".~agregar-abcdefgh\t" + name
                    + ".~agregar-anterior-abcdefgh\t-\t-\t-\n")
                            .toUtf8();
            writeBytes(journal, text);
            QCOMPARE(chown(QFile::encodeName(journal).constData(), kOtherClerk, kNoGroup), 0);
            for (const QString &name : olderSet.keys())
                QCOMPARE(chown(QFile::encodeName(folder + '/' + name).constData(), kNobody, kNoGroup), 0);
            QCOMPARE(chmod(QFile::encodeName(folder).constData(), 01777), 0);
        }

        const QByteArray plantedBefore = contentsOf(folder).value(QStringLiteral(".~agregar-troca"));
        for (int run = 0; run < 2; ++run) {
            const int ended = inChild([&] { return runSet(folder, reportPath()); },
                asColleague ? kNobody : uid_t(-1), asColleague ? kNoGroup : gid_t(-1));
            QCOMPARE(ended, 0);
            Folder expected = newSet;
            expected.insert(QStringLiteral(".~agregar-troca"), plantedBefore);
            QCOMPARE(contentsOf(folder), expected);
            const QString told = QString::fromUtf8(readAll(reportPath() + QStringLiteral(".aviso")));
            QVERIFY2(told.contains(QStringLiteral(
                         "\".~agregar-troca\" na pasta \"%1\" tem o nome de um registro de troca, mas "
                         "não é um arquivo comum deste usuário (é de ")
                                       .arg(folder))
                    && told.endsWith(QStringLiteral("): foi ignorado e ficou como estava.")),
                qPrintable(told));
            QVERIFY2(!told.contains(QStringLiteral("restaurados")), qPrintable(told));
            QFile::remove(reportPath() + QStringLiteral(".aviso"));
        }
    }

    // What stands in the way of a target is seen before any file is touched, and told in Portuguese.
    // A link is never followed: neither the file it leads to nor its mode is reached.
    void targetInTheWay_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        const QString folderTold = QStringLiteral("existe uma pasta com esse nome");
        const QString otherTold = QStringLiteral("existe com esse nome algo que não é um arquivo comum");
        QTest::newRow("a folder named as a new file")
            << QStringLiteral("PRODFRIG.TXT") << "folder" << folderTold;
        QTest::newRow("a folder named as a replaced file")
            << QStringLiteral("EMPRESAS.TXT") << "folder" << folderTold;
        QTest::newRow("a link named as a replaced file")
            << QStringLiteral("EMPRESAS.TXT") << "link" << otherTold;
        QTest::newRow("a pipe named as a new file") << QStringLiteral("PRODFRIG.TXT") << "pipe" << otherTold;
    }

    void targetInTheWay()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, kind);
        QFETCH(QString, told);
        const QString folder = freshFolder();
        const QString elsewhere = work.filePath(QStringLiteral("alheio-%1.txt").arg(cases));
        writeBytes(elsewhere, "someone else's file\n");
        QVERIFY(QFile::setPermissions(elsewhere,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                | QFileDevice::WriteOther));
        AgregarFileSet files(folder);
        writeTheSet(files);
        const QString path = folder + QLatin1Char('/') + blocked;
        QFile::remove(path);
        if (kind == "folder")
            QVERIFY(QDir(folder).mkdir(blocked));
        else if (kind == "link")
            QVERIFY(QFile::link(elsewhere, path));
        else
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const Folder before = contentsOf(folder);

        try {
            files.commit();
            QFAIL("the replacement went past what stands in a file's place");
        } catch (const FileError &error) {
            QCOMPARE(error.text(),
                QStringLiteral("Não foi possível gravar o arquivo \"%1/%2\": %3. A pasta "
                               "ficou como estava, com os arquivos anteriores.")
                    .arg(folder, blocked, told));
        }
        QCOMPARE(contentsOf(folder), before);
        QCOMPARE(readAll(elsewhere), QByteArray("someone else's file\n"));
    }

    // A full disk during the step: the journal, the only thing still to be written, does not fit,
    // and nothing is touched.
    void diskFullDuringTheReplacement()
    {
        if (geteuid() != 0)
            QSKIP("a small tmpfs can only be mounted by root");
        const QString folder = work.filePath(QStringLiteral("cheio"));
        TmpfsMount mount(folder, QStringLiteral("size=64k"));
        QVERIFY(mount.isMounted());
        for (auto it = olderSet.cbegin(); it != olderSet.cend(); ++it)
            writeBytes(folder + QLatin1Char('/') + it.key(), it.value());
        QFile filler(folder + QStringLiteral("/enchimento"));
        {
            AgregarFileSet files(folder);
            writeTheSet(files);
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            while (filler.write(QByteArray(1024, 'x')) == 1024) { }
            filler.close();

            try {
                files.commit();
                QFAIL("the replacement went through a full disk");
            } catch (const FileError &error) {
                QCOMPARE(error.text(),
                    QStringLiteral(
                        "Não foi possível começar a troca dos arquivos da pasta \"%1\": não há espaço "
                        "livre no disco. A pasta ficou como estava, com os arquivos anteriores.")
                        .arg(folder));
            }
        } // the new files go with the set
        QVERIFY(QFile::remove(filler.fileName()));
        QCOMPARE(contentsOf(folder), olderSet);
    }

    // A shared folder, group-writable, where a colleague's files stand: a plain rename replaces
    // them (the new files are the running user's, with the older files' mode); with the sticky bit
    // only their owner may, and the run stops before touching any.
    void colleagueFilesInASharedFolder_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("2775") << 02775 << true;
        QTest::newRow("3775, sticky") << 03775 << false;
    }

    void colleagueFilesInASharedFolder()
    {
        if (geteuid() != 0)
            QSKIP("needs root to give files to other users");
        QFETCH(int, mode);
        QFETCH(bool, replaced);
        const QString folder = freshFolder();
        for (const QString &name : olderSet.keys()) {
            const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
            QCOMPARE(chown(path.constData(), kOtherClerk, kNoGroup), 0);
            QCOMPARE(chmod(path.constData(), 0644), 0);
        }
        QCOMPARE(chown(QFile::encodeName(folder).constData(), 0, kNoGroup), 0);
        QCOMPARE(chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);

        const int ended = inChild([&] { return runSet(folder, reportPath()); }, kNobody, kNoGroup);

        QCOMPARE(ended, replaced ? 0 : 1);
        QCOMPARE(contentsOf(folder), replaced ? newSet : olderSet);
        struct stat info
        {
        };
        QCOMPARE(stat(QFile::encodeName(folder + QStringLiteral("/EMPRESAS.TXT")).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0644));
        QCOMPARE(info.st_uid, replaced ? kNobody : kOtherClerk);
        if (!replaced)
            QVERIFY2(readAll(reportPath())
                         .contains("permissão negada: a pasta só deixa o dono do arquivo trocá-lo"),
                readAll(reportPath()).constData());
    }

    // A folder that refuses new files to its user, whose files the user may write: they are
    // rewritten where they are, only at the end, every one of them or none.
    // What an interrupted rewrite left in the staging folder never blocks a later run: a journal that
    // cannot be read was still being written (nothing was touched); one whose older copies are gone
    // is kept aside, whole, and told.
    void leftStagingNeverBlocks_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<QString>("told");
        QTest::newRow("garbage journal")
            << QByteArray("\x01\x02 not a journal")
            << "quando ia regravar os arquivos da pasta \"%1\": nenhum deles tinha sido alterado.";
        QTest::newRow("journal without its copies")
            << QByteArray("AGREGAR-RS troca 2\nEMPRESAS.TXT\tEMPRESAS.TXT.~agregar-abcdefgh\t"
                          "EMPRESAS.TXT.~agregar-anterior-abcdefgh\t1:2:3\t1:4:5\t1:6:7\n")
            << "e os anteriores não puderam ser restaurados (EMPRESAS.TXT (a cópia do anterior sumiu ou foi "
               "trocada)): a pasta pode estar misturada";
    }

    void leftStagingNeverBlocks()
    {
        QFETCH(QByteArray, journal);
        QFETCH(QString, told);
        const QString folder = freshFolder();
        const QString staging = work.filePath(QStringLiteral("regravacao-%1").arg(cases));
        QVERIFY(QDir().mkpath(staging));
        writeBytes(staging + QStringLiteral("/.~agregar-troca"), journal);
        const Folder before = contentsOf(folder);

        const QStringList found = recoverReplacement(folder, { staging });

        QCOMPARE(found.size(), 1);
        QVERIFY2(found.first().contains(told.arg(folder)), qPrintable(found.first()));
        QCOMPARE(contentsOf(folder), before);
        QVERIFY(!QFileInfo::exists(staging));
        // Kept whole where the notice says, when there was something to keep.
        const QStringList kept
            = QDir(work.path())
                  .entryList({ QStringLiteral("regravacao-%1.~agregar-anterior-*").arg(cases) },
                      QDir::Dirs | QDir::Hidden);
        QCOMPARE(kept.size(), journal.startsWith("AGREGAR-RS") ? 1 : 0);
        for (const QString &aside : kept)
            QCOMPARE(readAll(work.filePath(aside + QStringLiteral("/.~agregar-troca"))), journal);
        QCOMPARE(recoverReplacement(folder, { staging }), QStringList {});
    }

    void folderRefusingNewFiles_data()
    {
        QTest::addColumn<bool>("productsFileThere");
        QTest::addColumn<int>("failAtStep"); // 0: none
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("told");
        QTest::newRow("every file there") << true << 0 << true << QString();
        QTest::newRow("one file missing")
            << false << 0 << false << "a pasta não permite criar arquivos novos e o arquivo não existe nela";
        QTest::newRow("a new file lost after the first was rewritten")
            << true << 1 << false << "Os arquivos anteriores foram regravados: a pasta ficou como estava.";
    }

    void folderRefusingNewFiles()
    {
        if (geteuid() != 0)
            QSKIP("needs root to run the writing as another user");
        QFETCH(bool, productsFileThere);
        QFETCH(int, failAtStep);
        QFETCH(bool, replaced);
        QFETCH(QString, told);
        const QString folder = freshFolder();
        if (productsFileThere)
            writeBytes(folder + QStringLiteral("/PRODFRIG.TXT"), "older PRODFRIG\r\n");
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            QCOMPARE(chmod(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), 0666), 0);
        QCOMPARE(chmod(QFile::encodeName(folder).constData(), 0755), 0);
        const Folder before = contentsOf(folder);
        const QByteArray cache = cacheFor(kNobody);

        const int ended = inChild(
            [&] {
                qputenv("XDG_CACHE_HOME", cache);
                return runSet(folder, reportPath(), [&](int step) {
                    if (step != failAtStep)
                        return;
                    const QString staging
                        = QDir(QString::fromLocal8Bit(cache) + QStringLiteral("/agregar-rs"))
                              .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)
                              .value(0)
                              .filePath();
                    for (const QString &name : QDir(staging).entryList(
                             { QStringLiteral("PRODFRIG.TXT.~agregar-????????") }, QDir::Files))
                        QFile::remove(staging + QLatin1Char('/') + name);
                });
            },
            kNobody, kNoGroup);

        QCOMPARE(contentsOf(folder), replaced ? newSet : before);
        QCOMPARE(ended, replaced ? 0 : 1);
        const QString report = QString::fromUtf8(readAll(reportPath()));
        QVERIFY2(report.contains(told), qPrintable(report));
        QVERIFY(readAll(reportPath() + QStringLiteral(".aviso"))
                    .contains("não permite criar arquivos novos: os arquivos serão regravados no lugar dos "
                              "anteriores"));
        // The files are the same files: their owner stays.
        QCOMPARE(QFileInfo(folder + QStringLiteral("/EMPRESAS.TXT")).ownerId(), 0u);
        QCOMPARE(QDir(QString::fromLocal8Bit(cache) + QStringLiteral("/agregar-rs"))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList {});
    }

    // Two runs in one folder: the second waits its turn, a bounded time, and then stops without
    // touching the first one's files.
    void secondRunWaitsForTheFirst()
    {
        const QString folder = freshFolder();
        AgregarFileSet first(folder);
        writeTheSet(first);
        const Folder whileWriting = contentsOf(folder);

        AgregarFileSet second(folder, {}, std::chrono::milliseconds(300));
        try {
            writeTheSet(second);
            QFAIL("the second run went on");
        } catch (const FileError &error) {
            QCOMPARE(error.text(),
                QStringLiteral(
                    "Outra exportação está gravando os arquivos na pasta \"%1\": espere que ela termine e "
                    "exporte de novo. A pasta ficou como estava, com os arquivos anteriores.")
                    .arg(folder));
        }
        QCOMPARE(contentsOf(folder), whileWriting);

        first.commit();
        QCOMPARE(contentsOf(folder), newSet);
    }
};

QTEST_GUILESS_MAIN(FileReplacementTest)
#include "test_file_replacement.moc"
