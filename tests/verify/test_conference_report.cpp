#include "verify/CheckReport.h"
#include "verify/ConferenceReport.h"

#include <QScopeGuard>
#include <QTest>

using namespace agregar;
using namespace agregar::verify;

namespace {

// Each detail band as one row: its labels' texts, left to right, joined by " | ".
QStringList rowsOf(const preview::ReportBand &band)
{
    QStringList texts;
    for (const preview::ReportElement &element : band.elements) {
        if (const auto *label = std::get_if<preview::ReportLabel>(&element))
            texts << label->text;
    }
    return texts;
}

QStringList detailRows(const preview::BandReport &report)
{
    QStringList rows;
    for (const preview::ReportBand &band : report.details)
        rows << rowsOf(band).join(QStringLiteral(" | "));
    return rows;
}

FileCheck present(const QString &name, qint64 lines, qint64 documents, QList<ColumnTotal> totals = {})
{
    FileCheck file;
    file.fileName = name;
    file.present = true;
    file.lines = lines;
    file.documents = documents;
    file.totals = std::move(totals);
    file.sha256 = QByteArray(32, '\xAB');
    return file;
}

FileCheck absent(const QString &name)
{
    FileCheck file;
    file.fileName = name;
    return file;
}

CheckIssue issue(qint64 line, const QString &message)
{
    CheckIssue found;
    found.line = line;
    found.fieldNumber = 3;
    found.column = QStringLiteral("cnpjcpf");
    found.position = 15;
    found.length = 14;
    found.message = message;
    return found;
}

// Six files with known counts and sums; the sales file counted more invoices than it tracks.
FolderCheck knownFolder()
{
    FolderCheck check;
    check.folder = QStringLiteral("/srv/agregar/2024-12");
    check.files = {
        present("EMPRESAS.TXT", 4, -1),
        absent("PRODFRIG.TXT"),
        present("NOTASENT.TXT", 2, 2, { { "valor_total", 123456789, 0, false } }),
        present("NOTASEN1.TXT", 3, 2,
            { { "quantidade_cabecas", 1500, 0, false }, { "peso_vivo_cabeca", 68490, 0, false },
                { "peso_da_carcaca", 68490, 2, false } }),
        present("NOTASSAI.TXT", 400000, 393216,
            { { "valor_total", 5, 0, false }, { "valor_icms", 0, 0, false }, { "icms_st", 0, 0, true } }),
        present("NOTASSA1.TXT", 1, 1, { { "quantidade", 2500, 0, false }, { "peso", 49950, 0, false } }),
    };
    check.files[4].documentsCapped = true;
    check.files[5].firstEmission = QDate(2024, 12, 4);
    check.files[5].lastEmission = QDate(2024, 12, 10);
    check.files[3].issues = { issue(2, QStringLiteral("CNPJ com dígito verificador errado")) };
    check.files[3].omitted = { { QStringLiteral("linha vazia"), CheckSeverity::Error, 7 } };
    return check;
}

ConferenceHeader exportHeader()
{
    return { QStringLiteral("01 - FRIGORIFICO EXEMPLO LTDA - CNPJ 11.222.333/0001-81"), QDate(2024, 12, 1),
        QDate(2024, 12, 31), QDateTime(QDate(2025, 1, 5), QTime(14, 7)),
        QStringLiteral("/srv/agregar/2024-12"), QStringLiteral("01") };
}

} // namespace

