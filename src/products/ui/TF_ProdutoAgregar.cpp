/*
 * Builds the window that lists a company's products for a period and links them to codes, and
 * passes its actions to m_config, whose company and product models feed the combo box and the
 * grid. The Localiza button and the import window both load through localizar(). Typed codes
 * arrive by the product model's codeCommitted signal, searches by the cell's button or a lookup
 * key, and both run through runOnRow(). Their messages are posted to the event loop, and the focus
 * then returns to the row's code cell. The widgets have to exist before FormCreate() fills them.
 */
#include "products/ui/TF_ProdutoAgregar.h"

#include "base/OleDate.h"
#include "host/U_VORTA7.h"
#include "host/ui/FlatToolButton.h"
#include "host/ui/MessageBoxes.h"
#include "host/ui/OptionalDateEdit.h"
#include "host/ui/VisibleFocus.h"
#include "host/ui/WindowPlacement.h"
#include "host/ui/WindowServing.h"
#include "products/ui/ActionAbandoned.h"
#include "products/ui/BandedHeaderView.h"
#include "products/ui/CodigoAgregarDelegate.h"
#include "products/ui/ProdutosGridView.h"
#include "products/ui/TF_ProdutoAgregarImportacao.h"
#include "search/ui/TF_PesquisaGlobal7.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace agregar::products::ui {
namespace {

const QColor kOddRowColor(244, 244, 244);
const QColor kCodigoAgregarTitleColor(254, 231, 137);

using Messages = agregar::ui::MessageBoxes;
using agregar::ui::flatToolButton;

} // namespace

