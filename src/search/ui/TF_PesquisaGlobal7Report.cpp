/*
 * Runs a modal pick list that returns a list of texts, taken from the current row or from the
 * ticked ones. Open calls prepare, which reads parametrosPesquisa, opens the statement and binds
 * m_grid to a layout; being shown then resets the filter boxes and runs a first search. Later
 * searches come from the toolbar, the search text or a filter box, and they meet in
 * B_LocalizaClick, which joins the panel's predicate with the filter. m_layout links the steps:
 * prepare fills it and applyLayout reads it whenever m_grid resets. The parameters are cleared
 * after each call, so callers fill them anew.
 */
#include "search/ui/TF_PesquisaGlobal7Report.h"

#include "host/ui/FlatToolButton.h"
#include "host/ui/MessageBoxes.h"
#include "host/ui/VisibleFocus.h"
#include "host/ui/WaitCursor.h"
#include "search/ui/RowIndicatorHeader.h"
#include "search/ui/SearchPanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace agregar::search::ui {
namespace {

const QColor kSelectedBackground(10, 36, 106);
const QColor kInactiveText(255, 0, 0);

// Paints the selection column as a centred check box that a click anywhere in the cell (or the
// space bar) toggles, and colours whole rows: the selected row white on dark blue, inactive
// rows red.
class SelectionGridDelegate : public QStyledItemDelegate
{
public:
    SelectionGridDelegate(const SelectionGridModel &grid, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_grid(grid)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // Selection wins over the inactive colour: an inactive row is red until it is selected,
        // then white on dark blue like the others.
        const bool selected = item.state.testFlag(QStyle::State_Selected);
        const QColor text = selected         ? QColor(Qt::white)
            : m_grid.isInactive(index.row()) ? kInactiveText
                                             : QColor(Qt::black);
        painter->fillRect(item.rect, selected ? kSelectedBackground : item.palette.color(QPalette::Base));
        // The row background is already filled by hand. With this flag left on, the style would
        // draw its own highlight over it and take the text colour from the palette's highlighted
        // text instead of the Text role set below.
        item.state &= ~QStyle::State_Selected;
        item.backgroundBrush = Qt::NoBrush;
        item.palette.setColor(QPalette::Text, text);
        QStyle *style = item.widget ? item.widget->style() : QApplication::style();
        if (!isCheckBox(index)) {
            style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
            return;
        }
        // The box keeps the grid's own colours, so its tick shows on the selected row as well.
        QStyleOptionViewItem box = item;
        box.palette = option.palette;
        const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &item, item.widget),
            style->pixelMetric(QStyle::PM_IndicatorHeight, &item, item.widget));
        box.rect = QStyle::alignedRect(item.direction, Qt::AlignCenter, size, item.rect);
        // Both flags are cleared before one is set, so the box never carries On and Off together.
        // A state other than Checked is drawn as Off.
        box.state = (box.state & ~(QStyle::State_On | QStyle::State_Off))
            | (item.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, item.widget);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override
    {
        if (!isCheckBox(index))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        bool toggles = false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The release must fall inside the cell, so dragging out of it before letting go
            // leaves the tick as it was.
            toggles = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
            break;
        }
        case QEvent::MouseButtonDblClick:
            // A double click also brings two release events, and those do the toggling. This event
            // is only reported as handled, so it does not toggle a third time.
            return true;
        case QEvent::KeyPress:
            toggles = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
            break;
        default:
            break;
        }
        if (!toggles)
            return false;
        // The present state is read from the model, not from the painted option, and the opposite
        // is written back through the same role: Checked becomes Unchecked, and anything else
        // becomes Checked.
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    // The model's item flags decide which cells are boxes. Painting and event handling both ask
    // here, so a cell drawn as a box is also one that reacts to clicks.
    static bool isCheckBox(const QModelIndex &index)
    {
        return index.flags().testFlag(Qt::ItemIsUserCheckable);
    }

    // Not owned; it is the dialog's model, asked for the row's state at every paint.
    const SelectionGridModel &m_grid;
};

} // namespace

