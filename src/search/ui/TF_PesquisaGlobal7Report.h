#pragma once

#include "search/MultiSelectSearch.h"
#include "search/ui/TF_PesquisaGlobal7.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>
#include <optional>

class QAction;
class QCheckBox;
class QTableView;
class QToolButton;

namespace agregar::db {
class DatabaseConnection;
}

namespace agregar::search::ui {

class SearchPanel;

// What a caller fills before each Open; the dialog puts these values back after every call.
struct TParametrosPesquisa
{
    QString Sql;
    QVariant ResultField = 1;
    QVariant DefaultField = 2; // 1-based, counted after SEL and the flag column leave the list
    QVariant DefaultOperator = 3; // "Contendo"
    QString nomeCampoAtivo; // empty: ATIVO when the statement mentions it
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

// The pick list that returns a list: one row's value, or in multi-select mode the values of the
// rows the user ticked, over a caller's SELECT whose first column is SEL. An active-flag column,
// when known, gives the filter boxes "Ativos" and "Inativos" and paints inactive rows red.
class TF_PesquisaGlobal7Report : public QDialog
{
    Q_OBJECT

public:
    explicit TF_PesquisaGlobal7Report(db::DatabaseConnection &connection, QWidget *parent = nullptr);

    TParametrosPesquisa parametrosPesquisa;
    // 0-based position of the returned column among the data columns (SEL not counted).
    int ResultField = 0;

    // Shows the dialog modally. The confirmed values (the caller owns the list), or none when the
    // user gave up or something failed; a failure is shown to the user. The parameters are reset.
    std::optional<QStringList> Open();

    static QString Predicado(const QString &operador, const QString &valor);

    const SearchStatement &statement() const { return m_search.statement(); }

    // Runs the search; false when it ended the command early (two or more rows, a missing
    // filter choice, or an error).
    bool B_LocalizaClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    QWidget *createSelectionButtons();
    QWidget *createActiveFilter();
    void prepare();
    std::optional<QStringList> confirmedValues() const;
    void applyLayout();
    void makeFirstRowCurrent();
    void Word_SearchReturn();
    void chkAtivoClick();
    void DBGrid1DblClick();
    void changeSelection(SelectionGridModel::Selection selection);

    MultiSelectSearch m_search;
    SelectionGridModel m_grid;
    SelectionGridLayout m_layout;
    int m_tag = 0;
    bool vAtualizandoCheck = false;

    QToolButton *B_Localiza = nullptr;
    SearchPanel *Panel1 = nullptr;
    QWidget *pnlAtivo = nullptr;
    QCheckBox *chkAtivos = nullptr;
    QCheckBox *chkInativos = nullptr;
    QWidget *pnlSelecao = nullptr;
    QTableView *DBGrid1 = nullptr;
};

// Lets the user tick companies the session may work with; their codes, or none when the user
// gave up.
std::optional<QStringList> escolherEmpresas(TF_PesquisaGlobal7Report &dialog);

} // namespace agregar::search::ui
