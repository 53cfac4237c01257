/*
 * Runs the export window: the user picks company, period, folder and file groups, and an export
 * run writes the files. The window passes itself to that run, which calls back for questions,
 * messages, progress captions, focus and the check of the written files. A run that wrote its
 * files is kept with its header, format settings and check, and the conference button reports on
 * that kept run, not on the current fields. The database session can close while the window lives;
 * whatever needs it goes through session(), which then throws.
 */
#include "export/ui/TF_ApuracaoAgregarCarnes.h"

#include "base/AgregarError.h"
#include "db/SqlStatement.h"
#include "export/ExportStatements.h"
#include "export/ui/FolderDialog.h"
#include "host/TGlobal_Library.h"
#include "host/U_VORTA7.h"
#include "host/ui/LookupKeys.h"
#include "host/ui/MessageBoxes.h"
#include "host/ui/OptionalDateEdit.h"
#include "host/ui/VisibleFocus.h"
#include "host/ui/WaitCursor.h"
#include "host/ui/WindowServing.h"
#include "preview/ui/TCF_PreviewXE.h"
#include "verify/CheckReport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace agregar::exporting::ui {
namespace {

const QString kFirstProgressCaption
    = QStringLiteral("Aguarde! Validando os produtos das Notas Fiscais no período...");

// The order is part of the meaning: a caption's position becomes its check box's position and its
// bit in markedGroups(). Moving a caption changes which group its box selects.
const char *const kGroupCaptions[] = {
    " Empresas",
    " Produtos do Frigorífico",
    " Notas de Produtor",
    " Notas de Entrada/Saída - Vendas ou Devolução de Produtos Acabados",
};

QString sessionClosedText()
{
    return QStringLiteral("A conexão com o banco de dados foi encerrada.");
}

QLabel *fieldLabel(const char *text, QWidget *parent)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

// Disables actions for as long as it lives, then gives each its former state back.
class ActionsHeld
{
public:
    explicit ActionsHeld(const QList<QAction *> &actions)
    {
        for (QAction *action : actions) {
            // The state is noted before the action is disabled; the other way round, every action
            // would be remembered as disabled. The actions are not owned and must outlive this
            // object.
            m_wereEnabled.append({ action, action->isEnabled() });
            action->setEnabled(false);
        }
    }
    ~ActionsHeld()
    {
        for (const auto &[action, enabled] : m_wereEnabled)
            action->setEnabled(enabled);
    }
    // A copy would give the states back a second time, at the end of its own life.
    ActionsHeld(const ActionsHeld &) = delete;
    ActionsHeld &operator=(const ActionsHeld &) = delete;

private:
    QList<std::pair<QAction *, bool>> m_wereEnabled;
};

} // namespace

// The library is only pointed to, not owned; sessionClosed() drops the pointer. The main layout
// must exist before createToolBar(), which hangs the toolbar on it.
TF_ApuracaoAgregarCarnes::TF_ApuracaoAgregarCarnes(TGlobal_Library &library, QWidget *parent)
    : QDialog(parent)
    , m_library(&library)
{
    setObjectName(QStringLiteral("F_ApuracaoAgregarCarnes"));
    setWindowTitle(QStringLiteral("Exportação Arquivo Agregar Carnes RS"));

    auto *fields = new QFormLayout;
    fields->addRow(fieldLabel("Empresa", this), createCompanyField());

    cxDataInicial = new agregar::ui::OptionalDateEdit(this);
    cxDataInicial->setObjectName(QStringLiteral("cxDataInicial"));
    cxDataFinal = new agregar::ui::OptionalDateEdit(this);
    cxDataFinal->setObjectName(QStringLiteral("cxDataFinal"));
    auto *period = new QHBoxLayout;
    period->addWidget(cxDataInicial);
    period->addWidget(fieldLabel("a", this));
    period->addWidget(cxDataFinal);
    period->addStretch();
    fields->addRow(fieldLabel("Período", this), period);

    fields->addRow(fieldLabel("Salvar em", this), createFolderField());

    m_sessionClosedNotice = new QLabel(sessionClosedText(), this);
    m_sessionClosedNotice->setObjectName(QStringLiteral("lblConexaoEncerrada"));
    m_sessionClosedNotice->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
    // Built with the other widgets but hidden; sessionClosed() brings it up, and nothing here
    // hides it again.
    m_sessionClosedNotice->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(createGroupsField());
    layout->addWidget(m_sessionClosedNotice);
    layout->addStretch();
    createToolBar();
    createProgressPanel();
    resize(560, 330);
    agregar::ui::keepFocusVisible(this);
}