// m_grid is built over m_search's result, so m_search must stay declared before m_grid in the
// class: members are constructed in declaration order, whatever the order of this list.
TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(db::DatabaseConnection &connection, QWidget *parent)
    : QDialog(parent)
    , m_search(connection)
    , m_grid(m_search.result())
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7Report"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    createControls();
    resize(526, 380);
    agregar::ui::keepFocusVisible(this);
}

QString TF_PesquisaGlobal7Report::Predicado(const QString &operador, const QString &valor)
{
    // Qualified for the same reason as in the single-choice dialog: the unqualified name is this
    // very member.
    return search::Predicado(operador, valor);
}

void TF_PesquisaGlobal7Report::createControls()
{
    const SearchCommands commands = addSearchCommands(this);
    B_Localiza = commands.B_Localiza;
    connect(commands.localizar, &QAction::triggered, this, [this] { B_LocalizaClick(); });
    connect(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });

    Panel1 = new SearchPanel(this);
    connect(
        Panel1, &SearchPanel::searchFromTextRequested, this, &TF_PesquisaGlobal7Report::Word_SearchReturn);
    connect(Panel1, &SearchPanel::searchTextChanged, this,
        [this](const QString &text) { B_Localiza->setEnabled(!text.isEmpty()); });

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(&m_grid);
    DBGrid1->setItemDelegate(new SelectionGridDelegate(m_grid, DBGrid1));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->setVerticalHeader(new RowIndicatorHeader(DBGrid1));
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    // Not connected straight to accept, because in multi-select mode the row has to be ticked
    // before the dialog closes.
    connect(DBGrid1, &QTableView::doubleClicked, this, &TF_PesquisaGlobal7Report::DBGrid1DblClick);
    connect(&m_grid, &QAbstractItemModel::modelReset, this, &TF_PesquisaGlobal7Report::applyLayout);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(createSelectionButtons());
    bottom->addStretch();
    bottom->addWidget(createActiveFilter());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(commands.toolbar);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);
}

QWidget *TF_PesquisaGlobal7Report::createSelectionButtons()
{
    pnlSelecao = new QWidget(this);
    pnlSelecao->setObjectName(QStringLiteral("pnlSelecao"));
    auto *layout = new QHBoxLayout(pnlSelecao);
    layout->setContentsMargins(2, 2, 2, 2);
    const struct
    {
        const char16_t *name;
        const char16_t *hint;
        QStyle::StandardPixmap glyph;
        SelectionGridModel::Selection selection;
    } buttons[] = {
        { u"btnSelecionarTodos", u"Selecionar Todos", QStyle::SP_DialogApplyButton,
            SelectionGridModel::Selection::All },
        { u"btnDesmarcarTodos", u"Desmarcar Todos", QStyle::SP_DialogDiscardButton,
            SelectionGridModel::Selection::None },
        { u"btnInverterSelecao", u"Inverter Seleção", QStyle::SP_BrowserReload,
            SelectionGridModel::Selection::Inverted },
    };
    for (const auto &button : buttons) {
        QToolButton *tool = agregar::ui::flatToolButton(pnlSelecao, QString::fromUtf16(button.name),
            QString(), style()->standardIcon(button.glyph), QString::fromUtf16(button.hint));
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Copied into a local so that the lambda holds its own value. The buttons array and the
        // loop reference are gone by the time a click arrives.
        const SelectionGridModel::Selection selection = button.selection;
        connect(tool, &QToolButton::clicked, this, [this, selection] { changeSelection(selection); });
        layout->addWidget(tool);
    }
    return pnlSelecao;
}

QWidget *TF_PesquisaGlobal7Report::createActiveFilter()
{
    pnlAtivo = new QWidget(this);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto *layout = new QHBoxLayout(pnlAtivo);
    layout->setContentsMargins(4, 2, 4, 2);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    for (QCheckBox *box : { chkAtivos, chkInativos }) {
        layout->addWidget(box);
        // toggled also fires when code changes a box, not just on a user's click. That is why
        // showEvent blocks the signals while it resets the two boxes.
        connect(box, &QCheckBox::toggled, this, &TF_PesquisaGlobal7Report::chkAtivoClick);
    }
    return pnlAtivo;
}

