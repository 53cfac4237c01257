#include "export/ApuracaoAgregarCarnes.h"

#include "base/AgregarError.h"
#include "base/OleDate.h"
#include "db/ReadSnapshot.h"
#include "db/SqlStatement.h"
#include "export/AgregarFileSet.h"
#include "export/ExportStatements.h"
#include "format/FileLayouts.h"
#include "host/U_VORTA7.h"

#include <QLocale>
#include <QScopeGuard>
#include <optional>

namespace agregar::exporting {

using namespace format;
namespace {

constexpr qint32 kProductKeyList = 2;

struct ExportFile
{
    ExportGroup group;
    const QStringList &(*statement)();
    const FileLayout &(*layout)();
};

const ExportFile kFiles[] = {
    { GroupEmpresas, Q_ExpEmpresas, layoutEmpresas },
    { GroupProdutos, Q_ExpProdutos, layoutProdutos },
    { GroupNotasProdutor, Q_ExpNotasEnt, layoutNotasEnt },
    { GroupNotasProdutor, Q_ExpNotasEntFilho, layoutNotasEntFilho },
    { GroupNotasVendas, Q_ExpNotasSai, layoutNotasSai },
    { GroupNotasVendas, Q_ExpNotasSaiFilho, layoutNotasSaiFilho },
};

// Hides the progress notice however the run ends.
class ProgressGuard
{
public:
    explicit ProgressGuard(ExportUserInterface &ui)
        : m_ui(ui)
    {
    }
    ~ProgressGuard() { m_ui.hideProgress(); }
    ProgressGuard(const ProgressGuard &) = delete;
    ProgressGuard &operator=(const ProgressGuard &) = delete;

private:
    ExportUserInterface &m_ui;
};

// Counts the rows a writer reads, for the progress and the report of each written file.
class CountingRows : public db::RowSource
{
public:
    explicit CountingRows(db::RowSource &rows)
        : m_rows(rows)
    {
    }
    bool isEmpty() const override { return m_rows.isEmpty(); }
    bool eof() const override { return m_rows.eof(); }
    void next() override
    {
        ++m_count;
        m_rows.next();
    }
    int columnIndex(const QString &column) const override { return m_rows.columnIndex(column); }
    QVariant value(int index) const override { return m_rows.value(index); }
    db::RawValue rawValue(int index) const override { return m_rows.rawValue(index); }
    int count() const { return m_count + (m_rows.eof() ? 0 : 1); }
    int passed() const { return m_count; }

private:
    db::RowSource &m_rows;
    int m_count = 0;
};

// The run's first caption, while the products of the period are checked.
const QString kValidationCaption
    = QStringLiteral("Aguarde! Validando os produtos das Notas Fiscais no período...");

void openBound(db::SqlStatement &statement, const ExportInputs &inputs)
{
    statement.bindDouble(QStringLiteral("CODIGO_EMPRESA"), inputs.companyCode.toDouble());
    statement.bindDate(QStringLiteral("DATA_INI"), inputs.start);
    statement.bindDate(QStringLiteral("DATA_FIM"), inputs.end);
    statement.open();
}

QString rawMaterialMessage(const db::SqlStatement &query)
{
    return QStringLiteral("Material ") + query.value(QStringLiteral("codigo_produto")).toString()
        + QStringLiteral(" - ") + query.value(QStringLiteral("descricao_produto")).toString()
        + QStringLiteral(" não habilitado para\u00A0faturamento!\"");
}

} // namespace

// What the notice tells between two captions of the run: while the database works on the step's
// statement before its first row, the seconds it has taken, once a second; while a file is written,
// its lines. It is the run's progress report for as long as it lives.
class ApuracaoAgregarCarnes::RunProgress
{
public:
    RunProgress(ExportUserInterface &ui, LongWork &work)
        : m_ui(ui)
        , m_work(work)
    {
        m_work.setProgress([this] { report(); });
    }
    ~RunProgress() { m_work.setProgress({}); }
    RunProgress(const RunProgress &) = delete;
    RunProgress &operator=(const RunProgress &) = delete;

