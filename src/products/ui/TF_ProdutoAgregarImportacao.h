#pragma once

#include "products/ProdutoAgregarImportacao.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace agregar::db {
class DatabaseConnection;
}

namespace agregar::products::ui {

// The import of the state's AGREGAR product file: the window supplies the file name, the
// confirmation and the waiting notice; after the file it reloads the configuration window's list.
class TF_ProdutoAgregarImportacao : public QDialog
{
    Q_OBJECT

public:
    TF_ProdutoAgregarImportacao(
        db::DatabaseConnection &connection, std::function<void()> reload, QWidget *parent = nullptr);

    void btnArquivoClick();
    void btnImportarClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *createToolbar();
    ImportProgress importar(const QString &path);
    void showWaitingPanel();

    db::DatabaseConnection &m_connection;
    std::function<void()> m_reload;

    QToolButton *B_Sair = nullptr;
    QToolButton *btnImportar = nullptr;
    QLineEdit *ed_Arquivo = nullptr;
    QToolButton *btnArquivo = nullptr;
    QLabel *pnlImportandoArquivo = nullptr;
};

} // namespace agregar::products::ui
