#include "export/ui/FolderDialog.h"
#include "host/ui/MessageBoxes.h"
#include "host/ui/NameOnlyFileDialog.h"
#include "support/QtPortuguese.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using agregar::exporting::ui::FolderDialog;
using agregar::testing::saveScreenshot;
using agregar::ui::NameOnlyFileDialog;

namespace {

// The embedded database's files, locked as SQLite locks them: a POSIX (fcntl) lock of this process.
class LockedFile
{
public:
    explicit LockedFile(const QString &path)
        : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0600))
    {
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        m_locked = m_descriptor >= 0 && ::fcntl(m_descriptor, F_SETLK, &lock) == 0
            && ::write(m_descriptor, "SQLite format 3", 16) == 16;
        struct stat status = {};
        if (m_descriptor >= 0 && ::fstat(m_descriptor, &status) == 0)
            m_inode = status.st_ino;
    }
    ~LockedFile()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    LockedFile(const LockedFile &) = delete;
    LockedFile &operator=(const LockedFile &) = delete;

    bool locked() const { return m_locked; }

    // Whether the kernel still records this process's lock on the file.
    bool stillLocked() const
    {
        QFile locks("/proc/locks");
        if (!locks.open(QIODevice::ReadOnly))
            return false;
        const QString pid = QString::number(::getpid());
        const QString inode = QString::number(m_inode);
        for (const QByteArray &line : locks.readAll().split('\n')) {
            const QStringList fields = QString::fromLatin1(line).simplified().split(' ');
            if (fields.size() > 5 && fields.at(1) == "POSIX" && fields.at(4) == pid
                && fields.at(5).section(':', 2) == inode)
                return true;
        }
        return false;
    }

private:
    int m_descriptor = -1;
    bool m_locked = false;
    ino_t m_inode = 0;
};

// Answers every lookup first and passes it on, noting which of Qt's texts were asked for.
class RecordingTranslator : public QTranslator
{
public:
    struct Text
    {
        QByteArray context, source, disambiguation;
        bool operator==(const Text &) const = default;
    };
    mutable QList<Text> asked;

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *disambiguation, int) const override
    {
        const Text text { context, source, disambiguation };
        if (!asked.contains(text))
            asked.append(text);
        return QString();
    }
};

} // namespace

class FileDialogsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTranslator> portuguese;
    QTemporaryDir folder;

    // The database's folder, as the clerk's export folder may be: the locked database files, a
    // sub-folder and a file of the state's table.
    void fillFolder()
    {
        QVERIFY(QDir(folder.path()).mkpath("2024"));
        QFile csv(folder.filePath("produtos.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("id;codigo\r\n");
    }

    static std::unique_ptr<QFileDialog> dialogOfKind(const QString &kind, const QString &start)
    {
        if (kind == "folder chooser")
            return std::make_unique<FolderDialog>(nullptr, "Salvar em", start);
        auto dialog = std::make_unique<NameOnlyFileDialog>(nullptr, QString(), start);
        if (kind == "save dialog")
            dialog->setAcceptMode(QFileDialog::AcceptSave);
        return dialog;
    }

private slots:
    void initTestCase()
    {
        portuguese = agregar::testing::installQtPortuguese();
        fillFolder();
    }

    void listingTheDatabasesFolderKeepsItsLocks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("the folder chooser") << "folder chooser";
        QTest::newRow("a file dialog") << "open dialog";
        QTest::newRow("the save dialog") << "save dialog";
    }

    // Qt's own provider opens each file to guess its type, and closing any descriptor of a file
    // drops every POSIX lock the process holds on it: the running program would lose its lock on
    // its database, and another process could then delete its WAL.
    void listingTheDatabasesFolderKeepsItsLocks()
    {
        QFETCH(QString, kind);
        LockedFile database(folder.filePath("demo.db"));
        LockedFile wal(folder.filePath("demo.db-wal"));
        LockedFile shm(folder.filePath("demo.db-shm"));
        QVERIFY(database.locked() && wal.locked() && shm.locked());
        QVERIFY(database.stillLocked());

        // Started elsewhere, so the listing of the folder is watched from its start.
        auto dialog = dialogOfKind(kind, QDir::tempPath());
        auto *model = dialog->findChild<QFileSystemModel *>();
        QVERIFY(model);
        QSignalSpy listed(model, &QFileSystemModel::directoryLoaded);
        dialog->setDirectory(folder.path());
        dialog->show();
        QTRY_VERIFY(listed.contains(QVariantList { folder.path() }));
        // Every entry's type and icon are made as the folder is listed; the files' from their names.
        QTRY_COMPARE(model->index(folder.filePath("2024"), 2).data().toString(), "Pasta");
        if (kind != "folder chooser") {
            QCOMPARE(model->index(folder.filePath("demo.db"), 2).data().toString(), "Arquivo DB");
            QCOMPARE(model->index(folder.filePath("produtos.csv"), 2).data().toString(), "Arquivo CSV");
        }

        QVERIFY(database.stillLocked());
        QVERIFY(wal.stillLocked());
        QVERIFY(shm.stillLocked());
    }

    void columnTitlesAndTypesShowWhole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("widestType");
        QTest::addColumn<QString>("picture");
        QTest::newRow("the folder chooser") << "folder chooser"
                                            << "Pasta"
                                            << "pasta_colunas";
        QTest::newRow("a file dialog") << "open dialog"
                                       << "Arquivo CSV"
                                       << "arquivo_colunas";
    }

    // Qt sizes the columns for English samples; the Portuguese titles ("Tamanho", "Data de
    // modificação") and the types listed must show whole.
    void columnTitlesAndTypesShowWhole()
    {
        QFETCH(QString, kind);
        QFETCH(QString, widestType);
        QFETCH(QString, picture);
        auto dialog = dialogOfKind(kind, folder.path());
        dialog->setViewMode(QFileDialog::Detail);
        auto *view = dialog->findChild<QTreeView *>("treeView");
        QVERIFY(view);
        QHeaderView *header = view->header();
        // Qt restores the widths the user's last file dialog left, however narrow.
        for (int column = 0; column < header->count(); ++column)
            header->resizeSection(column, 20);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QStringList titles;
        for (int column = 0; column < header->count(); ++column) {
            titles << model(*dialog)->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(
                header->sectionSize(column) >= header->sectionSizeHint(column), qPrintable(titles.last()));
        }
        QCOMPARE(titles, QStringList({ "Nome", "Tamanho", "Tipo", "Data de modificação" }));
        const QString widestFile = kind == "folder chooser" ? "2024" : "produtos.csv";
        QTRY_COMPARE(model(*dialog)->index(folder.filePath(widestFile), 2).data().toString(), widestType);
        // The cell draws its text within a margin of the focus frame's width plus one on each side.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        QTRY_VERIFY2(header->sectionSize(2) >= view->fontMetrics().horizontalAdvance(widestType) + 2 * margin,
            qPrintable(QString::number(header->sectionSize(2))));
        saveScreenshot(*dialog, picture);
    }

    // Every Qt text the module's dialogs and boxes show has a Portuguese translation: Qt's
    // catalogue lacks some of this version's texts, which our own catalogue supplies.
    void everyQtTextShownIsPortuguese()
    {
        RecordingTranslator recorder;
        QVERIFY(QCoreApplication::installTranslator(&recorder));
        for (const char *kind : { "folder chooser", "open dialog", "save dialog" }) {
            auto dialog = dialogOfKind(kind, folder.path());
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            auto *model = dialog->findChild<QFileSystemModel *>();
            QTRY_VERIFY(!model->index(folder.filePath("2024"), 2).data().toString().isEmpty());
            for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
                delete edit->createStandardContextMenu();
        }
        for (const auto &box : { agregar::ui::createQuestionBox(nullptr, "Pergunta?"),
                 agregar::ui::createMessageBox(nullptr, agregar::ui::MessageBoxes::Kind::Error, "Erro.") }) {
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        }
        QLineEdit edit;
        delete edit.createStandardContextMenu();
        QCoreApplication::removeTranslator(&recorder);

        QStringList missing;
        for (const RecordingTranslator::Text &text : recorder.asked) {
            if (portuguese
                    ->translate(
                        text.context.constData(), text.source.constData(), text.disambiguation.constData())
                    .isEmpty())
                missing << QString::fromLatin1(text.context + ": " + text.source);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(" | ")));
        QVERIFY(recorder.asked.contains(
            RecordingTranslator::Text { "QAbstractFileIconProvider", "Folder", "All other platforms" }));
    }

private:
    static QFileSystemModel *model(QFileDialog &dialog) { return dialog.findChild<QFileSystemModel *>(); }
};

QTEST_MAIN(FileDialogsTest)
#include "test_file_dialogs.moc"
