/*
 * Describes a one-page layout guide for the product import file as a header, a detail and a footer
 * band, and paints the sample spreadsheet it shows. The constructor builds the bands once with
 * fixed texts and positions. What depends on the installation, the company logo and the user name,
 * is filled in by the beforePrint callback, which finds its two elements by name and asks the
 * LayoutReportSource for their contents.
 */
#include "products/ImportLayoutReport.h"

#include "host/U_VORTA7.h"

#include <QPainter>
#include <array>

namespace agregar::products {
namespace {

using preview::ImageStretch;
using preview::ReportBand;
using preview::ReportDateTime;
using preview::ReportFont;
using preview::ReportImage;
using preview::ReportLabel;
using preview::ReportLine;

// These names link the bands to ppLayoutBeforePrint, which dereferences the lookups directly. The
// header must keep an image and the footer a label under them.
const QString kLogo = QStringLiteral("ppImage1");
const QString kUserLabel = QStringLiteral("ppLabel1");
// Just under the 203.2 left between the side margins (215.9 less twice 6.35).
constexpr double kRuleLength = 201.539;
using Figures = ImportLayoutFigures;

ReportFont arial(double pointSize, bool bold = false)
{
    return ReportFont { QStringLiteral("Arial"), pointSize, bold };
}

ReportLabel text(const QPointF &position, const QString &text, const ReportFont &font)
{
    // The name, box width and alignment keep their defaults; the title and the user label set
    // theirs afterwards.
    ReportLabel label;
    label.position = position;
    label.text = text;
    label.font = font;
    return label;
}

ReportBand headerBand()
{
    // Only reserves the place; the picture arrives just before printing. The box ends at 1.202 +
    // 15.875 = 17.077, above the rule at 18.521, and both lie within the band's 19.844.
    ReportImage logo;
    logo.name = kLogo;
    logo.box = QRectF(0.729, 1.202, 39.688, 15.875);
    logo.stretch = ImageStretch::KeepProportions;
    return ReportBand { 19.844, { logo, ReportLine { QPointF(0, 18.521), kRuleLength, 0.75 } } };
}

ReportBand detailBand()
{
    ReportLabel title = text(
        Figures::kTitle, QStringLiteral("Layout Importação Produtos AGREGAR Carnes RS"), arial(16, true));
    title.boxWidth = Figures::kTitleWidth;
    title.alignment = Qt::AlignHCenter;
    ReportImage example;
    example.box = Figures::kExample;
    // Painted as the band is built, so constructing the report already needs a running
    // QGuiApplication for the text drawing.
    example.picture = exampleSpreadsheetPicture();
    example.stretch = ImageStretch::Fill;
    return ReportBand { Figures::kDetailHeight,
        {
            title,
            text(Figures::kGeneralInformation,
                QStringLiteral("Informações gerais sobre a planilha de importação"), arial(10, true)),
            text(Figures::kFileFormat,
                QStringLiteral("Formato: Arquivo de extensão CSV com colunas separadas por ;"), arial(10)),
            text(Figures::kColumns,
                QStringLiteral("Colunas: ID, Código, Descrição, Espécie, Tipo, Alíquota, Sexo e Pauta"),
                arial(10)),
            text(Figures::kExampleCaption, QStringLiteral("Exemplo:"), arial(10)),
            example,
        } };
}

ReportBand footerBand()
{
    // This caption is a placeholder: the whole text is replaced before printing, so the caption
    // there has to match.
    ReportLabel user = text(Figures::kUser, QStringLiteral("Usuário:"), arial(9));
    user.name = kUserLabel;
    return ReportBand { 6.085,
        {
            ReportLine { QPointF(0, 0), kRuleLength, 0.75 },
            text(Figures::kSoftwareName, QStringLiteral("QUINTARA Software"), arial(9)),
            user,
            text(Figures::kPrintedAtCaption, QStringLiteral("Emissão:"), arial(9)),
            ReportDateTime { Figures::kPrintedAt, QStringLiteral("dd/mm/yyyy hh:mm"), arial(9) },
        } };
}

} // namespace

LayoutReportSource LayoutReportSource::of(db::DatabaseConnection &connection)
{
    // Nothing is read here. The functions hold the connection by reference and query it at print
    // time, so it must outlive the source and any report made from it.
    return LayoutReportSource { [&connection] { return vorta7::GetLogotipoEmpresa(connection); },
        [&connection] { return vorta7::GetUsuario(connection); } };
}

ImportLayoutReport::ImportLayoutReport(LayoutReportSource source, const FormatSettings &settings)
    : m_source(std::move(source))
{
    ppLayout.title = QStringLiteral("Layout Importação Produtos AGREGAR Carnes RS");
    // US Letter in millimetres.
    ppLayout.pageSize = QSizeF(215.9, 279.4);
    ppLayout.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    ppLayout.formatSettings = settings;
    ppLayout.header = headerBand();
    ppLayout.details = { detailBand() };
    ppLayout.footer = footerBand();
    // The callback holds this, so it is valid only while the object stays at its address.
    ppLayout.beforePrint = [this] { ppLayoutBeforePrint(); };
}

void ImportLayoutReport::ppLayoutBeforePrint()
{
    ReportImage &logo = *ppLayout.image(kLogo);
    // The tag keeps the logo from being fetched again each time the report is printed.
    if (logo.visible && logo.tag == 0) {
        // Set before the fetch, so a failed or empty fetch also counts and is not repeated. A
        // hidden logo keeps tag 0 and is fetched at the first print that shows it.
        logo.tag = 1;
        try {
            // No logo and a failing fetch end alike, with a null picture, so neither stops the
            // print.
            logo.picture = m_source.companyLogo().value_or(QImage());
        } catch (...) {
            logo.picture = QImage();
        }
    }
    // Read again at each print, unlike the logo, and outside the try block: an exception from here
    // reaches the caller.
    ppLayout.label(kUserLabel)->text = QStringLiteral("Usuário: ") + m_source.userName();
}

// Draws a sheet with column letters, row numbers and grid lines, working in pixels. Backgrounds
// come first, then the columns, then the rows with their cells, and last the lines and the cursor
// that must lie on top.
QImage exampleSpreadsheetPicture()
{
    struct Column
    {
        char16_t letter;
        int width;
        // Right-aligns the column's cells below the heading row.
        bool numeric;
    };
    const std::array<Column, 8> columns = { {
        { u'A', 45, true },
        { u'B', 60, true },
        { u'C', 360, false },
        { u'D', 115, false },
        { u'E', 50, false },
        { u'F', 75, true },
        { u'G', 50, false },
        { u'H', 98, true },
    } };
    // The first row is the heading. In the others the id equals the sheet row number painted
    // beside it: the entry at index 1 has id 2 and stands in row 2.
    const std::array<const char16_t *, 36> rows = { {
        u"id;codigo;descricao;especie;tipo;aliquota;sexo;pauta",
        u"2;1;BOVINOS (MACHOS);BOVINOS;E;0;M;0",
        u"3;2;BOVINOS (FÊMEAS);BOVINOS;E;0;F;0",
        u"4;3;BUBALINOS (MACHOS);BUBALINOS;E;0;M;0",
        u"5;4;BUBALINOS (FÊMEAS);BUBALINOS;E;0;F;0",
        u"6;5;OVINOS (MACHOS);OVINOS;E;0;M;0",
        u"7;6;OVINOS (FÊMEAS);OVINOS;E;0;F;0",
        u"8;7;SUÍNOS (MACHOS);SUÍNOS;E;0;M;0",
        u"9;8;SUÍNOS (FÊMEAS);SUÍNOS;E;0;F;0",
        u"10;9;CAPRINOS (MACHOS);CAPRINOS;E;0;M;0",
        u"11;10;CAPRINOS (FÊMEAS);CAPRINOS;E;0;F;0",
        u"12;101;ALCATRA;BOVINOS;S;12;;0",
        u"13;102;CONTRAFILÉ;BOVINOS;S;12;;0",
        u"14;103;COXÃO DURO;BOVINOS;S;12;;0",
        u"15;104;COXÃO MOLE;BOVINOS;S;12;;0",
        u"16;105;PATINHO;BOVINOS;S;12;;0",
        u"17;106;PICANHA;BOVINOS;S;12;;0",
        u"18;107;FILÉ MIGNON;BOVINOS;S;12;;0",
        u"19;108;MAMINHA;BOVINOS;S;12;;0",
        u"20;109;FRALDINHA;BOVINOS;S;12;;0",
        u"21;110;CUPIM;BOVINOS;S;12;;0",
        u"22;111;ACÉM;BOVINOS;S;12;;0",
        u"23;112;PALETA;BOVINOS;S;12;;0",
        u"24;113;PEITO;BOVINOS;S;12;;0",
        u"25;114;COSTELA;BOVINOS;S;12;;0",
        u"26;115;MÚSCULO;BOVINOS;S;12;;0",
        u"27;116;CHULETA;BOVINOS;S;12;;0",
        u"28;117;LAGARTO;BOVINOS;S;12;;0",
        u"29;118;CAPA DE FILÉ;BOVINOS;S;12;;0",
        u"30;119;PESCOÇO;BOVINOS;S;12;;0",
        u"31;120;RABADA;BOVINOS;S;7;;0",
        u"32;121;FÍGADO;BOVINOS;S;7;;0",
        u"33;122;CORAÇÃO;BOVINOS;S;7;;0",
        u"34;123;LÍNGUA;BOVINOS;S;7;;0",
        u"35;124;MOCOTÓ;BOVINOS;S;7;;0",
        u"36;125;BUCHO;BOVINOS;S;7;;0",
    } };
    // The row header's 40 plus the column widths, which add up to 853. A changed column width has
    // to be carried over here.
    constexpr int kWidth = 893;
    // Room for the letter strip and 35 full rows, 720 pixels in all; the 36th row shows only its
    // top 8.
    constexpr int kHeight = 728;
    constexpr int kRowHeight = 20;
    constexpr int kRowHeaderWidth = 40;
    const QColor headerFill(0xe8, 0xe8, 0xe8);
    const QColor headerLine(0xb4, 0xb4, 0xb4);
    const QColor gridLine(0xd8, 0xd8, 0xd8);
    const QColor headerText(0x40, 0x40, 0x40);

    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Arial"));
    // A pixel size keeps the text in step with the 20-pixel rows whatever the image's resolution.
    font.setPixelSize(13);
    painter.setFont(font);
    painter.fillRect(0, 0, kWidth, kRowHeight, headerFill);
    painter.fillRect(0, 0, kRowHeaderWidth, kHeight, headerFill);

    int left = kRowHeaderWidth;
    for (const Column &column : columns) {
        painter.setPen(gridLine);
        // The line takes the column's last pixel: column A runs from 40 to 84 and has its line at
        // 84. The stretch beside the letter is drawn separately in the darker header colour.
        painter.drawLine(left + column.width - 1, kRowHeight, left + column.width - 1, kHeight);
        painter.setPen(headerLine);
        painter.drawLine(left + column.width - 1, 0, left + column.width - 1, kRowHeight - 1);
        painter.setPen(headerText);
        painter.drawText(
            QRect(left, 0, column.width, kRowHeight), Qt::AlignCenter, QString(QChar(column.letter)));
        left += column.width;
    }
    for (size_t row = 0; kRowHeight * int(row + 1) < kHeight; ++row) {
        const int top = kRowHeight * int(row + 1);
        painter.setPen(gridLine);
        painter.drawLine(kRowHeaderWidth, top + kRowHeight - 1, kWidth, top + kRowHeight - 1);
        painter.setPen(headerLine);
        painter.drawLine(0, top + kRowHeight - 1, kRowHeaderWidth - 1, top + kRowHeight - 1);
        painter.setPen(headerText);
        painter.drawText(
            QRect(0, top, kRowHeaderWidth, kRowHeight), Qt::AlignCenter, QString::number(row + 1));
        // Rows past the data still get their number and lines. That needs a taller picture: at a
        // height of 760 a 37th, empty row would appear.
        if (row >= rows.size())
            continue;
        // Empty parts are kept, so the ;; in the ALCATRA row yields an empty G cell and its last 0
        // stays in column H.
        const QStringList cells = QString::fromUtf16(rows[row]).split(QLatin1Char(';'));
        painter.setPen(Qt::black);
        left = kRowHeaderWidth;
        for (size_t i = 0; i < columns.size(); ++i) {
            // Numbers sit on the right of their cells, as a spreadsheet shows them; the heading row is text.
            const Qt::Alignment side = columns[i].numeric && row > 0 ? Qt::AlignRight : Qt::AlignLeft;
            // Leaves 3 pixels clear on each side, with the grid line beyond the right gap: in
            // column A the text has 43 to 80. A row with too few fields gets blank cells, as
            // value() returns an empty string past the end.
            painter.drawText(QRect(left + 3, top, columns[i].width - 7, kRowHeight), side | Qt::AlignVCenter,
                cells.value(qsizetype(i)));
            left += columns[i].width;
        }
    }
    painter.setPen(headerLine);
    painter.drawLine(0, kRowHeight - 1, kWidth, kRowHeight - 1);
    painter.drawLine(kRowHeaderWidth - 1, 0, kRowHeaderWidth - 1, kHeight);
    // The cursor on A1, as the sheet opens.
    painter.setPen(QPen(QColor(0x21, 0x73, 0x46), 2));
    // drawRect puts its right and bottom edges at x + width and y + height, here 84 and 39,
    // exactly on the cell's own grid lines.
    painter.drawRect(QRect(kRowHeaderWidth, kRowHeight, columns[0].width - 1, kRowHeight - 1));
    return image;
}

} // namespace agregar::products
