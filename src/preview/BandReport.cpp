/*
 * Lays a banded report out on pages and paints them at any scale. A caller can look elements up by
 * name and change them, then produce places header, footer and detail bands in millimetres and
 * yields a document. Painting turns millimetres into pixels only when a page is drawn, directly or
 * through pageImage. Page numbers and date texts are also filled in then, since the page count is
 * known only once the layout is complete.
 */
#include "preview/BandReport.h"

#include <QPainter>

namespace agregar::preview {
namespace {

// An inch is 72 points or 25.4 mm, so a point is about 0.353 mm.
constexpr double kMillimetresPerPoint = 25.4 / 72.0;

// What the painting of one page shares. It holds references, so it must not outlive the paintPage
// call that makes it. std::visit picks the draw overload by element type: a new type in
// ReportElement needs an overload here to compile.
struct Painting
{
    QPainter &painter;
    double pixelsPerMm;
    const QDateTime &printedAt;
    const FormatSettings &settings;
    int pageNumber; // from 1
    int pageCount;

    QPointF map(const QPointF &millimetres) const { return millimetres * pixelsPerMm; }

    // Text as tall on paper at any scale, whatever the device's resolution.
    QFont font(const ReportFont &font) const
    {
        QFont qfont(font.family);
        // Qt turns points into pixels by the device's resolution, so that is divided out
        // beforehand. At 4 pixels per mm, 10 points are 14.11 pixels; on a 96 dpi device that is
        // asked for as 10.58 points.
        qfont.setPointSizeF(
            font.pointSize * kMillimetresPerPoint * pixelsPerMm * 72.0 / painter.device()->logicalDpiY());
        qfont.setBold(font.bold);
        qfont.setHintingPreference(QFont::PreferNoHinting);
        return qfont;
    }

    void text(const QPointF &topLeft, const ReportFont &font, const QColor &color, const QString &text,
        double boxWidth = 0, Qt::Alignment alignment = Qt::AlignLeft) const
    {
        painter.setFont(this->font(font));
        painter.setPen(color);
        // The height can be zero because the text is aligned to the top and not clipped. The width
        // matters only for centred or right-aligned text.
        const QRectF box(map(topLeft), QSizeF(boxWidth * pixelsPerMm, 0));
        painter.drawText(box, int(alignment | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine), text);
    }

    void draw(const QPointF &origin, const ReportLabel &label) const
    {
        text(origin + label.position, label.font, label.color, label.text, label.boxWidth, label.alignment);
    }

    void draw(const QPointF &origin, const ReportImage &image) const
    {
        if (!image.visible || image.picture.isNull())
            return;
        QRectF target(map(origin + image.box.topLeft()), image.box.size() * pixelsPerMm);
        // Fitted from the box's top left corner: a 200x100 picture in a 40x40 box is drawn 40x20.
        // Otherwise drawImage distorts it to fill the box.
        if (image.stretch == ImageStretch::KeepProportions)
            target.setSize(QSizeF(image.picture.size()).scaled(target.size(), Qt::KeepAspectRatio));
        painter.drawImage(target, image.picture);
    }

    void draw(const QPointF &origin, const ReportLine &line) const
    {
        // A filled rectangle, not a pen stroke, so the position is its top left corner and the
        // weight grows downwards.
        const QSizeF size(line.length, line.weightPoints * kMillimetresPerPoint);
        painter.fillRect(QRectF(map(origin + line.position), size * pixelsPerMm), line.color);
    }

    void draw(const QPointF &origin, const ReportDateTime &dateTime) const
    {
        text(origin + dateTime.position, dateTime.font, dateTime.color,
            formatReportDateTime(dateTime.format, printedAt, settings));
    }

