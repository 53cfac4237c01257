#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace agregar::erp {

// How createDemoDatabase builds the demo ERP database. Documented defaults: the demo account is
// user "demo" with password "demo"; a second account, user "auditor" with password "auditor",
// works with another set of companies.
struct DemoOptions
{
    QString path;
    int scale = 1; // 1 is small; every amount of data grows linearly with it
    quint64 seed = 1;
    QString user = QStringLiteral("demo");
    QString password = QStringLiteral("demo");
    QString rolePassword; // the role VORTA_USER's password, as the module is configured
    QDate firstMonth = QDate(2024, 10, 1); // invoices fill this month and the two after it
    bool replaceExisting = false;
};

struct DemoCompany
{
    int code = 0;
    QString name;
    QStringList months; // "yyyy-mm" of each month holding sales or entry invoices, in order
    bool demoUserAllowed = false;
};

struct DemoSummary
{
    QString path;
    QString user;
    QList<DemoCompany> companies;
};

// Writes a new SQLite ERP database (createSchema) with deterministic data drawn from the seed.
// The AGREGAR product table is left empty. An existing file is refused unless replaceExisting.
// Throws AgregarError (bad options), FileError, DatabaseError.
DemoSummary createDemoDatabase(const DemoOptions &options);

// The AGREGAR codes that the demo products link to; the sample state file holds every one.
QList<int> demoAgregarCodes();

// Links the demo products to the AGREGAR rows of their codes, once the table has been loaded
// (by importing the sample state file). In each company's latest month every product that moved
// ends up linked; products of discontinued lines, sold only in earlier months, and products
// whose code the table lacks stay unlinked. Returns the number of products linked.
// Throws DatabaseError.
int linkDemoProducts(QSqlDatabase &db);

// A plain, printable description of the demo database: file, demo user, companies and months.
QString demoSummaryText(const DemoSummary &summary);

} // namespace agregar::erp
