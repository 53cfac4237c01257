#pragma once

#include <QColor>
#include <QHeaderView>
#include <QList>
#include <QMap>

namespace agregar::products::ui {

// A horizontal header of two rows: bands spanning neighbouring columns on top, the columns'
// own titles below. A column's title may have a background colour of its own.
class BandedHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    struct Band
    {
        QString title;
        int firstColumn = 0;
        int lastColumn = 0;
    };

    explicit BandedHeaderView(QWidget *parent = nullptr);

    void setBands(const QList<Band> &bands) { m_bands = bands; }
    void setTitleColor(int column, const QColor &color) { m_titleColors.insert(column, color); }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    const Band *bandOf(int logicalIndex) const;
    QRect bandRect(const Band &band, const QRect &sectionRect) const;
    void paintCell(QPainter *painter, const QRect &rect, const QString &text, const QColor &background) const;

    QList<Band> m_bands;
    QMap<int, QColor> m_titleColors;
};

} // namespace agregar::products::ui
