#include "verify/CrossRules_p.h"

#include <QDate>

#include <algorithm>

namespace agregar::verify::filecheck {

using namespace format;
namespace {

constexpr quint32 kIsRs = 1;
constexpr int kMostMonths = 240;

// What an invoice record of the store is: a header, an item, or an item under the first six
// digits of its longer number, which is all of it the header keeps.
constexpr quint32 kHeader = 0;
constexpr quint32 kItem = 1;
constexpr quint32 kItemCut = 2;
constexpr quint32 kKindMask = 3;
constexpr quint32 kLongNumber = 4; // an item whose number has more than six digits
// The top 24 bits tell repeats apart within an invoice: of the whole line for a header, of the item
// number for an item. Equal bits only make a suspicion, which the lines' text confirms.
constexpr int kRepeatShift = 8;

quint32 repeatBits(QStringView text)
{
    return quint32(digestOf(text) >> 40) << kRepeatShift;
}

// What a line of invoices holds after its number, date and party: headers of one invoice (one
// digest of those) tell their repeats apart by the rest.
QStringView afterParty(const FileShape &shape, const ParsedLine &line)
{
    const Slice document = line.fields.at(shape.document);
    return QStringView(line.text).sliced(document.start + document.length);
}

QString monthName(int month)
{
    return QStringLiteral("%1/%2").arg(month % 100, 2, 10, QLatin1Char('0')).arg(month / 100);
}

// The digest of the invoice under the first six digits of the line's longer number.
quint64 cutInvoiceDigest(const FileShape &shape, const ParsedLine &line)
{
    QString head = line.value(shape.number).left(6).toString();
    head += line.value(shape.emission);
    return digestAfter(digestAfter(0, digestOf(QStringView(head))), digestOf(line.value(shape.document)));
}

} // namespace

namespace {

// The number and the emission date as one run of the line: in every file of invoices they stand
// side by side, in this order, before the party. Null when the line does not hold the party whole.
QStringView invoiceHead(const FileShape &shape, const ParsedLine &line)
{
    if (shape.number < 0 || line.value(shape.document).isNull())
        return QStringView();
    Q_ASSERT(shape.emission == shape.number + 1 && shape.document == shape.emission + 1);
    const Slice number = line.fields.at(shape.number);
    const Slice emission = line.fields.at(shape.emission);
    return QStringView(line.text).mid(number.start, emission.start + emission.length - number.start);
}

} // namespace

LineKeys keysOf(const FileShape &shape, const ParsedLine &line, quint64 unchanged, const LineKeys &beforeKeys)
{
    const QStringView head = invoiceHead(shape, line);
    if (!head.isNull()) {
        const quint64 runFields
            = (quint64(1) << shape.number) | (quint64(1) << shape.emission) | (quint64(1) << shape.document);
        if ((unchanged & runFields) == runFields)
            return beforeKeys;
    }
    // The party's digest is the invoice's last part: it is hashed once.
    const quint64 document = digestOf(line.value(shape.document));
    const quint64 invoice = head.isNull() ? 0 : digestAfter(digestAfter(0, digestOf(head)), document);
    return { invoice, document, dayIn(line.value(shape.emission)) };
}

CrossRules::CrossRules(const CheckLimits &limits, const QStringList &inFolder)
    : m_limits(limits)
    , m_inFolder(inFolder)
    , m_documents(limits.referenceKeys)
    , m_products(limits.referenceKeys)
{
}

CrossRules::~CrossRules() = default;

void CrossRules::startFile(FileFindings &file)
{
    const FileShape &shape = *file.shape;
    m_months.append(std::pair(file.result, QMap<int, MonthTally>()));
    m_lastMonth = 0;
    m_current = {};
    if (isFile(shape, layoutEmpresas())) {
        m_current.companies = true;
        m_companiesChecked = true;
        return;
    }
    if (isFile(shape, layoutProdutos())) {
        m_current.products = true;
        m_productsChecked = true;
        return;
    }
    const auto absent = [&file](const FileLayout &reference, const QString &what) {
        file.addFileIssue(
            CheckSeverity::Warning, QStringLiteral("%1 ausente: %2").arg(reference.fileName, what));
    };
    if (!m_companiesChecked)
        absent(layoutEmpresas(), QStringLiteral("o campo cnpjcpf não foi conferido com ele"));
    const bool entryItems = isFile(shape, layoutNotasEntFilho());
    const bool saleItems = isFile(shape, layoutNotasSaiFilho());
    if ((entryItems || saleItems) && !m_productsChecked)
        absent(layoutProdutos(), QStringLiteral("o campo codigo_produto não foi conferido com ele"));
    if (isFile(shape, layoutNotasEnt()) || isFile(shape, layoutNotasSai())) {
        std::unique_ptr<Invoices> &invoices = isFile(shape, layoutNotasEnt()) ? m_entries : m_sales;
        invoices = std::make_unique<Invoices>(m_limits.memoryRecords);
        invoices->headers = &file;
        m_current.invoices = invoices.get();
        return;
    }
    std::unique_ptr<Invoices> &invoices = entryItems ? m_entries : m_sales;
    const FileLayout &headerLayout = entryItems ? layoutNotasEnt() : layoutNotasSai();
    if (!invoices) {
        // The sales statements share their filters, so an export never writes sales items without
        // their headers. The entry headers also join the producers' invoices, which the items do not:
        // an export may leave entry items without headers.
        if (saleItems && !m_inFolder.contains(headerLayout.fileName))
            file.addFileIssue(CheckSeverity::Error,
                QStringLiteral("%1 ausente: os itens deste arquivo ficam sem nenhuma nota")
                    .arg(headerLayout.fileName));
        else
            absent(headerLayout, QStringLiteral("os itens não foram conferidos com as notas"));
        invoices = std::make_unique<Invoices>(m_limits.memoryRecords);
    }
    m_current.invoices = invoices.get();
    m_current.items = true;
}

void CrossRules::endFile(FileFindings &file)
{
    const FileShape &shape = *file.shape;
    if (isFile(shape, layoutNotasEntFilho())) {
        resolveInvoices(*m_entries, &file, layoutNotasEntFilho());
        m_entries.reset();
    }
    if (isFile(shape, layoutNotasSaiFilho())) {
        resolveInvoices(*m_sales, &file, layoutNotasSaiFilho());
        m_sales.reset();
    }
}

void CrossRules::checkLine(FileFindings &file, const ParsedLine &line, const LineKeys &keys)
{
    const FileShape &shape = *file.shape;
    tallyMonth(line.number, keys.emissionDay);
    if (m_current.companies) {
        const QStringView document = line.value(shape.document);
        if (!document.isNull()) {
            const bool rs = line.value(shape.state) == QLatin1String("RS");
            if (!m_documents.insert(keys.document, rs ? kIsRs : 0))
                file.addFileIssue(CheckSeverity::Error,
                    QStringLiteral(
                        "mais de %1 CNPJ/CPF diferentes: além do que a verificação guarda na memória; "
                        "os demais arquivos não podem ser conferidos com este")
                        .arg(m_documents.capacity()));
        }
        checkRsRegistration(file, line, 0);
        return;
    }
    if (m_current.products) {
        const QStringView code = line.value(shape.product);
        if (!code.isNull() && !m_products.insert(digestOf(code), 0))
            file.addFileIssue(CheckSeverity::Error,
                QStringLiteral("mais de %1 produtos diferentes: além do que a verificação guarda na memória; "
                               "os itens não podem ser conferidos com este arquivo")
                    .arg(m_products.capacity()));
        return;
    }
    checkRsRegistration(file, line, keys.document);
    if (m_companiesChecked)
        checkReference(file, line, shape.document, keys.document, m_documents, layoutEmpresas(),
            QStringLiteral("CNPJ/CPF ausente do %1"));
    if (m_current.items && m_productsChecked)
        checkReference(file, line, shape.product, digestOf(line.value(shape.product)), m_products,
            layoutProdutos(), QStringLiteral("produto ausente do %1"));
    if (keys.invoice == 0 || !m_current.invoices)
        return;
    if (m_current.items)
        addItem(shape, line, keys.invoice, *m_current.invoices);
    else
        m_current.invoices->store.add(
            keys.invoice, lineValue(line.number), kHeader | repeatBits(afterParty(shape, line)));
}

// Every value of the column must appear in the reference file.
void CrossRules::checkReference(FileFindings &file, const ParsedLine &line, int field, quint64 digest,
    KeyTable &known, const FileLayout &reference, const QString &message)
{
    const QStringView value = line.value(field);
    if (value.isNull() || known.overflowed() || known.find(digest))
        return;
    const QString column = file.shape->fields.at(field).column;
    file.addFieldIssue(line, field, error(message.arg(reference.fileName)),
        QStringLiteral("campo %1 ausente do %2").arg(column, reference.fileName));
}

// The party's state comes from its own line in the companies file, from there for the others.
void CrossRules::checkRsRegistration(FileFindings &file, const ParsedLine &line, quint64 document)
{
    const FileShape &shape = *file.shape;
    if (shape.registration < 0 || line.value(shape.registration).isNull())
        return;
    bool rs = false;
    if (shape.state >= 0) {
        rs = line.value(shape.state) == QLatin1String("RS");
    } else if (m_companiesChecked) {
        const quint32 *party = m_documents.find(document);
        rs = party && (*party & kIsRs);
    }
    if (!rs)
        return;
    // Consecutive lines mostly name the same party: a registration found valid is not checked again.
    const QStringView registration = line.value(shape.registration);
    if (sameText(registration, m_lastValidRegistration))
        return;
    if (const MaybeFinding finding = rsRegistrationFinding(registration))
        file.addFieldIssue(line, shape.registration, *finding, QStringLiteral("inscrição estadual do RS"));
    else
        m_lastValidRegistration = registration.toString();
}

// The header keeps six digits of a longer number; its items keep them all, so such an item is also
// looked for under the first six.
void CrossRules::addItem(const FileShape &shape, const ParsedLine &line, quint64 invoice, Invoices &invoices)
{
    const bool longNumber = line.value(shape.number).size() > 6;
    const quint32 number = lineValue(line.number);
    invoices.store.add(
        invoice, number, kItem | (longNumber ? kLongNumber : 0) | repeatBits(line.value(shape.itemNumber)));
    if (longNumber)
        invoices.store.add(cutInvoiceDigest(shape, line), number, kItemCut);
}

// Headers, or items, of one invoice with equal repeat bits: each after the first is a suspected
// repeat of it, a header of a whole line, an item of its key.
void CrossRules::suspectRepeats(
    const std::vector<KeyRecord> &records, size_t first, size_t end, Invoices &invoices, FileFindings *items)
{
    if (end - first < 2)
        return;
    m_group.clear();
    for (size_t i = first; i < end; ++i) {
        const quint32 kind = records[i].tag & kKindMask;
        if (kind != kItemCut)
            m_group.push_back(
                { (records[i].tag & ~((1u << kRepeatShift) - 1)) | kind, quint32(i), records[i].line });
    }
    const auto repeats = [&](const GroupRecord &first, const GroupRecord &later) {
        FileFindings *file = (first.key & kKindMask) == kHeader ? invoices.headers : items;
        file->addPending({ later.line, first.line, Revisit::Repeat });
    };
    // Nearly every invoice is a header and a few items: compared two by two, each record with the
    // first of its key, rather than put in order.
    constexpr size_t kFewRecords = 8;
    if (m_group.size() <= kFewRecords) {
        for (size_t later = 1; later < m_group.size(); ++later) {
            const auto first = std::find_if(m_group.cbegin(), m_group.cbegin() + qsizetype(later),
                [&](const GroupRecord &each) { return each.key == m_group[later].key; });
            if (first != m_group.cbegin() + qsizetype(later))
                repeats(*first, m_group[later]);
        }
        return;
    }
    std::sort(m_group.begin(), m_group.end());
    for (size_t run = 0; run < m_group.size();) {
        size_t next = run + 1;
        for (; next < m_group.size() && m_group[next].key == m_group[run].key; ++next)
            repeats(m_group[run], m_group[next]);
        run = next;
    }
}

// Headers and items of one invoice meet under one digest. A header without items is what a file
// cut at a line end leaves behind; an item without its header is told at the item.
void CrossRules::resolveInvoices(Invoices &invoices, FileFindings *items, const FileLayout &itemLayout)
{
    qint64 headerCount = 0;
    qint64 itemCount = 0;
    QList<quint32> longOrphans; // items of a longer number without a header under it
    QList<quint32> cutMatched; // items of a longer number with a header under its first six digits
    invoices.store.resolve([&](const std::vector<KeyRecord> &records) {
        for (size_t first = 0; first < records.size();) {
            size_t end = first;
            bool header = false;
            bool item = false;
            bool cut = false;
            while (end < records.size() && records.at(end).digest == records.at(first).digest) {
                const quint32 kind = records.at(end).tag & kKindMask;
                header |= kind == kHeader;
                item |= kind == kItem;
                cut |= kind == kItemCut;
                ++end;
            }
            headerCount += header ? 1 : 0;
            itemCount += item ? 1 : 0;
            suspectRepeats(records, first, end, invoices, items);
            for (size_t i = first; i < end; ++i) {
                const KeyRecord &record = records.at(i);
                const quint32 kind = record.tag & kKindMask;
                if (kind == kHeader && !item && !cut && items)
                    invoices.headers->addLineIssue(QStringLiteral("notas sem itens"), CheckSeverity::Error,
                        record.line,
                        QStringLiteral("nota sem nenhum item no %1 (arquivo de itens cortado?)")
                            .arg(itemLayout.fileName));
                if (kind == kItemCut && header)
                    cutMatched.append(record.line);
                if (kind == kItem && !header && invoices.headers) {
                    if (record.tag & kLongNumber)
                        longOrphans.append(record.line);
                    else
                        items->addPending({ record.line, 0, Revisit::ItemWithoutHeader });
                }
            }
            first = end;
        }
    });
    std::sort(cutMatched.begin(), cutMatched.end());
    // Only an item its whole number leaves without a header is told by its first six digits.
    for (const quint32 line : std::as_const(longOrphans)) {
        const bool cut = std::binary_search(cutMatched.cbegin(), cutMatched.cend(), line);
        items->addPending({ line, 0, cut ? Revisit::NumberCut : Revisit::ItemWithoutHeader });
    }
    if (invoices.headers) {
        invoices.headers->result->documents = headerCount;
        if (!invoices.headers->pending.isEmpty())
            invoices.headers->revisit(*invoices.headers);
    }
    if (items)
        items->result->documents = itemCount;
}

void CrossRules::tallyMonth(qint64 line, int emissionDay)
{
    if (emissionDay == 0)
        return;
    const int month = emissionDay / 100;
    // Lines come mostly month by month: the tally of the last month is kept at hand.
    if (month != m_lastMonth) {
        QMap<int, MonthTally> &months = m_months.last().second;
        if (!months.contains(month) && months.size() >= kMostMonths)
            return;
        m_lastMonth = month;
        m_lastTally = &months[month];
    }
    if (m_lastTally->count++ == 0)
        m_lastTally->firstLine = line;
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
    if (total.size() < 2)
        return;
    const auto common = std::max_element(total.cbegin(), total.cend());
    const int month = common.key();
    for (const auto &[result, months] : std::as_const(m_months)) {
        qint64 outside = 0;
        qint64 firstLine = 0;
        for (auto it = months.cbegin(); it != months.cend(); ++it) {
            if (it.key() == month)
                continue;
            outside += it.value().count;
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
        const bool wholeFile = !months.contains(month);
        file.addLineIssue(QStringLiteral("período"),
            wholeFile ? CheckSeverity::Error : CheckSeverity::Warning, firstLine,
            QStringLiteral("conjunto misturado: %1 com data de emissão fora de %2, o mês das demais notas%3")
                .arg(counted(outside, "linha", "linhas"), monthName(month),
                    wholeFile ? QStringLiteral("; o arquivo é de outro período") : QString()));
    }
}

void CrossRules::finish()
{
    for (std::unique_ptr<Invoices> *invoices : { &m_entries, &m_sales }) {
        if (!*invoices)
            continue;
        const bool entries = invoices == &m_entries;
        const QString items = entries ? layoutNotasEntFilho().fileName : layoutNotasSaiFilho().fileName;
        FileFindings &file = *(*invoices)->headers;
        // The export writes no header file without its items: one missing from the folder
        // leaves every invoice without items in the set as sent.
        if (m_inFolder.contains(items))
            file.addFileIssue(CheckSeverity::Warning,
                QStringLiteral("%1 não verificado: as notas não foram conferidas com os itens").arg(items));
        else
            file.addFileIssue(CheckSeverity::Error,
                QStringLiteral("%1 ausente: as notas deste arquivo ficam sem nenhum item").arg(items));
        resolveInvoices(**invoices, nullptr, entries ? layoutNotasEntFilho() : layoutNotasSaiFilho());
        invoices->reset();
    }
    reportMixedPeriods();
}

} // namespace agregar::verify::filecheck
