#pragma once

#include "search/SingleChoiceSearch.h"

#include <QDialog>
#include <QVariant>

class QAction;
class QTableView;
class QToolButton;

namespace agregar::db {
class DatabaseConnection;
}

namespace agregar::search::ui {

class SearchPanel;

enum pgStyle { pgSingle, pgWordSearch };

// The single-choice pick list over any SELECT statement: a read-only grid of its rows, a search
// on one column, ordering by a column title, and the value of one column of the chosen row.
// One instance serves every call.
class TF_PesquisaGlobal7 : public QDialog
{
    Q_OBJECT

public:
    explicit TF_PesquisaGlobal7(db::DatabaseConnection &connection, QWidget *parent = nullptr);

    // Shows the dialog modally over SQL. Returns column ResultField (1-based, ROWID counted) of
    // the chosen row, or Null when nothing was chosen. The statement's own failure propagates
    // and the dialog is not shown.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
        const QString &OrderField);

    static QString Predicado(const QString &operador, const QString &valor);

    // The statement the grid shows, as last sent.
    const SearchStatement &statement() const { return m_search.statement(); }

    // Runs the search; false when it ended the command early (two or more rows, or an error).
    bool B_LocalizaClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void prepareWordSearch(int DefaultField, int DefaultOperator);
    void prepareSingle();
    void cdsMainAfterOpen();
    void DBGrid1TitleClick(int column);
    void Word_SearchReturn();
    void Word_SearchChange(const QString &text);
    void makeFirstRowCurrent();
    QVariant chosenValue(int ResultField) const;

    SingleChoiceSearch m_search;
    int m_tag = 0;

    QAction *m_actLocalizar = nullptr;
    QToolButton *B_Localiza = nullptr;
    SearchPanel *Panel1 = nullptr;
    QTableView *DBGrid1 = nullptr;
};

} // namespace agregar::search::ui
