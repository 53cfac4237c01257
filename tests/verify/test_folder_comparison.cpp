/*
 * Exports a month of demo data once, makes altered copies of that folder and checks what a
 * comparison tells about each alteration. Some tests start the built program and read its exit
 * code and its two output streams; others call compareAgregarFolders or the record sorter
 * directly, to see counts, line numbers and cut marks. They share one temporary directory, filled
 * by initTestCase, and leave the exported folder itself unchanged. The order of the slots matters:
 * json and temporaryFilesGoAway read the folder "campo", which the data rows of compareCommand
 * create.
 */
#include "base/AgregarError.h"
#include "verify/ComparisonReport.h"
#include "verify/ComparisonSort_p.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace agregar::verify;
using agregar::verify::comparison::Grouping;
using agregar::verify::comparison::LineRecord;
using agregar::verify::comparison::RecordSorter;
using agregar::verify::comparison::RunFolder;

namespace {

// What a finished run of the program leaves behind. The exit code starts at -1, so a Run that was
// never filled cannot pass for a success.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Splits at LF alone, so a line that ended in CR LF keeps its CR as last byte. Callers that want
// the bare text cut that byte off, and writeLines needs it there to write the same bytes back.
QList<QByteArray> linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    // A file that ends in LF yields one empty piece after it: "a\r\nb\r\n" gives "a\r", "b\r" and
    // "". Removing that piece leaves the real lines, and an empty file gives an empty list.
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeLast(); // after the last CR LF
    return lines;
}

// A short write is as fatal as a failed open, since a truncated input would make the comparison
// report differences that the test did not intend.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The inverse of linesOf: it puts back the LF between the lines and after the last one. The CR
// must still be in the lines, or the file comes out with LF ends.
void writeLines(const QString &path, const QList<QByteArray> &lines)
{
    writeFile(path, lines.join('\n') + '\n');
}

// Two folders of one PRODFRIG.TXT each, under work.
std::pair<QString, QString> productFolders(const QTemporaryDir &work, const QString &name,
    const QByteArray &oldContent, const QByteArray &newContent)
{
    const QString old = work.filePath(name + "-antiga");
    const QString added = work.filePath(name + "-nova");
    QDir().mkpath(old);
    QDir().mkpath(added);
    writeFile(old + "/PRODFRIG.TXT", oldContent);
    writeFile(added + "/PRODFRIG.TXT", newContent);
    return { old, added };
}

// The result refers into the comparison passed in, so that comparison has to outlive it. Passing a
// temporary would leave the reference dangling.
const FileComparison &products(const FolderComparison &comparison)
{
    for (const FileComparison &file : comparison.files) {
        if (file.fileName == "PRODFRIG.TXT")
            return file;
    }
    qFatal("no PRODFRIG.TXT in the comparison");
}

// Two product lines that differ in their code, 103 and 104, so they never pair with each other.
// This one is plain ASCII and has the same bytes in Windows-1252 and in UTF-8.
const QByteArray kRib = "00000000000103COSTELA BOVINA                          204           ";
// The byte C9 is É in Windows-1252, which makes this the line whose bytes change when the encoding
// does. The space after it also ends the hex escape, which would otherwise take in any hex digit
// that followed.
const QByteArray kLoin = "00000000000104CONTRAFIL\xC9 BOVINO                      205           ";

} // namespace

