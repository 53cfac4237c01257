#include "products/ui/ImportLayoutPrinter.h"

#include "preview/ui/TCF_PreviewXE.h"

namespace agregar::products::ui {

ImportLayoutPrinter::ImportLayoutPrinter(db::DatabaseConnection &connection, const FormatSettings &settings)
    : ImportLayoutPrinter(LayoutReportSource::of(connection), settings)
{
}

ImportLayoutPrinter::ImportLayoutPrinter(LayoutReportSource source, const FormatSettings &settings)
    : m_source(std::move(source))
    , m_settings(settings)
{
}

ImportLayoutPrinter::~ImportLayoutPrinter() = default;

void ImportLayoutPrinter::print(QWidget *parent)
{
    if (!m_layout)
        m_layout = std::make_unique<ImportLayoutReport>(m_source, m_settings);
    preview::BandReport &report = m_layout->report();
    // The preview is the report's screen output; from there the user may print to a file (PDF).
    report.allowPrintToFile = true;
    const auto preview = std::make_unique<preview::ui::TCF_PreviewXE>(m_settings, parent);
    preview->Execute(report);
}

} // namespace agregar::products::ui
