#pragma once

#include <QHeaderView>

namespace agregar::search::ui {

// The row indicator of the pick lists: a narrow strip left of the rows, with an arrow beside the
// current row.
class RowIndicatorHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit RowIndicatorHeader(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

} // namespace agregar::search::ui
