#pragma once

#include <QTableView>

class QLabel;

namespace agregar::products::ui {

// The product grid: Enter moves to the next cell as Tab does, the current cell is framed inside
// the highlighted row, a digit typed anywhere in a row starts the code in that row's typing
// column, and while the list loads a notice covers the rows. On the typing column's cell, the
// lookup keys (F4, Alt+Down) ask for its search and Delete or Backspace commits it empty.
class ProdutosGridView : public QTableView
{
    Q_OBJECT

public:
    explicit ProdutosGridView(QWidget *parent = nullptr);

    // The column that takes what is typed into a row (-1: none); its cells must be editable.
    void setTypingColumn(int column) { m_typingColumn = column; }

    // On: the notice covers the rows and is painted at once, before the load starts.
    void setLoading(bool loading);
    bool isLoading() const;

    // No type-ahead: a key typed on a cell that takes no text must not jump to another row.
    void keyboardSearch(const QString &search) override;

signals:
    // A lookup key on the typing column's cell, outside its editor.
    void lookupRequested(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool startsCode(const QKeyEvent *event) const;
    bool onTypingCell() const;

    QLabel *m_loadingNotice = nullptr;
    int m_typingColumn = -1;
};

} // namespace agregar::products::ui
