/*
 * Lays out a printable conference of the exported files from the result of a folder check: run
 * data, a table of files, totals, SHA-256 digests and findings. The report is a list of bands,
 * each with a height and elements placed in millimetres inside it, so the vertical flow comes from
 * the order in which bands are added. One object appends all the detail bands, while the page
 * header and footer are built apart. For an export run the heading data is read from the database;
 * where data is missing, the report prints wording that says so.
 */
#include "verify/ConferenceReport.h"

#include "verify/CheckReport.h"
#include "verify/ReportText.h"

#include "db/SqlStatement.h"
#include "export/ExportStatements.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace agregar::verify {
namespace {

using preview::BandReport;
using preview::ReportBand;
using preview::ReportDateTime;
using preview::ReportElement;
using preview::ReportFont;
using preview::ReportLabel;
using preview::ReportLine;
using preview::ReportPageNumber;

constexpr QSizeF kA4 { 210, 297 };
constexpr double kMargin = 6.35;
// 210 - 2 × 6.35 = 197.3 mm, the space between the margins; the rules across the page start at 0
// and take this length.
constexpr double kWidth = 210 - 2 * kMargin;
constexpr double kRowHeight = 4.8;
// Arial 8 averages about 1.35 mm a character; a finding wraps before it reaches the margin, with room
// for a wider font where Arial is missing.
constexpr int kFindingCharacters = 125;
// Arial 9 in the page header: about 1.5 mm a character.
constexpr int kHeaderCharacters = 120;
constexpr double kSeverityWidth = 14;
constexpr double kParagraphLineHeight = 4.2;
constexpr double kTotalLabelLeft = 34;
constexpr double kTotalValueRight = 120;
const QString kTitle = QStringLiteral("Conferência AGREGAR-RS");

// The table of files: where each column ends (numbers stand on the right of their box).
struct TableColumn
{
    const char *caption;
    double right;
};
// The order must match the values listed in fileRow, which pairs them with these columns by index.
constexpr TableColumn kCount[]
    = { { "Linhas", 70 }, { "Documentos", 100 }, { "Erros", 125 }, { "Avisos", 150 } };

ReportFont arial(double pointSize, bool bold = false)
{
    return ReportFont { QStringLiteral("Arial"), pointSize, bold };
}

ReportLabel text(double left, double top, const QString &text, const ReportFont &font = arial(9))
{
    ReportLabel label;
    label.position = QPointF(left, top);
    label.text = text;
    label.font = font;
    return label;
}

ReportLabel rightAligned(double right, double width, const QString &value, const ReportFont &font = arial(9))
{
    // The box ends at the right edge: a right of 70 and a width of 28 place it from 42 to 70. The
    // top of 0.4 suits table rows; a caller that needs another height must move the label.
    ReportLabel label = text(right - width, 0.4, value, font);
    label.boxWidth = width;
    label.alignment = Qt::AlignRight;
    return label;
}

QString countText(qint64 count, const FormatSettings &settings)
{
    return groupedText(count, settings.thousandSeparator);
}

QString countedText(qint64 count, const FormatSettings &settings, const char *singular, const char *plural)
{
    return countText(count, settings) + QLatin1Char(' ') + QString::fromUtf8(count == 1 ? singular : plural);
}

// Errors and warnings told apart by a word, in print without colour too.
QString severityTag(CheckSeverity severity)
{
    return severity == CheckSeverity::Error ? QStringLiteral("ERRO") : QStringLiteral("Aviso");
}

QString totalLabel(const QString &column)
{
    static const QHash<QString, QString> labels = {
        { QStringLiteral("valor_total"), QStringLiteral("Valor total (R$)") },
        { QStringLiteral("valor_icms"), QStringLiteral("Valor do ICMS (R$)") },
        { QStringLiteral("icms_st"), QStringLiteral("ICMS ST (R$)") },
        { QStringLiteral("quantidade_cabecas"), QStringLiteral("Cabeças") },
        { QStringLiteral("peso_vivo_cabeca"), QStringLiteral("Peso vivo (kg)") },
        { QStringLiteral("peso_da_carcaca"), QStringLiteral("Peso da carcaça (kg)") },
        { QStringLiteral("quantidade"), QStringLiteral("Quantidade") },
        { QStringLiteral("peso"), QStringLiteral("Peso (kg)") },
    };
    // A column without a label here is shown under its own name, so a new total still prints.
    return labels.value(column, column);
}

// Breaks a text at its blanks into lines of at most width characters; a longer word is cut.
QStringList wrapped(const QString &text, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        // The test counts the joining blank: at width 10, "abc" and "defghij" need 3 + 1 + 7 = 11
        // characters, so the second word opens a new line.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        // A word of 25 characters at width 10 gives two full lines, and its last 5 characters stay
        // in the line for the next words to join.
        while (line.size() > width) {
            lines << line.left(width);
            line.remove(0, width);
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// The detail bands in reading order.
class Details
{
public:
    // Both arguments are kept by reference and must outlive this object.
    Details(std::vector<ReportBand> &bands, const FormatSettings &settings)
        : m_bands(bands)
        , m_settings(settings)
    {
    }

    void row(std::vector<ReportElement> elements, double height = kRowHeight)
    {
        m_bands.push_back(ReportBand { height, std::move(elements) });
    }

    void section(const QString &title)
    {
        row({ text(0, 3, title, arial(11, true)), ReportLine { QPointF(0, 8.2), kWidth, 0.5 } }, 9.5);
    }

    // A text over as many lines as it takes, the further ones indented; one band, so that a page
    // never splits it.
    void paragraph(double left, const QString &value, const ReportFont &font = arial(8),
        std::vector<ReportElement> elements = {})
    {
        // At about 1.35 mm a character, 125 characters take some 169 mm; a finding's further lines
        // start at 22 mm and so end near 191, inside the 197.3 mm width.
        const QStringList lines = wrapped(value, kFindingCharacters);
        // Elements passed in stay on the first line, beside the text. Three lines stand at 0.4,
        // 4.6 and 8.8 in a band of 12.6 mm.
        for (qsizetype i = 0; i < lines.size(); ++i)
            elements.push_back(
                text(i == 0 ? left : left + 4, 0.4 + kParagraphLineHeight * double(i), lines.at(i), font));
        row(std::move(elements), kParagraphLineHeight * double(lines.size()));
    }

    void runInformation(const ConferenceHeader &header, const FolderCheck &check)
    {
        row({ text(0, 1, QStringLiteral("Período: ") + periodText(header, check)) }, 6);
        const QString generated = header.generatedAt.isValid()
            ? preview::formatReportDateTime(
                QStringLiteral("dd/mm/yyyy hh:mm"), header.generatedAt, m_settings)
            : QStringLiteral("não informado (conferência de uma pasta)");
        row({ text(0, 0, QStringLiteral("Arquivos gerados em: ") + generated) }, 5);
        // This text is set in Arial 9, wider than the findings' Arial 8, so the limit drops to 105
        // characters. Each line is its own row, so a page break may fall between them.
        for (const QString &line : wrapped(QStringLiteral("Pasta: ")
                     + QDir::toNativeSeparators(QFileInfo(header.folder).absoluteFilePath()),
                 kFindingCharacters - 20))
            row({ text(0, 0, line) }, 5);
        row({ text(0, 1.5,
                QStringLiteral("Resultado da verificação: %1 e %2.")
                    .arg(countedText(check.errors(), m_settings, "erro", "erros"),
                        countedText(check.warnings(), m_settings, "aviso", "avisos")),
                arial(9, true)) },
            7);
    }

    void fileTable(const FolderCheck &check)
    {
        section(QStringLiteral("Arquivos"));
        std::vector<ReportElement> captions { text(0, 0.4, QStringLiteral("Arquivo"), arial(9, true)) };
        for (const TableColumn &column : kCount)
            captions.push_back(
                rightAligned(column.right, 28, QString::fromUtf8(column.caption), arial(9, true)));
        row(std::move(captions));
        for (const FileCheck &file : check.files)
            row(fileRow(file));
    }

    void totals(const FolderCheck &check)
    {
        section(QStringLiteral("Totais"));
        for (const FileCheck &file : check.files) {
            if (!file.present || file.totals.isEmpty())
                continue;
            QString name = file.fileName;
            for (const ColumnTotal &total : file.totals) {
                row({ text(0, 0.4, name, arial(9, true)),
                    text(kTotalLabelLeft, 0.4, totalLabel(total.column)),
                    rightAligned(kTotalValueRight, 50, conferenceTotalText(total, m_settings)) });
                // Only the file's first total shows its name; the rows after it leave that column
                // blank.
                name.clear();
                // Lines whose field is not a number are missing from the sum, and the note under
                // the total says how many.
                if (total.unreadable > 0)
                    paragraph(kTotalLabelLeft + 4,
                        QStringLiteral("%1 fora da soma: o campo não é um número (ver a verificação)")
                            .arg(countedText(total.unreadable, m_settings, "linha", "linhas")));
            }
        }
    }

    void digests(const FolderCheck &check)
    {
        section(QStringLiteral("SHA-256"));
        for (const FileCheck &file : check.files) {
            if (!file.present)
                continue;
            // A digest of 32 bytes gives 64 hexadecimal digits, which at 8.5 points in Courier New
            // take about 115 mm and end near 149 mm.
            row({ text(0, 0.4, file.fileName, arial(9, true)),
                text(kTotalLabelLeft, 0.5, QString::fromLatin1(file.sha256.toHex()),
                    ReportFont { QStringLiteral("Courier New"), 8.5, false }) });
        }
    }

    void findings(const FolderCheck &check)
    {
        section(QStringLiteral("Verificação"));
        if (check.errors() == 0 && check.warnings() == 0) {
            row({ text(0, 0.4, QStringLiteral("Nenhum erro ou aviso nos arquivos.")) });
            return;
        }
        for (const FileCheck &file : check.files) {
            // A file with no listed finding but some left out still gets its heading and the
            // counts of what was omitted.
            if (file.issues.isEmpty() && file.omitted.isEmpty())
                continue;
            row({ text(0, 1.4,
                    QStringLiteral("%1: %2 e %3")
                        .arg(file.fileName, countedText(file.errors(), m_settings, "erro", "erros"),
                            countedText(file.warnings(), m_settings, "aviso", "avisos")),
                    arial(9, true)) },
                6);
            for (const CheckIssue &issue : file.issues)
                finding(issue.severity, checkIssueLine(issue));
            for (const OmittedFindings &omitted : file.omitted)
                finding(omitted.severity, omittedFindingsLine(omitted));
        }
    }

private:
    // The severity tag goes into the paragraph's own band, so it cannot be parted from its text.
    // The text starts at 4 + 14 = 18 mm.
    void finding(CheckSeverity severity, const QString &line)
    {
        paragraph(
            4 + kSeverityWidth, line, arial(8), { text(4, 0.4, severityTag(severity), arial(8, true)) });
    }

    std::vector<ReportElement> fileRow(const FileCheck &file) const
    {
        std::vector<ReportElement> cells { text(0, 0.4, file.fileName) };
        if (!file.present) {
            // The words begin where the first count's box does, at 70 - 28 = 42 mm, and take the
            // place of all the counts.
            cells.push_back(text(kCount[0].right - 28, 0.4, QStringLiteral("ausente da pasta")));
            return cells;
        }
        // A negative count means there is no number of documents to show, printed as a dash; 0 is
        // a real count. A capped count is a lower bound, shown with "mais de".
        const QString documents = file.documents < 0 ? QStringLiteral("—")
            : file.documentsCapped ? QStringLiteral("mais de ") + countText(file.documents, m_settings)
                                   : countText(file.documents, m_settings);
        const QString values[] = { countText(file.lines, m_settings), documents,
            countText(file.errors(), m_settings), countText(file.warnings(), m_settings) };
        for (int i = 0; i < 4; ++i)
            cells.push_back(rightAligned(kCount[i].right, 28, values[i]));
        return cells;
    }

    QString periodText(const ConferenceHeader &header, const FolderCheck &check) const
    {
        // The period of the run is used only when both its dates are valid; otherwise the emission
        // dates found in the files stand in, with words that say so.
        if (header.start.isValid() && header.end.isValid())
            return m_settings.formatShortDate(header.start) + QStringLiteral(" a ")
                + m_settings.formatShortDate(header.end);
        if (!check.firstEmission().isValid())
            return QStringLiteral("não informado (nenhuma data de emissão nos arquivos)");
        return QStringLiteral("emissões de %1 a %2, lidas dos arquivos")
            .arg(m_settings.formatShortDate(check.firstEmission()),
                m_settings.formatShortDate(check.lastEmission()));
    }

    std::vector<ReportBand> &m_bands;
    const FormatSettings &m_settings;
};

// A long company name goes on over further lines rather than past the page's edge.
ReportBand headerBand(const ConferenceHeader &header)
{
    const QString company = header.company.isEmpty() ? QStringLiteral("não informada") : header.company;
    std::vector<ReportElement> elements { text(0, 1, kTitle, arial(14, true)) };
    // One company line gives a rule at 15 mm and a band of 17 mm; each further line adds 4.2 mm to
    // both.
    double top = 9;
    for (const QString &line : wrapped(QStringLiteral("Empresa: ") + company, kHeaderCharacters)) {
        elements.push_back(text(0, top, line, arial(9)));
        top += kParagraphLineHeight;
    }
    elements.push_back(ReportLine { QPointF(0, top + 1.8), kWidth, 0.75 });
    return ReportBand { top + 3.8, std::move(elements) };
}

// "Conferência AGREGAR-RS 01 2024-12.pdf" in the export folder, for the window's save dialog.
QString pdfPathFor(const ConferenceHeader &header)
{
    QStringList name { kTitle };
    if (!header.companyCode.isEmpty())
        name << header.companyCode;
    // Only the start gives the month, so a period from December to January is named after
    // December.
    if (header.start.isValid())
        name << header.start.toString(QStringLiteral("yyyy-MM"));
    const QString file = name.join(QLatin1Char(' ')) + QStringLiteral(".pdf");
    return header.folder.isEmpty() ? file : header.folder + QLatin1Char('/') + file;
}

ReportBand footerBand()
{
    // The two markers stay in the text, as the page numbers are not known while the band is built.
    ReportPageNumber page { rightAligned(kWidth, 40, QStringLiteral("Página %1 de %2"), arial(8)) };
    page.label.position.setY(1.3);
    return ReportBand { 6.5,
        {
            ReportLine { QPointF(0, 0.5), kWidth, 0.75 },
            text(0, 1.3, QStringLiteral("QUINTARA Software"), arial(8)),
            text(70, 1.3, QStringLiteral("Emissão:"), arial(8)),
            ReportDateTime { QPointF(85, 1.3), QStringLiteral("dd/mm/yyyy hh:mm"), arial(8) },
            page,
        } };
}

} // namespace

ConferenceHeader exportConferenceHeader(
    db::DatabaseConnection &connection, const exporting::ExportInputs &inputs, const QDateTime &generatedAt)
{
    // Filled by position, so reordering the fields of ConferenceHeader would break this line. The
    // two empty values are the company and its code, set below when a row matches; with no match
    // they stay empty and the page header says "não informada".
    ConferenceHeader header { {}, inputs.start, inputs.end, generatedAt, inputs.folder, {} };
    db::SqlStatement companies(connection, exporting::qryEmpresa());
    for (companies.open(); !companies.eof(); companies.next()) {
        const QVariant code = companies.value(QStringLiteral("CODIGO_EMPRESA"));
        // Compared as numbers, so that the text "01" and the number 1 are the same company.
        if (code.toDouble() != inputs.companyCode.toDouble())
            continue;
        // Padded to two digits: 1 becomes "01", while 123 stays as it is.
        header.companyCode = QStringLiteral("%1").arg(code.toLongLong(), 2, 10, QLatin1Char('0'));
        header.company = header.companyCode + QStringLiteral(" - ")
            + companies.value(QStringLiteral("DESC_EMPRESA_FATURAMENTO")).toString();
        const QString cnpj = companies.value(QStringLiteral("CGC")).toString();
        if (!cnpj.isEmpty())
            header.company += (cnpj.size() == 11 ? QStringLiteral(" - CPF ") : QStringLiteral(" - CNPJ "))
                + documentNumberText(cnpj);
        break;
    }
    return header;
}

BandReport conferenceReport(const ConferenceHeader &header, const FolderCheck &check)
{
    // The report is Portuguese: its numbers and dates are Brazilian on any machine.
    const FormatSettings settings = FormatSettings::brazilian();
    BandReport report;
    report.title = kTitle;
    report.pageSize = kA4;
    report.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    report.pdfPath = pdfPathFor(header);
    report.formatSettings = settings;
    report.allowPrintToFile = true;
    report.header = headerBand(header);
    report.footer = footerBand();
    // Details writes straight into report.details, and the order of the calls below is the order
    // on paper.
    Details details(report.details, settings);
    details.runInformation(header, check);
    details.fileTable(check);
    details.totals(check);
    details.digests(check);
    details.findings(check);
    return report;
}

QString documentNumberText(const QString &digits)
{
    // Fourteen digits such as "11222333000181" become "11.222.333/0001-81", and eleven such as
    // "12345678909" become "123.456.789-09". A text of another length or with other characters
    // comes back unchanged.
    const bool allDigits = std::all_of(digits.cbegin(), digits.cend(), [](QChar ch) { return ch.isDigit(); });
    if (allDigits && digits.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5")
            .arg(digits.left(2), digits.mid(2, 3), digits.mid(5, 3), digits.mid(8, 4), digits.mid(12));
    if (allDigits && digits.size() == 11)
        return QStringLiteral("%1.%2.%3-%4")
            .arg(digits.left(3), digits.mid(3, 3), digits.mid(6, 3), digits.mid(9));
    return digits;
}

QString conferenceTotalText(const ColumnTotal &total, const FormatSettings &settings)
{
    // Checked first, so that an overflowed sum is not printed as a number.
    if (total.overflowed)
        return QStringLiteral("soma acima do limite");
    const QString value
        = hundredthsText(total.hundredths, settings.decimalSeparator, settings.thousandSeparator);
    // A head count without a fraction is a whole number of heads.
    const bool wholeCount
        = total.column == QLatin1String("quantidade_cabecas") && total.hundredths % 100 == 0;
    // 12300 hundredths leave no remainder, so "123,00" loses its last 3 characters and reads
    // "123"; 12350 keeps "123,50". This relies on the text ending in a separator and two digits.
    return wholeCount ? value.chopped(3) : value;
}

} // namespace agregar::verify