    // A step that stays as it is until the next one.
    void show(const QString &caption)
    {
        m_ui.setProgressCaption(caption);
        m_waiting = false;
        m_rows = nullptr;
    }
    // A step that waits on the database from now on.
    void showQuerying(const QString &caption)
    {
        show(caption);
        m_caption = caption;
        m_waiting = true;
        m_since = LongWork::now();
        m_shownSeconds = 0;
    }
    // The step's statement has its rows: the lines they make in the file are told from now on,
    // until stopCounting.
    void countLines(const QString &fileName, const CountingRows &rows)
    {
        m_waiting = false;
        m_fileName = fileName;
        m_rows = &rows;
        m_shownLines = -1;
    }
    void stopCounting() { m_rows = nullptr; }
    // The files are in place: Esc no longer stops what follows.
    void refuseCancel() { m_work.refuseCancel(); }

private:
    void report()
    {
        if (m_rows && m_rows->passed() != m_shownLines) {
            m_shownLines = m_rows->passed();
            m_ui.updateProgressCaption(lineCountCaption(m_fileName, m_shownLines));
        }
        if (!m_waiting)
            return;
        const qint64 seconds
            = std::chrono::duration_cast<std::chrono::seconds>(LongWork::now() - m_since).count();
        if (seconds > m_shownSeconds) {
            m_shownSeconds = seconds;
            m_ui.updateWaitingCaption(databaseWaitCaption(m_caption, seconds));
        }
    }

