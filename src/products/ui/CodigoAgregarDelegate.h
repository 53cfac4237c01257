#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace agregar::products::ui {

// The AGREGAR code cell: a search button at its right on every row and in the editor (where the
// lookup keys F4 and Alt+Down press it too), Enter committing and moving on, and the pale tint of
// the column's title colour on every row but the selected one.
class CodigoAgregarDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    CodigoAgregarDelegate(const QColor &titleColor, QObject *parent = nullptr);

    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

signals:
    // The search button of the cell was pressed; an edit in progress has been dropped.
    void searchRequested(const QModelIndex &index);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    static QRect buttonRect(const QRect &cell);
    void requestSearch(const QModelIndex &index);

    QColor m_titleColor;
};

// The small magnifier drawn on search buttons.
QIcon searchGlyph();

} // namespace agregar::products::ui
