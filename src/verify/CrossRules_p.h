#pragma once

#include "verify/Findings_p.h"
#include "verify/KeyTable_p.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// The rules between the files of a folder: parties and products named by the invoices, items and
// their invoices, one month for the whole set.
namespace agregar::verify::filecheck {

// The keys the rules between lines and files read of a line, worked out once for it.
struct LineKeys
{
    // The digest of the invoice a line of invoices or items names: digestOf({ number and emission
    // date, party }); 0 when the line does not hold them whole. Two invoices of one number and
    // party on different dates are two invoices here (the comparison's key leaves the date out on
    // purpose: FileLayout::keyColumns).
    quint64 invoice = 0;
    quint64 document = 0; // the digest of the CNPJ/CPF
    int emissionDay = 0; // dayIn of the emission date
};

// unchanged: the fields with the same text as in the line before, whose keys are beforeKeys.
// Consecutive lines mostly name the same invoice (the items of one) and then share its keys.
LineKeys keysOf(
    const FileShape &shape, const ParsedLine &line, quint64 unchanged, const LineKeys &beforeKeys);

// The invoices of a header file and of its items in one store, resolved when the items were read:
// each header with or without items, each item with or without its header, the headers and the
// items repeated, the invoices counted.
struct Invoices
{
    explicit Invoices(qsizetype memoryRecords)
        : store(memoryRecords)
    {
    }

    KeyStore store;
    FileFindings *headers = nullptr; // none when only the items were checked
};

// A record of one invoice in order of kind and repeat bits, those of equal ones in the order they
// came, which the index keeps.
struct GroupRecord
{
    quint32 key;
    quint32 index;
    quint32 line;
    bool operator<(const GroupRecord &other) const
    {
        return key != other.key ? key < other.key : index < other.index;
    }
};

// The months of one file's emission dates, with the first line of each.
struct MonthTally
{
    qint64 count = 0;
    qint64 firstLine = 0;
};

// Checks the files of a folder one after the other, in writing order, so that each file meets
// the keys of the files it refers to (parties, products, invoices) already collected.
class CrossRules
{
public:
    // inFolder: the files of the six the folder holds, checked or not.
    CrossRules(const CheckLimits &limits, const QStringList &inFolder);
    ~CrossRules();

    // Each file of the folder goes through startFile, checkLine for each of its lines that is not
    // empty, and endFile, which may leave findings pending on the file; then the folder through
    // finish.
    void startFile(FileFindings &file);
    void checkLine(FileFindings &file, const ParsedLine &line, const LineKeys &keys);
    void endFile(FileFindings &file);
    void finish();

private:
    bool isFile(const FileShape &shape, const format::FileLayout &layout) const
    {
        return shape.layout == &layout;
    }
    void checkReference(FileFindings &file, const ParsedLine &line, int field, quint64 digest,
        KeyTable &known, const format::FileLayout &reference, const QString &message);
    void checkRsRegistration(FileFindings &file, const ParsedLine &line, quint64 document);
    void addItem(const FileShape &shape, const ParsedLine &line, quint64 invoice, Invoices &invoices);
    void resolveInvoices(Invoices &invoices, FileFindings *items, const format::FileLayout &itemLayout);
    void suspectRepeats(const std::vector<KeyRecord> &records, size_t first, size_t end, Invoices &invoices,
        FileFindings *items);
    void tallyMonth(qint64 line, int emissionDay);
    void reportMixedPeriods();

    // What the file being read is, worked out once in startFile: every line asks.
    struct CurrentFile
    {
        bool companies = false;
        bool products = false;
        bool items = false;
        Invoices *invoices = nullptr; // of a file of invoices or items
    };

    const CheckLimits &m_limits;
    CurrentFile m_current;
    QStringList m_inFolder;
    KeyTable m_documents; // value: whether the party is of RS
    KeyTable m_products;
    bool m_companiesChecked = false;
    bool m_productsChecked = false;
    std::unique_ptr<Invoices> m_entries;
    std::unique_ptr<Invoices> m_sales;
    QList<std::pair<FileCheck *, QMap<int, MonthTally>>> m_months;
    int m_lastMonth = 0; // yyyymm of the file being read, 0 for none yet
    MonthTally *m_lastTally = nullptr;
    std::vector<GroupRecord> m_group; // the records of one invoice, reused
    QString m_lastValidRegistration; // of a party of RS
};

} // namespace agregar::verify::filecheck
