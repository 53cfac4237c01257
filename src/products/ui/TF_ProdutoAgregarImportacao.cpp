/*
 * Lets the user choose a file, asks for confirmation and imports it with a waiting panel over the
 * window. btnImportarClick() checks the path and asks, then importar() shows the panel, runs the
 * import on the connection and calls m_reload, which the opener supplies. The counters it returns
 * feed the closing summary. The connection is held by reference and has to outlive the window.
 */
#include "products/ui/TF_ProdutoAgregarImportacao.h"

#include "host/ui/FlatToolButton.h"
#include "host/ui/MessageBoxes.h"
#include "host/ui/NameOnlyFileDialog.h"
#include "host/ui/VisibleFocus.h"
#include "host/ui/WindowPlacement.h"
#include "host/ui/WindowServing.h"
#include "products/ProdutoAgregarImportacao.h"
#include "products/ui/ActionAbandoned.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace agregar::products::ui {
namespace {

using Messages = agregar::ui::MessageBoxes;
using agregar::ui::flatToolButton;

// The panel is a child of parent but belongs to no layout, so it can lie over the fields;
// showWaitingPanel() places it. It is hidden explicitly because a child made before its window is
// shown would otherwise appear together with it.
QLabel *waitingPanel(QWidget *parent)
{
    auto *panel = new QLabel(QStringLiteral("Aguarde, importando arquivos..."), parent);
    panel->setObjectName(QStringLiteral("pnlImportandoArquivo"));
    panel->setFixedSize(364, 70);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);
    panel->setAlignment(Qt::AlignCenter);
    panel->setAutoFillBackground(true);
    QPalette colors = panel->palette();
    colors.setColor(QPalette::Window, Qt::white);
    colors.setColor(QPalette::WindowText, Qt::blue);
    panel->setPalette(colors);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    panel->setFont(font);
    panel->hide();
    return panel;
}

} // namespace

TF_ProdutoAgregarImportacao::TF_ProdutoAgregarImportacao(
    db::DatabaseConnection &connection, std::function<void()> reload, QWidget *parent)
    : QDialog(parent)
    , m_connection(connection)
    , m_reload(std::move(reload))
{
    setObjectName(QStringLiteral("F_ProdutoAgregarImportacao"));
    setWindowTitle(QStringLiteral("Importação Produtos AGREGAR Carnes RS"));

    auto *fileLabel = new QLabel(QStringLiteral("Planilha"), this);
    ed_Arquivo = new QLineEdit(this);
    ed_Arquivo->setObjectName(QStringLiteral("ed_Arquivo"));
    fileLabel->setBuddy(ed_Arquivo);
    btnArquivo = new QToolButton(this);
    btnArquivo->setObjectName(QStringLiteral("btnArquivo"));
    btnArquivo->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    connect(btnArquivo, &QToolButton::clicked, this, &TF_ProdutoAgregarImportacao::btnArquivoClick);

    auto *file = new QHBoxLayout;
    file->setSpacing(2);
    file->addWidget(ed_Arquivo, 1);
    file->addWidget(btnArquivo);
    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(12, 12, 12, 12);
    fields->addWidget(fileLabel);
    fields->addLayout(file);
    fields->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createToolbar());
    layout->addLayout(fields, 1);
    pnlImportandoArquivo = waitingPanel(this);
    resize(590, 164);
    agregar::ui::centreOnScreen(this);
    agregar::ui::keepFocusVisible(this);
}

