#pragma once

#include "base/FormatSettings.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <variant>
#include <vector>

class QPainter;

namespace agregar::preview {

// A small banded report: a header at the top of every page, detail bands printed once each in
// order, a footer at the bottom of every page. Lengths are millimetres; an element's position is
// taken from its band's top left corner, which sits on the page's left margin.

struct ReportFont
{
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
};

struct ReportLabel
{
    QString name;
    QPointF position;
    QString text;
    ReportFont font;
    // With a width the text is placed in a box of that width by `alignment`; without, at the position.
    double boxWidth = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor color = Qt::black;
};

enum class ImageStretch {
    KeepProportions, // as large as the box allows, aligned to its top left corner
    Fill, // the whole box, proportions ignored
};

struct ReportImage
{
    QString name;
    QRectF box;
    QImage picture; // a null image leaves the box empty
    ImageStretch stretch = ImageStretch::KeepProportions;
    bool visible = true;
    int tag = 0; // free for the report's own code
};

// A horizontal rule.
struct ReportLine
{
    QPointF position;
    double length = 0;
    double weightPoints = 0.75;
    QColor color = Qt::black;
};

// The date and time at which the report is produced, written with a format of day, month, year,
// hour, minute and second letters ("dd/mm/yyyy hh:mm"; "/" and ":" are the locale's separators).
struct ReportDateTime
{
    QPointF position;
    QString format;
    ReportFont font;
    QColor color = Qt::black;
};

// The page's number and the report's page count, drawn as the label would be with its text taken
// as a format: "%1" stands for the page and "%2" for the count ("Página %1 de %2").
struct ReportPageNumber
{
    ReportLabel label;
};

using ReportElement = std::variant<ReportLabel, ReportImage, ReportLine, ReportDateTime, ReportPageNumber>;

struct ReportBand
{
    double height = 0;
    std::vector<ReportElement> elements;
};

// The pages a report produced: a copy of its bands as they were, placed on pages.
class ReportDocument
{
public:
    int pageCount() const { return int(m_pages.size()); }
    QSizeF pageSize() const { return m_pageSize; }
    const QString &title() const { return m_title; }

    // Draws a page (from 0) with the paper's top left corner at the painter's origin.
    void paintPage(int index, QPainter &painter, double pixelsPerMm) const;
    QImage pageImage(int index, double pixelsPerMm, const QColor &paper) const;

private:
    friend class BandReport;
    struct PlacedBand
    {
        ReportBand band;
        QPointF origin;
    };

    std::vector<std::vector<PlacedBand>> m_pages;
    QSizeF m_pageSize;
    QDateTime m_printedAt;
    FormatSettings m_settings;
    QString m_title;
};

class BandReport
{
public:
    QString title;
    QSizeF pageSize { 215.9, 279.4 };
    QMarginsF margins { 6.35, 6.35, 6.35, 6.35 };
    ReportBand header;
    // A detail band that does not fit above the footer starts a new page.
    std::vector<ReportBand> details;
    ReportBand footer;
    FormatSettings formatSettings;
    bool allowPrintToFile = false;
    // Where saving as PDF starts, folder and name; empty: the user's documents and the title.
    QString pdfPath;
    // Runs every time the report is produced, before the pages are laid out.
    std::function<void()> beforePrint;

    // The named label or image of any band; nullptr when there is none.
    ReportLabel *label(const QString &name);
    ReportImage *image(const QString &name);

    ReportDocument produce(const QDateTime &printedAt = QDateTime::currentDateTime());

private:
    template <typename Element> Element *find(const QString &name);
};

// A date and time written with a report format (see ReportDateTime).
QString formatReportDateTime(const QString &format, const QDateTime &when, const FormatSettings &settings);

} // namespace agregar::preview