std::optional<QStringList> TF_PesquisaGlobal7Report::Open()
{
    std::optional<QStringList> chosen;
    // A failure must not reach the caller as a selection the user made: it is shown, and no
    // list comes back.
    agregar::ui::runShowingErrors(this, [this, &chosen] {
        // Inside the guarded call, so a statement that fails to open skips exec and chosen stays
        // empty.
        prepare();
        if (exec() == QDialog::Accepted)
            chosen = confirmedValues();
    });
    // Reached after a confirmation, a cancel or an error that was shown, and only after
    // confirmedValues has read the rows. ResultField is a member of the dialog and not of the
    // parameters, so it keeps its value for the next call.
    m_search.close();
    parametrosPesquisa = TParametrosPesquisa();
    return chosen;
}

void TF_PesquisaGlobal7Report::prepare()
{
    TParametrosPesquisa &call = parametrosPesquisa;
    pnlSelecao->setVisible(call.utilizaMultiplasSelecao);
    // The resolved name is written back into the parameters because B_LocalizaClick reads it there
    // at each search. An empty name means no filter: the boxes are hidden here and no filter line
    // is sent later.
    call.nomeCampoAtivo = activeFlagColumnFor(call.nomeCampoAtivo, call.Sql);
    pnlAtivo->setVisible(!call.nomeCampoAtivo.isEmpty());
    m_search.open(call.Sql);
    B_Localiza->setVisible(true);
    Panel1->setVisible(true);
    // Needs the opened result for its column names, and must be assigned before bind, because
    // applyLayout reads m_layout when the grid model resets. A DefaultField that does not convert
    // to a number counts as 0.
    m_layout = selectionGridLayout(m_search.result().columnNames(), call.nomeCampoAtivo,
        call.utilizaMultiplasSelecao, call.DefaultField.toInt());
    m_grid.bind(m_layout, call.utilizaMultiplasSelecao, !call.nomeCampoAtivo.isEmpty());
    Panel1->setFields(m_layout.fields, m_layout.selectedField, call.DefaultOperator.toInt());
    m_tag = 1;
}

void TF_PesquisaGlobal7Report::applyLayout()
{
    QHeaderView *header = DBGrid1->horizontalHeader();
    for (int column = 0; column < kGridColumns; ++column)
        DBGrid1->setColumnHidden(column, m_layout.hidden.at(column));
    if (m_layout.sizedToContents) {
        // Sections still in Stretch from an earlier call would not take the widths computed next,
        // so the mode changes first.
        header->setSectionResizeMode(QHeaderView::Interactive);
        DBGrid1->resizeColumnsToContents();
    } else {
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    // Comes after the calls above, which set the mode of every section and would undo this one.
    // The visible first column keeps the header's minimum width while the others size or stretch.
    if (!m_layout.hidden.at(0)) {
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        header->resizeSection(0, header->minimumSectionSize());
    }
    makeFirstRowCurrent();
}

// Looks for the first column the layout leaves visible: with hidden true for 0 and false for 1,
// the current cell becomes (0, 1). Without rows nothing changes.
void TF_PesquisaGlobal7Report::makeFirstRowCurrent()
{
    for (int column = 0; column < kGridColumns; ++column) {
        if (!m_layout.hidden.at(column) && m_grid.rowCount() > 0) {
            DBGrid1->setCurrentIndex(m_grid.index(0, column));
            return;
        }
    }
}

std::optional<QStringList> TF_PesquisaGlobal7Report::confirmedValues() const
{
    // After a failed search the result is closed and nothing on it can be chosen.
    if (!m_search.result().isOpen())
        return std::nullopt;
    // The row is -1 when the grid has no current cell.
    return chosenValues(m_search.result(), parametrosPesquisa.utilizaMultiplasSelecao, ResultField,
        DBGrid1->currentIndex().row());
}

void TF_PesquisaGlobal7Report::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    vAtualizandoCheck = false;
    {
        // The boxes' reset would search once per box; the search below covers it.
        const QSignalBlocker blockAtivos(chkAtivos);
        const QSignalBlocker blockInativos(chkInativos);
        chkAtivos->setChecked(true);
        chkInativos->setChecked(false);
    }
    if (m_tag == 1) {
        Panel1->searchTextField()->setFocus();
        Panel1->searchTextField()->selectAll();
    } else {
        DBGrid1->setFocus();
    }
    // Runs on every show, after prepare has set the fields and the boxes are back to Ativos on and
    // Inativos off, so the grid starts from those choices and not from the previous call's.
    B_LocalizaClick();
}