class ConferenceReportTest : public QObject
{
    Q_OBJECT

private slots:
    void reportStatesTheRunAndEachFile()
    {
        preview::BandReport report = conferenceReport(exportHeader(), knownFolder());
        const QStringList rows = detailRows(report);
        const QStringList expected = {
            "Período: 01/12/2024 a 31/12/2024",
            "Arquivos gerados em: 05/01/2025 14:07",
            "Pasta: /srv/agregar/2024-12",
            "Resultado da verificação: 8 erros e 0 avisos.",
            "Arquivo | Linhas | Documentos | Erros | Avisos",
            "EMPRESAS.TXT | 4 | — | 0 | 0",
            "PRODFRIG.TXT | ausente da pasta",
            "NOTASENT.TXT | 2 | 2 | 0 | 0",
            "NOTASEN1.TXT | 3 | 2 | 8 | 0",
            "NOTASSAI.TXT | 400.000 | mais de 393.216 | 0 | 0",
            "NOTASENT.TXT | Valor total (R$) | 1.234.567,89",
            "NOTASEN1.TXT | Cabeças | 15",
            " | Peso vivo (kg) | 684,90",
            " | Peso da carcaça (kg) | 684,90",
            "2 linhas fora da soma: o campo não é um número (ver a verificação)",
            "NOTASSAI.TXT | Valor total (R$) | 0,05",
            " | ICMS ST (R$) | soma acima do limite",
            "NOTASSA1.TXT | Quantidade | 25,00",
            "EMPRESAS.TXT | " + QStringLiteral("ab").repeated(32),
            "NOTASEN1.TXT: 8 erros e 0 avisos",
            "ERRO | linha 2, campo 3 cnpjcpf (posições 15 a 28): erro: CNPJ com dígito verificador errado",
            "ERRO | ... e mais 7 ocorrências (erro: linha vazia)",
        };
        for (const QString &row : expected)
            QVERIFY2(rows.contains(row), qPrintable(row + "\nnot among:\n" + rows.join('\n')));
        // An absent file has no digest and no totals.
        QVERIFY(!rows.join('\n').contains(QStringLiteral("PRODFRIG.TXT | abab")));
        QCOMPARE(
            rowsOf(report.header).at(1), "Empresa: 01 - FRIGORIFICO EXEMPLO LTDA - CNPJ 11.222.333/0001-81");
        QCOMPARE(report.title, "Conferência AGREGAR-RS");
        QCOMPARE(report.pdfPath, "/srv/agregar/2024-12/Conferência AGREGAR-RS 01 2024-12.pdf");
    }

    // agregar check: only the folder is known; the period comes from the files.
    void folderOnItsOwnTakesThePeriodFromTheFiles()
    {
        FolderCheck check = knownFolder();
        for (FileCheck &file : check.files) {
            file.issues.clear();
            file.omitted.clear();
        }
        const ConferenceHeader header { {}, {}, {}, {}, check.folder, {} };
        preview::BandReport report = conferenceReport(header, check);
        const QStringList rows = detailRows(report);
        QVERIFY2(rows.contains("Período: emissões de 04/12/2024 a 10/12/2024, lidas dos arquivos"),
            qPrintable(rows.join('\n')));
        QVERIFY(rows.contains("Arquivos gerados em: não informado (conferência de uma pasta)"));
        QVERIFY(rows.contains("Nenhum erro ou aviso nos arquivos."));
        QCOMPARE(rowsOf(report.header).at(1), "Empresa: não informada");
    }

    // Many long findings run over pages; each stays whole on one page, its text intact.
    void longFindingsFlowOverPagesWhole()
    {
        FolderCheck check = knownFolder();
        QList<CheckIssue> &issues = check.files[3].issues;
        issues.clear();
        for (int line = 1; line <= 150; ++line)
            issues << issue(line,
                QStringLiteral("inscrição estadual com separadores do cadastro (\"%1\"); "
                               "são esperados só dígitos e nenhum outro caractere no campo")
                    .arg(line));
        preview::BandReport report = conferenceReport(exportHeader(), check);
        QVERIFY(report.produce().pageCount() >= 3);
        int found = 0;
        for (const preview::ReportBand &band : report.details) {
            QStringList texts = rowsOf(band);
            if (texts.value(0) != QStringLiteral("ERRO")
                || !texts.value(1).startsWith(QStringLiteral("linha ")))
                continue;
            texts.removeFirst();
            QCOMPARE(texts.join(' '), checkIssueLine(issues.at(found)));
            QVERIFY(texts.size() >= 2);
            ++found;
        }
        QCOMPARE(found, 150);
    }

