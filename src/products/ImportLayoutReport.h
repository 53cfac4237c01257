#pragma once

#include "base/FormatSettings.h"
#include "preview/BandReport.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

namespace agregar::db {
class DatabaseConnection;
}

namespace agregar::products {

// What the layout report takes from the session: the current company's logo and the database user.
struct LayoutReportSource
{
    std::function<std::optional<QImage>()> companyLogo;
    std::function<QString()> userName;

    static LayoutReportSource of(db::DatabaseConnection &connection);
};

// Where the layout page's elements stand, in millimetres from their band's top left corner.
struct ImportLayoutFigures
{
    static constexpr double kTextLeft = 33.338;
    static constexpr QPointF kTitle { kTextLeft, 3.175 };
    static constexpr double kTitleWidth = 135.731;
    static constexpr QPointF kGeneralInformation { kTextLeft, 20.373 };
    static constexpr QPointF kFileFormat { kTextLeft, 27.781 };
    static constexpr QPointF kColumns { kTextLeft, 34.925 };
    static constexpr QPointF kExampleCaption { kTextLeft, 42.068 };
    static constexpr QRectF kExample { 33.434, 48.082, 156.826, 177.031 };
    static constexpr double kDetailHeight = 230.188;
    static constexpr QPointF kSoftwareName { 0, 0.529 };
    static constexpr QPointF kUser { 78.392, 0.794 };
    static constexpr QPointF kPrintedAtCaption { 161.501, 0.529 };
    static constexpr QPointF kPrintedAt { 176.847, 0.529 };
};

// The one-page description of the AGREGAR product file's layout (Letter paper): its format, its
// columns and a picture of an example, with the company logo and the user in header and footer.
// The logo is fetched the first time the report is produced and kept for the life of this object.
class ImportLayoutReport
{
public:
    ImportLayoutReport(LayoutReportSource source, const FormatSettings &settings);
    ImportLayoutReport(const ImportLayoutReport &) = delete;
    ImportLayoutReport &operator=(const ImportLayoutReport &) = delete;

    preview::BandReport &report() { return ppLayout; }

private:
    void ppLayoutBeforePrint();

    LayoutReportSource m_source;
    preview::BandReport ppLayout;
};

// A sample AGREGAR product file as a spreadsheet program shows it (893 × 728 pixels).
QImage exampleSpreadsheetPicture();

} // namespace agregar::products
