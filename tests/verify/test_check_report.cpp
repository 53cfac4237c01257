// The file check's reports from findings made by hand: every kind of finding (in a field, at a
// position, on a line, on the file, beyond the limit) as the text and the JSON show it.
#include "verify/CheckReport.h"

#include <QJsonObject>
#include <QTest>

using namespace agregar::verify;

namespace {

FolderCheck sampleCheck()
{
    const auto E = CheckSeverity::Error;
    const auto W = CheckSeverity::Warning;
    FileCheck companies { "EMPRESAS.TXT", true, 4, {}, {} };
    companies.issues = {
        { E, 1, 2, "inscricao_estadual", 5, 4, "1122\x1b[2J33", "dígito verificador inválido" },
        { E, 2, 0, {}, 3, 1, "ab\acd", "caractere de controle (código 7) na linha; 1 no total" },
        { W, 3, 0, {}, 0, 0, {}, "campos crescidos \x1b]0;" },
        { W, 0, 0, {}, 0, 0, {}, "PRODFRIG.TXT ausente" },
    };
    companies.omitted = { { "linha vazia", E, 7 }, { "GTA", W, 1 } };
    FileCheck products { "PRODFRIG.TXT", false, 0, {}, {} };
    FileCheck sales { "NOTASSAI.TXT", true, 1, {}, {} };
    return { "/tmp/pasta\x07", { companies, products, sales } };
}

} // namespace

class TestFileCheckReport : public QObject
{
    Q_OBJECT

private slots:
    // Control characters of the files are written out in headings and become a dot under the
    // marker, which stays aligned.
    void text()
    {
        QCOMPARE(checkReportText(sampleCheck()),
            QString(
                "Verificação dos arquivos do AGREGAR-RS em /tmp/pasta\\x07\n"
                "\n"
                "EMPRESAS.TXT: 4 linhas, 9 erros, 3 avisos\n"
                "  linha 1, campo 2 inscricao_estadual (posições 5 a 8): erro: dígito verificador inválido\n"
                "    1122·[2J33\n"
                "        ^^^^\n"
                "  linha 2 (posição 3): erro: caractere de controle (código 7) na linha; 1 no total\n"
                "    ab·cd\n"
                "      ^\n"
                "  linha 3: aviso: campos crescidos \\x1B]0;\n"
                "  arquivo: aviso: PRODFRIG.TXT ausente\n"
                "  ... e mais 7 ocorrências (erro: linha vazia)\n"
                "  ... e mais 1 ocorrência (aviso: GTA)\n"
                "\n"
                "PRODFRIG.TXT: ausente\n"
                "\n"
                "NOTASSAI.TXT: 1 linha, 0 erros, 0 avisos\n"
                "\n"
                "Resultado: 9 erros, 3 avisos.\n"));
    }

    void json()
    {
        const QByteArray expected = R"({
            "folder": "/tmp/pasta\u0007", "errors": 9, "warnings": 3,
            "files": [
                { "file": "EMPRESAS.TXT", "present": true, "lines": 4, "errors": 9, "warnings": 3,
                  "sha256": "",
                  "issues": [
                    { "line": 1, "severity": "error", "message": "dígito verificador inválido",
                      "field": 2, "column": "inscricao_estadual", "position": 5, "length": 4,
                      "text": "\u001b[2J" },
                    { "line": 2, "severity": "error",
                      "message": "caractere de controle (código 7) na linha; 1 no total",
                      "position": 3, "length": 1, "text": "\u0007" },
                    { "line": 3, "severity": "warning", "message": "campos crescidos \u001b]0;" },
                    { "line": 0, "severity": "warning", "message": "PRODFRIG.TXT ausente" } ],
                  "omitted": [ { "rule": "linha vazia", "severity": "error", "count": 7 },
                               { "rule": "GTA", "severity": "warning", "count": 1 } ] },
                { "file": "PRODFRIG.TXT", "present": false, "lines": 0, "errors": 0, "warnings": 0,
                  "issues": [], "omitted": [] },
                { "file": "NOTASSAI.TXT", "present": true, "lines": 1, "errors": 0, "warnings": 0,
                  "sha256": "", "issues": [], "omitted": [] } ] })";
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(expected, &error);
        QVERIFY2(!document.isNull(), qPrintable(error.errorString()));

        QCOMPARE(checkReportJson(sampleCheck()).toJson(QJsonDocument::Compact),
            document.toJson(QJsonDocument::Compact));
    }
};

QTEST_GUILESS_MAIN(TestFileCheckReport)
#include "test_check_report.moc"
