/*
 * Checks the exported files against one another, while their lines are read one at a time.
 * Companies and products fill tables of known keys, invoice files fill a table of headers, and
 * later lines are looked up in them; emission dates are tallied by month for each file. For each
 * file the caller runs startFile, then checkLine for its lines, then endFile, and calls finish
 * once at the end. Companies and products have to come before the files that refer to them, and
 * invoices before their items, because a lookup only sees what has already been read.
 */
#include "export/FileCheckCrossRules_p.h"

#include <QDate>

#include <algorithm>

namespace agregar::exporting::filecheck {
namespace {

// Column positions of the three values that tie an item to its invoice. They are looked up by name
// in each file's shape, so headers and items need not share a column order.
struct KeyFields
{
    int number;
    int date;
    int document;
};

// Mark set in a header's table value once an item has matched it; the rest of the value is the
// header's line number.
constexpr quint32 kHasItems = 0x80000000U;
// Value stored with a company's document when its state is RS. It belongs to the documents table
// only, where values are not line numbers.
constexpr quint32 kIsRs = 1;
// Limit on the distinct months tallied for one file, so that a file full of odd dates cannot grow
// the map without end.
constexpr int kMostMonths = 240;

KeyFields keyFieldsOf(const FileShape &shape)
{
    return { shape.indexOf(QStringLiteral("nrnf")), shape.indexOf(QStringLiteral("data_emissao")),
        shape.indexOf(QStringLiteral("cnpjcpf")) };
}

// Takes a month as year * 100 + month: 202403 gives "03/2024".
QString monthName(int month)
{
    return QStringLiteral("%1/%2").arg(month % 100, 2, 10, QLatin1Char('0')).arg(month / 100);
}

} // namespace

CrossRules::CrossRules(const CheckLimits &limits)
    : m_limits(limits)
    , m_documents(limits.trackedKeys)
    , m_products(limits.trackedKeys)
{
}

// Has to run before the file's first line, because checkLine writes into the month tally and the
// header table set up here. A reference file that has not been started by now is reported once as
// a warning, and the checks that need it are then skipped.
void CrossRules::startFile(FileFindings &file)
{
    const FileShape &shape = *file.shape;
    // The result pointer is kept until finish reports the mixed months, so the result must outlive
    // this file's reading.
    m_months.append(std::pair(file.result, QMap<int, MonthTally>()));
    if (isFile(shape, layoutEmpresas())) {
        m_companiesChecked = true;
        return;
    }
    if (isFile(shape, layoutProdutos())) {
        m_productsChecked = true;
        return;
    }
    const auto absent = [&file](const FileLayout &reference, const QString &what) {
        file.addFileIssue(
            CheckSeverity::Warning, QStringLiteral("%1 ausente: %2").arg(reference.fileName, what));
    };
    if (!m_companiesChecked)
        absent(layoutEmpresas(), QStringLiteral("o campo cnpjcpf não foi conferido com ele"));
    const bool items = isFile(shape, layoutNotasEntFilho()) || isFile(shape, layoutNotasSaiFilho());
    if (items && !m_productsChecked)
        absent(layoutProdutos(), QStringLiteral("o campo codigo_produto não foi conferido com ele"));
    // The table exists only from the start of the invoice file to the end of its items file; a
    // null pointer elsewhere means there are no headers to compare with.
    if (isFile(shape, layoutNotasEnt()))
        m_entries = std::make_unique<Headers>(m_limits.trackedKeys);
    if (isFile(shape, layoutNotasSai()))
        m_sales = std::make_unique<Headers>(m_limits.trackedKeys);
    Headers *headers = isFile(shape, layoutNotasEnt()) ? m_entries.get()
        : isFile(shape, layoutNotasSai())              ? m_sales.get()
                                                       : nullptr;
    if (headers) {
        // Findings about headers are raised after their own file has ended, so the table remembers
        // where they belong.
        headers->result = file.result;
        headers->shape = file.shape;
    }
    if (isFile(shape, layoutNotasEntFilho()) && !m_entries)
        absent(layoutNotasEnt(), QStringLiteral("os itens não foram conferidos com as notas"));
    if (isFile(shape, layoutNotasSaiFilho()) && !m_sales)
        absent(layoutNotasSai(), QStringLiteral("os itens não foram conferidos com as notas"));
}

// Only once the items file has been read to its end can a header be said to have no items.
// Releasing the table frees its memory and also keeps finish from reporting these headers again.
void CrossRules::endFile(const FileShape &shape)
{
    if (isFile(shape, layoutNotasEntFilho()) && m_entries) {
        reportHeadersWithoutItems(*m_entries, layoutNotasEntFilho());
        m_entries.reset();
    }
    if (isFile(shape, layoutNotasSaiFilho()) && m_sales) {
        reportHeadersWithoutItems(*m_sales, layoutNotasSaiFilho());
        m_sales.reset();
    }
}

void CrossRules::checkLine(FileFindings &file, const ParsedLine &line)
{
    const FileShape &shape = *file.shape;
    // Comes before the early returns below, so the tally sees the lines of every file.
    tallyMonth(file, line);
    if (isFile(shape, layoutEmpresas())) {
        const QString document = line.value(shape.indexOf(QStringLiteral("cnpjcpf")));
        if (!document.isNull()) {
            const bool rs = line.value(shape.indexOf(QStringLiteral("uf"))) == QLatin1String("RS");
            // The state is stored with the document because files without a state column look it
            // up here in checkRsRegistration.
            m_documents.insert(digestOf(document), rs ? kIsRs : 0);
        }
        checkRsRegistration(file, line);
        return;
    }
    if (isFile(shape, layoutProdutos())) {
        const QString code = line.value(shape.indexOf(QStringLiteral("codigo_produto")));
        if (!code.isNull())
            m_products.insert(digestOf(code), 0);
        return;
    }
    checkRsRegistration(file, line);
    // Without the companies file every document would look unknown; startFile has already warned
    // about that.
    if (m_companiesChecked)
        checkReference(file, line, QStringLiteral("cnpjcpf"), m_documents, layoutEmpresas(),
            QStringLiteral("CNPJ/CPF ausente do %1"));
    const bool entryItems = isFile(shape, layoutNotasEntFilho());
    const bool saleItems = isFile(shape, layoutNotasSaiFilho());
    if ((entryItems || saleItems) && m_productsChecked)
        checkReference(file, line, QStringLiteral("codigo_produto"), m_products, layoutProdutos(),
            QStringLiteral("produto ausente do %1"));
    const KeyFields key = keyFieldsOf(shape);
    if (isFile(shape, layoutNotasEnt()) || isFile(shape, layoutNotasSai())) {
        // Dereferenced without a test: startFile must have created the table for this file.
        Headers &headers = isFile(shape, layoutNotasEnt()) ? *m_entries : *m_sales;
        if (!line.value(key.document).isNull())
            headers.keys.insert(
                digestOf(invoiceKey(line.value(key.number), line.value(key.date), line.value(key.document))),
                lineValue(line.number));
    }
    // The same mismatch weighs differently by file: an entry item without its invoice is a
    // warning, a sales item an error.
    if (entryItems && m_entries)
        checkItem(file, line, *m_entries, layoutNotasEnt(), CheckSeverity::Warning);
    if (saleItems && m_sales)
        checkItem(file, line, *m_sales, layoutNotasSai(), CheckSeverity::Error);
}

// Every value of the column must appear in the reference file; a full table only confirms.
void CrossRules::checkReference(FileFindings &file, const ParsedLine &line, const QString &column,
    KeyTable &known, const FileLayout &reference, const QString &message)
{
    const int field = file.shape->indexOf(column);
    const QString value = line.value(field);
    if (value.isNull() || known.find(digestOf(value)))
        return;
    // Once the table has overflowed, a missing value may be one it had no room for. The doubt is
    // noted for the file instead of as an error on the line.
    if (known.overflowed()) {
        file.addFileIssue(CheckSeverity::Warning,
            QStringLiteral(
                "o campo %1 foi conferido só com os primeiros %2 valores do %3 (limite de memória)")
                .arg(column)
                .arg(known.capacity())
                .arg(reference.fileName));
        return;
    }
    file.addFieldIssue(line, field, error(message.arg(reference.fileName)),
        QStringLiteral("campo %1 ausente do %2").arg(column, reference.fileName));
}

// The party's state comes from its own line in the companies file, from there for the others.
void CrossRules::checkRsRegistration(FileFindings &file, const ParsedLine &line)
{
    const FileShape &shape = *file.shape;
    const int registration = shape.indexOf(QStringLiteral("inscricao_estadual"));
    const int ownState = shape.indexOf(QStringLiteral("uf"));
    if (registration < 0 || line.value(registration).isNull())
        return;
    bool rs = false;
    if (ownState >= 0) {
        rs = line.value(ownState) == QLatin1String("RS");
    } else if (m_companiesChecked) {
        // A party not found in the table leaves rs false, so its registration is not checked here;
        // the missing document itself is the concern of checkReference.
        const quint32 *party
            = m_documents.find(digestOf(line.value(shape.indexOf(QStringLiteral("cnpjcpf")))));
        rs = party && (*party & kIsRs);
    }
    if (!rs)
        return;
    if (const MaybeFinding finding = rsRegistrationFinding(line.value(registration)))
        file.addFieldIssue(line, registration, *finding, QStringLiteral("inscrição estadual do RS"));
}

// Looks up the item's invoice by number, date and document and marks the header as having items.
// Without a match it tries the shortened number, then allows for a full table, and only then
// reports an item without invoice with the given severity.
void CrossRules::checkItem(FileFindings &file, const ParsedLine &line, Headers &headers,
    const FileLayout &headerLayout, CheckSeverity severity)
{
    // Set even when the line turns out to have no document: it tells finish that the items file
    // was at least begun.
    headers.itemsChecked = true;
    const KeyFields key = keyFieldsOf(*file.shape);
    const QString number = line.value(key.number);
    const QString date = line.value(key.date);
    const QString document = line.value(key.document);
    if (document.isNull())
        return;
    if (quint32 *header = headers.keys.find(digestOf(invoiceKey(number, date, document)))) {
        *header |= kHasItems;
        return;
    }
    // The header keeps six digits of a longer number; its items keep them all.
    if (number.size() > 6) {
        // An item numbered 1234567 is tried again as 123456. A match still marks the header, so it
        // is not also reported as lacking items, but the cut number is an error whatever severity
        // was passed.
        if (quint32 *header = headers.keys.find(digestOf(invoiceKey(number.left(6), date, document)))) {
            *header |= kHasItems;
            file.addFieldIssue(line, key.number,
                error(QStringLiteral("número da nota com mais de 6 dígitos: no %1 ficou %2")
                          .arg(headerLayout.fileName, number.left(6))),
                QStringLiteral("número da nota cortado"));
            return;
        }
    }
    // The invoice may be among those that did not fit, so no item can be called orphaned from here
    // on.
    if (headers.keys.overflowed()) {
        file.addFileIssue(CheckSeverity::Warning,
            QStringLiteral("os itens foram conferidos só com as primeiras %1 notas do %2 (limite de memória)")
                .arg(headers.keys.capacity())
                .arg(headerLayout.fileName));
        return;
    }
    file.addFieldIssue(line, key.number,
        { severity,
            QStringLiteral("item sem nota no %1 com o mesmo número, data e CNPJ/CPF")
                .arg(headerLayout.fileName) },
        QStringLiteral("itens sem nota"));
}

// A header without items is what a file cut at a line end leaves behind.
void CrossRules::reportHeadersWithoutItems(Headers &headers, const FileLayout &itemLayout)
{
    QList<quint32> lines;
    for (const quint32 value : headers.keys.entries()) {
        // Without the mark the value is the plain line number and can be used as it is.
        if (!(value & kHasItems))
            lines.append(value);
    }
    // Puts the findings in line order, whatever order the table hands out its entries.
    std::sort(lines.begin(), lines.end());
    // The findings go to the invoice file's result, although it is the items file that has just
    // ended.
    FileFindings file { headers.shape, headers.result, &m_limits, {} };
    for (const quint32 line : lines)
        file.addLineIssue(QStringLiteral("notas sem itens"), CheckSeverity::Error, line,
            QStringLiteral("nota sem nenhum item no %1 (arquivo de itens cortado?)")
                .arg(itemLayout.fileName));
    headers.itemsChecked = true;
}

void CrossRules::tallyMonth(FileFindings &file, const ParsedLine &line)
{
    const int field = file.shape->indexOf(QStringLiteral("data_emissao"));
    const QDate date = dateIn(line.value(field));
    if (!date.isValid())
        return;
    QMap<int, MonthTally> &months = m_months.last().second;
    // Year and month in one number, 202403 for March 2024, so that the map's keys sort by time.
    const int month = date.year() * 100 + date.month();
    // At the limit new months are ignored, while months already in the map go on counting.
    if (!months.contains(month) && months.size() >= kMostMonths)
        return;
    MonthTally &tally = months[month];
    if (tally.count++ == 0)
        tally.firstLine = line.number;
}

// The files of one export cover one month; emission dates of another month mean a mixed set,
// and a file wholly in another month comes from another export.
void CrossRules::reportMixedPeriods()
{
    QMap<int, qint64> total;
    for (const auto &[result, months] : std::as_const(m_months)) {
        for (auto it = months.cbegin(); it != months.cend(); ++it)
            total[it.key()] += it.value().count;
    }
    // With a single month, or no valid date at all, there is nothing to compare.
    if (total.size() < 2)
        return;
    // The iterators compare the line counts, not the months, so the reference is the month with
    // the most lines over all files. On a tie the earliest month wins, since max_element returns
    // the first of equals.
    const auto common = std::max_element(total.cbegin(), total.cend());
    const int month = common.key();
    for (const auto &[result, months] : std::as_const(m_months)) {
        qint64 outside = 0;
        qint64 firstLine = 0;
        for (auto it = months.cbegin(); it != months.cend(); ++it) {
            if (it.key() == month)
                continue;
            outside += it.value().count;
            // The map runs by month, not by line, so the smallest line number has to be searched
            // for; 0 stands for none found yet.
            if (firstLine == 0 || it.value().firstLine < firstLine)
                firstLine = it.value().firstLine;
        }
        if (outside == 0)
            continue;
        const FileShape *shape = nullptr;
        for (const FileShape &each : fileShapes()) {
            if (each.fileName == result->fileName)
                shape = &each;
        }
        FileFindings file { shape, result, &m_limits, {} };
        // If March has 900 lines overall and a file holds 40 lines, all of February, the file is
        // an error; if it also held a March line, the February ones would be only a warning.
        const bool wholeFile = !months.contains(month);
        file.addLineIssue(QStringLiteral("período"),
            wholeFile ? CheckSeverity::Error : CheckSeverity::Warning, firstLine,
            QStringLiteral("conjunto misturado: %1 com data de emissão fora de %2, o mês das demais notas%3")
                .arg(counted(outside, "linha", "linhas"), monthName(month),
                    wholeFile ? QStringLiteral("; o arquivo é de outro período") : QString()));
    }
}

// Call after the last file. The header tables still present are those whose items file did not
// reach endFile; if an item line was checked before the reading stopped, nothing is added here.
void CrossRules::finish(const QStringList &inFolder)
{
    for (Headers *headers : { m_entries.get(), m_sales.get() }) {
        // Being in the folder separates the two cases: an items file that is there but was not
        // read leaves the invoices unchecked, one that is not there leaves them without items.
        if (headers && !headers->itemsChecked) {
            FileFindings file { headers->shape, headers->result, &m_limits, {} };
            const QString items = headers == m_entries.get() ? layoutNotasEntFilho().fileName
                                                             : layoutNotasSaiFilho().fileName;
            // The export writes no header file without its items: one missing from the folder
            // leaves every invoice without items in the set as sent.
            if (inFolder.contains(items))
                file.addFileIssue(CheckSeverity::Warning,
                    QStringLiteral("%1 não verificado: as notas não foram conferidas com os itens")
                        .arg(items));
            else
                file.addFileIssue(CheckSeverity::Error,
                    QStringLiteral("%1 ausente: as notas deste arquivo ficam sem nenhum item").arg(items));
        }
    }
    reportMixedPeriods();
}

} // namespace agregar::exporting::filecheck
