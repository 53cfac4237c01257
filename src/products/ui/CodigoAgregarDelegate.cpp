#include "products/ui/CodigoAgregarDelegate.h"

#include "host/ui/LookupKeys.h"
#include "products/ColorTint.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace agregar::products::ui {
namespace {

// Tint percentages of the code cells: slightly darker on the grid's odd (alternate) rows.
constexpr int kOddRowTint = 87;
constexpr int kEvenRowTint = 90;

} // namespace

QIcon searchGlyph()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 70, 140), 2));
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    painter.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    return QIcon(pixmap);
}

CodigoAgregarDelegate::CodigoAgregarDelegate(const QColor &titleColor, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_titleColor(titleColor)
{
}

QWidget *CodigoAgregarDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("CODIGO_AGREGAR_Editor"));
    QAction *search = editor->addAction(searchGlyph(), QLineEdit::TrailingPosition);
    agregar::ui::giveLookupKeys(search);
    const QPersistentModelIndex cell(index);
    auto *self = const_cast<CodigoAgregarDelegate *>(this);
    connect(search, &QAction::triggered, self, [self, editor, cell] {
        // What was typed is dropped: the search's choice is what gets stored.
        emit self->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        self->requestSearch(cell);
    });
    return editor;
}

void CodigoAgregarDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
}

void CodigoAgregarDelegate::setModelData(
    QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}

void CodigoAgregarDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->state.testFlag(QStyle::State_Selected))
        return;
    const bool oddRow = option->features.testFlag(QStyleOptionViewItem::Alternate);
    option->backgroundBrush = tint(m_titleColor, oddRow ? kOddRowTint : kEvenRowTint);
}

QRect CodigoAgregarDelegate::buttonRect(const QRect &cell)
{
    const int side = std::min(cell.height() - 2, 18);
    return QRect(cell.right() - side, cell.top() + (cell.height() - side) / 2, side, side);
}

void CodigoAgregarDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    searchGlyph().paint(painter, buttonRect(option.rect));
}

bool CodigoAgregarDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // One click on the glyph searches, on any row; the grid does not see the click (the window
    // makes the row current as the search opens).
    const bool onGlyph
        = (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
              || event->type() == QEvent::MouseButtonDblClick)
        && buttonRect(option.rect).contains(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (!onGlyph)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        requestSearch(index);
    return true;
}

void CodigoAgregarDelegate::requestSearch(const QModelIndex &index)
{
    // The search dialog runs an event loop of its own: it opens once the click is over, so that
    // nothing handling the click (the view, a closed editor's button) is deleted under it.
    const QPersistentModelIndex cell(index);
    QMetaObject::invokeMethod(
        this,
        [this, cell] {
            if (cell.isValid())
                emit searchRequested(cell);
        },
        Qt::QueuedConnection);
}

bool CodigoAgregarDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Enter commits the code and moves on to the next cell, as Tab does.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto *editor = static_cast<QWidget *>(object);
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace agregar::products::ui
