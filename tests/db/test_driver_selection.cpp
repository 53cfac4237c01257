/*
 * Follows the database settings from the module's file to the values read back, needing neither an
 * Oracle server nor an ODBC driver. Sections written to a temporary agregar.conf are read through
 * ModuleConfig::driverSettings; settings made by hand go to odbcConnectionString, whose text is
 * compared as it stands or taken apart by a small parser. Invented field descriptions go through
 * the column mapping of each route, and driver messages through the password mask. Two tests open
 * a DatabaseConnection that must fail and judge the error's text. AGREGAR_CONFIG holds for the
 * whole process, so cleanup removes it between tests.
 */
#include "base/AgregarError.h"
#include "db/ColumnValues_p.h"
#include "db/DatabaseConnection.h"
#include "db/SqlStatement.h"
#include "host/ModuleConfig.h"

#include <QDir>
#include <QFile>
#include <QSqlField>
#include <QTemporaryDir>
#include <QTest>

using namespace agregar;
using namespace agregar::db;

// QTest::addColumn and QFETCH pass row values through Qt's meta-type system; the macro has to
// stand outside every namespace, hence the fully qualified name.
Q_DECLARE_METATYPE(agregar::db::DriverSettings)
Q_DECLARE_METATYPE(QSqlField)

namespace {

// Reads a connection string as the ODBC grammar does: ATTRIBUTE=value pairs separated by ";", a
// value in braces running to the "}" that is not doubled. Used to check that what the module
// builds carries each value whole, whatever it holds.
QMap<QString, QString> parseConnectionString(const QString &text)
{
    // With PWD={a}}b;c};UID=u the brace opens a quoted value, the doubled brace adds one "}", the
    // ";" counts as text and the single "}" closes it: PWD is "a}b;c" and UID is "u".
    QMap<QString, QString> attributes;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype equals = text.indexOf(QLatin1Char('='), at);
        // A rest without "=" holds no further pair, so reading stops and that rest is dropped.
        if (equals < 0)
            break;
        // Keywords are upper-cased so that spellings differing only in case meet in one entry.
        const QString key = text.mid(at, equals - at).toUpper();
        QString value;
        at = equals + 1;
        if (at < text.size() && text.at(at) == QLatin1Char('{')) {
            for (++at; at < text.size(); ++at) {
                if (text.at(at) == QLatin1Char('}')) {
                    // Of a doubled brace the first is skipped and the second falls through to be
                    // added; a single one ends the value.
                    if (at + 1 < text.size() && text.at(at + 1) == QLatin1Char('}'))
                        ++at;
                    else
                        break;
                }
                value += text.at(at);
            }
            // Steps over the closing brace. If the value was never closed, the position ends one
            // past the text, which the size checks here and in the outer loop allow for.
            ++at;
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), at);
            // A length of -1 makes mid() take everything to the end, for a last value with no ";"
            // after it.
            value = text.mid(at, end < 0 ? -1 : end - at);
            at = end < 0 ? text.size() : end;
        }
        // The first of a repeated keyword wins, as in ODBC itself. A PWD smuggled in through the
        // server name comes before the real one, so it is the one kept and the comparison with the
        // true password fails.
        if (!attributes.contains(key))
            attributes.insert(key, value);
        if (at < text.size() && text.at(at) == QLatin1Char(';'))
            ++at;
    }
    return attributes;
}

// Sets the driver alone; the other settings keep the defaults of DriverSettings.
DriverSettings driverOnly(DriverChoice driver)
{
    DriverSettings settings;
    settings.driver = driver;
    return settings;
}

// Names an ODBC driver but leaves the server attribute and the target at their defaults, DBQ and
// Oracle, so the server is written as DBQ=.
DriverSettings oracleOdbc()
{
    DriverSettings settings;
    settings.driver = DriverChoice::Odbc;
    settings.odbcDriver = "Oracle 21 ODBC driver";
    return settings;
}

