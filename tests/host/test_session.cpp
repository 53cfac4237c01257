/*
 * Runs the session side of TGlobal_Library against a test database supplied by ErpFixture. A test
 * connects by handing DBSyncXE a parameter block, then calls the vorta7 routines on
 * DBXConnection() and compares their results, or reads the stored rows back. The current company
 * is state of the open session: it starts from the DEFAULT COMPANY parameter, SetEmpresa changes
 * it, and a reopened session starts from the parameter again. The role password, and read-only
 * mode where wanted, are set before connecting.
 */
#include "base/AgregarError.h"
#include "base/OleDate.h"
#include "db/SqlStatement.h"
#include "erp/ErpSchema.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "host/U_VORTA7.h"
#include "support/ErpFixture.h"

#include <QBuffer>
#include <QTest>

using namespace agregar;
using agregar::testing::ErpFixture;

class SessionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    std::unique_ptr<TGlobal_Library> library;

    // Hides QObject::connect inside this class, so an unqualified connect(...) in a test opens the
    // database session and does not join a signal to a slot.
    void connect(const QString &company)
    {
        library->DBSyncXE(ParameterBlock::fromAnsi(fixture->parameterBlock(company).constData()));
    }

    // Returns one column of the rows stored under key 9, the key the tests insert with. The column
    // name is pasted into the SQL text, so pass literal names. ORDER BY 1 sorts by the value and
    // not by insertion, and the expected lists rely on that, with nulls coming first.
    QVariantList keyListRows(const QString &column)
    {
        QVariantList values;
        db::SqlStatement query(library->DBXConnection(),
            { QStringLiteral("SELECT ") + column + QStringLiteral(" V FROM VORTA.CLAUSULA_IN"),
                QStringLiteral(" WHERE CHAVE = 9 ORDER BY 1") });
        for (query.open(); !query.eof(); query.next())
            values << query.value(QStringLiteral("V"));
        return values;
    }