bool TF_PesquisaGlobal7Report::B_LocalizaClick()
{
    const bool filterShown = !parametrosPesquisa.nomeCampoAtivo.isEmpty();
    const std::optional<QString> filter = activeFilterLine(
        parametrosPesquisa.nomeCampoAtivo, chkAtivos->isChecked(), chkInativos->isChecked());
    // The boxes are shown but give no filter line, so the user is told to choose and no search is
    // sent; the grid keeps its rows. When there is no flag column, a missing filter is normal and
    // the search goes on.
    if (filterShown && !filter) {
        agregar::ui::MessageBoxes::current().show(this, agregar::ui::MessageBoxes::Kind::Information,
            QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        return false;
    }
    bool completed = false;
    agregar::ui::runShowingErrors(this, [&] {
        SearchMatch match = SearchMatch::None;
        {
            agregar::ui::WaitCursor wait;
            match = m_search.search(Panel1->currentWhereLine(), filterShown ? filter : std::nullopt);
        }
        // A search started by a filter box must not close the dialog. If clearing Inativos leaves
        // a single row, the user still sees it in the grid, whereas the same result from the
        // search button would accept it.
        if (vAtualizandoCheck) {
            completed = true;
            return;
        }
        switch (match) {
        case SearchMatch::Several:
            makeFirstRowCurrent();
            return;
        case SearchMatch::One:
            // Queued: the search at show time runs before the dialog's own loop does.
            QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
            break;
        case SearchMatch::None:
            break;
        }
        completed = true;
    });
    return completed;
}

void TF_PesquisaGlobal7Report::Word_SearchReturn()
{
    // Focus moves to the grid after one match or none. With several matches, an error or a missing
    // filter choice it stays in the search text.
    if (B_LocalizaClick())
        DBGrid1->setFocus();
}

void TF_PesquisaGlobal7Report::chkAtivoClick()
{
    // Set only around this search. Left true, it would keep later searches with a single match
    // from confirming the dialog.
    vAtualizandoCheck = true;
    B_LocalizaClick();
    vAtualizandoCheck = false;
}

void TF_PesquisaGlobal7Report::DBGrid1DblClick()
{
    if (m_grid.rowCount() == 0)
        return;
    // Ticks outright instead of toggling: on a row already ticked, the first click of a double
    // click on its box has just cleared it, and this puts the tick back. Rows ticked earlier stay
    // in the answer too.
    if (parametrosPesquisa.utilizaMultiplasSelecao)
        m_grid.setTicked(DBGrid1->currentIndex().row(), true);
    accept();
}

void TF_PesquisaGlobal7Report::changeSelection(SelectionGridModel::Selection selection)
{
    if (m_grid.rowCount() == 0)
        return;
    // If the change resets the model, applyLayout makes the first row current. Setting the saved
    // cell again afterwards returns the user to the row they were on.
    const QModelIndex current = DBGrid1->currentIndex();
    m_grid.changeSelection(selection);
    DBGrid1->setCurrentIndex(current);
}

std::optional<QStringList> escolherEmpresas(TF_PesquisaGlobal7Report &dialog)
{
    // SEL comes first, as the grid expects, and is not counted by the two positions below:
    // ResultField 0 returns codigo_empresa, while DefaultField 2, counted from 1, preselects
    // razao_social for the search. ATIVO is the constant 1, so no company is listed as inactive.
    dialog.parametrosPesquisa.Sql
        = QStringLiteral("SELECT 0 SEL, codigo_empresa \"Código\", razao_social \"Razão Social\", 1 ATIVO "
                         "FROM vorta_fis.empresa where vorta.permissao_empresa(codigo_empresa) = 1");
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    dialog.parametrosPesquisa.DefaultField = 2;
    dialog.ResultField = 0;
    return dialog.Open();
}

} // namespace agregar::search::ui
