#pragma once

#include "export/ApuracaoAgregarCarnes.h"
#include "verify/ConferenceReport.h"

#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;

namespace agregar {
class TGlobal_Library;
namespace ui {
class OptionalDateEdit;
}
} // namespace agregar

namespace agregar::exporting::ui {

// Opens the product configuration modally for a company and period, its product list restricted
// to key list 2; returns when the user closes it.
using ProductConfigurationHook
    = std::function<void(double companyCode, const QDate &start, const QDate &end)>;

// The export window: company, period, output folder and groups of files, over the export run.
// Closing only hides it; whoever created it decides when it dies.
class TF_ApuracaoAgregarCarnes : public QDialog, private ExportUserInterface
{
    Q_OBJECT

public:
    explicit TF_ApuracaoAgregarCarnes(TGlobal_Library &library, QWidget *parent = nullptr);

    void setProductConfiguration(ProductConfigurationHook hook) { m_productConfiguration = std::move(hook); }
    // The session module is going away (the host released the module) while this window lives on:
    // the window stops reaching it, says so, and its export fails with a plain error.
    void sessionClosed();

    // Reloads the company list and preselects the session's current company; runs on every show.
    void FormShow();
    void cxbtneditSalvarPropertiesButtonClick();
    void btnExportarClick();
    // The conference of the files the last run of this window wrote, as the folder holds them now.
    void btnConferenciaClick();
    void btnSairClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool confirmExport() override;
    bool askConfigureProducts(const QList<ProductWithoutAgregar> &products) override;
    bool askQuestion(const QString &question);
    void showMessage(MessageKind kind, const QString &text) override;
    void setProgressCaption(const QString &caption) override;
    void updateProgressCaption(const QString &caption) override;
    void updateWaitingCaption(const QString &caption) override;
    void hideProgress() override;
    void focusField(ExportField field) override;
    bool folderReady(const QString &folder) override;
    void openProductConfiguration(double companyCode, const QDate &start, const QDate &end) override;
    QString checkFilesInPlace(const QString &folder) override;

    QWidget *createCompanyField();
    QWidget *createFolderField();
    QWidget *createGroupsField();
    void createToolBar();
    void createProgressPanel();

    TGlobal_Library &session() const;
    void qryEmpresaReopen();
    void selectCompany(const QVariant &companyCode);
    ExportInputs inputs() const;
    int markedGroups() const;

    // The session module, or none once it has been released.
    TGlobal_Library *m_library = nullptr;
    ProductConfigurationHook m_productConfiguration;

    QStandardItemModel *qryEmpresa = nullptr;
    QComboBox *cxlkcomboEmpresa = nullptr;
    agregar::ui::OptionalDateEdit *cxDataInicial = nullptr;
    agregar::ui::OptionalDateEdit *cxDataFinal = nullptr;
    QLineEdit *cxbtneditSalvar = nullptr;
    QList<QCheckBox *> cxchkgroupArquivos;
    QAction *btnExportar = nullptr;
    QAction *btnConferencia = nullptr;
    QAction *btnSair = nullptr;
    QLabel *pnlGerandoArquivo = nullptr;
    QLabel *m_sessionClosedNotice = nullptr;

    // The last run of this window that wrote its files, for its conference.
    struct WrittenRun
    {
        verify::ConferenceHeader header;
        FormatSettings settings;
        std::optional<verify::FolderCheck> check; // as the run read its files; none when it could not
    };
    std::optional<WrittenRun> m_lastWrittenRun;
    std::optional<verify::FolderCheck> m_runCheck; // of the files of the run under way
};

} // namespace agregar::exporting::ui
