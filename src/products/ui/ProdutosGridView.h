#pragma once

#include <QTableView>

class QLabel;

namespace agregar::products::ui {

// The product grid: Enter moves to the next cell as Tab does, and while the list loads a notice
// covers the rows.
class ProdutosGridView : public QTableView
{
    Q_OBJECT

public:
    explicit ProdutosGridView(QWidget *parent = nullptr);

    // On: the notice covers the rows and is painted at once, since the load holds the thread.
    void setLoading(bool loading);
    bool isLoading() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_loadingNotice = nullptr;
};

} // namespace agregar::products::ui
