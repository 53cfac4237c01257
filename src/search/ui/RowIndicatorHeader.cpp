/*
 * Draws a vertical header as a narrow strip without row numbers and puts an arrow on the current
 * row.
 */
#include "search/ui/RowIndicatorHeader.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QStyleOptionHeader>

namespace agregar::search::ui {
namespace {

constexpr int kStripWidth = 14;
constexpr int kArrowSize = 8;

} // namespace

RowIndicatorHeader::RowIndicatorHeader(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
    // Fixed sections keep the user from dragging row heights in the strip.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize RowIndicatorHeader::sizeHint() const
{
    return QSize(kStripWidth, QHeaderView::sizeHint().height());
}

void RowIndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // CE_HeaderSection paints just the section's background, so no label appears under the arrow.
    QStyleOptionHeader section;
    initStyleOption(&section);
    section.rect = rect;
    section.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &section, painter, this);
    // The header shares the grid's selection model, and repaints the rows whose current state changes.
    if (!selectionModel() || selectionModel()->currentIndex().row() != logicalIndex)
        return;
    // This point is reached for the current row alone; with no current index the row is -1, which
    // matches no section.
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = QRect(0, 0, kArrowSize, kArrowSize);
    arrow.rect.moveCenter(rect.center());
    style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, painter, this);
}

} // namespace agregar::search::ui
