/*
 * Exports the same ERP data over two routes, Qt's SQLite driver and Qt's ODBC driver, and requires
 * identical files from both. Around that comparison stand narrower checks of column types,
 * snapshots, session preparation, statements sent with Oracle as the target, and the text of
 * connection errors. initTestCase has to succeed first: it builds the databases, writes the ODBC
 * configuration and sets the environment variables the other tests depend on. Most tests then get
 * a logged-in library from session() and use the fixture's own connection to change or inspect the
 * data behind it. Several tests reuse the table VORTA__CLAUSULA_IN, so they delete their keys
 * before inserting.
 */
#include "base/AgregarError.h"
#include "db/DatabaseConnection.h"
#include "db/ReadSnapshot.h"
#include "db/SqlStatement.h"
#include "erp/DemoDatabase.h"
#include "erp/ErpSchema.h"
#include "export/ApuracaoAgregarCarnes.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "host/U_VORTA7.h"
#include "products/ProdutoAgregarImportacao.h"
#include "support/ErpFixture.h"
#include "verify/CheckReport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>

using namespace agregar;
using namespace agregar::db;
using namespace agregar::exporting;
using agregar::testing::ErpFixture;

// Lets DriverSettings travel inside a QVariant, which is how QTest stores a data column. The macro
// specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(agregar::db::DriverSettings)

namespace {

// The extension is built beside the programs.
const QString kRoutinesExtension = AGREGAR_BINARY_DIR "/bin/libagregar_routines.so";
// This name is the section header in odbcinst.ini, the Driver entry in odbc.ini and the driver
// named by throughDriverName(). The three have to agree or the driver manager cannot find the
// library.
const QString kOdbcDriverName = "AGREGAR SQLite3";
// Section header in odbc.ini. The wrong-password row further down spells the same text out in its
// expected message, so a change here has to be made there too.
const QString kDataSource = "AGREGAR_ERP";

// Candidates are prepended, so a multiarch folder such as /usr/lib/x86_64-linux-gnu/odbc is tried
// before the two fixed paths. An empty result means that no candidate exists, and initTestCase
// turns it into a skip.
QString sqliteOdbcDriverLibrary()
{
    QStringList candidates { "/usr/lib/odbc/libsqlite3odbc.so", "/usr/local/lib/libsqlite3odbc.so" };
    for (const QString &multiarch : QDir("/usr/lib").entryList({ "*-linux-gnu*" }, QDir::Dirs))
        candidates.prepend("/usr/lib/" + multiarch + "/odbc/libsqlite3odbc.so");
    for (const QString &candidate : candidates) {
        if (QFile::exists(candidate))
            return candidate;
    }
    return QString();
}

// QVERIFY returns from this helper only: a failure to open is recorded, but the caller carries on.
// The file is closed, and so flushed, when the QFile goes out of scope, before anything reads the
// configuration.
void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Answers Yes to the confirmation and records the closing message.
class AcceptingUi : public ExportUserInterface
{
public:
    // exportFiles() prints these when a run ends without files, which makes them the first place
    // to look for the reason.
    QStringList messages;

    bool confirmExport() override { return true; }
    // Declining keeps the run from turning into product configuration, which has no window here.
    bool askConfigureProducts(const QList<ProductWithoutAgregar> &) override { return false; }
    void showMessage(MessageKind, const QString &text) override { messages << text; }
    void setProgressCaption(const QString &) override { }
    void hideProgress() override { }
    void focusField(ExportField) override { }
    void openProductConfiguration(double, const QDate &, const QDate &) override { }
    // The check the window and the command line make of the files in place.
    QString checkFilesInPlace(const QString &folder) override
    {
        // The real verification runs here rather than a stub, so both routes also pass through the
        // check of the written files.
        return verify::checkErrorsNotice(verify::checkAgregarFolder(folder));
    }
};

DriverSettings driverOnly(DriverChoice driver)
{
    DriverSettings settings;
    settings.driver = driver;
    return settings;
}

// With no driver name set, the session's server value is taken as a data source name. The target
// has to be given because QODBC alone does not tell which SQL dialect the far end speaks.
DriverSettings throughDataSource()
{
    DriverSettings settings = driverOnly(DriverChoice::Odbc);
    settings.odbcTarget = OdbcTarget::Sqlite;
    return settings;
}

// The connection-string form: the driver by name, the file as the server attribute, the
// routines loaded through the connection's own attributes.
DriverSettings throughDriverName()
{
    DriverSettings settings = throughDataSource();
    settings.odbcDriver = kOdbcDriverName;
    // The session's server value, a file path in this form, is sent under this attribute. Database
    // and LoadExt are the same keys that writeOdbcConfiguration() puts in odbc.ini for the data
    // source form.
    settings.odbcServerAttribute = "Database";
    settings.odbcAttributes = "LoadExt=" + kRoutinesExtension;
    return settings;
}

DriverSettings directSqlite()
{
    return driverOnly(DriverChoice::Sqlite);
}

// One export to run over both routes. The ODBC session connects to server and the direct one to
// path, and both must lead to the same database file: for the fixture they are a data source name
// and a file, for the demo the same file twice.
struct ExportCase
{
    QString server;
    QString path;
    QString user;
    QString password;
    double company = 0;
    QDate start;
    QDate end;
};

} // namespace

