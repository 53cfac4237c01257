#pragma once

#include "base/FormatSettings.h"
#include "host/ui/MessageBoxes.h"
#include "products/ProdutoAgregarConfiguracao.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QToolButton;

namespace agregar::db {
class DatabaseConnection;
}
namespace agregar::search::ui {
class TF_PesquisaGlobal7;
}
namespace agregar::ui {
class OptionalDateEdit;
}

namespace agregar::products::ui {

class ProdutosGridView;

// What the configuration window takes besides the connection and the search dialog.
struct ProdutoAgregarOptions
{
    FormatSettings settings = FormatSettings::system();
    // Prints the import layout report over the given window; unset, the button says so.
    std::function<void(QWidget *)> layoutReport;
};

// The product configuration window: the products that moved for a company in a period, each
// linked to the AGREGAR product table by typing the state's code or by searching. Every link is
// written at once; creating the window fills the company and the period, not the list.
class TF_ProdutoAgregar : public QDialog
{
    Q_OBJECT

public:
    TF_ProdutoAgregar(db::DatabaseConnection &connection, search::ui::TF_PesquisaGlobal7 &pesquisa,
        ProdutoAgregarOptions options = {}, QWidget *parent = nullptr);

    ProdutoAgregarConfiguracao &configuracao() { return m_config; }

    // Positions the company list on the company and shows it in the company field; a company
    // the list lacks shows none and leaves the list where it was.
    void setComboEmpresaKey(const QVariant &code);
    void setPeriodo(const QDate &start, const QDate &end);

    // The load: checks the period (its message, then ActionAbandoned) and reads the list for the
    // current company, the notice painted first. Database errors propagate.
    void localizar();

    void B_LocalizaClick();
    void B_ImportaClick();
    void B_AlteraClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *createToolbar();
    QGroupBox *createProductGroup();
    void createGrid();
    void FormCreate();
    void view_ProdutosCODIGO_AGREGARPropertiesEditValueChanged(int row, const QString &typed);
    void view_ProdutosCODIGO_AGREGARPropertiesButtonClick(const QModelIndex &index);
    void runOnRow(int row, const std::function<void()> &action);
    void tellAboutRow(int row, agregar::ui::MessageBoxes::Kind kind, const QString &text);
    void showRowMessage(int row, agregar::ui::MessageBoxes::Kind kind, const QString &text);

    db::DatabaseConnection &m_connection;
    search::ui::TF_PesquisaGlobal7 &m_pesquisa;
    ProdutoAgregarOptions m_options;
    ProdutoAgregarConfiguracao m_config;

    QToolButton *B_Sair = nullptr;
    QToolButton *B_Localiza = nullptr;
    QToolButton *B_Importa = nullptr;
    QToolButton *B_Altera = nullptr;
    QComboBox *ComboEmpresa = nullptr;
    agregar::ui::OptionalDateEdit *cxDataInicial = nullptr;
    agregar::ui::OptionalDateEdit *cxDataFinal = nullptr;
    ProdutosGridView *grd_Produtos = nullptr;
};

} // namespace agregar::products::ui