// m_config reads the settings from m_options, as the options parameter has been moved from by
// then. Members are initialised in the order of their declaration, so m_options has to stay
// declared before m_config.
TF_ProdutoAgregar::TF_ProdutoAgregar(db::DatabaseConnection &connection,
    search::ui::TF_PesquisaGlobal7 &pesquisa, ProdutoAgregarOptions options, QWidget *parent)
    : QDialog(parent)
    , m_connection(connection)
    , m_pesquisa(pesquisa)
    , m_options(std::move(options))
    , m_config(connection, m_options.settings)
{
    setObjectName(QStringLiteral("F_ProdutoAgregar"));
    setWindowTitle(QStringLiteral("Configuração Produtos AGREGAR-RS"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createToolbar());
    auto *body = new QVBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    body->addWidget(createProductGroup());
    layout->addLayout(body, 1);
    resize(772, 557);
    agregar::ui::centreOnScreen(this);
    agregar::ui::keepFocusVisible(this);
    FormCreate();
}

QWidget *TF_ProdutoAgregar::createToolbar()
{
    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    toolbar->setAutoFillBackground(true);
    QPalette white = toolbar->palette();
    white.setColor(QPalette::Window, Qt::white);
    toolbar->setPalette(white);
    auto *layout = new QHBoxLayout(toolbar);
    layout->setContentsMargins(2, 2, 2, 2);
    B_Sair = flatToolButton(toolbar, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
        style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Fechar a janela"));
    B_Localiza
        = flatToolButton(toolbar, QStringLiteral("B_Localiza"), QStringLiteral("&Localiza"), searchGlyph());
    B_Importa = flatToolButton(toolbar, QStringLiteral("B_Importa"),
        QStringLiteral("&Importar Produtos Secretaria"), style()->standardIcon(QStyle::SP_DialogOpenButton));
    // "Localiza" comes first and keeps Alt+L; two buttons on one key would make Qt fire neither.
    B_Altera
        = flatToolButton(toolbar, QStringLiteral("B_Altera"), QStringLiteral("L&ayout Importação Produtos"),
            style()->standardIcon(QStyle::SP_FileDialogDetailedView),
            QStringLiteral("Layout Importação Produtos"));
    for (QToolButton *button : { B_Sair, B_Localiza, B_Importa, B_Altera })
        layout->addWidget(button);
    layout->addStretch();
    connect(B_Sair, &QToolButton::clicked, this, &QDialog::close);
    connect(B_Localiza, &QToolButton::clicked, this, &TF_ProdutoAgregar::B_LocalizaClick);
    connect(B_Importa, &QToolButton::clicked, this, &TF_ProdutoAgregar::B_ImportaClick);
    connect(B_Altera, &QToolButton::clicked, this, &TF_ProdutoAgregar::B_AlteraClick);
    return toolbar;
}

QGroupBox *TF_ProdutoAgregar::createProductGroup()
{
    auto *group = new QGroupBox(QStringLiteral(" Produtos Com Movimentação no Período "), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *empresaLabel = new QLabel(QStringLiteral("Emp&resa"), group);
    ComboEmpresa = new QComboBox(group);
    ComboEmpresa->setObjectName(QStringLiteral("ComboEmpresa"));
    ComboEmpresa->setModel(&m_config.companies());
    ComboEmpresa->setMaxVisibleItems(5);
    ComboEmpresa->setMinimumWidth(320);
    empresaLabel->setBuddy(ComboEmpresa);
    // The combo's index is copied to the company model as its current row, so a company chosen by
    // the user or set in code is the one the next load works with. The handler also receives -1,
    // when the combo is made to show no company.
    connect(ComboEmpresa, &QComboBox::currentIndexChanged, this,
        [this](int row) { m_config.companies().setCurrentRow(row); });
    cxDataInicial = new agregar::ui::OptionalDateEdit(group);
    cxDataInicial->setObjectName(QStringLiteral("cxDataInicial"));
    cxDataFinal = new agregar::ui::OptionalDateEdit(group);
    cxDataFinal->setObjectName(QStringLiteral("cxDataFinal"));

    auto *fields = new QHBoxLayout;
    fields->addWidget(empresaLabel);
    fields->addWidget(ComboEmpresa);
    fields->addSpacing(16);
    fields->addWidget(new QLabel(QStringLiteral("Período"), group));
    fields->addWidget(cxDataInicial);
    fields->addWidget(new QLabel(QStringLiteral("a"), group));
    fields->addWidget(cxDataFinal);
    fields->addStretch();
    createGrid();
    grd_Produtos->setParent(group);
    auto *layout = new QVBoxLayout(group);
    layout->addLayout(fields);
    layout->addWidget(grd_Produtos, 1);
    return group;
}

void TF_ProdutoAgregar::createGrid()
{
    grd_Produtos = new ProdutosGridView(this);
    grd_Produtos->setObjectName(QStringLiteral("grd_Produtos"));
    auto *header = new BandedHeaderView(grd_Produtos);
    header->setBands(
        { { QStringLiteral("Quintara"), ProductListModel::CodigoProduto, ProductListModel::DescricaoProduto },
            { QStringLiteral("Agregar"), ProductListModel::IdProdutoAgregar,
                ProductListModel::DescricaoProdutoAgregar } });
    header->setTitleColor(ProductListModel::CodigoAgregar, kCodigoAgregarTitleColor);
    grd_Produtos->setHorizontalHeader(header);
    grd_Produtos->setModel(&m_config.products());
    grd_Produtos->verticalHeader()->hide();
    // The row height follows the font: one that is 16 pixels high gives rows of 22.
    grd_Produtos->verticalHeader()->setDefaultSectionSize(grd_Produtos->fontMetrics().height() + 6);
    grd_Produtos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grd_Produtos->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed makes the base class open the editor with the character just typed, which the
    // grid's digit entry depends on. CurrentChanged is not among the triggers, so moving through
    // the rows opens no editor.
    grd_Produtos->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
        | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    grd_Produtos->setAlternatingRowColors(true);
    QPalette colors = grd_Produtos->palette();
    colors.setColor(QPalette::AlternateBase, kOddRowColor);
    grd_Produtos->setPalette(colors);
    // The widths and the hidden column are set after setModel(), as the header has no sections to
    // work on until a model gives it columns.
    grd_Produtos->setColumnWidth(ProductListModel::CodigoProduto, 58);
    grd_Produtos->setColumnWidth(ProductListModel::DescricaoProduto, 301);
    grd_Produtos->setColumnHidden(ProductListModel::IdProdutoAgregar, true);
    grd_Produtos->setColumnWidth(ProductListModel::CodigoAgregar, 81);
    grd_Produtos->setColumnWidth(ProductListModel::DescricaoProdutoAgregar, 285);

    auto *codeCell = new CodigoAgregarDelegate(kCodigoAgregarTitleColor, grd_Produtos);
    grd_Produtos->setItemDelegateForColumn(ProductListModel::CodigoAgregar, codeCell);
    grd_Produtos->setTypingColumn(ProductListModel::CodigoAgregar);
    connect(codeCell, &CodigoAgregarDelegate::searchRequested, this,
        &TF_ProdutoAgregar::view_ProdutosCODIGO_AGREGARPropertiesButtonClick);
    // The button inside the cell and the lookup key on the closed cell lead to the same slot, so
    // both ways of searching behave alike.
    connect(grd_Produtos, &ProdutosGridView::lookupRequested, this,
        &TF_ProdutoAgregar::view_ProdutosCODIGO_AGREGARPropertiesButtonClick);
    connect(&m_config.products(), &ProductListModel::codeCommitted, this,
        &TF_ProdutoAgregar::view_ProdutosCODIGO_AGREGARPropertiesEditValueChanged);
}

// The company from GetEmpresa() is applied after the model's own current row, so one that is not
// in the list leaves the field blank instead of showing the row reload() settled on. The period
// runs from the first of the month to the current day, both taken from GetDataHoraServidor(): on
// 17 March it is 1 to 17 March, and on the first of a month both dates are the same.
void TF_ProdutoAgregar::FormCreate()
{
    m_config.companies().reload(m_connection);
    ComboEmpresa->setCurrentIndex(m_config.companies().currentRow());
    setComboEmpresaKey(vorta7::GetEmpresa(m_connection));
    const QDate today = oledate::toDateTime(vorta7::GetDataHoraServidor(m_connection)).date();
    setPeriodo(QDate(today.year(), today.month(), 1), today);
}

void TF_ProdutoAgregar::setComboEmpresaKey(const QVariant &code)
{
    const bool found = m_config.companies().locate(code);
    ComboEmpresa->setCurrentIndex(found ? m_config.companies().currentRow() : -1);
}

void TF_ProdutoAgregar::setPeriodo(const QDate &start, const QDate &end)
{
    cxDataInicial->setValue(start);
    cxDataFinal->setValue(end);
}

void TF_ProdutoAgregar::localizar()
{
    if (const auto problem
        = ProdutoAgregarConfiguracao::periodProblem(cxDataInicial->value(), cxDataFinal->value())) {
        Messages::current().show(this, Messages::Kind::Information, *problem);
        cxDataInicial->setFocus();
        // An exception rather than a return, because the import window calls this function as its
        // reload step: the throw also leaves importar() there, so no summary follows. The user has
        // already seen the message at this point.
        throw ActionAbandoned();
    }
    // Locals are destroyed in reverse order, so the guard takes the notice away while serving
    // still exists. The guard also does so when load() throws, which would otherwise leave the
    // notice over the rows.
    const agregar::ui::WindowServing serving;
    grd_Produtos->setLoading(true);
    const auto loaded = qScopeGuard([this] { grd_Produtos->setLoading(false); });
    m_config.load(cxDataInicial->value(), cxDataFinal->value());
}

void TF_ProdutoAgregar::B_LocalizaClick()
{
    // localizar() throws on a bad period and lets database errors through, and no exception may
    // pass from a slot into Qt's event loop, hence the wrapper.
    runAbandonable(this, [this] { localizar(); });
}

void TF_ProdutoAgregar::B_ImportaClick()
{
    // The import window is given localizar() without the wrapper, so that a failed reload reaches
    // the import's own handler and stops it there. exec() returns after the window has closed, so
    // the captured this stays valid throughout and the window can live on the stack.
    TF_ProdutoAgregarImportacao importacao(
        m_connection, [this] { localizar(); }, this);
    importacao.exec();
}

void TF_ProdutoAgregar::B_AlteraClick()
{
    // Calling an empty std::function throws std::bad_function_call, so the option is tested before
    // use.
    if (!m_options.layoutReport) {
        Messages::current().show(this, Messages::Kind::Information,
            QStringLiteral("Impressão do layout ainda não disponível nesta versão."));
        return;
    }
    agregar::ui::runShowingErrors(this, [this] { m_options.layoutReport(this); });
}

void TF_ProdutoAgregar::view_ProdutosCODIGO_AGREGARPropertiesEditValueChanged(int row, const QString &typed)
{
    // This starts as true and changes only if commitTypedCode() returns. When that call throws,
    // runOnRow() reports the error and the unknown-code warning is not added, so one commit leads
    // to one box at most.
    bool known = true;
    runOnRow(row, [this, row, &typed, &known] { known = m_config.commitTypedCode(row, typed); });
    if (!known)
        tellAboutRow(row, Messages::Kind::Warning, ProdutoAgregarConfiguracao::unknownCodeMessage(typed));
}

void TF_ProdutoAgregar::view_ProdutosCODIGO_AGREGARPropertiesButtonClick(const QModelIndex &index)
{
    const int row = index.row();
    // A click on the glyph reaches the cell's button, not the grid: the row is made current here,
    // so the highlight stands on it while the search is open.
    grd_Produtos->setCurrentIndex(index);
    // The search and the link form one action: an error in either becomes a single message for
    // this row, and a search that throws links nothing.
    runOnRow(row, [this, row] {
        const QVariant chosen = m_pesquisa.Open(ProdutoAgregarConfiguracao::agregarSearchStatement(), 2, 1, 1,
            search::ui::pgWordSearch, QString());
        m_config.linkBySearchResult(row, chosen);
    });
}

// The action runs before this returns, so its lambda may capture the caller's locals by reference;
// only the message is delayed. An error comes back as text and does not travel on to the signal
// that started the action.
void TF_ProdutoAgregar::runOnRow(int row, const std::function<void()> &action)
{
    if (const auto error = agregar::ui::errorTextOf(action))
        tellAboutRow(row, Messages::Kind::Error, *error);
}

// The text and the row are captured by value because the timer fires after the caller's locals are
// gone. Having this as the timer's context drops the message if the window is destroyed first.
void TF_ProdutoAgregar::tellAboutRow(int row, Messages::Kind kind, const QString &text)
{
    // The box waits until the cell's editor has closed: a box over an open editor takes its
    // focus, and the editor is closed and deleted under it.
    QTimer::singleShot(0, this, [this, row, kind, text] { showRowMessage(row, kind, text); });
}

void TF_ProdutoAgregar::showRowMessage(int row, Messages::Kind kind, const QString &text)
{
    Messages::current().show(this, kind, text);
    // Back to the code cell the box came from: left alone, the window would give the focus to
    // its first field, the company, where the next digits or an Up key would change the company.
    // The window takes the keyboard back itself, as a window system may leave it inactive.
    activateWindow();
    // The index is made here from the row number, since a QModelIndex must not be kept across a
    // delay in which the model may change.
    grd_Produtos->setCurrentIndex(grd_Produtos->model()->index(row, ProductListModel::CodigoAgregar));
    grd_Produtos->setFocus(Qt::OtherFocusReason);
}

void TF_ProdutoAgregar::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only a key sent to the window itself moves the focus on; Esc has no function here.
    if (enter && QApplication::focusWidget() == this) {
        focusNextChild();
        return;
    }
    // QDialog would press a default button on Enter and close the window on Esc, so neither key is
    // handed to it.
    if (enter || event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace agregar::products::ui
