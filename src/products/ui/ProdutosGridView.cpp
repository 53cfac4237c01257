/*
 * Extends a table view with keyboard entry aimed at one column, a label that covers the rows
 * during a load, and a frame around the current cell. A key press is tried in order as a lookup, a
 * clearing, an Enter turned into Tab, and a digit that moves the current index to the typing
 * column before the base class opens the editor. With m_typingColumn at -1 the lookup, clearing
 * and digit steps are skipped, while Enter and the frame still work.
 */
#include "products/ui/ProdutosGridView.h"

#include "base/LongWork.h"
#include "host/ui/LookupKeys.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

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
    // No layout manages the label, so it takes the viewport's present size whenever it is shown.
    m_loadingNotice->setGeometry(viewport()->rect());
    m_loadingNotice->show();
    m_loadingNotice->raise();
    LongWork::serveNow();
}

bool ProdutosGridView::isLoading() const
{
    // isHidden() tells the label's own state; isVisible() would also be false while the window
    // itself is not on screen.
    return !m_loadingNotice->isHidden();
}

void ProdutosGridView::keyboardSearch(const QString &)
{
}

bool ProdutosGridView::startsCode(const QKeyEvent *event) const
{
    // The keypad sets a modifier of its own and some keyboard layouts need Shift for digits, so
    // both are let through; Ctrl+5 or Alt+5 is not.
    const Qt::KeyboardModifiers typing = Qt::ShiftModifier | Qt::KeypadModifier;
    return m_typingColumn >= 0 && state() != EditingState && !(event->modifiers() & ~typing)
        && event->text().size() == 1 && event->text().front().isDigit();
}

bool ProdutosGridView::onTypingCell() const
{
    return m_typingColumn >= 0 && state() != EditingState && currentIndex().isValid()
        && currentIndex().column() == m_typingColumn;
}

void ProdutosGridView::keyPressEvent(QKeyEvent *event)
{
    if (onTypingCell() && agregar::ui::isLookupKey(*event)) {
        event->accept();
        emit lookupRequested(currentIndex());
        return;
    }
    // Clearing the cell is committing it empty, as an editor emptied and confirmed does.
    const bool clear = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (onTypingCell() && clear && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        model()->setData(currentIndex(), QString(), Qt::EditRole);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The made-up Tab goes straight to the base class, which moves the current cell; accepting
        // the real event keeps Enter from reaching the dialog.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QTableView::keyPressEvent(&tab);
        event->accept();
        return;
    }
    // The digit is the first of a code: the typing column's editor opens on this row with it.
    if (startsCode(event) && currentIndex().isValid() && currentIndex().column() != m_typingColumn)
        setCurrentIndex(model()->index(currentIndex().row(), m_typingColumn));
    QTableView::keyPressEvent(event);
}

void ProdutosGridView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!current.isValid() || isIndexHidden(current))
        return;
    // A dark and a light line, so the frame shows on the highlighted row and on the plain ones.
    const QRect cell = visualRect(current).adjusted(0, 0, -1, -1);
    // A one-pixel pen paints one pixel past a rectangle's right and bottom, hence the -1 above: a
    // cell 81 wide gives a rectangle of 80 that paints 81.
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Text), 1));
    painter.drawRect(cell);
    painter.setPen(QPen(palette().color(QPalette::Base), 1));
    painter.drawRect(cell.adjusted(1, 1, -1, -1));
}

} // namespace agregar::products::ui