    // The report is Portuguese on any machine: Brazilian numbers and A4 paper under a C or an
    // American locale too; counts grouped as in the table; a long company name kept on the page;
    // a warning told from an error by its word.
    void portugueseWhateverTheLocale_data()
    {
        QTest::addColumn<QLocale>("machine");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("pt_BR") << QLocale(QLocale::Portuguese, QLocale::Brazil);
    }

    void portugueseWhateverTheLocale()
    {
        QFETCH(QLocale, machine);
        const QLocale before;
        QLocale::setDefault(machine);
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        FolderCheck check = knownFolder();
        check.files[3].omitted = { { QStringLiteral("linha vazia"), CheckSeverity::Error, 4211 },
            { QStringLiteral("GTA ausente"), CheckSeverity::Warning, 53530 } };
        ConferenceHeader header = exportHeader();
        header.company = QStringLiteral("01 - ")
            + QStringLiteral("FRIGORIFICO DE NOME MUITO LONGO ").repeated(8)
            + QStringLiteral("- CNPJ 11.222.333/0001-81");

        const preview::BandReport report = conferenceReport(header, check);

        QCOMPARE(report.pageSize, QSizeF(210, 297));
        const QStringList rows = detailRows(report);
        for (const QString &row : { QStringLiteral("Resultado da verificação: 4.212 erros e 53.530 avisos."),
                 QStringLiteral("NOTASEN1.TXT: 4.212 erros e 53.530 avisos"),
                 QStringLiteral("NOTASENT.TXT | Valor total (R$) | 1.234.567,89"),
                 QStringLiteral("Arquivos gerados em: 05/01/2025 14:07"),
                 QStringLiteral("Aviso | ... e mais 53530 ocorrências (aviso: GTA ausente)") })
            QVERIFY2(rows.contains(row), qPrintable(row + "\nnot among:\n" + rows.join('\n')));
        const QStringList headerLines = rowsOf(report.header).mid(1);
        QVERIFY(headerLines.size() >= 3);
        QCOMPARE(headerLines.join(' '), QStringLiteral("Empresa: ") + header.company);
        for (const QString &line : headerLines)
            QVERIFY2(line.size() <= 120, qPrintable(line));
    }

    void documentNumbersAsWritten_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("CNPJ") << "11222333000181"
                              << "11.222.333/0001-81";
        QTest::newRow("CPF") << "12345678909"
                             << "123.456.789-09";
        QTest::newRow("already written") << "11.222.333/0001-81"
                                         << "11.222.333/0001-81";
        QTest::newRow("other length") << "1234"
                                      << "1234";
    }

    void documentNumbersAsWritten()
    {
        QFETCH(QString, digits);
        QFETCH(QString, text);
        QCOMPARE(documentNumberText(digits), text);
    }

    void totalsAsWritten_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<qint64>("hundredths");
        QTest::addColumn<bool>("pointDecimal");
        QTest::addColumn<QString>("text");
        QTest::newRow("amount") << "valor_total" << qint64(869504741) << false << "8.695.047,41";
        QTest::newRow("point locale") << "valor_total" << qint64(869504741) << true << "8,695,047.41";
        QTest::newRow("whole head count") << "quantidade_cabecas" << qint64(150000) << false << "1.500";
        QTest::newRow("head count with fraction")
            << "quantidade_cabecas" << qint64(263928) << false << "2.639,28";
        QTest::newRow("whole weight keeps decimals") << "peso" << qint64(100) << false << "1,00";
        QTest::newRow("negative") << "valor_total" << qint64(-1250) << false << "-12,50";
        QTest::newRow("under one") << "valor_icms" << qint64(7) << false << "0,07";
    }

    void totalsAsWritten()
    {
        QFETCH(QString, column);
        QFETCH(qint64, hundredths);
        QFETCH(bool, pointDecimal);
        QFETCH(QString, text);
        const FormatSettings settings
            = pointDecimal ? FormatSettings::pointDecimal() : FormatSettings::brazilian();
        QCOMPARE(conferenceTotalText({ column, hundredths, 0, false }, settings), text);
    }
};

QTEST_GUILESS_MAIN(ConferenceReportTest)
#include "test_conference_report.moc"