    ExportUserInterface &m_ui;
    LongWork &m_work;
    QString m_caption;
    bool m_waiting = false;
    LongWork::Clock::time_point m_since;
    qint64 m_shownSeconds = 0;
    QString m_fileName;
    const CountingRows *m_rows = nullptr;
    int m_shownLines = -1;
};

ApuracaoAgregarCarnes::ApuracaoAgregarCarnes(
    db::DatabaseConnection &connection, FormatSettings settings, ExportUserInterface &ui)
    : m_connection(connection)
    , m_settings(std::move(settings))
    , m_ui(ui)
{
}

QString ApuracaoAgregarCarnes::exportQuestion()
{
    return QStringLiteral("Deseja gerar os arquivos de exportação marcados?");
}

QString ApuracaoAgregarCarnes::missingAgregarNotice()
{
    return QStringLiteral("Existem produtos sem o \"Código do AGREGAR\" informado!\r"
                          "Para realizar a geração dos arquivos é necessário informar todos os códigos do "
                          "AGREGAR nos produtos!");
}

QString ApuracaoAgregarCarnes::agregarQuestion()
{
    return missingAgregarNotice() + QStringLiteral("\r\rDeseja configurar os produtos agora?");
}

QString ApuracaoAgregarCarnes::fileCaption(const QString &fileName)
{
    return QStringLiteral("Gerando arquivo \"%1\"...").arg(fileName);
}

QString ApuracaoAgregarCarnes::lineCountCaption(const QString &fileName, qint64 lines)
{
    // Grouped by thousands with a point, as the rest of the caption is written.
    static const QLocale brazilian(QLocale::Portuguese, QLocale::Brazil);
    return fileCaption(fileName) + QLatin1Char(' ') + brazilian.toString(lines)
        + (lines == 1 ? QStringLiteral(" linha") : QStringLiteral(" linhas"));
}

QString ApuracaoAgregarCarnes::databaseWaitCaption(const QString &caption, qint64 seconds)
{
    return caption + QStringLiteral("\nconsultando o banco de dados... %1 s").arg(seconds);
}

QString ApuracaoAgregarCarnes::cancelledMessage()
{
    return QStringLiteral("Exportação cancelada. Nenhum arquivo foi alterado.");
}

bool ApuracaoAgregarCarnes::inputsAccepted(const ExportInputs &inputs)
{
    const auto reject = [this](const QString &message, std::optional<ExportField> field) {
        m_ui.showMessage(MessageKind::Warning, message);
        if (field)
            m_ui.focusField(*field);
        return false;
    };
    // A date field holding day zero or earlier counts as empty.
    const auto isEmptyDate = [](const QDate &date) { return !date.isValid() || date <= oledate::epoch(); };
    if (isEmptyDate(inputs.end) || isEmptyDate(inputs.start))
        return reject(QStringLiteral("Periodo não preenchido corretamente!"), ExportField::DataInicial);
    if (inputs.start > inputs.end)
        return reject(QStringLiteral("Data inicial maior que a data final!"), ExportField::DataInicial);
    if (inputs.folder.isEmpty())
        return reject(
            QStringLiteral("Diretório onde deve ser salvo o arquivo de exportação deve ser informado"),
            ExportField::Salvar);
    if ((inputs.groups & AllGroups) == 0)
        return reject(QStringLiteral("Marque pelo menos um grupo de arquivos para gerar!"), std::nullopt);
    // An empty company list leaves nothing to export for.
    if (!inputs.companyCode.isValid() || inputs.companyCode.isNull())
        return reject(QStringLiteral("Empresa não selecionada!"), ExportField::Empresa);
    if (!m_ui.folderReady(inputs.folder)) {
        m_ui.focusField(ExportField::Salvar);
        return false;
    }
    return true;
}

ExportOutcome ApuracaoAgregarCarnes::run(const ExportInputs &inputs)
{
    m_counter = 0;
    m_withoutAgregar.clear();
    m_folderNotices.clear();
    m_writtenInPlace.clear();
    m_staleFiles.clear();
    m_checkNote.clear();
    if (!inputsAccepted(inputs))
        return ExportOutcome::InputRejected;
    if (!m_ui.confirmExport())
        return ExportOutcome::Cancelled;
    ExportOutcome outcome;
    try {
        ProgressGuard shown(m_ui);
        LongWork work(LongWork::Cancel::Allowed);
        RunProgress progress(m_ui, work);
        progress.showQuerying(kValidationCaption);
        outcome = validateAndWrite(inputs, work, progress);
    } catch (const WorkCancelled &) {
        // The files written so far were never put in place: the folder holds what it held.
        m_counter = 0;
        m_ui.showMessage(MessageKind::Information, cancelledMessage());
        return ExportOutcome::Interrupted;
    } catch (const DatabaseError &error) {
        // The database's own text may be English ("database disk image is malformed"): the clerk
        // reads what failed and what the folder holds (no statement runs once files are in place).
        QString cause = error.text();
        if (cause.endsWith(QLatin1Char('.')))
            cause.chop(1);
        throw DatabaseError(QStringLiteral("Erro no banco de dados durante a exportação: %1. %2")
                                .arg(cause, folderUnchangedNote()));
    }
    if (outcome == ExportOutcome::RawMaterialWithoutProduct)
        return outcome;
    const ExportOutcome closing = finish();
    return outcome == ExportOutcome::ProductsWithoutAgregar ? outcome : closing;
}

ExportOutcome ApuracaoAgregarCarnes::validateAndWrite(
    const ExportInputs &inputs, LongWork &work, RunProgress &progress)
{
    // One moment of the database for every statement of the run, while the ERP goes on invoicing:
    // the headers and the items of the files agree with each other.
    std::optional<db::ReadSnapshot> snapshot(std::in_place, m_connection);
    {
        db::SqlStatement rawMaterials(m_connection, Q_ValidaProdutosMateriaPrima());
        openBound(rawMaterials, inputs);
        if (!rawMaterials.isEmpty()) {
            m_ui.hideProgress();
            m_counter = 0;
            m_ui.showMessage(MessageKind::Warning, rawMaterialMessage(rawMaterials));
            return ExportOutcome::RawMaterialWithoutProduct;
        }
    }
    {
        db::SqlStatement withoutAgregar(m_connection, Q_ValidaProdutosAgregar());
        openBound(withoutAgregar, inputs);
        for (; !withoutAgregar.eof(); withoutAgregar.next()) {
            m_withoutAgregar.append({ withoutAgregar.value(QStringLiteral("sequencial_produto")),
                withoutAgregar.value(QStringLiteral("codigo_produto")).toString(),
                withoutAgregar.value(QStringLiteral("descricao_produto")).toString() });
        }
    }
    if (!m_withoutAgregar.isEmpty()) {
        // Esc counts up to the question; what follows is the user's answer, no longer the run.
        LongWork::checkpoint();
        work.refuseCancel();
        if (!m_ui.askConfigureProducts(m_withoutAgregar)) {
            m_counter = 0;
            return ExportOutcome::ProductsWithoutAgregar;
        }
        m_counter = -1;
        snapshot.reset(); // the configuration writes its links at once
        AbrirConfiguracaoProdutos(inputs, progress);
        return ExportOutcome::ConfigurationOpened;
    }
    writeGroups(inputs, progress);
    return m_counter > 0 ? ExportOutcome::FilesWritten : ExportOutcome::NoFiles;
}

void ApuracaoAgregarCarnes::AbrirConfiguracaoProdutos(const ExportInputs &inputs, RunProgress &progress)
{
    progress.show(QStringLiteral("Aguarde..."));
    vorta7::LimpaClausulaIn(m_connection, kProductKeyList);
    if (m_withoutAgregar.isEmpty())
        return;
    for (const ProductWithoutAgregar &product : m_withoutAgregar)
        vorta7::InsereClausulaIn(
            m_connection, kProductKeyList, QVariant(product.sequencialProduto.toDouble()));
    m_ui.openProductConfiguration(inputs.companyCode.toDouble(), inputs.start, inputs.end);
}

void ApuracaoAgregarCarnes::writeGroups(const ExportInputs &inputs, RunProgress &progress)
{
    progress.show(QStringLiteral("Iniciando geração dos arquivos..."));
    // The files replace the older ones together, only once all of them are written.
    AgregarFileSet files(inputs.folder, [this](const QString &text) {
        m_folderNotices << text;
        m_ui.folderNotice(text);
    });
    int written = 0;
    for (const ExportFile &file : kFiles) {
        if (!(inputs.groups & file.group))
            continue;
        const FileLayout &layout = file.layout();
        progress.showQuerying(fileCaption(layout.fileName));
        db::SqlStatement source(m_connection, file.statement());
        openBound(source, inputs);
        CountingRows rows(source);
        progress.countLines(layout.fileName, rows);
        const auto counted = qScopeGuard([&progress] { progress.stopCounting(); });
        if (files.write(layout, rows, m_settings)) {
            ++written;
            m_ui.fileWritten(agregarFilePath(inputs.folder, layout), rows.count());
        }
    }
    // Esc up to here leaves the folder as it was; from here on the files go in place.
    LongWork::checkpoint();
    files.commit();
    m_counter = written;
    m_writtenInPlace = files.writtenInPlace();
    m_staleFiles = files.staleFiles();
    if (written == 0)
        return;
    checkFilesInPlace(inputs.folder, progress);
}

// The folder as the state would receive it (every AGREGAR-RS file in it, of this run or not), read
// while the run still holds it, so that a run into the same folder right after cannot slip its
// files into this one's result. The files stand whatever the check finds.
void ApuracaoAgregarCarnes::checkFilesInPlace(const QString &folder, RunProgress &progress)
{
    progress.refuseCancel();
    progress.show(QStringLiteral("Verificando os arquivos gerados..."));
    try {
        m_checkNote = m_ui.checkFilesInPlace(folder);
    } catch (const AgregarError &error) {
        m_folderNotices
            << QStringLiteral("Não foi possível verificar os arquivos gerados: %1").arg(error.text());
    }
}

QStringList ApuracaoAgregarCarnes::folderNotes() const
{
    QStringList notes = m_folderNotices;
    if (!m_writtenInPlace.isEmpty()) {
        notes << QStringLiteral("A pasta não permite criar arquivos novos: %1 %2 regravado%3 no lugar do%3 "
                                "anterior%4, com o mesmo dono e as mesmas permissões.")
                     .arg(m_writtenInPlace.join(QStringLiteral(", ")),
                         m_writtenInPlace.size() == 1 ? QStringLiteral("foi") : QStringLiteral("foram"),
                         m_writtenInPlace.size() == 1 ? QString() : QStringLiteral("s"),
                         m_writtenInPlace.size() == 1 ? QString() : QStringLiteral("es"));
    }
    for (const QString &name : m_staleFiles) {
        notes << QStringLiteral("O arquivo \"%1\" da pasta não foi gerado nesta execução: é de uma execução "
                                "anterior.")
                     .arg(name);
    }
    return notes;
}

ExportOutcome ApuracaoAgregarCarnes::finish()
{
    if (m_counter < 0) {
        m_ui.showMessage(MessageKind::Information,
            QStringLiteral("Para gerar os arquivos, acione novamente o botão \"Exportar\"!"));
        return ExportOutcome::ConfigurationOpened;
    }
    if (m_counter == 0) {
        m_ui.showClosingMessage(QStringLiteral("Nenhum arquivo foi gerado!"), folderNotes());
        return ExportOutcome::NoFiles;
    }
    QString text = QStringLiteral("Arquivos gerados com sucesso!");
    if (!m_checkNote.isEmpty())
        text += QStringLiteral("\n\n") + m_checkNote;
    m_ui.showClosingMessage(text, folderNotes());
    return ExportOutcome::FilesWritten;
}

} // namespace agregar::exporting