Q_DECLARE_METATYPE(ExportCase)

// The route to Oracle through Qt's ODBC driver, exercised for real: QODBC, the unixODBC driver
// manager and the SQLite ODBC driver, to ERP databases that have the ERP routines loaded as an
// extension. What the export writes must not depend on the route.
class OdbcExportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir odbcFolder;
    // Held by pointer because both are built in initTestCase, and only once the drivers are known
    // to be installed.
    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<QTemporaryDir> demoFolder;
    ExportCase fixtureCase;
    ExportCase demoCase;

    // Returns a library that is already logged in. Role password and driver settings are set
    // before DBSyncXE, which makes the connection and prepares the session with them. A failed
    // login or role surfaces as DatabaseError, which the error tests catch. The default company 7
    // is what sessionPreparationReachesTheServer() expects to read back.
    std::unique_ptr<TGlobal_Library> session(const DriverSettings &settings, const QString &server,
        const QString &user, const QString &password, const QString &rolePassword = ErpFixture::kRolePassword)
    {
        auto library = std::make_unique<TGlobal_Library>(FormatSettings::brazilian());
        library->setRolePassword(rolePassword);
        library->DBXConnection().setDriverSettings(settings);
        // The three-argument arg() replaces all markers in one pass, so a value that itself
        // contains %1 or %2 is not expanded again.
        library->DBSyncXE(ParameterBlock::fromText(
            QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\nDEFAULT COMPANY=7\n")
                .arg(server, user, password)));
        return library;
    }

    // Runs one export into a temporary folder and returns the contents by file name. Everything is
    // read into memory because the folder is deleted on return. An unsuccessful outcome only
    // prints a warning here; the caller notices it through the missing names.
    static QMap<QString, QByteArray> exportFiles(TGlobal_Library &library, const ExportCase &run)
    {
        QTemporaryDir out;
        AcceptingUi ui;
        ApuracaoAgregarCarnes exportRun(library.DBXConnection(), library.formatSettings(), ui);
        const ExportOutcome outcome
            = exportRun.run(ExportInputs { run.company, run.start, run.end, out.path() });
        if (outcome != ExportOutcome::FilesWritten)
            qWarning() << "export outcome" << int(outcome) << ui.messages;
        QMap<QString, QByteArray> files;
        for (const QString &name : QDir(out.path()).entryList(QDir::Files)) {
            QFile file(out.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                files.insert(name, file.readAll());
        }
        return files;
    }

    // Needs the fixture to exist already, since the data source points at its file.
    void writeOdbcConfiguration(const QString &driverLibrary)
    {
        writeFile(odbcFolder.filePath("odbcinst.ini"),
            QStringLiteral("[%1]\nDriver=%2\n").arg(kOdbcDriverName, driverLibrary));
        writeFile(odbcFolder.filePath("odbc.ini"),
            QStringLiteral("[%1]\nDriver=%2\nDatabase=%3\nLoadExt=%4\n")
                .arg(kDataSource, kOdbcDriverName, fixture->path(), kRoutinesExtension));
        // unixODBC looks for odbcinst.ini in the ODBCSYSINI folder and takes ODBCINI as the path
        // of the user's odbc.ini. Setting both before the first ODBC connection makes it use the
        // files just written instead of the machine's own.
        qputenv("ODBCSYSINI", odbcFolder.path().toUtf8());
        qputenv("ODBCINI", odbcFolder.filePath("odbc.ini").toUtf8());
    }

    // Builds the demo database, imports the sample products through a direct session and links
    // them, then sets demoCase from the first company that the demo user may open and that has at
    // least one month.
    void createDemoDatabase()
    {
        demoFolder = std::make_unique<QTemporaryDir>();
        erp::DemoOptions options;
        options.path = demoFolder->filePath("demo.db");
        // session() logs in with the fixture's role password unless told otherwise, so the demo
        // database has to be created with the same one.
        options.rolePassword = ErpFixture::kRolePassword;
        const erp::DemoSummary summary = erp::createDemoDatabase(options);
        auto library = session(directSqlite(), options.path, options.user, options.password);
        products::ProdutoAgregarImportacao(library->DBXConnection())
            .run(AGREGAR_SOURCE_DIR "/data/produtos_agregar_exemplo.csv");
        QSqlDatabase db = library->DBXConnection().database();
        erp::linkDemoProducts(db);
        for (const erp::DemoCompany &company : summary.companies) {
            if (company.demoUserAllowed && !company.months.isEmpty()) {
                // Months are texts such as "2026-02". Adding "-01" gives 2026-02-01 as the start;
                // a month later less one day gives 2026-02-28 as the end, whatever the month's
                // length.
                const QDate month = QDate::fromString(company.months.last() + "-01", "yyyy-MM-dd");
                demoCase = ExportCase { options.path, options.path, options.user, options.password,
                    double(company.code), month, month.addMonths(1).addDays(-1) };
                return;
            }
        }
        QFAIL("the demo database has no company with invoices for its user");
    }

private slots:
    void initTestCase()
    {
        const QString driverLibrary = sqliteOdbcDriverLibrary();
        // A skip in initTestCase skips the whole class, so a machine without the ODBC packages
        // reports no failure. The test comes before anything is created.
        if (!QSqlDatabase::isDriverAvailable("QODBC") || driverLibrary.isEmpty())
            QSKIP("Qt's ODBC driver or the SQLite ODBC driver is not installed (Debian packages "
                  "libqt6sql6-odbc, "
                  "unixodbc and libsqliteodbc; scripts/bootstrap.sh installs them)");
        // A missing extension fails instead of skipping, because it comes from this project's own
        // build and not from an installed package.
        QVERIFY2(QFile::exists(kRoutinesExtension), qPrintable(kRoutinesExtension));
        // unixODBC loads and unloads its installer library around each connection and leaves that
        // library's allocations behind; kept loaded, they stay reachable for the leak checker.
        dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
        // Company 1 is the one exported and company 7 is the default that session() asks for, so
        // the fixture needs both.
        fixture = std::make_unique<ErpFixture>(QList<int> { 1, 7 });
        fixture->runScript(QStringLiteral(AGREGAR_SMALL_ERP_SQL));
        writeOdbcConfiguration(driverLibrary);
        fixtureCase = ExportCase { kDataSource, fixture->path(), ErpFixture::kUser, ErpFixture::kPassword, 1,
            QDate(2026, 3, 1), QDate(2026, 3, 31) };
        createDemoDatabase();
    }

    void cleanupTestCase()
    {
        // After a skip both pointers are still null, and reset() accepts that.
        fixture.reset();
        demoFolder.reset();
    }

    // The two rows cover both ways of naming an ODBC connection, each with a different database: a
    // configured data source for the fixture, and driver plus file path for the demo.
    void exportIsTheSameThroughOdbc_data()
    {
        QTest::addColumn<ExportCase>("run");
        QTest::addColumn<DriverSettings>("odbc");
        QTest::newRow("small fixture through a DSN") << fixtureCase << throughDataSource();
        QTest::newRow("demo database through the driver's name") << demoCase << throughDriverName();
    }

    void exportIsTheSameThroughOdbc()
    {
        QFETCH(ExportCase, run);
        QFETCH(DriverSettings, odbc);
        const auto direct = session(directSqlite(), run.path, run.user, run.password);
        const auto throughOdbc = session(odbc, run.server, run.user, run.password);
        // Without this check the test could pass by comparing the SQLite driver with itself.
        QCOMPARE(throughOdbc->DBXConnection().driverName(), QString("QODBC"));
        QVERIFY(throughOdbc->DBXConnection().usesSqliteDialect());

        const QMap<QString, QByteArray> expected = exportFiles(*direct, run);
        const QMap<QString, QByteArray> actual = exportFiles(*throughOdbc, run);
        // Comparing with a fixed list keeps two empty results from counting as equal. QMap sorts
        // its keys by character code, so the list has to follow that order: NOTASEN1 comes before
        // NOTASENT because digits sort before letters.
        QCOMPARE(expected.keys(),
            (QStringList { "EMPRESAS.TXT", "NOTASEN1.TXT", "NOTASENT.TXT", "NOTASSA1.TXT", "NOTASSAI.TXT",
                "PRODFRIG.TXT" }));
        QCOMPARE(actual.keys(), expected.keys());
        for (const QString &name : expected.keys())
            QVERIFY2(actual.value(name) == expected.value(name), qPrintable(name));
    }

    // Also supplies the rows for snapshotHoldsOverBothRoutes().
    void valuesAreTheSameOverBothRoutes_data()
    {
        QTest::addColumn<DriverSettings>("settings");
        QTest::addColumn<QString>("server");
        QTest::newRow("QSQLITE") << directSqlite() << fixture->path();
        QTest::newRow("QODBC") << throughDataSource() << kDataSource;
    }

    // Reads two prepared rows over one route and compares each column in type as well as value.
    // Both data rows are held to the same expected list, which is what proves the routes equal.
    void valuesAreTheSameOverBothRoutes()
    {
        QFETCH(DriverSettings, settings);
        QFETCH(QString, server);
        const QDateTime clock(QDate(2026, 4, 2), QTime(9, 30, 15));
        // The test runs once per route on the same database, so the rows of the previous run have
        // to go first.
        fixture->exec("DELETE FROM VORTA__CLAUSULA_IN WHERE CHAVE IN (123456789012, 90)");
        fixture->exec("INSERT INTO VORTA__CLAUSULA_IN (CHAVE, NUMERO, CARACTER, DATA) VALUES "
                      "(123456789012, 2.5, '0500', '2026-03-01 00:00:00'), (90, 3.5, NULL, NULL)");
        QSqlDatabase admin = fixture->admin();
        // SYSDATE is part of the query, and only a fixed clock gives it a value that can be
        // written into the expected rows.
        erp::setServerClockFixed(admin, clock);
        const auto library = session(settings, server, ErpFixture::kUser, ErpFixture::kPassword);
        // MISTO is whole in the first row and fractional in the second; DOBRO is a whole real.
        SqlStatement statement(library->DBXConnection(),
            { "SELECT CHAVE, NUMERO, CARACTER, DATA, SYSDATE AS AGORA,",
                "       nvl(to_number(CARACTER), NUMERO) AS MISTO, NUMERO * 2 AS DOBRO,",
                "       :numero * 1 AS VEZES, :texto AS TEXTO, :dia AS DIA, '?' AS SINAL",
                "FROM VORTA.CLAUSULA_IN WHERE CHAVE IN (123456789012, :chave) ORDER BY CHAVE DESC" });
        // Binds are matched without regard to case: NUMERO here fills :numero in the text. The
        // question marks in the bound text and in the literal '?' must come back unchanged and not
        // be taken for ODBC parameter markers.
        statement.bindDouble("NUMERO", 2.0);
        statement.bindString("TEXTO", "d'água ?");
        statement.bindDate("DIA", QDate(2026, 3, 1));
        statement.bindDouble("CHAVE", 90);
        statement.open();
        // Takes over the digits of the clock and labels them UTC without converting, so 09:30:15
        // stays 09:30:15 in any time zone. QDateTime compares moments, so a local time here would
        // differ on most machines.
        const QDateTime now(clock.date(), clock.time(), Qt::UTC);
        const QDateTime firstOfMarch(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
        const QVariantList bound { 2.0, "d'água ?", firstOfMarch, "?" };
        // In the first row to_number('0500') gives MISTO the integer 500; in the second CARACTER
        // is null, so nvl falls back to 3.5. DOBRO is 2.5 * 2 = 5.0 and must stay a double. The
        // key 123456789012 does not fit 32 bits and is expected as qlonglong, while 90 is expected
        // as int.
        const QList<QVariantList> expected {
            QVariantList { qlonglong(123456789012), 2.5, "0500", firstOfMarch, now, 500, 5.0 } + bound,
            QVariantList { 90, 3.5, QVariant(), QVariant(), now, 3.5, 7.0 } + bound
        };
        for (const QVariantList &row : expected) {
            QVERIFY(!statement.eof());
            for (int column = 0; column < row.size(); ++column) {
                const QVariant value = statement.value(column);
                // Types are compared separately because QVariant treats an integer 5 and a double
                // 5.0 as equal.
                QCOMPARE(value.typeId(), row.at(column).typeId());
                QCOMPARE(value, row.at(column));
            }
            statement.next();
        }
        QVERIFY(statement.eof());
        erp::setServerClockFixed(admin, QDateTime());
    }

    // A run reads one moment of the database over either route: a row another connection commits
    // meanwhile shows only once the snapshot ends.
    void snapshotHoldsOverBothRoutes_data() { valuesAreTheSameOverBothRoutes_data(); }

    void snapshotHoldsOverBothRoutes()
    {
        QFETCH(DriverSettings, settings);
        QFETCH(QString, server);
        fixture->exec("DELETE FROM VORTA__CLAUSULA_IN WHERE CHAVE = 91");
        const auto library = session(settings, server, ErpFixture::kUser, ErpFixture::kPassword);
        // Opens a new statement on each call, so every count is a fresh read on the session's
        // connection and not a kept result.
        const auto rows = [&library] {
            SqlStatement count(
                library->DBXConnection(), { "SELECT count(*) AS N FROM VORTA.CLAUSULA_IN WHERE CHAVE = 91" });
            count.open();
            return count.value(0).toInt();
        };
        {
            // The inner block sets the snapshot's lifetime: it ends at the closing brace. The
            // insert goes through the fixture's connection, so the count stays 0 inside the block
            // and becomes 1 after it.
            const ReadSnapshot snapshot(library->DBXConnection());
            QCOMPARE(rows(), 0);
            fixture->exec("INSERT INTO VORTA__CLAUSULA_IN (CHAVE, NUMERO) VALUES (91, 1)");
            QCOMPARE(rows(), 0);
        }
        QCOMPARE(rows(), 1);
    }

    // The SQLite ODBC driver runs a routine called through a SELECT only as its row is fetched: the
    // session preparation and SetEmpresa must reach the server all the same, and a wrong role
    // password must stop the session.
    void sessionPreparationReachesTheServer()
    {
        const auto library
            = session(throughDataSource(), kDataSource, ErpFixture::kUser, ErpFixture::kPassword);
        QCOMPARE(vorta7::GetEmpresa(library->DBXConnection()), QVariant(7));
        library->SetEmpresa(1);
        QCOMPARE(vorta7::GetEmpresa(library->DBXConnection()), QVariant(1));
        // QFAIL is reached only if session() returns normally. ORA-01979 is Oracle's error for a
        // wrong role password, and the text must not repeat the password that was tried.
        try {
            session(
                throughDataSource(), kDataSource, ErpFixture::kUser, ErpFixture::kPassword, "papel-errado");
            QFAIL("the session was prepared with a wrong role password");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.text().contains("ORA-01979"), qPrintable(error.text()));
            QVERIFY(!error.text().contains("papel-errado"));
        }
    }

    // Declares the target to be Oracle while the SQLite driver still answers behind the data
    // source. Nothing adapts the SQL on this path, so the statements must be ones SQLite accepts
    // as they stand, and the table is written VORTA__CLAUSULA_IN instead of VORTA.CLAUSULA_IN.
    void oracleGetsStatementsAsWrittenWithNamedBinds()
    {
        DatabaseConnection connection;
        DriverSettings settings = throughDataSource();
        settings.odbcTarget = OdbcTarget::Oracle;
        connection.setDriverSettings(settings);
        connection.setDatabaseName(kDataSource);
        connection.open();
        QVERIFY(!connection.usesSqliteDialect());

        // Unquoted lower-case aliases stay as written: the dialect adapter would upper-case them.
        SqlStatement query(
            connection, { "SELECT :valor * 2 AS dobro, :texto AS texto, :valor AS valor FROM DUAL" });
        // One call fills both places where :valor occurs: the first column gives 1.25 * 2 = 2.5
        // and the third 1.25. Looking up "DOBRO" also finds the column named dobro, so column
        // names ignore case as binds do.
        query.bindDouble("VALOR", 1.25);
        query.bindString("texto", "abc");
        query.open();
        QCOMPARE(query.columnName(0), QString("dobro"));
        QCOMPARE(query.value("DOBRO"), QVariant(2.5));
        QCOMPARE(query.value("TEXTO"), QVariant("abc"));
        QCOMPARE(query.value("VALOR"), QVariant(1.25));

        SqlStatement insert(
            connection, { "INSERT INTO VORTA__CLAUSULA_IN (CHAVE, CARACTER) VALUES (:chave, :texto)" });
        insert.bindInteger("CHAVE", 91);
        insert.bindString("TEXTO", "gravado");
        insert.execute();
        // Read back over the fixture's own connection, so the row is found only if execute() left
        // it committed.
        QCOMPARE(
            fixture->scalar("SELECT CARACTER FROM VORTA__CLAUSULA_IN WHERE CHAVE = 91"), QVariant("gravado"));
        fixture->exec("DELETE FROM VORTA__CLAUSULA_IN WHERE CHAVE = 91");
    }

    void connectionErrorsNameDriverServerAndCause_data()
    {
        QTest::addColumn<DriverSettings>("settings");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("fragments");
        DriverSettings oracleByName = driverOnly(DriverChoice::Odbc);
        // No such driver is registered in the temporary odbcinst.ini, so the attempt fails in the
        // driver manager and no server is contacted.
        oracleByName.odbcDriver = "Oracle 21 ODBC driver";
        QTest::newRow("unknown data source") << driverOnly(DriverChoice::Odbc) << "ERP_NAO_CADASTRADO"
                                             << "segredo-1"
                                             << QStringList { "Data source name not found",
                                                    "(driver QODBC, servidor \"ERP_NAO_CADASTRADO\")" };
        QTest::newRow("ODBC driver not installed")
            << oracleByName << "//erp.example:1521/ERP"
            << "segredo-2"
            << QStringList { "Oracle 21 ODBC driver", "(driver QODBC, servidor \"//erp.example:1521/ERP\")" };
        // In an ODBC connection string a semicolon ends an attribute and a closing brace ends a
        // quoted value. The password has to arrive whole for the server to answer ORA-01017, its
        // refusal of the login, instead of some parsing error.
        QTest::newRow("wrong password, with separators")
            << throughDataSource() << kDataSource << "err;ada}"
            << QStringList { "ORA-01017", "(driver QODBC, servidor \"AGREGAR_ERP\")" };
        // The row is added only where QOCI is absent, since the automatic choice is expected to
        // fall to QODBC just in that case.
        if (!QSqlDatabase::isDriverAvailable("QOCI"))
            QTest::newRow("Oracle left to choose, without QOCI")
                << driverOnly(DriverChoice::Auto) << "ERP_PROD"
                << "segredo-3"
                << QStringList { "Data source name not found", "(driver QODBC, servidor \"ERP_PROD\")" };
    }

    // Each attempt must throw DatabaseError with every expected fragment in its text and without
    // the password, which is why each row uses a distinctive one.
    void connectionErrorsNameDriverServerAndCause()
    {
        QFETCH(DriverSettings, settings);
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(QStringList, fragments);
        try {
            session(settings, server, ErpFixture::kUser, password);
            QFAIL("the connection opened");
        } catch (const DatabaseError &error) {
            for (const QString &fragment : fragments)
                QVERIFY2(error.text().contains(fragment), qPrintable(error.text()));
            QVERIFY2(!error.text().contains(password), qPrintable(error.text()));
        }
    }
};

// Starts a QCoreApplication without a GUI, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(OdbcExportTest)
#include "test_odbc_export.moc"
