#pragma once

#include "base/FormatSettings.h"

#include <QDialog>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QToolButton;

namespace agregar::preview {
class BandReport;
}

namespace agregar::preview::ui {

class ReportViewer;
class TNumEdit;

// The report preview: a report's pages on screen, page by page, with page navigation, zoom and print.
// The report stays the caller's; the caller creates a window for each preview and releases it.
class TCF_PreviewXE : public QDialog
{
    Q_OBJECT

public:
    explicit TCF_PreviewXE(const FormatSettings &settings, QWidget *parent = nullptr);

    // Attaches the report and shows the window modally, maximised; returns when it closes.
    void Execute(BandReport &report);
    // The attaching part of Execute, for callers that show the window themselves.
    void setReport(BandReport &report);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls(const FormatSettings &settings);
    void createMenu();
    void connectHandlers();
    void nameControls();

    void FormShow();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(const QKeyEvent &event);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void AdrockComboBox1Change(int index);
    void B_SairClick();
    void B_ImprimeClick();
    void goToTypedPage();

    // The controls, each named after its field (objectName) for findChild.
    QToolButton *B_Sair = nullptr;
    QToolButton *B_Imprime = nullptr;
    QToolButton *B_PrimeiraPagina = nullptr;
    QToolButton *B_PaginaAnterior = nullptr;
    TNumEdit *NumEdit1 = nullptr;
    QToolButton *B_ProximaPagina = nullptr;
    QToolButton *B_UltimaPagina = nullptr;
    QComboBox *AdrockComboBox1 = nullptr;
    ReportViewer *ppViewer1 = nullptr;
    QLabel *L_Status = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *mnImprime = nullptr;
    QAction *mnIrParaPagina = nullptr;
    QAction *mnZoom = nullptr;
    QAction *mnSair = nullptr;

    FormatSettings m_settings;
    // Whether the report has been produced into the viewer since the window was last shown.
    bool Executed = false;
};

} // namespace agregar::preview::ui
