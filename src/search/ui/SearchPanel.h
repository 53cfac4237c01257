#pragma once

#include "search/SearchStatement.h"

#include <QFrame>

class QAction;
class QComboBox;
class QDialog;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace agregar::search::ui {

// The commands every pick list shares: the toolbar's OK, Cancel and search buttons, and the
// dialog's menu, whose shortcuts act from every control (Enter in the search text excepted).
// OK and Cancel close the dialog; the search commands are the caller's to connect.
struct SearchCommands
{
    QWidget *toolbar = nullptr;
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QToolButton *B_Localiza = nullptr;
    QAction *localizar = nullptr;
};
SearchCommands addSearchCommands(QDialog *dialog);

// The search panel of the pick lists: field list, operator list, search text and case options.
// Enter in the search text asks for a search instead of confirming the dialog.
class SearchPanel : public QFrame
{
    Q_OBJECT

public:
    explicit SearchPanel(QWidget *parent);

    // The entries with entry selected current (-1: none), and operator defaultOperator (1-based).
    void setFields(const QStringList &entries, int selected, int defaultOperator);

    QString fieldName() const;
    QString operador() const;
    QString searchText() const;
    CaseOption caseOption() const;
    // "WHERE " and the predicate of the current choices.
    QString currentWhereLine() const;

    QLineEdit *searchTextField() const { return Word_Search; }

signals:
    void searchFromTextRequested();
    void searchTextChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
};

} // namespace agregar::search::ui
