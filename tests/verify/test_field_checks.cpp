// The file check's field rules on their own: each field's syntax, and which field grew in a line
// longer than its layout.
#include "verify/FieldChecks_p.h"

#include <QTest>

using namespace agregar::format;
using namespace agregar::verify;
using namespace agregar::verify::filecheck;

namespace {

const FileShape &shapeNamed(const QString &fileName)
{
    for (const FileShape &shape : fileShapes()) {
        if (shape.fileName == fileName)
            return shape;
    }
    qFatal("no shape named %s", qPrintable(fileName));
}

const FieldShape &fieldNamed(const QString &fileName, const QString &column)
{
    const FileShape &shape = shapeNamed(fileName);
    const int index = shape.indexOf(column);
    if (index < 0)
        qFatal("no column %s in %s", qPrintable(column), qPrintable(fileName));
    return shape.fields.at(index);
}

// A finding as "erro: message" or "aviso: message"; empty for none.
QString described(const MaybeFinding &finding)
{
    if (!finding)
        return QString();
    return (finding->severity == CheckSeverity::Error ? QStringLiteral("erro: ") : QStringLiteral("aviso: "))
        + finding->message;
}

// A valid sales item line, field by field.
QStringList saleItem()
{
    return { "100051", "20241204", "11222333000181", "00000000000101", "000000000025.00", "000000000499.50",
        "000000000027.18", "S", "001", "00002243658792", "5101", "012.00" };
}

} // namespace

class TestFileCheckFieldRules : public QObject
{
    Q_OBJECT

private slots:
    // The shapes come from the export's layouts: same fields, same widths.
    void shapesFollowTheLayouts()
    {
        const QList<const FileLayout *> layouts { &layoutEmpresas(), &layoutProdutos(), &layoutNotasEnt(),
            &layoutNotasEntFilho(), &layoutNotasSai(), &layoutNotasSaiFilho() };
        QCOMPARE(fileShapes().size(), layouts.size());
        for (int i = 0; i < layouts.size(); ++i) {
            const FileShape &shape = fileShapes().at(i);
            QCOMPARE(shape.fileName, layouts.at(i)->fileName);
            QCOMPARE(shape.fields.size(), layouts.at(i)->fields.size());
            int start = 0;
            for (int f = 0; f < shape.fields.size(); ++f) {
                const FieldLayout &field = layouts.at(i)->fields.at(f);
                QCOMPARE(shape.fields.at(f).column, field.column);
                QCOMPARE(shape.fields.at(f).start, start);
                QCOMPARE(shape.fields.at(f).grows, keepsLongerValue(field.rule));
                start += field.width;
            }
            QCOMPARE(shape.nominalLength, start);
        }
    }

    // Every character at every place of texts of 1 to 9 characters, the others digits: four
    // characters are looked at together, and none may pass for a digit or hide another.
    void digitsAtEveryPlace()
    {
        QVERIFY(!isDigits(QStringView()));
        for (int length = 1; length <= 9; ++length) {
            for (int place = 0; place < length; ++place) {
                for (int code = 0; code <= 0xFFFF; ++code) {
                    QString text(length, u'7');
                    text[place] = QChar(char16_t(code));
                    if (isDigits(text) != (code >= '0' && code <= '9'))
                        QFAIL(qPrintable(
                            QStringLiteral("U+%1 at %2 of %3").arg(code, 4, 16).arg(place).arg(length)));
                }
            }
        }
    }

    void fieldSyntax_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("finding");