// Two folders of the demo export, one of them changed as a clerk would find it on the day of the
// switch, compared through the program as a user runs it.
class FileComparisonTest : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // Empty until initTestCase has written the configuration; run hands it to the program, so
    // nothing may call run before that.
    QString configPath;

    // Runs the program to its end with an environment that does not depend on the machine's own
    // settings. A non-zero exit code is returned for the test to judge, while a crash or a run of
    // more than five minutes stops the whole test program.
    Run run(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert("AGREGAR_CONFIG", configPath);
        variables.insert("AGREGAR_PASSWORD", "demo");
        // A value inherited from the developer's shell must not reach the program beside the one
        // in the test's configuration file.
        variables.remove("AGREGAR_ROLE_PASSWORD");
        process.setProcessEnvironment(variables);
        // A question asked on standard input meets the end of input at once instead of holding the
        // test until the timeout.
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral(AGREGAR_BINARY_DIR "/bin/agregar"), arguments);
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
            qFatal("agregar did not finish");
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()) };
    }

    // The reference side of most comparisons. Tests alter copies of it, since a change here would
    // show in every test that runs later.
    QString oldFolder() const { return work.filePath("antiga"); }

    // A copy of the exported folder, with NOTASSA1.TXT's lines passed through change.
    QString changedCopy(const QString &name, const std::function<void(QList<QByteArray> &)> &change)
    {
        const QString folder = work.filePath(name);
        if (!QDir(work.path()).mkpath(name))
            qFatal("cannot create %s", qPrintable(name));
        // QFile::copy does not overwrite, so a name can be used for one copy; a second call with
        // the same name ends in qFatal.
        for (const QString &file : QDir(oldFolder()).entryList(QDir::Files)) {
            if (!QFile::copy(oldFolder() + "/" + file, folder + "/" + file))
                qFatal("cannot copy %s", qPrintable(file));
        }
        // The lines reach change with their CR still on them, so a change that only moves or edits
        // lines keeps the CR LF ends.
        QList<QByteArray> lines = linesOf(folder + "/NOTASSA1.TXT");
        change(lines);
        writeLines(folder + "/NOTASSA1.TXT", lines);
        return folder;
    }

    // The first item's unit value, positions 73 to 87, one cent more.
    static void raiseFirstUnitValue(QList<QByteArray> &lines)
    {
        QByteArray &line = lines.first();
        // Position 87 counted from 1 is index 86, the last digit of the value. A 9 becomes 8
        // rather than 0, so no carry is needed and exactly one byte differs: ...14 becomes ...15,
        // ...19 becomes ...18.
        line[86] = line[86] == '9' ? '8' : char(line[86] + 1);
    }

