#include "base/AgregarError.h"
#include "erp/EmbeddedRoutines.h"
#include "erp/ErpSchema.h"
#include "erp/PasswordDigest.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace agregar;
using namespace Qt::StringLiterals;

namespace {

const QString kRolePassword = QStringLiteral("Papel-Secreto-42");

// The result of one SQL expression, or the error text it raised.
struct Outcome
{
    QVariant value;
    QString error;
};

Outcome evaluate(QSqlDatabase &db, const QString &expression)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT ") + expression))
        return { QVariant(), query.lastError().databaseText() };
    if (!query.next())
        return { QVariant(), QStringLiteral("no row") };
    return { query.value(0), QString() };
}

QVariant valueOf(QSqlDatabase &db, const QString &expression)
{
    const Outcome outcome = evaluate(db, expression);
    if (!outcome.error.isEmpty())
        qFatal("%s: %s", qPrintable(expression), qPrintable(outcome.error));
    return outcome.value;
}

QList<int> permittedCompanies(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT CODIGO_EMPRESA FROM VORTA__EMPRESAS_PERMITIDAS ORDER BY 1")))
        qFatal("%s", qPrintable(query.lastError().text()));
    QList<int> companies;
    while (query.next())
        companies << query.value(0).toInt();
    return companies;
}

} // namespace