    void draw(const QPointF &origin, const ReportPageNumber &number) const
    {
        // Works on a copy, since the text serves as the pattern: "%1/%2" on the second of five
        // pages becomes "2/5".
        ReportLabel page = number.label;
        page.text = page.text.arg(pageNumber).arg(pageCount);
        draw(origin, page);
    }
};

// Two or more letters pad to two digits: 7 gives "07", with one letter "7".
QString number(int value, qsizetype letters)
{
    return letters > 1 ? QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')) : QString::number(value);
}

} // namespace

void ReportDocument::paintPage(int index, QPainter &painter, double pixelsPerMm) const
{
    const Painting painting { painter, pixelsPerMm, m_printedAt, m_settings, index + 1, pageCount() };
    // Bands are painted in the order produce placed them, header and footer first, so details
    // cover them where they overlap.
    for (const PlacedBand &placed : m_pages.at(index)) {
        for (const ReportElement &element : placed.band.elements)
            std::visit([&](const auto &item) { painting.draw(placed.origin, item); }, element);
    }
}

QImage ReportDocument::pageImage(int index, double pixelsPerMm, const QColor &paper) const
{
    // Whole pixels only, so that a page scaled to fit a space never overflows it by rounding.
    const QSizeF size = m_pageSize * pixelsPerMm;
    QImage image(int(size.width()), int(size.height()), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the paper must be filled in before painting.
    image.fill(paper);
    QPainter painter(&image);
    painter.setRenderHints(
        QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    paintPage(index, painter, pixelsPerMm);
    return image;
}

// The first match wins, in the order header, footer, details. An element of another type with the
// same name is passed over, and null means none was found. The pointer leads to the report's own
// element, so changes through it show in what produce makes next.
template <typename Element> Element *BandReport::find(const QString &name)
{
    const auto inBand = [&name](ReportBand &band) -> Element * {
        for (ReportElement &element : band.elements) {
            Element *item = std::get_if<Element>(&element);
            if (item && item->name == name)
                return item;
        }
        return nullptr;
    };
    if (Element *item = inBand(header))
        return item;
    if (Element *item = inBand(footer))
        return item;
    for (ReportBand &band : details) {
        if (Element *item = inBand(band))
            return item;
    }
    return nullptr;
}

ReportLabel *BandReport::label(const QString &name)
{
    return find<ReportLabel>(name);
}

ReportImage *BandReport::image(const QString &name)
{
    return find<ReportImage>(name);
}

ReportDocument BandReport::produce(const QDateTime &printedAt)
{
    // Runs before anything is read, so that its changes to bands, margins or title count in the
    // layout.
    if (beforePrint)
        beforePrint();
    ReportDocument document;
    document.m_pageSize = pageSize;
    document.m_printedAt = printedAt;
    document.m_settings = formatSettings;
    document.m_title = title;

    // A thousandth of a millimetre of tolerance, so that a band meant to fill the page does fit.
    constexpr double kTolerance = 0.001;
    // With a 297 mm page, margins of 10, a header of 20 and a footer of 15, details run from 30 to
    // 272 mm.
    const double detailTop = margins.top() + header.height;
    const double footerTop = pageSize.height() - margins.bottom() - footer.height;
    const auto startPage = [&] {
        document.m_pages.push_back(
            { { header, { margins.left(), margins.top() } }, { footer, { margins.left(), footerTop } } });
        return detailTop;
    };
    // Started before the loop, so a report without details still has one page with header and
    // footer.
    double top = startPage();
    for (const ReportBand &band : details) {
        // The first test keeps a band taller than the space on a page just started; without it, a
        // page with no details would come before it.
        if (top > detailTop && top + band.height > footerTop + kTolerance)
            top = startPage();
        document.m_pages.back().push_back({ band, { margins.left(), top } });
        top += band.height;
    }
    return document;
}

// Reads the pattern as runs of one letter, ignoring case. For 5 March 2024, 14:07, "dd/mm/yyyy
// hh:mm" gives 05/03/2024 14:07 with those separators set: the first "mm" is the month, the second
// follows the hour.
QString formatReportDateTime(const QString &format, const QDateTime &when, const FormatSettings &settings)
{
    QString text;
    bool minutesNext = false; // "m" right after an hour is the minute
    for (qsizetype i = 0; i < format.size();) {
        const QChar letter = format.at(i).toLower();
        if (letter == QLatin1Char('\'') || letter == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(letter, i + 1);
            // An unclosed quote takes the rest of the pattern as literal text; i then passes the
            // end and the loop stops.
            const qsizetype stop = end < 0 ? format.size() : end;
            text += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == letter)
            ++run;
        switch (letter.unicode()) {
        case 'd':
            text += number(when.date().day(), run);
            break;
        case 'm':
            text += number(minutesNext ? when.time().minute() : when.date().month(), run);
            break;
        case 'y':
            // Three or more letters give the full year, fewer the last two digits: 2007 becomes
            // "07".
            text += run > 2 ? QString::number(when.date().year()) : number(when.date().year() % 100, 2);
            break;
        case 'h':
            text += number(when.time().hour(), run);
            break;
        case 'n':
            text += number(when.time().minute(), run);
            break;
        case 's':
            text += number(when.time().second(), run);
            break;
        case '/':
            text += QString(run, settings.dateSeparator);
            break;
        case ':':
            text += QString(run, settings.timeSeparator);
            break;
        default:
            // Copied from the pattern itself, as letter has been lower-cased.
            text += format.mid(i, run);
            break;
        }
        // Only letters clear the flag, so the colon in "hh:mm" keeps it; after the minute, a
        // further "m" is the month again.
        if (letter == QLatin1Char('h'))
            minutesNext = true;
        else if (letter.isLetter())
            minutesNext = false;
        i += run;
    }
    return text;
}

} // namespace agregar::preview
