#include "products/ui/ProdutosGridView.h"

#include <QKeyEvent>
#include <QLabel>

namespace agregar::products::ui {

ProdutosGridView::ProdutosGridView(QWidget *parent)
    : QTableView(parent)
    , m_loadingNotice(new QLabel(QStringLiteral("Carregando dados, aguarde..."), viewport()))
{
    m_loadingNotice->setObjectName(QStringLiteral("lblCarregando"));
    m_loadingNotice->setAlignment(Qt::AlignCenter);
    m_loadingNotice->setAutoFillBackground(true);
    m_loadingNotice->setBackgroundRole(QPalette::Base);
    m_loadingNotice->hide();
}

void ProdutosGridView::setLoading(bool loading)
{
    if (!loading) {
        m_loadingNotice->hide();
        return;
    }
    m_loadingNotice->setGeometry(viewport()->rect());
    m_loadingNotice->show();
    m_loadingNotice->raise();
    m_loadingNotice->repaint();
}

bool ProdutosGridView::isLoading() const
{
    return !m_loadingNotice->isHidden();
}

void ProdutosGridView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QTableView::keyPressEvent(&tab);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace agregar::products::ui