void TF_ProdutoAgregarImportacao::keyPressEvent(QKeyEvent *event)
{
    // The window closes by "Sair" or its close box, not by Esc.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

QWidget *TF_ProdutoAgregarImportacao::createToolbar()
{
    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    auto *layout = new QHBoxLayout(toolbar);
    layout->setContentsMargins(2, 2, 2, 2);
    B_Sair = flatToolButton(toolbar, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
        style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Fechar a tela"));
    btnImportar = flatToolButton(toolbar, QStringLiteral("btnImportar"), QStringLiteral("&Importar"),
        style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Importar Planilha"));
    layout->addWidget(B_Sair);
    layout->addWidget(btnImportar);
    layout->addStretch();
    connect(B_Sair, &QToolButton::clicked, this, &QDialog::close);
    connect(btnImportar, &QToolButton::clicked, this, &TF_ProdutoAgregarImportacao::btnImportarClick);
    return toolbar;
}

void TF_ProdutoAgregarImportacao::btnArquivoClick()
{
    {
        // One dialog for each choice, so nothing is left chosen in it: a dialog kept hidden in
        // the window would also keep its widgets' access keys there.
        agregar::ui::NameOnlyFileDialog OpenDialogArq(this);
        OpenDialogArq.setObjectName(QStringLiteral("OpenDialogArq"));
        // The dialog accepts only a file that exists, but the path can also be typed into the
        // field, so btnImportarClick() tests it again.
        OpenDialogArq.setFileMode(QFileDialog::ExistingFile);
        OpenDialogArq.setNameFilters({ QStringLiteral("*.csv"), QStringLiteral("*.*") });
        OpenDialogArq.selectNameFilter(QStringLiteral("*.csv"));
        // Cancelling leaves the earlier path in the field. Qt hands out paths with forward
        // slashes, so on Windows C:/dados/a.csv is shown as C:\dados\a.csv.
        if (OpenDialogArq.exec() == QDialog::Accepted && !OpenDialogArq.selectedFiles().isEmpty())
            ed_Arquivo->setText(QDir::toNativeSeparators(OpenDialogArq.selectedFiles().constFirst()));
    }
    // The window takes the keyboard back at once: left to the window system, it may come back
    // inactive, and the first access key typed (Alt+I to import the file just chosen) is lost.
    activateWindow();
    ed_Arquivo->setFocus(Qt::OtherFocusReason);
}

void TF_ProdutoAgregarImportacao::btnImportarClick()
{
    const QString path = ed_Arquivo->text();
    // The trimmed copy only decides whether anything was entered; the file test and the import get
    // the text as it stands.
    if (path.trimmed().isEmpty()) {
        Messages::current().show(this, Messages::Kind::Warning, QStringLiteral("Planilha não informada!"));
        return;
    }
    // isFile() is false for a folder as well, so a path such as C:\dados gets the same message as
    // a missing file.
    if (!QFileInfo(path).isFile()) {
        Messages::current().show(this, Messages::Kind::Warning, QStringLiteral("Planilha não encontrada!"));
        return;
    }
    // Created after the two checks, this lasts to the end of the function and so spans the
    // question, the import and the summary.
    const agregar::ui::WindowServing serving;
    const bool confirmed = Messages::current().askYesNo(
        this, QStringLiteral("Confirma a importação da planilha selecionada?"));
    // The box is gone; the window is drawn again where it was before the import goes on.
    agregar::ui::paintAreaUnderClosedBox(this);
    if (!confirmed) {
        if (ed_Arquivo->isEnabled() && ed_Arquivo->isVisible())
            ed_Arquivo->setFocus();
        return;
    }
    // This stays empty when importar() throws, in the import or in the reload, and the summary is
    // then skipped. The test is on presence, not on the counters' values, so counters of zero are
    // still reported.
    std::optional<ImportProgress> done;
    runAbandonable(this, [this, &path, &done] { done = importar(path); });
    if (done)
        Messages::current().show(this, Messages::Kind::Information, importSummary(*done));
}

ImportProgress TF_ProdutoAgregarImportacao::importar(const QString &path)
{
    showWaitingPanel();
    // The guard covers the reload too: the panel stays up until the list has been read again, and
    // goes away if either step throws.
    const auto hidden = qScopeGuard([this] { pnlImportandoArquivo->hide(); });
    const ImportProgress done = ProdutoAgregarImportacao(m_connection).run(path);
    // The reload comes after run() has returned, so the list is read with the import's results in
    // place; if run() throws, it is not called. The function is called without a test for
    // emptiness, so the constructor has to be given a real one.
    m_reload();
    return done;
}

void TF_ProdutoAgregarImportacao::showWaitingPanel()
{
    // The place is worked out at each showing, as the window may have been resized. At the opening
    // size of 590 by 164 the panel of 364 by 70 goes to x = 295 - 182 = 113 and y = 82 - 35 = 47.
    pnlImportandoArquivo->move(
        width() / 2 - pnlImportandoArquivo->width() / 2, height() / 2 - pnlImportandoArquivo->height() / 2);
    pnlImportandoArquivo->show();
    pnlImportandoArquivo->raise();
    // This comes last, with the panel placed and on top, since the import that follows runs on
    // this same thread.
    LongWork::serveNow();
}

} // namespace agregar::products::ui