        QTest::newRow("digits") << "NOTASENT.TXT"
                                << "nrp_ini"
                                << "001001"
                                << "";
        QTest::newRow("digits with a fraction")
            << "NOTASENT.TXT"
            << "nrp_ini"
            << "1001,5"
            << "erro: número com fração ou sinal (\"1001,5\") em campo de dígitos";
        QTest::newRow("CPF with its three zeros") << "EMPRESAS.TXT"
                                                  << "cnpjcpf"
                                                  << "00052998224725"
                                                  << "";
        QTest::newRow("registration ISENTO") << "EMPRESAS.TXT"
                                             << "inscricao_estadual"
                                             << "ISENTO        "
                                             << "";
        QTest::newRow("ISENTO without its blanks")
            << "EMPRESAS.TXT"
            << "inscricao_estadual"
            << "ISENTO"
            << "erro: inscrição estadual inválida: use ISENTO seguido de 8 espaços ou só dígitos";
        QTest::newRow("day zero") << "NOTASEN1.TXT"
                                  << "data_abate"
                                  << "18991230"
                                  << "aviso: data não informada (18991230, o dia zero)";
        QTest::newRow("rate of three integer digits") << "NOTASSA1.TXT"
                                                      << "aliquota_icms_nfe"
                                                      << "012.00"
                                                      << "";
        QTest::newRow("rate of two integer digits") << "NOTASSA1.TXT"
                                                    << "aliquota_icms_nfe"
                                                    << "12.000"
                                                    << "erro: valor fora do formato 000.00";
        QTest::newRow("negative rate") << "NOTASSA1.TXT"
                                       << "aliquota_icms_nfe"
                                       << "-012.00"
                                       << "erro: valor negativo; o campo ocupa 7 caracteres (6 no "
                                          "leiaute) e empurra os seguintes para a direita";
        QTest::newRow("grown without a fault") << "NOTASSA1.TXT"
                                               << "numero_item_NF"
                                               << "1001"
                                               << "erro: o campo ocupa 4 caracteres (3 no leiaute) e "
                                                  "empurra os seguintes para a direita";
        QTest::newRow("slaughter type takes any letter") << "NOTASENT.TXT"
                                                         << "tipo_abate"
                                                         << "Q"
                                                         << "";
        QTest::newRow("slaughter type of a sign") << "NOTASENT.TXT"
                                                  << "tipo_abate"
                                                  << "*"
                                                  << "erro: valor \"*\" inválido: é esperada uma letra";
        QTest::newRow("text takes anything") << "PRODFRIG.TXT"
                                             << "descricao_produto"
                                             << "#$%&"
                                             << "";
        QTest::newRow("AGREGAR code of digits and blanks") << "PRODFRIG.TXT"
                                                           << "codigo_agregar"
                                                           << "202           "
                                                           << "";
        QTest::newRow("state of export") << "EMPRESAS.TXT"
                                         << "uf"
                                         << "EX"
                                         << "";
    }

    void fieldSyntax()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, finding);

        QCOMPARE(described(fieldFinding(fieldNamed(fileName, column), text)), finding);
    }

    void rsRegistration_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("finding");

        QTest::newRow("ten digits") << "00002243658792"
                                    << "";
        QTest::newRow("with the separators of the register") << "0224-3658792  "
                                                             << "";
        QTest::newRow("check digit") << "00002243658793"
                                     << "erro: dígito verificador da inscrição estadual do RS inválido";
        QTest::newRow("nine digits") << "224-365879    "
                                     << "erro: inscrição estadual do RS deve ter 10 dígitos";
        QTest::newRow("eleven digits") << "00012243658792"
                                       << "erro: inscrição estadual do RS deve ter 10 dígitos";
        QTest::newRow("ISENTO is judged elsewhere") << "ISENTO        "
                                                    << "";
        QTest::newRow("letters are judged elsewhere") << "00000000isento"
                                                      << "";
    }

    void rsRegistration()
    {
        QFETCH(QString, text);
        QFETCH(QString, finding);

        QCOMPARE(described(rsRegistrationFinding(text)), finding);
    }

    // The field that grew is the one that leaves the others in their syntax, without the filling
    // a grown value does not need; none when no field of the layout may grow.
    void growth_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("grown"); // empty: no field explains the line
        QTest::addColumn<bool>("ambiguous");

        QStringList weight = saleItem();
        weight[5] = "1000000000499.50";
        QTest::newRow("an amount of 13 integer digits") << "NOTASSA1.TXT" << weight << "peso" << false;
        QStringList nature = saleItem();
        nature[10] = "51010";
        QTest::newRow("a longer nature rather than a rate filled with a zero")
            << "NOTASSA1.TXT" << nature << "codigo_natureza_operacao" << false;
        QStringList item = saleItem();
        item[8] = "1001";
        // The registration or the nature after it could have taken the extra digit as well.
        QTest::newRow("an item number, the first of three")
            << "NOTASSA1.TXT" << item << "numero_item_NF" << true;
        QTest::newRow("a layout of cut fields")
            << "PRODFRIG.TXT"
            << QStringList { "00000000000101", QString("TRASEIRO").leftJustified(40), "202           X" }
            << "" << false;
    }

    void growth()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, fields);
        QFETCH(QString, grown);
        QFETCH(bool, ambiguous);
        const FileShape &shape = shapeNamed(fileName);

        bool seenAmbiguous = false;
        const QList<int> widths = resolveGrowth(shape, fields.join(QString()), seenAmbiguous);

        if (grown.isEmpty()) {
            QVERIFY(widths.isEmpty());
            return;
        }
        QList<int> expected = shape.nominalWidths;
        const int index = shape.indexOf(grown);
        expected[index] = int(fields.at(index).size());
        QCOMPARE(widths, expected);
        QCOMPARE(seenAmbiguous, ambiguous);
    }
};

QTEST_GUILESS_MAIN(TestFileCheckFieldRules)
#include "test_field_checks.moc"
