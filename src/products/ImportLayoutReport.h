#pragma once

#include "base/FormatSettings.h"
#include "preview/BandReport.h"

#include <QImage>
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