private slots:
    // Qt Test calls this before the other slots, and a failure here skips them. It writes the
    // configuration, creates the demo database, picks a company and a month from what the program
    // printed, and exports them as the old folder.
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QFile config(work.filePath("agregar.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[database]\nrole_password=papel-de-teste\n");
        config.close();
        configPath = config.fileName();
        const Run demo = run({ "demo-db", work.filePath("demo.db") });
        QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));
        // Finds the first company line in the output. The leading zeros fall outside the first
        // capture, and the greedy ".*" before the second makes it the last month on the line: "
        // 0012 X - meses: 2001-01, 2001-02" would give 12 and 2001-02.
        const QRegularExpressionMatch line = QRegularExpression(
            "^  0*(\\d+) .* - meses: .*(\\d{4}-\\d{2})$", QRegularExpression::MultilineOption)
                                                 .match(demo.out);
        QVERIFY2(line.hasMatch(), qPrintable(demo.out));
        const Run exported = run({ "export", "--server", work.filePath("demo.db"), "--user", "demo",
            "--company", line.captured(1), "--month", line.captured(2), "--out", oldFolder(), "--yes" });
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
        // One test removes the first three lines and still needs a line left to match, so fewer
        // than four would make it meaningless.
        QVERIFY(linesOf(oldFolder() + "/NOTASSA1.TXT").size() >= 4);
    }

    void compareCommand_data()
    {
        QTest::addColumn<QString>("newFolder");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("texts");

        // These lines still end in CR, which is why the row with a missing line cuts one byte
        // before it looks for the text in the report.
        const QList<QByteArray> items = linesOf(oldFolder() + "/NOTASSA1.TXT");
        QTest::newRow("a folder with itself")
            << oldFolder() << 0 << QStringList { "NOTASSA1.TXT: idêntico", "Arquivos idênticos." };
        QTest::newRow("lines in another order")
            << changedCopy(
                   "invertida", [](QList<QByteArray> &lines) { std::reverse(lines.begin(), lines.end()); })
            << 0
            << QStringList { "NOTASSA1.TXT: idêntico (" + QString::number(items.size())
                   + " linhas), em outra ordem\n" };
        QTest::newRow("line ends LF instead of CR LF")
            << changedCopy("lf",
                   [](QList<QByteArray> &lines) {
                       // Drops the CR that linesOf left on the line; writeLines then adds LF
                       // alone.
                       for (QByteArray &line : lines)
                           line.chop(1);
                   })
            << 1
            << QStringList { "NOTASSA1.TXT: mesmos campos em bytes diferentes ("
                       + QString::number(items.size())
                       + " linhas)\n  fim de linha: CR LF na pasta antiga, LF na pasta nova ("
                       + QString::number(items.size()) + " linhas)\n",
                   "Arquivos diferentes." };
        // The position 73 in the report is index 72 here, so mid(72, 15) covers positions 73 to
        // 87. The expected text stops where the new value begins; json checks that value.
        QTest::newRow("one field changed")
            << changedCopy("campo", raiseFirstUnitValue) << 1
            << QStringList {
                   "NOTASSA1.TXT: 0 linhas só na pasta antiga, 0 linhas só na pasta nova, 1 linha com "
                   "campos diferentes",
                   "  linha 1 (linha 1 na pasta nova), nrnf " + QString::fromLatin1(items.first().left(6)),
                   "    campo valor_unitario (posições 73 a 87): antigo \""
                       + QString::fromLatin1(items.first().mid(72, 15)) + "\", novo \"",
                   "Arquivos diferentes."
               };
        QTest::newRow("one line missing, the rest reordered")
            << changedCopy("sem-linha",
                   [](QList<QByteArray> &lines) {
                       lines.removeAt(1);
                       std::reverse(lines.begin(), lines.end());
                   })
            << 1
            << QStringList {
                   "NOTASSA1.TXT: 1 linha só na pasta antiga, 0 linhas só na pasta nova, 0 linhas com",
                   "  linha 2 só na pasta antiga: \"" + QString::fromLatin1(items.at(1).chopped(1)) + "\""
               };
        // The copy of the last line gets another number in its first six bytes, so it cannot pair
        // with the line it was made from and has to be told as an addition.
        QTest::newRow("one line added") << changedCopy("com-linha", [](QList<QByteArray> &lines) {
            QByteArray extra = lines.last();
            extra.replace(0, 6, "999999");
            lines.append(extra);
        }) << 1 << QStringList { "1 linha só na pasta nova", "só na pasta nova: \"999999" };
        // The change does nothing, so the copy starts out equal to the old folder and the removed
        // file is the one difference.
        const QString withoutProducts = changedCopy("sem-produtos", [](QList<QByteArray> &) {});
        QVERIFY(QFile::remove(withoutProducts + "/PRODFRIG.TXT"));
        QTest::newRow("a file in the old folder only")
            << withoutProducts << 1 << QStringList { "PRODFRIG.TXT: só na pasta antiga (" };
        QTest::newRow("a missing folder")
            << work.filePath("nao-existe") << 2 << QStringList { "Pasta não encontrada" };
    }

    void compareCommand()
    {
        QFETCH(QString, newFolder);
        QFETCH(int, exitCode);
        QFETCH(QStringList, texts);

        const Run result = run({ "compare", oldFolder(), newFolder });

        // Goes with every failed check below; the output is cut at 4000 characters so that a long
        // report does not bury the reason.
        const QString shown = "exit " + QString::number(result.exitCode) + "\nout:\n" + result.out.left(4000)
            + "\nerr:\n" + result.err;
        QVERIFY2(result.exitCode == exitCode, qPrintable(shown));
        // With exit code 2 there is no report, and the text is looked for on standard error; with
        // 0 and 1 it is looked for in the report on standard output.
        for (const QString &text : texts)
            QVERIFY2(
                (exitCode == 2 ? result.err : result.out).contains(text), qPrintable(text + "\n" + shown));
    }

    // The JSON carries what the text shows: the file, the line pair, the field and both values.
    void json()
    {
        const QByteArray first = linesOf(oldFolder() + "/NOTASSA1.TXT").first();
        // This folder was created by the data rows of compareCommand, with the first line's unit
        // value changed. Those rows must have run before this slot.
        const QString changed = work.filePath("campo");
        const Run result = run({ "compare", "--json", oldFolder(), changed });
        QCOMPARE(result.exitCode, 1);
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        // The default of true makes a missing key fail the check instead of passing as
        // "different".
        QCOMPARE(root.value("identical").toBool(true), false);
        QJsonObject items;
        for (const QJsonValue file : root.value("files").toArray()) {
            const QJsonObject object = file.toObject();
            // Just one file was altered, so the flag must be false for it and true for the others.
            QCOMPARE(object.value("identical").toBool(), object.value("file") != "NOTASSA1.TXT");
            if (object.value("file") == "NOTASSA1.TXT")
                items = object;
        }
        QCOMPARE(items.value("changed").toInt(), 1);
        QCOMPARE(items.value("onlyInOld").toInt(), 0);
        const QJsonObject line = items.value("differences").toArray().first().toObject();
        QCOMPARE(line.value("kind").toString(), "changed");
        QCOMPARE(line.value("oldLine").toInt(), 1);
        const QJsonArray fields = line.value("fields").toArray();
        QCOMPARE(fields.size(), 1);
        const QJsonObject field = fields.first().toObject();
        QCOMPARE(field.value("column").toString(), "valor_unitario");
        QCOMPARE(field.value("start").toInt(), 73);
        QCOMPARE(field.value("end").toInt(), 87);
        QCOMPARE(field.value("old").toString(), QString::fromLatin1(first.mid(72, 15)));
        // The expected new value comes from the same helper that altered the folder, applied to
        // the same first line, so it holds whatever digit the export produced.
        QList<QByteArray> one { first };
        raiseFirstUnitValue(one);
        QCOMPARE(field.value("new").toString(), QString::fromLatin1(one.first().mid(72, 15)));
    }

    // Beyond the limit per kind the lines are counted, and the count is told.
    void findingsBeyondTheLimit()
    {
        const QString folder = changedCopy("sem-tres", [](QList<QByteArray> &lines) { lines.remove(0, 3); });
        CheckLimits limits;
        limits.findingsPerRule = 1;

        const FolderComparison comparison = compareAgregarFolders(oldFolder(), folder, limits);

        const FileComparison &items = comparison.files.last();
        QCOMPARE(items.fileName, "NOTASSA1.TXT");
        QCOMPARE(items.onlyInOld, 3);
        QCOMPARE(items.differences.size(), 1);
        QCOMPARE(items.differences.first().oldLine, 1);
        QCOMPARE(items.omittedOnlyInOld, 2);
        QVERIFY(comparisonReportText(comparison)
                    .contains("  ... e mais 2 ocorrências (linhas só na pasta antiga)\n"));
    }

    // Lines sharing a key and differing all pair in order of appearance: first with first, second
    // with second.
    void repeatedKeysPairInOrder()
    {
        const auto twins = [](char first, char second) {
            return [first, second](QList<QByteArray> &lines) {
                lines.first()[86] = first;
                QByteArray twin = lines.first();
                twin[86] = second;
                lines.insert(1, twin);
            };
        };
        // Four different digits leave no identical pair to be matched first. By order of
        // appearance, 2 must pair with 4 and 3 with 5, which is what the loop below checks for i =
        // 0 and i = 1.
        const QString oldTwins = changedCopy("repetidas-antiga", twins('2', '3'));
        const QString newTwins = changedCopy("repetidas-nova", twins('4', '5'));

        const FolderComparison comparison = compareAgregarFolders(oldTwins, newTwins);

        const FileComparison &items = comparison.files.last();
        QCOMPARE(items.onlyInOld + items.onlyInNew, 0);
        QCOMPARE(items.changed, 2);
        for (int i = 0; i < 2; ++i) {
            const LineDifference &pair = items.differences.at(i);
            QCOMPARE(pair.oldLine, i + 1);
            QCOMPARE(pair.newLine, i + 1);
            QCOMPARE(pair.fields.size(), 1);
            QCOMPARE(pair.fields.first().oldValue.back(), QChar('2' + i));
            QCOMPARE(pair.fields.first().newValue.back(), QChar('4' + i));
        }
    }

    // Identical means the same bytes, line order aside: the same fields written otherwise are told
    // as what differs, on which side.
    void bytesAreCompared_data()
    {
        QTest::addColumn<QByteArray>("oldContent");
        QTest::addColumn<QByteArray>("newContent");
        QTest::addColumn<bool>("identical");
        QTest::addColumn<QString>("told");

        // The old side of the rows that follow, except the one that cuts off the last line end.
        const QByteArray both = kRib + "\r\n" + kLoin + "\r\n";
        QTest::newRow("CR LF against LF")
            << both << kRib + "\n" + kLoin + "\n"
            << false
            << "PRODFRIG.TXT: mesmos campos em bytes diferentes (2 linhas)\n"
               "  fim de linha: CR LF na pasta antiga, LF na pasta nova (2 linhas)\n";
        // É is one byte in Windows-1252 and two, C3 89, in UTF-8. The other line is ASCII and
        // stays the same, so the report counts 1 line and not 2.
        QTest::newRow("Windows-1252 against UTF-8")
            << both << kRib + "\r\n" + QByteArray(kLoin).replace("\xC9", "\xC3\x89") + "\r\n"
            << false
            << "  codificação: Windows-1252 na pasta antiga, UTF-8 na pasta nova (1 linha com os mesmos "
               "campos em outros bytes)\n";
        QTest::newRow("a BOM in the new folder only")
            << both << "\xEF\xBB\xBF" + both << false
            << "PRODFRIG.TXT: mesmos campos em bytes diferentes (2 linhas)\n"
               "  marca de ordem de bytes (BOM) do UTF-8 só na pasta nova\n";
        // Cutting two bytes removes the final CR LF, so the last line has the same fields but no
        // end.
        QTest::newRow("the last line without its end in the old folder")
            << both.chopped(2) << both << false << "  última linha sem fim de linha só na pasta antiga\n";
        QTest::newRow("the same bytes in another order")
            << both << kLoin + "\r\n" + kRib + "\r\n"
            << true << "PRODFRIG.TXT: idêntico (2 linhas), em outra ordem\n";
    }

    void bytesAreCompared()
    {
        QFETCH(QByteArray, oldContent);
        QFETCH(QByteArray, newContent);
        QFETCH(bool, identical);
        QFETCH(QString, told);
        // The row's tag names its folders; the tags differ, so no row writes over the files of
        // another.
        const auto [old, added] = productFolders(work, QTest::currentDataTag(), oldContent, newContent);

        const FolderComparison comparison = compareAgregarFolders(old, added);

        const QString report = comparisonReportText(comparison);
        QVERIFY2(report.contains(told), qPrintable(report));
        QCOMPARE(comparison.identical(), identical);
        // Even in the rows that are not identical, the lines count neither as changed nor as
        // missing: the fields agree, and the difference is told for the file as a whole.
        QCOMPARE(products(comparison).changed + products(comparison).onlyInOld, 0);
    }

    // A line told after a byte-order mark is read where it lies in the file, mark included.
    void aLineAfterAByteOrderMarkIsShownWhole()
    {
        // The code changes from 103 to 107 along with the name, so this line cannot pair with the
        // second rib line and is reported as one found only in the new folder.
        const QByteArray other = QByteArray(kRib).replace("103COSTELA", "107ACEM    ");
        // The first line of each file must match in spite of the mark. The second must then be
        // read from its true place: an offset that left out the mark's three bytes would show
        // shifted text.
        const auto [old, added] = productFolders(work, QStringLiteral("bom-then-line"),
            kRib + "\r\n" + kRib + "\r\n", "\xEF\xBB\xBF" + kRib + "\r\n" + other + "\r\n");

        const QString report = comparisonReportText(compareAgregarFolders(old, added));

        QVERIFY2(report.contains("  linha 2 só na pasta nova: \"" + QString::fromLatin1(other) + "\"\n"),
            qPrintable(report));
    }

    // A line longer than anything kept is still compared to its last byte, and shown cut.
    void longLinesAreComparedWhole()
    {
        const QByteArray rest(5000, 'x');
        const QByteArray same = kLoin + QByteArray(3000, 'y');
        const QByteArray huge = "00000000000105" + QByteArray(100000, 'z');
        // Three cases in one pair of files: lines that differ in their very last byte, a long line
        // that is the same but in another place, and a line of 100014 bytes that only the new
        // folder has.
        const auto [old, added] = productFolders(work, "longas", kRib + rest + "a\r\n" + same + "\r\n",
            same + "\r\n" + kRib + rest + "b\r\n" + huge + "\r\n");

        const FolderComparison comparison = compareAgregarFolders(old, added);

        const FileComparison &file = products(comparison);
        QCOMPARE(file.changed, 1);
        QCOMPARE(file.onlyInOld, 0);
        QCOMPARE(file.onlyInNew, 1);
        // Lines found on one side come before changed lines in the list, so the huge line is at
        // index 0 and the changed pair at index 1.
        const LineDifference &alone = file.differences.at(0);
        QCOMPARE(alone.kind, LineDifferenceKind::OnlyInNew);
        QCOMPARE(alone.length, huge.size());
        QVERIFY(alone.cut);
        // The kept text must be a true beginning of the line, while length still tells the full
        // size.
        QVERIFY(huge.startsWith(alone.text.toLatin1()) && alone.text.size() < 2000);
        const LineDifference &changed = file.differences.at(1);
        QCOMPARE(changed.fields.size(), 1);
        const FieldDifference &excess = changed.fields.first();
        // The bytes beyond the last field belong to no column, so the difference has an empty
        // column name and covers everything from the first byte after kRib to the end of the line.
        QVERIFY(excess.column.isEmpty() && excess.cut);
        QCOMPARE(excess.start, kRib.size() + 1);
        // The 5000 x and the final a or b make 5001 bytes after kRib, so with positions counted
        // from 1 the last one is kRib.size() + 5001.
        QCOMPARE(excess.end, kRib.size() + rest.size() + 1);
        QVERIFY(comparisonReportText(comparison)
                    .contains("\" (cortada: a linha tem " + QString::number(huge.size()) + " bytes)\n"));
    }

    // The runs of a sort larger than its buffer merge back in order of group, then of line.
    void sortsThroughRuns()
    {
        RunFolder folder;
        // A buffer of 7 against 1000 records forces many runs, which a larger buffer would not.
        RecordSorter sorter(folder, Grouping::Key, 7);
        std::vector<LineRecord> expected;
        for (int i = 1; i <= 1000; ++i) {
            LineRecord record;
            record.key = quint64(i * 7919 % 101);
            record.line = i;
            sorter.add(record);
            expected.push_back(record);
        }
        std::sort(expected.begin(), expected.end(), [](const LineRecord &a, const LineRecord &b) {
            return std::pair(a.key, a.line) < std::pair(b.key, b.line);
        });

        // Ends the adding; the records are read back with next after this, until it returns false.
        sorter.finish();
        std::vector<std::pair<quint64, qint64>> sorted;
        LineRecord record;
        while (sorter.next(record))
            sorted.emplace_back(record.key, record.line);

        QCOMPARE(sorted.size(), expected.size());
        for (std::size_t i = 0; i < sorted.size(); ++i)
            QCOMPARE(sorted[i], std::pair(expected[i].key, expected[i].line));
    }

    // The sorted runs live in a private temporary folder, gone after the comparison, also when a
    // file cannot be read halfway.
    void temporaryFilesGoAway()
    {
        // An empty folder of the test's own takes the place of the system's temporary folder, so
        // anything left in it after a comparison must come from that comparison. The change of
        // TMPDIR works because the comparison runs in this process.
        QTemporaryDir temporary;
        const QByteArray previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        const QString unreadable = changedCopy("ilegivel", [](QList<QByteArray> &) {});
        QVERIFY(QFile::remove(unreadable + "/NOTASSA1.TXT"));
        // A directory under the file's name is present in the listing but cannot be read as a
        // file, and so the comparison has to fail with FileError.
        QVERIFY(QDir(unreadable).mkdir("NOTASSA1.TXT"));

        compareAgregarFolders(oldFolder(), work.filePath("campo"));
        const QStringList afterSuccess
            = QDir(temporary.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        QVERIFY_THROWS_EXCEPTION(agregar::FileError, compareAgregarFolders(oldFolder(), unreadable));
        const QStringList afterError
            = QDir(temporary.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        // Restored before the two checks below, because a failed QCOMPARE returns from the slot at
        // once.
        qputenv("TMPDIR", previous);

        QCOMPARE(afterSuccess, QStringList());
        QCOMPARE(afterError, QStringList());
    }

    // Under any limit on its address space the program ends with a whole report, or with the
    // Portuguese text of a failed allocation and exit 1: never an abort, never half a report.
    void outOfMemoryEndsWithAMessage()
    {
#if !defined(Q_OS_LINUX) || defined(__SANITIZE_ADDRESS__)
        QSKIP("a limit on the address space is set through the Linux shell; sanitizers reserve more");
#else
        // Enough lines that the sorts fill their buffers.
        const QByteArray first = linesOf(oldFolder() + "/NOTASSA1.TXT").first();
        QByteArray lines;
        // Writes 400000 lines that differ in their first six digits, from 000000 to 399999. The CR
        // comes with the rest of the first line, so LF is all that is added.
        for (int i = 0; i < 400000; ++i)
            lines += QByteArray::number(i).rightJustified(6, '0') + first.mid(6) + '\n';
        const auto [old, added] = productFolders(work, "memoria", QByteArray(), QByteArray());
        writeFile(old + "/NOTASSA1.TXT", lines);
        // replace alters lines in place, so the old file has to be written first. The change makes
        // the folders differ, and a complete report therefore also ends with exit code 1.
        writeFile(added + "/NOTASSA1.TXT", lines.replace("000001", "999999"));
        // The shell sets the limit, in KiB, and exec then puts the program in its place, so the
        // limit applies to the program and the exit status is its own. The path arrives as $0 and
        // the arguments as "$@", which spares them any quoting. Unlike run, this returns a crash
        // to the caller, which has to report it together with the limit.
        const auto limited = [](int kib, const QStringList &arguments) {
            QProcess process;
            process.start("/bin/sh",
                QStringList { "-c", "ulimit -v " + QString::number(kib) + "; exec \"$0\" \"$@\"",
                    AGREGAR_BINARY_DIR "/bin/agregar" }
                    + arguments);
            if (!process.waitForFinished(300000))
                qFatal("agregar did not finish");
            return std::tuple(process.exitStatus(), process.exitCode(),
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError()));
        };
        // The least address space the program starts in, to 16 MiB.
        int floor = 32 * 1024;
        // Stops at 1 GiB at the latest, so a program that never starts cannot keep the loop going.
        while (std::get<1>(limited(floor, { "--help" })) != 0 && floor < 1024 * 1024)
            floor += 16 * 1024;

        int messages = 0;
        int reports = 0;
        // Seven limits, 32 MiB apart. With a floor of 48 MiB they run from 48 to 240 MiB.
        for (int kib = floor; kib <= floor + 192 * 1024; kib += 32 * 1024) {
            const auto [status, exitCode, out, err] = limited(kib, { "compare", old, added });
            // The output and the error text go in through a single arg call, so a "%4" inside the
            // output is not taken for a place to fill.
            const QString shown = QStringLiteral("limit %1 KiB: exit %2\n%3\n%4")
                                      .arg(kib)
                                      .arg(exitCode)
                                      .arg(out.right(200), err);
            // Exit code 1 stands both for folders that differ and for a failed allocation, so the
            // two outcomes are told apart below by what each stream holds.
            QVERIFY2(status == QProcess::NormalExit && exitCode == 1, qPrintable(shown));
            // The closing sentence shows that the report was written to its end. In the other
            // accepted case standard output must be empty, so a report broken off halfway fails
            // the test.
            if (err.isEmpty() && out.endsWith("Arquivos diferentes.\n"))
                ++reports;
            else if (out.isEmpty() && err == agregar::outOfMemoryText() + "\n")
                ++messages;
            else
                QFAIL(qPrintable(shown));
        }
        // Both outcomes must occur, or the limits lay wholly on one side of what the comparison
        // needs and the test proved nothing about the other.
        QVERIFY(messages > 0);
        QVERIFY(reports > 0);
#endif
    }
};

// Runs the slots without a GUI application, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(FileComparisonTest)
#include "test_folder_comparison.moc"