private slots:
    // Runs before each test and each data row, so no row sees the session or the stored keys of
    // another.
    void init()
    {
        fixture = std::make_unique<ErpFixture>(QList<int> { 1, 3, 5, 7 });
        library = std::make_unique<TGlobal_Library>(FormatSettings::brazilian());
        library->setRolePassword(ErpFixture::kRolePassword);
    }

    void cleanup()
    {
        // The library goes first, so that its connection is gone before the fixture that supplies
        // the database.
        library.reset();
        fixture.reset();
    }

    void preparationSetsTheCompany_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<int>("expected");
        QTest::newRow("missing") << "" << 0;
        QTest::newRow("seven") << "7" << 7;
        // Text that is no number gives company 0, as a missing one does, and the connection still
        // opens.
        QTest::newRow("not a number") << "sete" << 0;
    }

    void preparationSetsTheCompany()
    {
        QFETCH(QString, company);
        QFETCH(int, expected);
        connect(company);
        QVERIFY(library->DBXConnection().isOpen());
        QCOMPARE(vorta7::GetEmpresa(library->DBXConnection()), QVariant(expected));
        QCOMPARE(vorta7::GetUsuario(library->DBXConnection()), ErpFixture::kUser);
    }

    void wrongRolePasswordStopsTheSession()
    {
        library->setRolePassword(QStringLiteral("senha-errada-123"));
        try {
            connect(QStringLiteral("7"));
            // QFAIL returns from the test, so a connect that succeeds is reported here and never
            // reaches the checks below.
            QFAIL("the connection opened with a wrong role password");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.text().startsWith(QStringLiteral("ORA-01979")), qPrintable(error.text()));
            // The message may end up on screen or in a log, so it must not carry the password that
            // was tried.
            QVERIFY(!error.text().contains(QStringLiteral("senha-errada-123")));
        }
        QVERIFY(!library->DBXConnection().isOpen());
    }

    void wrongUserPasswordIsRefused()
    {
        QByteArray block = fixture->parameterBlock(QStringLiteral("1"));
        // Swaps the password in the raw bytes and leaves the rest of the block as the fixture made
        // it, so the password is the one thing that can cause the refusal.
        block.replace(ErpFixture::kPassword.toLatin1(), "outra");
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, library->DBSyncXE(ParameterBlock::fromAnsi(block.constData())));
        QVERIFY(!library->DBXConnection().isOpen());
    }

    void missingDatabaseFileIsAnError()
    {
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
            library->DBSyncXE(ParameterBlock::fromText(QStringLiteral("SERVER NAME=") + fixture->folder()
                + QStringLiteral("/nao-existe.db\nUSER NAME=TESTE\n"))));
        // The failed connect must not leave a new, empty database file behind.
        QVERIFY(!QFile::exists(fixture->folder() + QStringLiteral("/nao-existe.db")));
    }

    void secondSyncStartsAFreshPreparedSession()
    {
        connect(QStringLiteral("1"));
        library->SetEmpresa(5);
        QCOMPARE(vorta7::GetEmpresa(library->DBXConnection()), QVariant(5));
        // SetEmpresa changes the session and not the parameter: the company is 5 while DEFAULT
        // COMPANY still reads 1. The parameter is also found under a lower-case name.
        QCOMPARE(library->DBXConnection().param(QStringLiteral("default company")), QStringLiteral("1"));
        connect(QStringLiteral("3"));
        QCOMPARE(vorta7::GetEmpresa(library->DBXConnection()), QVariant(3));
    }

    void changingAParameterClosesTheSession()
    {
        connect(QStringLiteral("1"));
        library->SetEmpresa(5);
        library->DBXConnection().setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("7"));
        QVERIFY(!library->DBXConnection().isOpen());
        // The next statement reopens, and the reopened session is prepared again.
        QCOMPARE(vorta7::GetEmpresa(library->DBXConnection()), QVariant(7));
        library->DBXConnection().setParam(QStringLiteral("Default Company"), QString());
        QCOMPARE(library->DBXConnection().param(QStringLiteral("DEFAULT COMPANY")), QString());
        QCOMPARE(vorta7::GetEmpresa(library->DBXConnection()), QVariant(0));
    }

    // A session for work that only reads: prepared as any other, refused every write.
    void readOnlySessionWritesNothing()
    {
        // Set before connecting, so that preparing the session, which sets company 3, is shown to
        // work in read-only mode.
        library->DBXConnection().setReadOnly(true);
        connect(QStringLiteral("3"));
        QCOMPARE(vorta7::GetEmpresa(library->DBXConnection()).toDouble(), 3.0);
        try {
            vorta7::InsereClausulaIn(library->DBXConnection(), 9, QVariant(1.0));
            QFAIL("the read-only session wrote");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.text().contains(QStringLiteral("readonly")), qPrintable(error.text()));
        }
        // Counted through the fixture and not the read-only session. Its SQL writes the table name
        // with two underscores where the session's SQL has a dot.
        QCOMPARE(fixture->scalar(QStringLiteral("SELECT COUNT(*) FROM VORTA__CLAUSULA_IN")), QVariant(0));
    }

    void serverClock()
    {
        QSqlDatabase admin = fixture->admin();
        erp::setServerClockFixed(admin, QDateTime(QDate(2026, 5, 4), QTime(10, 0, 0), Qt::UTC));
        connect(QStringLiteral("1"));
        // The clock is fixed at 10:00 UTC and the expected value is built from a plain 10:00, so
        // the hour must come through without a time zone shift. As an OLE date that is day 46146
        // plus 10/24.
        QCOMPARE(vorta7::GetDataHoraServidor(library->DBXConnection()),
            oledate::fromDateTime(QDateTime(QDate(2026, 5, 4), QTime(10, 0, 0))));
    }

    void keyListTakesItsValueTypes()
    {
        connect(QStringLiteral("1"));
        vorta7::LimpaClausulaIn(library->DBXConnection(), 9); // an empty key list is no error
        vorta7::InsereClausulaIn(library->DBXConnection(), 9, QVariant(12.5));
        vorta7::InsereClausulaIn(library->DBXConnection(), 9, QVariant(qint32(7)));
        vorta7::InsereClausulaIn(library->DBXConnection(), 9, QVariant::fromValue<qint16>(3));
        vorta7::InsereClausulaIn(library->DBXConnection(), 9, QVariant(QDate(2026, 1, 31)));
        vorta7::InsereClausulaIn(library->DBXConnection(), 9, QVariant(QStringLiteral("ação")));
        vorta7::InsereClausulaIn(library->DBXConnection(), 9, QVariant(QByteArray("S\xe3o")));
        vorta7::InsereClausulaIn(library->DBXConnection(), 9, QVariant::fromValue<quint8>(1));
        vorta7::InsereClausulaIn(library->DBXConnection(), 9, QVariant(qint32(7))); // duplicates stay
        // Eight rows went in, five of them numbers. The date and the two texts have a null NUMERO
        // and sort first, then 1, 3, 7, 7 and 12.5. The extra parentheses keep the commas in the
        // braces from splitting the macro's arguments.
        QCOMPARE(keyListRows(QStringLiteral("NUMERO")),
            (QVariantList { QVariant(), QVariant(), QVariant(), 1, 3, 7, 7, 12.5 }));
        QCOMPARE(keyListRows(QStringLiteral("DATA")).last(),
            QVariant(QDateTime(QDate(2026, 1, 31), QTime(0, 0), Qt::UTC)));
        // Six rows have no text, so mid(6) leaves the two that do. The byte array was read as
        // Windows-1252, and capital S sorts before small a.
        QCOMPARE(keyListRows(QStringLiteral("CARACTER")).mid(6),
            (QVariantList { QStringLiteral("São"), QStringLiteral("ação") }));
        vorta7::LimpaClausulaIn(library->DBXConnection(), 9);
        QCOMPARE(keyListRows(QStringLiteral("NUMERO")).size(), 0);
    }

    void keyListRefusesOtherTypes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("Boolean") << QVariant(true);
        QTest::newRow("64-bit") << QVariant(qint64(5));
        QTest::newRow("unsigned 32-bit") << QVariant(quint32(5));
        QTest::newRow("unsigned 16-bit") << QVariant::fromValue<quint16>(5);
        QTest::newRow("signed 8-bit") << QVariant::fromValue<qint8>(5);
        QTest::newRow("empty") << QVariant();
        // Double is an accepted type, but a null one is refused like an empty variant.
        QTest::newRow("null number") << QVariant(QMetaType(QMetaType::Double));
        QTest::newRow("list") << QVariant(QVariantList { 1 });
    }

    void keyListRefusesOtherTypes()
    {
        QFETCH(QVariant, value);
        connect(QStringLiteral("1"));
        // A valid row goes in first, so the final check shows that the refused value neither added
        // a row nor removed the one already there.
        vorta7::InsereClausulaIn(library->DBXConnection(), 9, QVariant(1.0));
        try {
            vorta7::InsereClausulaIn(library->DBXConnection(), 9, value);
            QFAIL("the value was accepted");
        } catch (const AgregarError &error) {
            QCOMPARE(error.text(), QStringLiteral("Tipo de dado inválido!"));
        }
        QCOMPARE(keyListRows(QStringLiteral("NUMERO")), QVariantList { 1 });
    }

    void logoOfTheSessionCompany()
    {
        // Width and height differ, so a swapped size would show in the comparison.
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "BMP"));
        fixture->exec(
            QStringLiteral(
                "INSERT INTO VORTA_FIS__EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) VALUES (?, ?, ?)"),
            { 1, QStringLiteral("COM LOGO"), bmp });
        fixture->exec(
            QStringLiteral("INSERT INTO VORTA_FIS__EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (?, ?)"),
            { 3, QStringLiteral("SEM LOGO") });
        fixture->exec(
            QStringLiteral(
                "INSERT INTO VORTA_FIS__EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) VALUES (?, ?, ?)"),
            { 5, QStringLiteral("LOGO ESTRAGADO"), QByteArray("not a bitmap") });
        connect(QStringLiteral("1"));
        const auto logo = vorta7::GetLogotipoEmpresa(library->DBXConnection());
        QVERIFY(logo.has_value());
        QCOMPARE(logo->size(), QSize(4, 3));
        for (const int company : { 3, 5, 7 }) { // no logo, unreadable logo, no company row
            // The logo follows the session's current company, so switching is enough and no new
            // connection is needed. In all three cases the answer is an empty optional and not an
            // exception.
            library->SetEmpresa(company);
            QVERIFY(!vorta7::GetLogotipoEmpresa(library->DBXConnection()).has_value());
        }
    }
};

QTEST_GUILESS_MAIN(SessionTest)
#include "test_session.moc"
