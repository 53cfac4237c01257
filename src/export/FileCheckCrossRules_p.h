#pragma once

#include "export/FileCheckFindings_p.h"
#include "export/FileCheckKeyTable_p.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <memory>
#include <utility>

// The rules between the files of a folder: parties and products named by the invoices, items and
// their invoices, one month for the whole set.
namespace agregar::exporting::filecheck {

// The invoices of a header file, each with its line and whether an item named it.
struct Headers
{
    explicit Headers(int capacity)
        : keys(capacity)
    {
    }

    KeyTable keys;
    FileCheck *result = nullptr;
    const FileShape *shape = nullptr;
    bool itemsChecked = false;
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
    explicit CrossRules(const CheckLimits &limits);

    // Each file of the folder goes through startFile, checkLine for each of its lines that is not
    // empty, and endFile; then the folder through finish.
    void startFile(FileFindings &file);
    void checkLine(FileFindings &file, const ParsedLine &line);
    void endFile(const FileShape &shape);
    // inFolder: the files of the six the folder holds, checked or not.
    void finish(const QStringList &inFolder);

private:
    bool isFile(const FileShape &shape, const FileLayout &layout) const
    {
        return shape.fileName == layout.fileName;
    }
    void checkReference(FileFindings &file, const ParsedLine &line, const QString &column, KeyTable &known,
        const FileLayout &reference, const QString &message);
    void checkRsRegistration(FileFindings &file, const ParsedLine &line);
    void checkItem(FileFindings &file, const ParsedLine &line, Headers &headers,
        const FileLayout &headerLayout, CheckSeverity severity);
    void reportHeadersWithoutItems(Headers &headers, const FileLayout &itemLayout);
    void tallyMonth(FileFindings &file, const ParsedLine &line);
    void reportMixedPeriods();

    const CheckLimits &m_limits;
    KeyTable m_documents; // value: whether the party is of RS
    KeyTable m_products;
    bool m_companiesChecked = false;
    bool m_productsChecked = false;
    std::unique_ptr<Headers> m_entries;
    std::unique_ptr<Headers> m_sales;
    QList<std::pair<FileCheck *, QMap<int, MonthTally>>> m_months;
};

} // namespace agregar::exporting::filecheck
