#pragma once

#include "base/FormatSettings.h"
#include "products/ImportLayoutReport.h"

#include <memory>

class QWidget;

namespace agregar::products::ui {

// The configuration window's import layout report (its "L&ayout Importação Produtos" button).
// One per configuration window: the report is built on the first print and kept, so the company
// logo is fetched once however often the report is printed.
class ImportLayoutPrinter
{
public:
    explicit ImportLayoutPrinter(
        db::DatabaseConnection &connection, const FormatSettings &settings = FormatSettings::system());
    ImportLayoutPrinter(LayoutReportSource source, const FormatSettings &settings);
    ~ImportLayoutPrinter();

    // Previews the report in a fresh preview window owned by parent, released when it closes.
    void print(QWidget *parent);

private:
    LayoutReportSource m_source;
    FormatSettings m_settings;
    std::unique_ptr<ImportLayoutReport> m_layout;
};

} // namespace agregar::products::ui