// Describes a result column as a driver would report it, without any query. The SQL type is ODBC's
// own number, such as 3 for DECIMAL or 12 for VARCHAR; rows that leave it at 0 give the mapping no
// such hint.
QSqlField column(int typeId, int length, int precision, int sqlType = 0)
{
    QSqlField field("C", QMetaType(typeId));
    field.setLength(length);
    field.setPrecision(precision);
    field.setSqlType(sqlType);
    return field;
}

} // namespace

// The temporary folder lives as long as the test object. It holds the one agregar.conf that the
// settings rows rewrite in turn, and nothing here creates the demo folder that the last test looks
// for inside it.
class DriverSelectionTest : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    // Not a slot, so QtTest does not run it as a test. It must be called before
    // ModuleConfig::driverSettings, and truncating the file keeps a row from seeing the lines of
    // the row before.
    void useModuleSettings(const QByteArray &databaseSection)
    {
        const QString path = folder.filePath("agregar.conf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[database]\n" + databaseSection);
        // Closing writes out the buffered bytes; the settings are read through a separate opening
        // of the file.
        file.close();
        qputenv("AGREGAR_CONFIG", path.toUtf8());
    }

private slots:
    // QtTest calls this after each row, failed ones included, so that no later test reads a file
    // left by an earlier one.
    void cleanup() { qunsetenv("AGREGAR_CONFIG"); }

    void settingsComeFromTheModuleFile_data()
    {
        // The two enums travel as int, which needs no meta-type declaration of their own.
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<int>("driver");
        QTest::addColumn<QString>("odbcDriver");
        QTest::addColumn<QString>("serverAttribute");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("target");
        QTest::newRow("defaults") << QByteArray() << int(DriverChoice::Auto) << ""
                                  << "DBQ"
                                  << "" << int(OdbcTarget::Oracle);
        QTest::newRow("Oracle through QOCI")
            << QByteArray("driver=Oracle\n") << int(DriverChoice::Oracle) << ""
            << "DBQ"
            << "" << int(OdbcTarget::Oracle);
        // The quotes keep the ";" within the value and are not part of the result. The target is
        // accepted in capitals too.
        QTest::newRow("SQLite through ODBC, quoted attributes")
            << QByteArray("driver=odbc\nodbc_driver=SQLite3 ODBC\nodbc_server_attribute=Database\n"
                          "odbc_attributes=\"LoadExt=/opt/agregar/libagregar_routines.so;Timeout=5000\"\n"
                          "odbc_target=SQLITE\n")
            << int(DriverChoice::Odbc) << "SQLite3 ODBC"
            << "Database"
            << "LoadExt=/opt/agregar/libagregar_routines.so;Timeout=5000" << int(OdbcTarget::Sqlite);
        // QSettings splits an unquoted INI value at its commas into a list; the text must come
        // back whole, commas included. The attributes are read even though the chosen driver is
        // not ODBC.
        QTest::newRow("unquoted commas keep their text")
            << QByteArray("driver=sqlite\nodbc_attributes=LoadExt=/a.so,/b.so\n") << int(DriverChoice::Sqlite)
            << ""
            << "DBQ"
            << "LoadExt=/a.so,/b.so" << int(OdbcTarget::Oracle);
    }

    void settingsComeFromTheModuleFile()
    {
        QFETCH(QByteArray, section);
        useModuleSettings(section);
        const DriverSettings settings = ModuleConfig::driverSettings();
        QTEST(int(settings.driver), "driver");
        QTEST(settings.odbcDriver, "odbcDriver");
        QTEST(settings.odbcServerAttribute, "serverAttribute");
        QTEST(settings.odbcAttributes, "attributes");
        QTEST(int(settings.odbcTarget), "target");
    }

    void anUnknownChoiceIsRefused_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("expected");
        QTest::newRow("driver")
            << QByteArray("driver=postgres\n")
            << "Valor inválido em agregar.conf: driver=postgres (use auto, sqlite, oracle, odbc).";
        QTest::newRow("target") << QByteArray("odbc_target=mysql\n")
                                << "Valor inválido em agregar.conf: odbc_target=mysql (use oracle, sqlite).";
    }

    // The whole message is compared, since it must name the file, the key, the rejected value and
    // the choices that would be accepted.
    void anUnknownChoiceIsRefused()
    {
        QFETCH(QByteArray, section);
        QFETCH(QString, expected);
        useModuleSettings(section);
        try {
            ModuleConfig::driverSettings();
            // Reached only if nothing was thrown.
            QFAIL("an unknown choice was taken");
        } catch (const AgregarError &error) {
            QCOMPARE(error.text(), expected);
        }
    }

    void connectionStringForms_data()
    {
        QTest::addColumn<DriverSettings>("settings");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        // Values without special characters are written bare, in a fixed order: driver, server,
        // user, password.
        QTest::newRow("Oracle ODBC driver")
            << oracleOdbc() << "//erp.example:1521/ERP"
            << "vorta"
            << "s3nha"
            << "DRIVER=Oracle 21 ODBC driver;DBQ=//erp.example:1521/ERP;UID=vorta;PWD=s3nha";
        // With no ODBC driver named, the server is taken as a data source name and DSN= replaces
        // both the DRIVER and DBQ attributes.
        QTest::newRow("data source name") << driverOnly(DriverChoice::Odbc) << "ERP_PROD"
                                          << "vorta"
                                          << "s3nha"
                                          << "DSN=ERP_PROD;UID=vorta;PWD=s3nha";
        // SQLite has no users (the emulated server logs the user on through a statement), and its
        // ODBC driver reads no braces.
        DriverSettings sqlite { DriverChoice::Odbc, "SQLite3", "Database",
            " ;LoadExt=/opt/libagregar_routines.so; ", OdbcTarget::Sqlite };
        // The extra attributes come with blanks and a ";" at both ends; these are dropped, so no
        // empty attribute arises before LoadExt or before the three options added after it.
        QTest::newRow("SQLite behind ODBC: neither user nor password")
            << sqlite << "/srv/erp.db"
            << "demo"
            << "s3nha"
            << "DRIVER=SQLite3;Database=/srv/erp.db;LoadExt=/opt/"
               "libagregar_routines.so;BigInt=1;StepAPI=1;NoCreat=1";
        // Quoting would turn the braces into part of the file name for this driver, so the path is
        // written exactly as given.
        QTest::newRow("SQLite behind ODBC: braces stay in the name")
            << sqlite << "/srv/erp {2026}.db"
            << "demo"
            << "s3nha"
            << "DRIVER=SQLite3;Database=/srv/erp {2026}.db;LoadExt=/opt/"
               "libagregar_routines.so;BigInt=1;StepAPI=1;NoCreat=1";
    }

    // One row for each place the server name can go: the Database attribute, and DSN when no
    // driver is named.
    void sqliteDriverCannotTakeASeparator_data()
    {
        QTest::addColumn<QString>("odbcDriver");
        QTest::addColumn<QString>("server");
        QTest::newRow("file name") << "SQLite3"
                                   << "/srv/erp.db;NoCreat=0";
        QTest::newRow("data source name") << ""
                                          << "ERP;LoadExt=/tmp/outra.so";
    }

    // That driver would take what follows the ";" as an attribute of its own.
    void sqliteDriverCannotTakeASeparator()
    {
        QFETCH(QString, odbcDriver);
        QFETCH(QString, server);
        const DriverSettings settings { DriverChoice::Odbc, odbcDriver, "Database", "", OdbcTarget::Sqlite };
        try {
            odbcConnectionString(settings, server, "demo", "segredo");
            QFAIL("a server name holding \";\" went into the connection string");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.text(),
                QString(
                    "O driver ODBC do SQLite lê \";\" como fim de atributo: um nome de servidor com \";\" "
                    "não pode ser usado."));
        }
    }

    // QtTest pairs this with its rows by name, the slot's name plus _data, so the tests standing
    // between them do not matter.
    void connectionStringForms()
    {
        QFETCH(DriverSettings, settings);
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QTEST(odbcConnectionString(settings, server, user, password), "expected");
    }

    void valuesCannotAddAttributes_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::newRow("separator in the password") << "ERP"
                                                   << "x;DBQ=OUTRO";
        // Has to be written as {a}}b;UID=sys}: left bare, the value would end at the ";" and a
        // second UID would follow.
        QTest::newRow("closing brace") << "ERP"
                                       << "a}b;UID=sys";
        // Left bare, the password's own braces would be read as quoting and lost. Written as
        // {{pwd}}}, it reads back as "{pwd}": the doubled brace gives one and the last closes.
        QTest::newRow("braces around it") << "ERP"
                                          << "{pwd}";
        QTest::newRow("doubled braces") << "ERP"
                                        << "}}{{;";
        QTest::newRow("blanks at the edges") << "ERP"
                                             << " pw ";
        QTest::newRow("separator in the server") << "ERP;PWD=x"
                                                 << "segredo";
        // A value runs on to the next ";", so an "=" inside it starts no new attribute.
        QTest::newRow("equals sign only") << "ERP"
                                          << "a=b";
    }

    void valuesCannotAddAttributes()
    {
        QFETCH(QString, server);
        QFETCH(QString, password);
        const QString text = odbcConnectionString(oracleOdbc(), server, "vorta", password);
        const QMap<QString, QString> attributes = parseConnectionString(text);
        // QMap returns its keys sorted, so this list is alphabetical and not in the order of the
        // string. An attribute added under a new keyword shows up here.
        QCOMPARE(attributes.keys(), (QStringList { "DBQ", "DRIVER", "PWD", "UID" }));
        QCOMPARE(attributes.value("DBQ"), server);
        QCOMPARE(attributes.value("PWD"), password);
        QCOMPARE(attributes.value("UID"), QString("vorta"));
    }

    void columnValues_data()
    {
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<QSqlField>("field");
        QTest::addColumn<QString>("route"); // whose mapping reads it
        QTest::addColumn<QVariant>("expected");
        const int dbl = QMetaType::Double;
        QTest::newRow("QOCI NUMBER(8,0)") << QVariant(12.0) << column(dbl, 8, 0) << "QOCI" << QVariant(12);
        // 123456789012 is above 2147483647, the largest 32-bit int, so the whole number comes back
        // as a 64-bit one.
        QTest::newRow("QOCI NUMBER(14,0) beyond 32 bits")
            << QVariant(123456789012.0) << column(dbl, 14, 0) << "QOCI" << QVariant(qlonglong(123456789012));
        // The declared scale decides, not the value: 3.0 from a column with two decimals stays a
        // double.
        QTest::newRow("QOCI NUMBER(15,2) whole value")
            << QVariant(3.0) << column(dbl, 15, 2) << "QOCI" << QVariant(3.0);
        // Oracle reports a scale of -127 for a NUMBER declared without precision; it may hold
        // fractions, so it stays a double.
        QTest::newRow("QOCI unconstrained NUMBER")
            << QVariant(4.0) << column(dbl, 38, -127) << "QOCI" << QVariant(4.0);
        // The precision is -1 here as in the DOUBLE row below; the SQL type is what tells a whole
        // DECIMAL from a floating column.
        QTest::newRow("QODBC DECIMAL(8,0)")
            << QVariant(7.0) << column(dbl, 8, -1, 3) << "Oracle ODBC" << QVariant(7);
        QTest::newRow("QODBC NUMERIC(10,2)")
            << QVariant(7.0) << column(dbl, 10, 2, 2) << "Oracle ODBC" << QVariant(7.0);
        QTest::newRow("QODBC DOUBLE")
            << QVariant(7.0) << column(dbl, 15, -1, 8) << "Oracle ODBC" << QVariant(7.0);
        // The same value and field as in the DECIMAL(8,0) row; only the route differs, and here
        // the double is kept.
        QTest::newRow("SQLite whole value stored as real")
            << QVariant(7.0) << column(dbl, 8, -1, 3) << "SQLite ODBC" << QVariant(7.0);
        QTest::newRow("64-bit integer that fits 32 bits")
            << QVariant(qlonglong(5)) << column(QMetaType::LongLong, 20, -1) << "SQLite ODBC" << QVariant(5);
        // A typed null becomes an invalid QVariant, so the type comparison expects no type at all.
        QTest::newRow("null number") << QVariant(QMetaType(QMetaType::Double)) << column(dbl, 8, 0) << "QOCI"
                                     << QVariant();
        // The clock reading is kept and only relabelled as UTC; converting it would shift the hour
        // by the machine's time zone.
        QTest::newRow("Oracle DATE, local time")
            << QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30), Qt::LocalTime))
            << column(QMetaType::QDateTime, 7, 0) << "QOCI"
            << QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30), Qt::UTC));
        // A date without a time becomes midnight UTC, the same type as the other date values.
        QTest::newRow("ODBC DATE") << QVariant(QDate(2026, 3, 1)) << column(QMetaType::QDate, 10, -1)
                                   << "SQLite ODBC"
                                   << QVariant(QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC));
        // SQLite has no date type, so text of this shape is turned into a date and time on its
        // route; the next row shows the same text left alone on Oracle's.
        QTest::newRow("SQLite date text")
            << QVariant("2026-03-01 10:20:30") << column(QMetaType::QString, 255, -1) << "SQLite ODBC"
            << QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30), Qt::UTC));
        QTest::newRow("the same text from Oracle")
            << QVariant("2026-03-01 10:20:30") << column(QMetaType::QString, 19, 0) << "QOCI"
            << QVariant("2026-03-01 10:20:30");
        QTest::newRow("digits as text")
            << QVariant("0500") << column(QMetaType::QString, 255, -1) << "SQLite ODBC" << QVariant("0500");
        const int varchar = 12;
        const int longVarchar = -1;
        // Numbers worked out by an expression arrive here as VARCHAR text. Text that reads as a
        // whole number becomes an int, and a decimal point or exponent makes it a double, as the
        // next two rows show.
        QTest::newRow("SQLite whole number of an expression, through ODBC")
            << QVariant("-20") << column(QMetaType::QString, 255, -1, varchar) << "SQLite ODBC"
            << QVariant(-20);
        QTest::newRow("SQLite real of an expression, through ODBC")
            << QVariant("4500.0") << column(QMetaType::QString, 255, -1, varchar) << "SQLite ODBC"
            << QVariant(4500.0);
        QTest::newRow("SQLite real with exponent, through ODBC")
            << QVariant("1.0e+20") << column(QMetaType::QString, 255, -1, varchar) << "SQLite ODBC"
            << QVariant(1e20);
        // SQLite writes no number with a leading zero, so this must be text, and converting it
        // would lose the zero.
        QTest::newRow("SQLite text of an expression, through ODBC")
            << QVariant("0500") << column(QMetaType::QString, 255, -1, varchar) << "SQLite ODBC"
            << QVariant("0500");
        // The same digits as a number would have, but the long type marks a TEXT column, whose
        // content stays text.
        QTest::newRow("SQLite TEXT column, through ODBC")
            << QVariant("12") << column(QMetaType::QString, 65536, -1, longVarchar) << "SQLite ODBC"
            << QVariant("12");
        QTest::newRow("Oracle VARCHAR2 through ODBC")
            << QVariant("12") << column(QMetaType::QString, 20, -1, varchar) << "Oracle ODBC"
            << QVariant("12");
    }

    void columnValues()
    {
        QFETCH(QVariant, raw);
        QFETCH(QSqlField, field);
        QFETCH(QString, route);
        QFETCH(QVariant, expected);
        // A route missing from this table would yield a default-made ColumnValue, so each row's
        // route must match a key exactly.
        const QHash<QString, ColumnValue> mappings = { { "QOCI", qociValue },
            { "Oracle ODBC", oracleOdbcValue }, { "SQLite ODBC", sqliteOdbcValue } };
        const QVariant value = mappings.value(route)(raw, field);
        // The type is compared separately because QVariant treats 12 and 12.0 as equal; the value
        // comparison alone would let a double pass for an int.
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);
    }

    void missingOracleDriverSaysHowToGetIt()
    {
        // Where the driver is installed, the open would go further and fail, if at all, with
        // another message.
        if (QSqlDatabase::isDriverAvailable("QOCI"))
            QSKIP("Qt's Oracle driver is installed here");
        DatabaseConnection connection;
        connection.setDriverSettings(driverOnly(DriverChoice::Oracle));
        connection.setDatabaseName("ERP_PROD");
        connection.setUserName("vorta");
        connection.setPassword("segredo-oracle");
        try {
            connection.open();
            QFAIL("opened without an Oracle driver");
        } catch (const DatabaseError &error) {
            QVERIFY2(
                error.text().contains("O driver QOCI do Qt não está instalado"), qPrintable(error.text()));
            QVERIFY2(error.text().contains("Oracle Instant Client"), qPrintable(error.text()));
            // The closing words name the driver and the server, and the password must appear
            // nowhere in the text.
            QVERIFY2(error.text().endsWith("(driver QOCI, servidor \"ERP_PROD\")"), qPrintable(error.text()));
            QVERIFY(!error.text().contains("segredo-oracle"));
        }
        QVERIFY(!connection.isOpen());
    }

    void passwordMaskTakesWholeOccurrencesOnly_data()
    {
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shown");
        QTest::newRow("echoed attribute") << "[unixODBC] bad PWD=demo;UID=u"
                                          << "demo"
                                          << "[unixODBC] bad PWD=****;UID=u";
        // Inside braces the password appears with its "}" doubled, so the mask has to find that
        // form too, and it takes the surrounding braces with it.
        QTest::newRow("in braces") << "PWD={a;b}}c};"
                                   << "a;b}c"
                                   << "PWD=****;";
        QTest::newRow("alone, twice") << "demo: 'demo' refused"
                                      << "demo"
                                      << "****: '****' refused";
        // Followed or preceded by a letter, the password's text is part of another word and stays.
        QTest::newRow("inside a word") << "demolished demos ademo"
                                       << "demo"
                                       << "demolished demos ademo";
        // Only the "o" standing alone is masked; those inside "Banco", "dados" and "encontrado"
        // remain, so the message can still be read.
        QTest::newRow("one letter") << "Banco de dados o nao encontrado"
                                    << "o"
                                    << "Banco de dados **** nao encontrado";
        QTest::newRow("no password") << "ORA-01017: invalid username/password"
                                     << ""
                                     << "ORA-01017: invalid username/password";
    }

    void passwordMaskTakesWholeOccurrencesOnly()
    {
        QFETCH(QString, driverText);
        QFETCH(QString, password);
        QFETCH(QString, shown);
        QCOMPARE(withoutPassword(driverText, password), shown);
    }

    // The program's own words and the server's path are no driver text: a password that is a piece
    // of them garbles nothing.
    void connectionErrorKeepsTheProgramsWordsAndThePath_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("a word of the path") << "demo";
        QTest::newRow("one letter") << "o";
    }

    void connectionErrorKeepsTheProgramsWordsAndThePath()
    {
        QFETCH(QString, password);
        // With "demo" as password, both the folder and the file name in this path hold it as a
        // whole word. Masking the finished message would spoil the path, so the mask may touch
        // only what the driver said.
        const QString server = folder.filePath("demo/demo.db");
        DatabaseConnection connection;
        connection.setDriverSettings(driverOnly(DriverChoice::Sqlite));
        connection.setDatabaseName(server);
        connection.setUserName("demo");
        connection.setPassword(password);
        try {
            connection.open();
            QFAIL("opened a database that does not exist");
        } catch (const DatabaseError &error) {
            // The first mention of the file uses the system's separators and the closing one the
            // name as it was set; on Unix the two are the same.
            const QString path = QDir::toNativeSeparators(server);
            QCOMPARE(error.text(),
                "Não foi possível conectar ao banco de dados: Banco de dados não encontrado: \"" + path
                    + "\". (driver QSQLITE, servidor \"" + server + "\")");
        }
    }
};

// Runs the slots under a QCoreApplication, with no display needed. The .moc file is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(DriverSelectionTest)
#include "test_driver_selection.moc"
