// One definition of "blanks and control characters" for every trimmed text: the space and
// Unicode's control characters (C0 with tabs and line breaks, DEL, C1) go; the no-break space and
// other printable characters stay. The table runs each character through the helper and through
// the three places that trim: the export's state registration, the search's predicate and the
// import's text columns.
#include "base/FormatSettings.h"
#include "base/Trim.h"
#include "format/FieldRules.h"
#include "products/ProdutoAgregarImportacao.h"
#include "search/SearchStatement.h"

#include <QTest>

using namespace agregar;

class TestTrim : public QObject
{
    Q_OBJECT

private slots:
    void blanksAndControlsAtEitherEnd_data()
    {
        QTest::addColumn<QChar>("edge");
        QTest::addColumn<bool>("trimmed");
        QTest::newRow("space") << QChar(u' ') << true;
        QTest::newRow("NUL") << QChar(u'\u0000') << true;
        QTest::newRow("tab") << QChar(u'\t') << true;
        QTest::newRow("line feed") << QChar(u'\n') << true;
        QTest::newRow("carriage return") << QChar(u'\r') << true;
        QTest::newRow("unit separator 0x1F") << QChar(u'\u001F') << true;
        QTest::newRow("DEL 0x7F") << QChar(u'\u007F') << true;
        QTest::newRow("C1 0x80") << QChar(u'\u0080') << true;
        QTest::newRow("C1 NEL 0x85") << QChar(u'\u0085') << true;
        QTest::newRow("C1 0x9F") << QChar(u'\u009F') << true;
        QTest::newRow("no-break space") << QChar(u'\u00A0') << false;
        QTest::newRow("em space") << QChar(u'\u2003') << false;
        QTest::newRow("tilde") << QChar(u'~') << false;
        QTest::newRow("ellipsis (byte 0x85 of Windows-1252)") << QChar(u'\u2026') << false;
    }

    void blanksAndControlsAtEitherEnd()
    {
        QFETCH(QChar, edge);
        QFETCH(bool, trimmed);
        const auto wrapped = [&](const QString &word) { return edge + word + edge + edge; };

        QCOMPARE(isBlankOrControl(edge), trimmed);
        QCOMPARE(trimmedOfBlanksAndControls(wrapped(QStringLiteral("a b"))),
            trimmed ? QStringLiteral("a b") : wrapped(QStringLiteral("a b")));

        // Export: a registration reading "ISENTO" once trimmed is written as the word and blanks;
        // anything else takes the digits path, zeros on the left.
        const QString registration = format::formatField(
            format::FieldRule::IE, 14, wrapped(QStringLiteral("ISENTO")), FormatSettings::system());
        QCOMPARE(registration == QStringLiteral("ISENTO        "), trimmed);

        // Search: the typed value is trimmed before it becomes the literal.
        QCOMPARE(search::Predicado(QStringLiteral("="), wrapped(QStringLiteral("boi"))),
            trimmed ? QStringLiteral("= 'boi' ")
                    : QStringLiteral("= '") + wrapped(QStringLiteral("boi")) + QStringLiteral("' "));

        // Import: text columns are upper-cased, then trimmed.
        const products::AgregarFileRow row = products::convertImportFields(
            { QStringLiteral("1"), QStringLiteral("2"), wrapped(QStringLiteral("boi")), QStringLiteral("x"),
                QStringLiteral("y"), QStringLiteral("0"), QStringLiteral("M"), QStringLiteral("0") },
            2);
        QCOMPARE(row.descricao, trimmed ? QStringLiteral("BOI") : wrapped(QStringLiteral("BOI")));
    }

    void textOfBlanksAndControlsOnlyBecomesEmpty()
    {
        QCOMPARE(trimmedOfBlanksAndControls(QStringLiteral(" \t\r\n\u007F\u0085 ")), QString());
        QCOMPARE(trimmedOfBlanksAndControls(QString()), QString());
        // Inside the text nothing changes.
        QCOMPARE(trimmedOfBlanksAndControls(QStringLiteral(" a\t\u0085b ")), QStringLiteral("a\t\u0085b"));
    }
};

QTEST_GUILESS_MAIN(TestTrim)
#include "test_trim.moc"
