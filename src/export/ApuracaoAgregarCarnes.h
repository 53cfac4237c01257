#pragma once

#include "base/FormatSettings.h"
#include "base/LongWork.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace agregar::db {
class DatabaseConnection;
}

namespace agregar::exporting {

enum class MessageKind { Warning, Information };
enum class ExportField { Empresa, DataInicial, DataFinal, Salvar, Arquivos };

struct ProductWithoutAgregar
{
    QVariant sequencialProduto;
    QString codigoProduto;
    QString descricaoProduto;
};

// What the export run needs from whoever drives it: the window, the command line or a test.
// Each question is its own call, so a driver knows what it is asked without reading its text.
class ExportUserInterface
{
public:
    virtual ~ExportUserInterface() = default;
    // Before anything is read: generate the marked files? (ApuracaoAgregarCarnes::exportQuestion)
    virtual bool confirmExport() = 0;
    // Products that moved in the period have no AGREGAR link: configure them now?
    // (ApuracaoAgregarCarnes::agregarQuestion) No file is written either way.
    virtual bool askConfigureProducts(const QList<ProductWithoutAgregar> &products) = 0;
    virtual void showMessage(MessageKind kind, const QString &text) = 0;
    // Shows the progress notice with this caption and paints it at once.
    virtual void setProgressCaption(const QString &caption) = 0;
    // While a file is written, at most every ~100 ms: the notice's caption with the lines written
    // so far (ApuracaoAgregarCarnes::lineCountCaption); painted with the window's next serving.
    virtual void updateProgressCaption(const QString &caption) { Q_UNUSED(caption); }
    // While the database works on a statement before its first row, once a second: the notice's
    // caption with the seconds it has taken (ApuracaoAgregarCarnes::databaseWaitCaption), so that
    // the notice shows the run is alive; painted with the window's next serving.
    virtual void updateWaitingCaption(const QString &caption) { Q_UNUSED(caption); }
    virtual void hideProgress() = 0;
    virtual void focusField(ExportField field) = 0;
    // After the other input checks and before the confirmation: whether the run may go on with
    // this output folder. The window offers to create a missing one; false ends the run as a
    // rejected input, the focus on the folder field. Without a check here, a missing folder stops
    // the run at its first file.
    virtual bool folderReady(const QString &folder)
    {
        Q_UNUSED(folder);
        return true;
    }
    // Opens the product configuration, modally, for the company and period, its product list
    // restricted to key list 2 (already filled). Returns when the user closes it.
    virtual void openProductConfiguration(double companyCode, const QDate &start, const QDate &end) = 0;
    // Told after each file written, with its path and its number of lines; the files are put in
    // place together once the last one is written.
    virtual void fileWritten(const QString &path, int lines)
    {
        Q_UNUSED(path);
        Q_UNUSED(lines);
    }
    // Told at once what the run found or decided about the output folder before writing (an
    // interrupted earlier run put right, files to be rewritten in place), so that the user knows it
    // however the run ends; the same texts are among the closing notes.
    virtual void folderNotice(const QString &text) { Q_UNUSED(text); }
    // Once the run's files are in place and while the run still holds the folder, so that a run
    // into the same folder right after cannot slip its files into this one's result: reads the
    // folder as the state would receive it (the verification's check, which the export does not
    // link). Returns what the closing message says about the files right after "Arquivos gerados com
    // sucesso!", empty for nothing. An AgregarError (the files could not be read) becomes a closing
    // note; the files stand whatever the check finds.
    virtual QString checkFilesInPlace(const QString &folder) = 0;
    // The closing message of a run that reached its files, with what the user must know about the
    // folder (what was found in it, files written in place, files of an earlier run); shown as one
    // message unless the driver tells the notes apart.
    virtual void showClosingMessage(const QString &text, const QStringList &notes)
    {
        showMessage(MessageKind::Information,
            notes.isEmpty() ? text : text + QStringLiteral("\n\n") + notes.join(QLatin1Char('\n')));
    }
};

// The four groups of files, one bit each, in writing order.
enum ExportGroup : int {
    GroupEmpresas = 1,
    GroupProdutos = 2,
    GroupNotasProdutor = 4,
    GroupNotasVendas = 8,
    AllGroups = 15,
};

struct ExportInputs
{
    QVariant companyCode; // CODIGO_EMPRESA of the chosen company; invalid when none is chosen
    QDate start; // invalid when the field is empty
    QDate end;
    QString folder;
    int groups = AllGroups;
};

enum class ExportOutcome {
    InputRejected, // a check message was shown
    Cancelled, // No at the confirmation
    RawMaterialWithoutProduct, // the raw-material message was shown
    ConfigurationOpened, // products lacked a link; the user configured them
    ProductsWithoutAgregar, // products lacked a link; the user declined
    NoFiles, // "Nenhum arquivo foi gerado!"
    FilesWritten, // "Arquivos gerados com sucesso!"
    Interrupted, // Esc during the run: cancelledMessage(), the folder as it was
};

// The export run of the export window. Database and file errors propagate (the run has stopped,
// the progress notice is hidden, the folder holds what it held before); the caller shows their text.
// The run is long work (LongWork): the windows stay served while it reads and writes, and Esc stops
// it until the files are put in place, or until a file had to be written over its older one.
class ApuracaoAgregarCarnes
{
public:
    ApuracaoAgregarCarnes(
        db::DatabaseConnection &connection, FormatSettings settings, ExportUserInterface &ui);

    // One run: checks the inputs, asks, checks the products, writes the marked groups. The window's
    // btnExportarClick and the command line's export both come here.
    ExportOutcome run(const ExportInputs &inputs);
    // After a run: the files written, and the products found without a link.
    int writtenFiles() const { return m_counter; }
    const QList<ProductWithoutAgregar> &productsWithoutAgregar() const { return m_withoutAgregar; }

    // The texts of the two questions, as the window asks them.
    static QString exportQuestion();
    static QString agregarQuestion();
    // The part of agregarQuestion that states the problem, without the offer to configure.
    static QString missingAgregarNotice();
    // The notice while a file is written, without and with the lines written so far
    // ("Gerando arquivo "NOTASSA1.TXT"... 123.456 linhas").
    static QString fileCaption(const QString &fileName);
    static QString lineCountCaption(const QString &fileName, qint64 lines);
    // A caption with, on a line of its own, the seconds the database has worked on the statement
    // ("consultando o banco de dados... 3 s").
    static QString databaseWaitCaption(const QString &caption, qint64 seconds);
    static QString cancelledMessage();

private:
    bool inputsAccepted(const ExportInputs &inputs);
    class RunProgress;
    ExportOutcome validateAndWrite(const ExportInputs &inputs, LongWork &work, RunProgress &progress);
    void AbrirConfiguracaoProdutos(const ExportInputs &inputs, RunProgress &progress);
    void writeGroups(const ExportInputs &inputs, RunProgress &progress);
    void checkFilesInPlace(const QString &folder, RunProgress &progress);
    ExportOutcome finish();
    QStringList folderNotes() const;

    db::DatabaseConnection &m_connection;
    FormatSettings m_settings;
    ExportUserInterface &m_ui;
    int m_counter = 0;
    QList<ProductWithoutAgregar> m_withoutAgregar;
    QStringList m_folderNotices;
    QStringList m_writtenInPlace;
    QStringList m_staleFiles;
    QString m_checkNote; // what the driver's check of the files in place had to say
};

} // namespace agregar::exporting