QWidget *TF_ApuracaoAgregarCarnes::createCompanyField()
{
    // The list shows one column, captioned as the company lookup of the ERP's windows.
    qryEmpresa = new QStandardItemModel(0, 1, this);
    qryEmpresa->setHorizontalHeaderLabels({ QStringLiteral("Descrição") });
    cxlkcomboEmpresa = new QComboBox(this);
    cxlkcomboEmpresa->setObjectName(QStringLiteral("cxlkcomboEmpresa"));
    // A table view replaces the combo's default list because that one has no header in which to
    // show the caption.
    auto *list = new QTableView(cxlkcomboEmpresa);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setShowGrid(false);
    cxlkcomboEmpresa->setView(list);
    cxlkcomboEmpresa->setModel(qryEmpresa);
    // With this policy the width follows the minimum of 30 characters, not the longest company
    // name, so a long name can't stretch the window.
    cxlkcomboEmpresa->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cxlkcomboEmpresa->setMinimumContentsLength(30);
    return cxlkcomboEmpresa;
}

// The field stays open to typing, so its text need not come from the folder dialog; folderReady()
// deals with a folder that doesn't exist.
QWidget *TF_ApuracaoAgregarCarnes::createFolderField()
{
    cxbtneditSalvar = new QLineEdit(this);
    cxbtneditSalvar->setObjectName(QStringLiteral("cxbtneditSalvar"));
    QAction *button = cxbtneditSalvar->addAction(
        style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    button->setObjectName(QStringLiteral("cxbtneditSalvarButton"));
    agregar::ui::giveLookupKeys(button);
    connect(
        button, &QAction::triggered, this, &TF_ApuracaoAgregarCarnes::cxbtneditSalvarPropertiesButtonClick);
    return cxbtneditSalvar;
}

QWidget *TF_ApuracaoAgregarCarnes::createGroupsField()
{
    auto *group = new QGroupBox(QStringLiteral("Arquivos"), this);
    group->setObjectName(QStringLiteral("cxchkgroupArquivos"));
    auto *boxes = new QVBoxLayout(group);
    for (const char *caption : kGroupCaptions) {
        auto *box = new QCheckBox(QString::fromUtf8(caption), group);
        box->setChecked(true);
        boxes->addWidget(box);
        // Appended in caption order, which markedGroups() relies on. All boxes start checked, so
        // an untouched window yields 1 + 2 + 4 + 8 = 15.
        cxchkgroupArquivos.append(box);
    }
    return group;
}

void TF_ApuracaoAgregarCarnes::createToolBar()
{
    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto addButton = [this, toolBar](const QString &name, QStyle::StandardPixmap icon,
                               const QString &text, const QString &hint) {
        QAction *action = toolBar->addAction(style()->standardIcon(icon), text);
        action->setObjectName(name);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        // Given with its "&", the caption shows its Alt key underlined on the button, which
        // also takes that key; an action shortcut on top would make the key ambiguous.
        action->setIconText(text);
        return action;
    };
    btnExportar = addButton(QStringLiteral("btnExportar"), QStyle::SP_DialogSaveButton,
        QStringLiteral("&Exportar"), QStringLiteral("Imprimir os dados da consulta"));
    // A button that stays rather than a question after each run: the monthly run gains no extra
    // step, and the report can be printed again, after sending, for the month's papers.
    btnConferencia = addButton(QStringLiteral("btnConferencia"), QStyle::SP_FileDialogDetailedView,
        QStringLiteral("&Conferência"),
        QStringLiteral(
            "Conferência dos arquivos gerados: linhas, documentos, totais, SHA-256 e verificação"));
    // There is nothing to report on until a run has written its files; btnExportarClick() enables
    // it then.
    btnConferencia->setEnabled(false);
    btnSair = addButton(QStringLiteral("btnSair"), QStyle::SP_DialogCloseButton, QStringLiteral("&Sair"),
        QStringLiteral("Fechar a janela"));
    connect(btnExportar, &QAction::triggered, this, &TF_ApuracaoAgregarCarnes::btnExportarClick);
    connect(btnConferencia, &QAction::triggered, this, &TF_ApuracaoAgregarCarnes::btnConferenciaClick);
    connect(btnSair, &QAction::triggered, this, &TF_ApuracaoAgregarCarnes::btnSairClick);
    // As the layout's menu bar the toolbar sits above the fields, outside the rows of the layout.
    layout()->setMenuBar(toolBar);
}

void TF_ApuracaoAgregarCarnes::createProgressPanel()
{
    pnlGerandoArquivo = new QLabel(kFirstProgressCaption, this);
    pnlGerandoArquivo->setObjectName(QStringLiteral("pnlGerandoArquivo"));
    pnlGerandoArquivo->setAlignment(Qt::AlignCenter);
    pnlGerandoArquivo->setStyleSheet(
        QStringLiteral("QLabel { background-color: white; color: blue; font-weight: bold;"
                       " border: 1px solid gray; }"));
    // The bold font of the style sheet reaches the label only once it is polished. Measured
    // earlier, the caption would be taken in the plain font and the panel could come out too
    // narrow.
    pnlGerandoArquivo->ensurePolished();
    // Sized once for the longest caption, the first one, as the panel is laid out in the window.
    const QFontMetrics metrics(pnlGerandoArquivo->font());
    // Leaves 40 pixels beyond the text and the height of three lines. The size is fixed, so a
    // later caption wider than this one would be cut off.
    pnlGerandoArquivo->setFixedSize(
        metrics.horizontalAdvance(kFirstProgressCaption) + 40, metrics.height() * 3);
    pnlGerandoArquivo->hide();
}

void TF_ApuracaoAgregarCarnes::keyPressEvent(QKeyEvent *event)
{
    // Esc would close the window and lose the period and folder typed; only "Sair" closes it.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_ApuracaoAgregarCarnes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored.
    // Reloading then would put the company the user had chosen back to the default.
    if (!event->spontaneous())
        FormShow();
}

// The conference button is left as it is: a kept run carries its own header, settings and check,
// so its report needs no session.
void TF_ApuracaoAgregarCarnes::sessionClosed()
{
    m_library = nullptr;
    btnExportar->setEnabled(false);
    m_sessionClosedNotice->show();
}

// Throws once the session is closed, so call it inside runShowingErrors, as the callers here do,
// directly or through qryEmpresaReopen().
TGlobal_Library &TF_ApuracaoAgregarCarnes::session() const
{
    if (!m_library)
        throw DatabaseError(sessionClosedText());
    return *m_library;
}

void TF_ApuracaoAgregarCarnes::FormShow()
{
    // Without a session the window keeps the list it had and shows its notice.
    if (!m_library)
        return;
    agregar::ui::runShowingErrors(this, [this] {
        // The list is filled first, because selectCompany() searches its rows.
        qryEmpresaReopen();
        selectCompany(vorta7::GetEmpresa(session().DBXConnection()));
    });
}

void TF_ApuracaoAgregarCarnes::qryEmpresaReopen()
{
    // Removing the rows keeps the header caption, which clearing the model would drop too.
    qryEmpresa->removeRows(0, qryEmpresa->rowCount());
    db::SqlStatement query(session().DBXConnection(), exporting::qryEmpresa());
    for (query.open(); !query.eof(); query.next()) {
        auto *company = new QStandardItem(query.value(QStringLiteral("RAZAO_SOCIAL")).toString());
        // The code travels with the row under Qt::UserRole, the role that selectCompany() searches
        // and that currentData() reads by default in inputs().
        company->setData(query.value(QStringLiteral("CODIGO_EMPRESA")), Qt::UserRole);
        company->setEditable(false);
        qryEmpresa->appendRow(company);
    }
}

void TF_ApuracaoAgregarCarnes::selectCompany(const QVariant &companyCode)
{
    for (int row = 0; row < qryEmpresa->rowCount(); ++row) {
        // Compared as numbers, so that a code held as the text "5" in one place and as the number
        // 5 in the other still matches.
        if (qryEmpresa->item(row)->data(Qt::UserRole).toDouble() == companyCode.toDouble()) {
            cxlkcomboEmpresa->setCurrentIndex(row);
            return;
        }
    }
    // An unknown code leaves no company selected, and inputs() then leaves companyCode unset.
    cxlkcomboEmpresa->setCurrentIndex(-1);
}

void TF_ApuracaoAgregarCarnes::cxbtneditSalvarPropertiesButtonClick()
{
    // Emptied before the dialog opens, so cancelling leaves the field blank, not with its former
    // folder.
    cxbtneditSalvar->clear();
    FolderDialog dialog(this, QStringLiteral("Salvar em"), FolderDialog::startFolder());
    if (dialog.exec() == QDialog::Accepted)
        cxbtneditSalvar->setText(QDir::toNativeSeparators(dialog.folder()));
}

void TF_ApuracaoAgregarCarnes::btnExportarClick()
{
    {
        // The run drops the clicks on the toolbar: its buttons show it for as long as it lasts.
        const ActionsHeld held({ btnExportar, btnConferencia, btnSair });
        agregar::ui::runShowingErrors(this, [this] {
            TGlobal_Library &library = session();
            const agregar::ui::WindowServing serving;
            ApuracaoAgregarCarnes exportRun(library.DBXConnection(), library.formatSettings(), *this);
            // Read once: the run and the conference header both use this copy, so the report names
            // the inputs the files were written from.
            const ExportInputs chosen = inputs();
            // Drops the check of an earlier run. If this run makes none, the kept run gets an
            // empty check, not one that belongs to other files.
            m_runCheck.reset();
            // A run that ends without writing its files leaves m_lastWrittenRun alone, so the
            // conference still reports on the earlier one.
            if (exportRun.run(chosen) != ExportOutcome::FilesWritten)
                return;
            m_lastWrittenRun = WrittenRun {
                verify::exportConferenceHeader(library.DBXConnection(), chosen, QDateTime::currentDateTime()),
                library.formatSettings(),
                m_runCheck,
            };
        });
    }
    // Has to come after the block above. When that ends, ActionsHeld gives the button its former
    // state back, which before the first written run is disabled and would undo this line.
    btnConferencia->setEnabled(m_lastWrittenRun.has_value());
}

void TF_ApuracaoAgregarCarnes::btnConferenciaClick()
{
    if (!m_lastWrittenRun)
        return;
    agregar::ui::runShowingErrors(this, [this] {
        // The check the run made of its own files; read again only when it could not be made.
        std::optional<verify::FolderCheck> &check = m_lastWrittenRun->check;
        // The reference leads into m_lastWrittenRun, so a check made here is kept and the next
        // click doesn't read the folder again. Changes made to the files after the check therefore
        // don't appear in the report.
        if (!check) {
            const agregar::ui::WaitCursor wait;
            const agregar::ui::WindowServing serving;
            const LongWork work;
            check = verify::checkAgregarFolder(m_lastWrittenRun->header.folder);
        }
        preview::BandReport report = verify::conferenceReport(m_lastWrittenRun->header, *check);
        // Uses the format settings stored with the run, as the library they came from may be gone
        // by now.
        preview::ui::TCF_PreviewXE preview(m_lastWrittenRun->settings, this);
        preview.Execute(report);
    });
}

void TF_ApuracaoAgregarCarnes::btnSairClick()
{
    close();
}

// Only gathers the fields and judges none of them: dates and folder are passed on even when empty.
ExportInputs TF_ApuracaoAgregarCarnes::inputs() const
{
    ExportInputs chosen;
    if (cxlkcomboEmpresa->currentIndex() >= 0)
        chosen.companyCode = cxlkcomboEmpresa->currentData();
    chosen.start = cxDataInicial->value();
    chosen.end = cxDataFinal->value();
    // Undoes the toNativeSeparators() of the folder button and covers typed backslashes on
    // Windows, so the run gets Qt's forward slashes.
    chosen.folder = QDir::fromNativeSeparators(cxbtneditSalvar->text());
    chosen.groups = markedGroups();
    return chosen;
}

// Sets bit n for box n: with only the first and third boxes checked the result is 1 | 4 = 5, and
// with none it is 0.
int TF_ApuracaoAgregarCarnes::markedGroups() const
{
    int groups = 0;
    for (int box = 0; box < cxchkgroupArquivos.size(); ++box) {
        if (cxchkgroupArquivos.at(box)->checkState() == Qt::Checked)
            groups |= 1 << box;
    }
    return groups;
}

bool TF_ApuracaoAgregarCarnes::confirmExport()
{
    return askQuestion(ApuracaoAgregarCarnes::exportQuestion());
}

// The product list is not used: the question is the same whichever products lack their
// configuration.
bool TF_ApuracaoAgregarCarnes::askConfigureProducts(const QList<ProductWithoutAgregar> &)
{
    return askQuestion(ApuracaoAgregarCarnes::agregarQuestion());
}

bool TF_ApuracaoAgregarCarnes::askQuestion(const QString &question)
{
    const bool yes = agregar::ui::MessageBoxes::current().askYesNo(this, question);
    // The box is gone; the window is drawn again where it was before the run goes on.
    agregar::ui::paintAreaUnderClosedBox(this);
    return yes;
}

void TF_ApuracaoAgregarCarnes::showMessage(MessageKind kind, const QString &text)
{
    // Every kind other than Warning is shown as information.
    agregar::ui::MessageBoxes::current().show(this,
        kind == MessageKind::Warning ? agregar::ui::MessageBoxes::Kind::Warning
                                     : agregar::ui::MessageBoxes::Kind::Information,
        text);
}

void TF_ApuracaoAgregarCarnes::setProgressCaption(const QString &caption)
{
    pnlGerandoArquivo->setText(caption);
    // The panel belongs to no layout, so it is centred by hand, and at each step, since the window
    // may have been resized. With a width of 560, a panel of 400 starts at 280 - 200 = 80.
    pnlGerandoArquivo->move(
        width() / 2 - pnlGerandoArquivo->width() / 2, height() / 2 - pnlGerandoArquivo->height() / 2);
    pnlGerandoArquivo->show();
    // Keeps the panel above the fields it overlaps.
    pnlGerandoArquivo->raise();
    pnlGerandoArquivo->update();
    // Each new step is on screen before the step's work starts.
    LongWork::serveNow();
}

// Changes the text only. Unlike setProgressCaption() it neither shows nor centres the panel, so a
// hidden panel stays hidden.
void TF_ApuracaoAgregarCarnes::updateProgressCaption(const QString &caption)
{
    pnlGerandoArquivo->setText(caption);
}

void TF_ApuracaoAgregarCarnes::updateWaitingCaption(const QString &caption)
{
    updateProgressCaption(caption);
}

void TF_ApuracaoAgregarCarnes::hideProgress()
{
    pnlGerandoArquivo->hide();
}

void TF_ApuracaoAgregarCarnes::focusField(ExportField field)
{
    switch (field) {
    case ExportField::Empresa:
        cxlkcomboEmpresa->setFocus();
        break;
    case ExportField::DataInicial:
        cxDataInicial->setFocus();
        break;
    case ExportField::DataFinal:
        cxDataFinal->setFocus();
        break;
    case ExportField::Salvar:
        cxbtneditSalvar->setFocus();
        break;
    case ExportField::Arquivos:
        // first() needs at least one box, which createGroupsField() has added during construction.
        cxchkgroupArquivos.first()->setFocus();
        break;
    }
}

// Asks the same question as the folder dialog, needed here because a folder typed into the field
// never went through that dialog.
bool TF_ApuracaoAgregarCarnes::folderReady(const QString &folder)
{
    return FolderDialog::existsOrCreated(this, folder);
}

void TF_ApuracaoAgregarCarnes::openProductConfiguration(
    double companyCode, const QDate &start, const QDate &end)
{
    if (!m_productConfiguration) {
        // The panel is taken away first so that it doesn't stand behind the message box announcing
        // that no configuration window was supplied.
        hideProgress();
        showMessage(MessageKind::Information,
            QStringLiteral("A janela de configuração dos produtos não está disponível nesta instalação."));
        return;
    }
    m_productConfiguration(companyCode, start, end);
}

// Kept for the conference, which then shows the files as this run left them.
QString TF_ApuracaoAgregarCarnes::checkFilesInPlace(const QString &folder)
{
    // Fills the member that btnExportarClick() clears before the run and copies after it. If the
    // check throws, the member stays empty and btnConferenciaClick() reads the folder itself.
    m_runCheck = verify::checkAgregarFolder(folder);
    return verify::checkErrorsNotice(*m_runCheck);
}

} // namespace agregar::exporting::ui
