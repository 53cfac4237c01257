/*
 * Draws a table header in two rows, with band titles above the column titles. The header is
 * painted section by section, so paintSection draws the column's own title in the lower half and,
 * for a column inside a band, the part of the band title that falls within that section.
 */
#include "products/ui/BandedHeaderView.h"

#include <QPainter>

namespace agregar::products::ui {

BandedHeaderView::BandedHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize BandedHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // Two rows of text height plus 8 pixels each: a font 16 high gives 48.
    size.setHeight(2 * (fontMetrics().height() + 8));
    return size;
}

const BandedHeaderView::Band *BandedHeaderView::bandOf(int logicalIndex) const
{
    for (const Band &band : m_bands) {
        if (logicalIndex >= band.firstColumn && logicalIndex <= band.lastColumn)
            return &band;
    }
    return nullptr;
}

// The band's whole width, from its first visible column to its last, on the section's top row.
QRect BandedHeaderView::bandRect(const Band &band, const QRect &sectionRect) const
{
    int left = sectionRect.left();
    int right = sectionRect.right();
    for (int column = band.firstColumn; column <= band.lastColumn; ++column) {
        if (isSectionHidden(column))
            continue;
        const int position = sectionViewportPosition(column);
        left = std::min(left, position);
        // The right edge is inclusive, hence the -1: visible columns at 100 and 180, each 80 wide,
        // give a band from 100 to 259.
        right = std::max(right, position + sectionSize(column) - 1);
    }
    return QRect(
        QPoint(left, sectionRect.top()), QPoint(right, sectionRect.top() + sectionRect.height() / 2 - 1));
}

void BandedHeaderView::paintCell(
    QPainter *painter, const QRect &rect, const QString &text, const QColor &background) const
{
    painter->fillRect(rect, background);
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignCenter, text);
}

void BandedHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const QColor button = palette().color(QPalette::Button);
    const QRect titleRect(QPoint(rect.left(), rect.top() + rect.height() / 2), rect.bottomRight());
    painter->save();
    if (const Band *band = bandOf(logicalIndex)) {
        // Each section paints its slice of the band; together they show one centred title.
        painter->setClipRect(QRect(rect.topLeft(), QPoint(rect.right(), titleRect.top() - 1)));
        paintCell(painter, bandRect(*band, rect), band->title, button);
        painter->setClipping(false);
    }
    const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    paintCell(painter, titleRect, title, m_titleColors.value(logicalIndex, button));
    painter->restore();
}

} // namespace agregar::products::ui
