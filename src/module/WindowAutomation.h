#pragma once

#include "host/ui/MessageBoxes.h"

#include <QDate>
#include <QDir>
#include <QObject>
#include <memory>

class QDialog;
class QFileDialog;

namespace agregar::module {

// Drives the module's export windows without a person. The Windows checks run the DLL under Wine
// from a plain program that, like the ERP, cannot reach the module's widgets; this is how they
// press the buttons. Off unless AGREGAR_AUTOMACAO names a folder (the ERP never sets it):
//   AGREGAR_AUTOMACAO=FOLDER            where everything is recorded
//   AGREGAR_AUTOMACAO_PERIODO=D1-D2     the period typed into each window (dd/mm/yyyy-dd/mm/yyyy)
// Every message box is answered Yes/OK and appended to FOLDER/mensagens.txt (UTF-8, one line
// "kind: text"), with a picture FOLDER/mensagem-N.png. Each export window, once shown, gets the
// period and the folder FOLDER/export-N, exports, opens the conference of the files when the run
// wrote them (the preview, a dialog as below), is pictured in FOLDER/janela-N.png, writes its
// company code to FOLDER/janela-N.txt and is closed. Any other window of the module that opens
// (the product configuration, say) is pictured in FOLDER/dialogo-N-NAME.png and closed; a file
// dialog also gets FOLDER/dialogo-N-NAME.txt, with the folder it shows and the types it lists. On
// a real screen (below), the product configuration first opens the AGREGAR search of its first
// row with the key F4, pictured and closed as any window.
//   AGREGAR_AUTOMACAO_TELA=1            the windows are on a real screen: each export window is
//                                       pictured as it opens, then opens its folder chooser with
//                                       the key F4, and at each picture the screen is asked for
//                                       too: after a second of painting, FOLDER/tela-NAME.pedido
//                                       appears, and the automation waits (up to 30 s, the windows
//                                       painting) until whoever watches the folder has put
//                                       FOLDER/tela-NAME.png. A key is asked for the same way:
//                                       FOLDER/tecla-N.pedido holds its name for the window system
//                                       (xdotool's), and whoever watches types it and removes it.
class WindowAutomation : public QObject, private ui::MessageBoxes
{
public:
    // None when the environment does not ask for it.
    static std::unique_ptr<WindowAutomation> fromEnvironment();
    ~WindowAutomation() override;

    void driveExportWindow(QDialog *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowAutomation(const QDir &folder, const QDate &start, const QDate &end, bool onScreen);

    bool askYesNo(QWidget *parent, const QString &text) override;
    void show(QWidget *parent, Kind kind, const QString &text) override;
    void record(const QString &kind, const QString &text, QWidget *picture);
    void exportWith(QDialog *window, int number);
    void captureScreen(const QString &name);
    void pressKey(QWidget *field, const QString &key);
    void searchFirstCode(QDialog &configuration);
    void describeFileDialog(const QFileDialog &dialog, const QString &name);

    QDir m_folder;
    QDate m_start;
    QDate m_end;
    bool m_onScreen = false;
    int m_windows = 0;
    int m_messages = 0;
    int m_dialogs = 0;
    int m_keys = 0;
};

} // namespace agregar::module