class TestEmbeddedRoutines : public QObject
{
    Q_OBJECT

private:
    // A new session on the test's database file, as the module opens one.
    QSqlDatabase openSession(const QString &name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_dir.filePath(QStringLiteral("erp.db")));
        if (!db.open())
            qFatal("%s", qPrintable(db.lastError().text()));
        erp::installRoutines(db);
        return db;
    }

    QTemporaryDir m_dir;
    QSqlDatabase m_db;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = openSession(QStringLiteral("main"));
        erp::createSchema(m_db);
        erp::createUser(m_db, QStringLiteral("ana"), QStringLiteral("senha-da-ana"));
        erp::createUser(m_db, QStringLiteral("bruno"), QStringLiteral("senha-do-bruno"));
        erp::grantCompany(m_db, QStringLiteral("ana"), 1);
        erp::grantCompany(m_db, QStringLiteral("ana"), 2);
        erp::grantCompany(m_db, QStringLiteral("bruno"), 3);
        erp::setRolePassword(m_db, QStringLiteral("VORTA_USER"), kRolePassword);
    }

    void cleanupTestCase()
    {
        m_db = QSqlDatabase();
        for (const QString &name : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(name);
    }

    void oracleFunctions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");

        const QVariant null;
        QTest::newRow("to_char mask 09 of 1") << u"TO_CHAR(1,'09')"_s << QVariant(u" 01"_s);
        QTest::newRow("to_char mask 09 of 12") << u"TO_CHAR(12,'09')"_s << QVariant(u" 12"_s);
        QTest::newRow("to_char mask 09 of -1") << u"TO_CHAR(-1,'09')"_s << QVariant(u"-01"_s);
        QTest::newRow("to_char overflow") << u"TO_CHAR(123,'09')"_s << QVariant(u"###"_s);
        QTest::newRow("to_char 9 blanks leading zeros") << u"TO_CHAR(-5,'999')"_s << QVariant(u"  -5"_s);
        QTest::newRow("to_char zero with 9s") << u"TO_CHAR(0,'99')"_s << QVariant(u"  0"_s);
        QTest::newRow("to_char decimals") << u"TO_CHAR(1234.5,'9999.99')"_s << QVariant(u" 1234.50"_s);
        QTest::newRow("to_char rounds half up") << u"TO_CHAR(0.125,'0.99')"_s << QVariant(u" 0.13"_s);
        QTest::newRow("to_char rounding overflows") << u"TO_CHAR(9.999,'9.99')"_s << QVariant(u"#####"_s);
        QTest::newRow("to_char fraction only") << u"TO_CHAR(0.5,'9.99')"_s << QVariant(u"  .50"_s);
        QTest::newRow("to_char FM") << u"TO_CHAR(1,'FM09')"_s << QVariant(u"01"_s);
        QTest::newRow("to_char FM drops 9 trailing zeros")
            << u"TO_CHAR(1.5,'FM9.99')"_s << QVariant(u"1.5"_s);
        QTest::newRow("to_char of whole number") << u"TO_CHAR(5)"_s << QVariant(u"5"_s);
        QTest::newRow("to_char of whole real") << u"TO_CHAR(5.0)"_s << QVariant(u"5"_s);
        QTest::newRow("to_char of half") << u"TO_CHAR(0.5)"_s << QVariant(u".5"_s);
        QTest::newRow("to_char of minus half") << u"TO_CHAR(-0.5)"_s << QVariant(u"-.5"_s);
        QTest::newRow("to_char of a big whole number")
            << u"TO_CHAR(123456789012)"_s << QVariant(u"123456789012"_s);
        QTest::newRow("to_char of a big real") << u"TO_CHAR(1e20)"_s << QVariant(u"100000000000000000000"_s);
        QTest::newRow("to_char of a small real") << u"TO_CHAR(-0.000001)"_s << QVariant(u"-.000001"_s);
        QTest::newRow("to_char of text") << u"TO_CHAR('abc','09')"_s << QVariant(u"abc"_s);
        QTest::newRow("to_char of null") << u"TO_CHAR(NULL,'09')"_s << null;

        QTest::newRow("to_number with blanks") << u"TO_NUMBER(' 12 ')"_s << QVariant(12);
        QTest::newRow("to_number signed fraction") << u"TO_NUMBER('-1.5')"_s << QVariant(-1.5);
        QTest::newRow("to_number leading point") << u"TO_NUMBER('-.25')"_s << QVariant(-0.25);
        QTest::newRow("to_number keeps numbers") << u"TO_NUMBER(7)"_s << QVariant(7);
        QTest::newRow("to_number beyond 64 bits")
            << u"TO_NUMBER('+9223372036854775808')"_s << QVariant(9223372036854775808.0);
        QTest::newRow("to_number of null") << u"TO_NUMBER(NULL)"_s << null;

        QTest::newRow("decode null matches null")
            << u"DECODE(NULL, 1, 'um', NULL, 'nulo', 'outro')"_s << QVariant(u"nulo"_s);
        QTest::newRow("decode integer equals real") << u"DECODE(1.0, 1, 'R', 'V')"_s << QVariant(u"R"_s);
        QTest::newRow("decode numeric text") << u"DECODE('1', 1, 'R', 'V')"_s << QVariant(u"R"_s);
        QTest::newRow("decode text exact") << u"DECODE('d', 'D', 'E', 'S')"_s << QVariant(u"S"_s);
        QTest::newRow("decode later pair") << u"DECODE('D', 'V', 1, 'D', 2)"_s << QVariant(2);
        QTest::newRow("decode without default") << u"DECODE(3, 1, 'a', 2, 'b')"_s << null;

        QTest::newRow("nvl of null") << u"NVL(NULL, 3)"_s << QVariant(3);
        QTest::newRow("nvl keeps zero") << u"NVL(0, 3)"_s << QVariant(0);

        QTest::newRow("upper with accents") << u"UPPER('ação é')"_s << QVariant(u"AÇÃO É"_s);
        QTest::newRow("lower with accents") << u"LOWER('CORAÇÃO')"_s << QVariant(u"coração"_s);
        QTest::newRow("upper of null") << u"UPPER(NULL)"_s << null;
        QTest::newRow("upper of Windows-1252 and Latin Extended-A letters")
            << u"UPPER('œ š ž ÿ ł ő ĳ')"_s << QVariant(u"Œ Š Ž Ÿ Ł Ő Ĳ"_s);
        QTest::newRow("lower of Windows-1252 and Latin Extended-A letters")
            << u"LOWER('ÀÞ Œ Š Ž Ÿ Ł Ő Ĳ')"_s << QVariant(u"àþ œ š ž ÿ ł ő ĳ"_s);
        // No capital of their own in Windows-1252, so Oracle keeps them there; signs stay signs.
        QTest::newRow("upper keeps ß, µ, Greek and signs")
            << u"UPPER('ß µ ω × ÷')"_s << QVariant(u"ß µ ω × ÷"_s);
        QTest::newRow("upper keeps bytes that are not UTF-8")
            << u"HEX(UPPER(CAST(X'61C3FF62C5' AS TEXT)))"_s << QVariant(u"41C3FF42C5"_s);
        QTest::newRow("lower of a number") << u"LOWER(-0.5)"_s << QVariant(u"-.5"_s);

        QTest::newRow("like is case-sensitive") << u"'abc' LIKE 'A%'"_s << QVariant(0);
        QTest::newRow("like matches same case") << u"'Abc' LIKE 'A%'"_s << QVariant(1);
        QTest::newRow("dual has one row") << u"COUNT(*) FROM DUAL WHERE DUMMY = 'X'"_s << QVariant(1);
    }

    void oracleFunctions()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        const Outcome outcome = evaluate(m_db, expression);
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.value.isNull(), expected.isNull());
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(outcome.value.toDouble(), expected.toDouble());
        else if (!expected.isNull())
            QCOMPARE(outcome.value.toString(), expected.toString());
    }

    void routineErrors_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("error");

        const QString invalidNumber = QStringLiteral("ORA-01722: invalid number");
        QTest::newRow("to_number of letters") << u"TO_NUMBER('12a')"_s << invalidNumber;
        QTest::newRow("to_number with exponent") << u"TO_NUMBER('1e5')"_s << invalidNumber;
        QTest::newRow("to_number of a lone point") << u"TO_NUMBER('.')"_s << invalidNumber;
        QTest::newRow("decode text against number") << u"DECODE('x', 1, 'a', 'b')"_s << invalidNumber;
        QTest::newRow("to_char with a date mask")
            << u"TO_CHAR(5, 'DD/MM')"_s << u"ORA-01481: invalid number format model"_s;
        QTest::newRow("wrong role password")
            << u"ORA_SET_ROLE('VORTA_USER', 'errada')"_s
            << u"ORA-01979: missing or invalid password for role 'VORTA_USER'"_s;
        QTest::newRow("unknown role")
            << u"ORA_SET_ROLE('OUTRO_PAPEL', 'x')"_s << u"ORA-01919: role 'OUTRO_PAPEL' does not exist"_s;
    }

    void routineErrors()
    {
        QFETCH(QString, expression);
        QFETCH(QString, error);
        QCOMPARE(evaluate(m_db, expression).error, error);
    }

    void roleAcceptsItsPassword()
    {
        const Outcome outcome
            = evaluate(m_db, QStringLiteral("ORA_SET_ROLE('VORTA_USER', '%1')").arg(kRolePassword));
        QCOMPARE(outcome.error, QString());
    }

    // Databases made before keep their passwords: the digest is SHA-256, as Qt computes it.
    void passwordDigestIsSha256()
    {
        QByteArray bytes;
        for (int size = 0; size <= 130; ++size) {
            const erp::Sha256 digest = erp::sha256(bytes.toStdString());
            const QByteArray expected = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size())),
                expected);
            bytes += char(size * 37 + 11);
        }
    }

    void passwordMatchesOnlyItsDigest_data()
    {
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("matches");
        const QString salt = "00ff10ab";
        const QString digest
            = QString::fromStdString(erp::passwordDigestHex(std::string("\x00\xff\x10\xab", 4), "senha"));
        QTest::newRow("right password") << salt << digest << "senha" << true;
        QTest::newRow("digest in capitals") << salt << digest.toUpper() << "senha" << true;
        QTest::newRow("wrong password") << salt << digest << "Senha" << false;
        QTest::newRow("other salt") << "00ff10ac" << digest << "senha" << false;
        QTest::newRow("salt not hexadecimal") << "00ff10ag" << digest << "senha" << false;
        QTest::newRow("salt of odd length") << "00ff10a" << digest << "senha" << false;
        QTest::newRow("digest cut short") << salt << digest.chopped(2) << "senha" << false;
    }

    void passwordMatchesOnlyItsDigest()
    {
        QFETCH(QString, salt);
        QFETCH(QString, digest);
        QFETCH(QString, password);
        QTEST(erp::passwordMatches(salt.toStdString(), digest.toStdString(), password.toStdString()),
            "matches");
    }

    void passwordsAreNotStoredInTheClear()
    {
        QSqlQuery query(m_db);
        QVERIFY(query.exec(QStringLiteral("SELECT SALT || SENHA_HASH FROM ORA_USUARIO"
                                          " UNION ALL SELECT SALT || SENHA_HASH FROM ORA_ROLE")));
        int rows = 0;
        for (; query.next(); ++rows) {
            const QString stored = query.value(0).toString();
            QVERIFY(!stored.contains(QLatin1String("senha")));
            QVERIFY(!stored.contains(kRolePassword));
        }
        QCOMPARE(rows, 3);
    }

    void logonChecksThePassword()
    {
        QSqlDatabase session = openSession(QStringLiteral("logon"));
        QVERIFY(valueOf(session, QStringLiteral("ORA_USER()")).isNull());

        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, erp::logon(session, QStringLiteral("ana"), QStringLiteral("senha-do-bruno")));
        try {
            erp::logon(session, QStringLiteral("ninguem"), QStringLiteral("senha-da-ana"));
            QFAIL("an unknown user logged on");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.text(), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
        }
        QVERIFY(valueOf(session, QStringLiteral("ORA_USER()")).isNull());

        erp::logon(session, QStringLiteral("Ana"), QStringLiteral("senha-da-ana"));
        QCOMPARE(valueOf(session, QStringLiteral("ORA_USER()")).toString(), QStringLiteral("ANA"));
    }

    void permissionsFollowTheSessionUser()
    {
        QSqlDatabase anaSession = openSession(QStringLiteral("ana"));
        QSqlDatabase brunoSession = openSession(QStringLiteral("bruno"));
        QCOMPARE(permittedCompanies(anaSession), QList<int>());
        QCOMPARE(valueOf(anaSession, QStringLiteral("VORTA__PERMISSAO_EMPRESA(1)")).toInt(), 0);

        erp::logon(anaSession, QStringLiteral("ana"), QStringLiteral("senha-da-ana"));
        erp::logon(brunoSession, QStringLiteral("bruno"), QStringLiteral("senha-do-bruno"));

        QCOMPARE(permittedCompanies(anaSession), QList<int>({ 1, 2 }));
        QCOMPARE(permittedCompanies(brunoSession), QList<int>({ 3 }));
        QCOMPARE(valueOf(anaSession, QStringLiteral("VORTA__PERMISSAO_EMPRESA(2.0)")).toInt(), 1);
        QCOMPARE(valueOf(anaSession, QStringLiteral("VORTA__PERMISSAO_EMPRESA(3)")).toInt(), 0);
        QCOMPARE(valueOf(brunoSession, QStringLiteral("VORTA__PERMISSAO_EMPRESA(3)")).toInt(), 1);
        QCOMPARE(valueOf(brunoSession, QStringLiteral("VORTA__PERMISSAO_EMPRESA(1)")).toInt(), 0);
    }

    void eachConnectionKeepsItsCompany()
    {
        QSqlDatabase first = openSession(QStringLiteral("first"));
        QSqlDatabase second = openSession(QStringLiteral("second"));
        QCOMPARE(valueOf(first, QStringLiteral("VORTA__PKG_VORTA__GET_EMPRESA()")).toInt(), 0);

        QVERIFY(valueOf(first, QStringLiteral("VORTA__PKG_VORTA__SET_EMPRESA(7.0)")).isNull());
        valueOf(second, QStringLiteral("VORTA__PKG_VORTA__SET_EMPRESA(3)"));
        QCOMPARE(valueOf(first, QStringLiteral("VORTA__PKG_VORTA__GET_EMPRESA()")), QVariant(qint64(7)));
        QCOMPARE(valueOf(second, QStringLiteral("VORTA__PKG_VORTA__GET_EMPRESA()")), QVariant(qint64(3)));
        QVERIFY(valueOf(first, QStringLiteral("VORTA__SET_NLS_PARAMETERS()")).isNull());
    }

    void productAgregarKeysComeFromTheDatabase()
    {
        const QString insert = QStringLiteral(
            "INSERT INTO VORTA_VEN__PRODUTO_AGREGAR (CODIGO_AGREGAR, DESCRICAO) VALUES (201, 'DIANTEIRO')");
        erp::execute(m_db, insert);
        erp::execute(m_db, insert);
        QSqlQuery query(m_db);
        QVERIFY(query.exec(
            QStringLiteral("SELECT ID_PRODUTO_AGREGAR FROM VORTA_VEN__PRODUTO_AGREGAR ORDER BY 1")));
        QList<qint64> keys;
        while (query.next()) {
            QVERIFY(!query.value(0).isNull());
            keys << query.value(0).toLongLong();
        }
        QCOMPARE(keys.size(), 2);
        QVERIFY(keys.at(0) != keys.at(1));

        // Like a sequence, a deleted key is never given again.
        erp::execute(m_db,
            QStringLiteral("DELETE FROM VORTA_VEN__PRODUTO_AGREGAR WHERE ID_PRODUTO_AGREGAR = ?"),
            { keys.at(1) });
        erp::execute(m_db, insert);
        QVERIFY(valueOf(m_db, QStringLiteral("MAX(ID_PRODUTO_AGREGAR) FROM VORTA_VEN__PRODUTO_AGREGAR"))
                    .toLongLong()
            > keys.at(1));
    }

    void sysdateFollowsTheClockSetting()
    {
        const auto sysdate = [this] {
            return QDateTime::fromString(valueOf(m_db, QStringLiteral("ORA_SYSDATE()")).toString(),
                QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        };
        const QDateTime fixed(QDate(2024, 3, 15), QTime(10, 20, 30));
        erp::setServerClockFixed(m_db, fixed);
        erp::setServerClockOffset(m_db, 3600);
        QCOMPARE(
            valueOf(m_db, QStringLiteral("ORA_SYSDATE()")).toString(), QStringLiteral("2024-03-15 10:20:30"));

        erp::setServerClockFixed(m_db, QDateTime());
        const qint64 shiftedBy = QDateTime::currentDateTime().secsTo(sysdate());
        QVERIFY2(qAbs(shiftedBy - 3600) <= 5, qPrintable(QString::number(shiftedBy)));

        erp::setServerClockOffset(m_db, 0);
        QVERIFY(qAbs(QDateTime::currentDateTime().secsTo(sysdate())) <= 5);
    }
};

QTEST_GUILESS_MAIN(TestEmbeddedRoutines)
#include "test_embedded_routines.moc"
