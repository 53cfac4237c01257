/*
 * Runs the export windows unattended and leaves pictures and text files of what happened in one
 * folder. An export window is worked from a zero-delay timer; other dialogs are noticed by an
 * application-wide event filter and closed from timers of their own, so both also work inside
 * modal loops. Message boxes arrive through the MessageBoxes interface and are answered without
 * waiting. On a real screen, files are exchanged with an outside watcher, and events go on being
 * served while its answer is awaited.
 */
#include "module/WindowAutomation.h"

#include "host/ui/OptionalDateEdit.h"
#include "products/ProdutoAgregarConfiguracao.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <functional>

namespace agregar::module {
namespace {

const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// The mode tells whether earlier contents stay (Append) or go (Truncate). A file that cannot be
// opened is passed over, and the run goes on.
void writeText(const QString &path, const QString &text, QIODevice::OpenMode mode)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | mode))
        file.write(text.toUtf8());
}

// Serves the windows until done or the time is up: under the emulator a window uncovered by one
// that closed is drawn again only a while later, and a key typed arrives a while later.
void serveWindows(const std::function<bool()> &done, int milliseconds,
    QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents)
{
    QElapsedTimer waited;
    waited.start();
    // The condition is tested before the time, so one already met returns at once. The sleep keeps
    // the loop from spinning when no events are waiting.
    while (!done() && waited.elapsed() < milliseconds) {
        QCoreApplication::processEvents(flags, 100);
        QThread::msleep(50);
    }
}

} // namespace

std::unique_ptr<WindowAutomation> WindowAutomation::fromEnvironment()
{
    const QString folder = qEnvironmentVariable("AGREGAR_AUTOMACAO");
    if (folder.isEmpty())
        return nullptr;
    // The dates contain slashes, so the hyphen can part them: "01/02/2024-29/02/2024" gives two
    // dates. With the variable unset or one half missing, value() yields an empty string and the
    // date is invalid.
    const QStringList period = qEnvironmentVariable("AGREGAR_AUTOMACAO_PERIODO").split(QLatin1Char('-'));
    const QDate start = QDate::fromString(period.value(0), kDateFormat);
    const QDate end = QDate::fromString(period.value(1), kDateFormat);
    QDir().mkpath(folder);
    const bool onScreen = qEnvironmentVariable("AGREGAR_AUTOMACAO_TELA") == QStringLiteral("1");
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<WindowAutomation>(new WindowAutomation(QDir(folder), start, end, onScreen));
}

WindowAutomation::WindowAutomation(const QDir &folder, const QDate &start, const QDate &end, bool onScreen)
    : m_folder(folder)
    , m_start(start)
    , m_end(end)
    , m_onScreen(onScreen)
{
    // The QApplication must exist by now. A filter on it sees the events of the windows without
    // each having to be registered.
    MessageBoxes::install(this);
    qApp->installEventFilter(this);
}

WindowAutomation::~WindowAutomation()
{
    // Later message boxes must not reach a destroyed object. The event filter needs no such step:
    // Qt drops it with the object.
    MessageBoxes::install(nullptr);
}

bool WindowAutomation::askYesNo(QWidget *parent, const QString &text)
{
    // The box is built only for its picture and never executed, so nothing blocks here; it lives
    // until record returns.
    record(QStringLiteral("pergunta"), text, ui::createQuestionBox(parent, text).get());
    return true;
}

void WindowAutomation::show(QWidget *parent, Kind kind, const QString &text)
{
    static const QMap<Kind, QString> names = { { Kind::Warning, QStringLiteral("aviso") },
        { Kind::Information, QStringLiteral("informação") }, { Kind::Error, QStringLiteral("erro") } };
    record(names.value(kind), text, ui::createMessageBox(parent, kind, text).get());
}

void WindowAutomation::record(const QString &kind, const QString &text, QWidget *picture)
{
    // Raised before use, so numbering starts at 1: the third message is pictured in
    // mensagem-3.png.
    ++m_messages;
    writeText(m_folder.filePath(QStringLiteral("mensagens.txt")),
        kind + QStringLiteral(": ") + text + QLatin1Char('\n'), QIODevice::Append);
    // Shown rather than executed, so control comes straight back. It has to be visible for the
    // screen picture, though grab alone could do without.
    picture->show();
    picture->grab().save(m_folder.filePath(QStringLiteral("mensagem-%1.png").arg(m_messages)));
    captureScreen(QStringLiteral("mensagem-%1").arg(m_messages));
    picture->hide();
}

void WindowAutomation::captureScreen(const QString &name)
{
    if (!m_onScreen)
        return;
    // The windows first paint what the window system asks of them.
    serveWindows([] { return false; }, 1000);
    const QString picture = m_folder.filePath(QStringLiteral("tela-%1.png").arg(name));
    // The request is empty: its name alone says which picture is wanted. If none comes in time,
    // the run goes on without it.
    writeText(m_folder.filePath(QStringLiteral("tela-%1.pedido").arg(name)), QString(), QIODevice::Truncate);
    serveWindows([&picture] { return QFileInfo::exists(picture); }, 30000);
}

