/*
 * Shows a caller's SELECT in a modal grid and hands back one column of the row the user confirms.
 * Open runs the statement through m_search, prepares the dialog for one of two styles, blocks in
 * exec, and reads the grid's current row before it closes the result. The grid displays m_search's
 * result model directly, so a reset of that model is what sets column visibility and the current
 * row. Searches and title clicks go through m_search too, with their errors shown over the dialog
 * instead of leaving it.
 */
#include "search/ui/TF_PesquisaGlobal7.h"

#include "host/ui/MessageBoxes.h"
#include "host/ui/VisibleFocus.h"
#include "host/ui/WaitCursor.h"
#include "host/ui/WindowPlacement.h"
#include "search/ui/RowIndicatorHeader.h"
#include "search/ui/SearchPanel.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace agregar::search::ui {

TF_PesquisaGlobal7::TF_PesquisaGlobal7(db::DatabaseConnection &connection, QWidget *parent)
    : QDialog(parent)
    , m_search(connection)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    createControls();
    resize(506, 360);
    agregar::ui::keepFocusVisible(this);
}

QString TF_PesquisaGlobal7::Predicado(const QString &operador, const QString &valor)
{
    // The search:: qualifier is required: a bare Predicado would find this member first and
    // recurse without end.
    return search::Predicado(operador, valor);
}

void TF_PesquisaGlobal7::createControls()
{
    const SearchCommands commands = addSearchCommands(this);
    m_actLocalizar = commands.localizar;
    B_Localiza = commands.B_Localiza;
    connect(m_actLocalizar, &QAction::triggered, this, [this] { B_LocalizaClick(); });
    connect(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });

    Panel1 = new SearchPanel(this);
    connect(Panel1, &SearchPanel::searchFromTextRequested, this, &TF_PesquisaGlobal7::Word_SearchReturn);
    connect(Panel1, &SearchPanel::searchTextChanged, this, &TF_PesquisaGlobal7::Word_SearchChange);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(&m_search.result());
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->setVerticalHeader(new RowIndicatorHeader(DBGrid1));
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    connect(DBGrid1, &QTableView::doubleClicked, this, &QDialog::accept);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
        &TF_PesquisaGlobal7::DBGrid1TitleClick);
    // Hidden columns and widths depend on the statement's columns, so they are worked out again
    // each time the result model resets.
    connect(&m_search.result(), &QAbstractItemModel::modelReset, this, &TF_PesquisaGlobal7::cdsMainAfterOpen);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(commands.toolbar);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);
}

QVariant TF_PesquisaGlobal7::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
    pgStyle Style, const QString &OrderField)
{
    // Must run before prepareWordSearch, which builds the field list from the opened result's
    // column names.
    m_search.open(SQL, OrderField);
    if (Style == pgWordSearch)
        prepareWordSearch(DefaultField, DefaultOperator);
    else
        prepareSingle();
    QVariant chosen;
    agregar::ui::stayAboveActiveWindow(this);
    // The value is read while the result is still open, since chosenValue returns an empty
    // QVariant once it is closed. Cancel leaves chosen empty as well.
    if (exec() == QDialog::Accepted)
        chosen = chosenValue(ResultField);
    m_search.close();
    return chosen;
}

void TF_PesquisaGlobal7::prepareWordSearch(int DefaultField, int DefaultOperator)
{
    B_Localiza->setVisible(true);
    Panel1->setVisible(true);
    m_actLocalizar->setEnabled(true);
    const FieldList fields = fieldListFor(m_search.result().columnNames(), DefaultField);
    Panel1->setFields(fields.entries, fields.selected, DefaultOperator);
    // Read by showEvent to pick the first focus: 1 for the search text, 0 for the grid. It has to
    // be set before exec shows the dialog.
    m_tag = 1;
}

void TF_PesquisaGlobal7::prepareSingle()
{
    B_Localiza->setVisible(false);
    Panel1->setVisible(false);
    // Hiding the button does not stop the menu action's shortcut, so the action is disabled too;
    // prepareWordSearch enables it again for the next call.
    m_actLocalizar->setEnabled(false);
    m_tag = 0;
}

void TF_PesquisaGlobal7::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_tag == 1) {
        Panel1->searchTextField()->setFocus();
        Panel1->searchTextField()->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal7::cdsMainAfterOpen()
{
    const QStringList &names = m_search.result().columnNames();
    // Sets both states, not just hidden: if the last statement had its row id in column 0 and this
    // one does not, column 0 must reappear.
    for (int column = 0; column < names.size(); ++column)
        DBGrid1->setColumnHidden(column, isRowIdColumn(names.at(column)));
    DBGrid1->resizeColumnsToContents();
    makeFirstRowCurrent();
}

// Takes the first visible column of row 0, so with column 0 hidden the current cell is (0, 1). An
// empty result leaves the current index alone.
void TF_PesquisaGlobal7::makeFirstRowCurrent()
{
    const QStringList &names = m_search.result().columnNames();
    for (int column = 0; column < names.size(); ++column) {
        if (!DBGrid1->isColumnHidden(column) && m_search.result().rowCount() > 0) {
            DBGrid1->setCurrentIndex(m_search.result().index(0, column));
            return;
        }
    }
}

bool TF_PesquisaGlobal7::B_LocalizaClick()
{
    bool completed = false;
    // An exception skips the last assignment and leaves completed false. The return under Several
    // leaves only this lambda, with the same effect; one match or none reaches the end and gives
    // true.
    agregar::ui::runShowingErrors(this, [this, &completed] {
        SearchMatch match = SearchMatch::None;
        {
            agregar::ui::WaitCursor wait;
            match = m_search.search(
                Panel1->fieldName(), Panel1->operador(), Panel1->searchText(), Panel1->caseOption());
        }
        switch (match) {
        case SearchMatch::Several:
            makeFirstRowCurrent();
            return;
        case SearchMatch::One:
            accept();
            break;
        case SearchMatch::None:
            break;
        }
        completed = true;
    });
    return completed;
}

void TF_PesquisaGlobal7::Word_SearchReturn()
{
    if (B_LocalizaClick())
        DBGrid1->setFocus();
}

void TF_PesquisaGlobal7::Word_SearchChange(const QString &text)
{
    B_Localiza->setEnabled(!text.isEmpty());
}

void TF_PesquisaGlobal7::DBGrid1TitleClick(int column)
{
    agregar::ui::runShowingErrors(this, [this, column] {
        agregar::ui::WaitCursor wait;
        m_search.orderBy(m_search.result().columnNames().value(column));
    });
}

QVariant TF_PesquisaGlobal7::chosenValue(int ResultField) const
{
    // ResultField counts from 1 and the model from 0, so ResultField 1 reads column 0. A closed
    // result or a grid without a current row gives an empty QVariant.
    const QModelIndex current = DBGrid1->currentIndex();
    if (!m_search.result().isOpen() || !current.isValid())
        return QVariant();
    return m_search.result().value(current.row(), ResultField - 1);
}

} // namespace agregar::search::ui