bool WindowAutomation::eventFilter(QObject *watched, QEvent *event)
{
    auto *dialog = qobject_cast<QDialog *>(watched);
    // Export windows are left to driveExportWindow and message boxes to record; without these
    // exceptions they would be pictured twice or closed too early.
    if (event->type() != QEvent::Show || !dialog || !dialog->isWindow()
        || dialog->objectName() == QStringLiteral("F_ApuracaoAgregarCarnes")
        || qobject_cast<QMessageBox *>(dialog))
        return false;
    const QString picture = QStringLiteral("dialogo-%1-%2.png").arg(++m_dialogs).arg(dialog->objectName());
    // The Show event comes while the dialog is still opening, so the work waits for the event
    // loop, which for a modal dialog is its own. With the dialog as context, the timer dies if the
    // dialog does.
    QTimer::singleShot(0, dialog, [this, dialog, picture] {
        dialog->grab().save(m_folder.filePath(picture));
        // For dialogo-2-F_ProdutoAgregar.png this drops only ".png", and the screen picture
        // becomes tela-dialogo-2-F_ProdutoAgregar.png.
        const QString name = QFileInfo(picture).completeBaseName();
        captureScreen(name);
        if (const auto *files = qobject_cast<QFileDialog *>(dialog))
            describeFileDialog(*files, name);
        // Must come before close: the search opens from this dialog's grid, while it is still on
        // screen.
        if (dialog->objectName() == QStringLiteral("F_ProdutoAgregar"))
            searchFirstCode(*dialog);
        dialog->close();
    });
    return false;
}

void WindowAutomation::searchFirstCode(QDialog &configuration)
{
    auto *grid = configuration.findChild<QTableView *>(QStringLiteral("grd_Produtos"));
    // Without a real screen nobody types the requested key, and without a row there is no cell to
    // search from.
    if (!m_onScreen || !grid || grid->model()->rowCount() == 0)
        return;
    grid->setCurrentIndex(grid->model()->index(0, products::ProductListModel::CodigoAgregar));
    pressKey(grid, QStringLiteral("F4"));
}

void WindowAutomation::pressKey(QWidget *field, const QString &key)
{
    // The key is typed from outside, not sent as a Qt event, so the window and field need the
    // focus before the request appears.
    field->activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    const QString request = m_folder.filePath(QStringLiteral("tecla-%1.pedido").arg(++m_keys));
    writeText(request, key, QIODevice::Truncate);
    // The reverse of captureScreen: here the request's disappearance is the answer. AllEvents is
    // needed because the default flags would hold back the very key being awaited.
    serveWindows([&request] { return !QFile::exists(request); }, 30000, QEventLoop::AllEvents);
    // What the key opens runs here, pictured and closed, in the windows' own loops.
    serveWindows([] { return false; }, 1000, QEventLoop::AllEvents);
}

void WindowAutomation::describeFileDialog(const QFileDialog &dialog, const QString &name)
{
    const QString folder = dialog.directory().absolutePath();
    QStringList types;
    if (const auto *model = dialog.findChild<QFileSystemModel *>()) {
        const QModelIndex listed = model->index(folder);
        // Column 2 of a QFileSystemModel is the file type. A dialog without such a model leaves
        // the list empty.
        for (int row = 0; row < model->rowCount(listed); ++row)
            types << model->index(row, 2, listed).data().toString();
        types.removeDuplicates();
    }
    writeText(m_folder.filePath(name + QStringLiteral(".txt")),
        QStringLiteral("pasta: %1\ntipos: %2\n")
            .arg(QDir::toNativeSeparators(folder), types.join(QStringLiteral(", "))),
        QIODevice::Truncate);
}

void WindowAutomation::driveExportWindow(QDialog *window)
{
    // Taken now rather than in the timer, so numbers follow the order of the calls.
    const int number = ++m_windows;
    // Runs once the window is on screen: in its own loop when modal, in the host's otherwise. A
    // window never shown (the clock check refused it) dies first, and the timer with it.
    QTimer::singleShot(0, window, [this, window, number] {
        if (window->isVisible())
            exportWith(window, number);
    });
}

void WindowAutomation::exportWith(QDialog *window, int number)
{
    const QString exportFolder = m_folder.filePath(QStringLiteral("export-%1").arg(number));
    QDir().mkpath(exportFolder);
    // As it opens, the focused company field framed; then the folder chooser, as the clerk opens it
    // from the keyboard (it is pictured and closed as any dialog is).
    captureScreen(QStringLiteral("janela-%1-aberta").arg(number));
    if (m_onScreen)
        pressKey(window->findChild<QLineEdit *>(QStringLiteral("cxbtneditSalvar")), QStringLiteral("F4"));
    window->findChild<ui::OptionalDateEdit *>(QStringLiteral("cxDataInicial"))->setValue(m_start);
    window->findChild<ui::OptionalDateEdit *>(QStringLiteral("cxDataFinal"))->setValue(m_end);
    window->findChild<QLineEdit *>(QStringLiteral("cxbtneditSalvar"))
        ->setText(QDir::toNativeSeparators(exportFolder));
    captureScreen(QStringLiteral("janela-%1-preenchida").arg(number));
    // Slots connected directly finish before trigger returns, so the check of the conference
    // action below sees the state after the export.
    window->findChild<QAction *>(QStringLiteral("btnExportar"))->trigger();
    // The conference of the files just written, as the clerk opens it (pictured and closed as any
    // dialog is).
    if (QAction *conference = window->findChild<QAction *>(QStringLiteral("btnConferencia"));
        conference->isEnabled())
        conference->trigger();
    window->grab().save(m_folder.filePath(QStringLiteral("janela-%1.png").arg(number)));
    // The item's data, not its displayed text; with nothing selected it is invalid and an empty
    // line is written.
    const QVariant company
        = window->findChild<QComboBox *>(QStringLiteral("cxlkcomboEmpresa"))->currentData();
    writeText(m_folder.filePath(QStringLiteral("janela-%1.txt").arg(number)),
        company.toString() + QLatin1Char('\n'), QIODevice::Truncate);
    // Last, because everything above still reads the window.
    window->close();
}

} // namespace agregar::module
