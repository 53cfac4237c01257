/*
 * Runs the built agregar program, and for two tests the comparison function itself, on an exported
 * folder and altered copies of it. initTestCase writes a configuration, creates a demo database
 * and exports one company and month into the folder that serves as the old side. changedCopy
 * duplicates that folder and passes the lines of NOTASSA1.TXT through a callback, so a test can
 * derive its expected report from the change it made. The old folder is read but not written after
 * the export, because later tests start from it again.
 */
#include "export/AgregarFileComparison.h"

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

using namespace agregar::exporting;

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Stops the whole run with qFatal on failure, since QVERIFY returns without a value and cannot be
// used in a function that returns one.
QList<QByteArray> linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QList<QByteArray> lines = file.readAll().split('\n');
    // Splitting at LF leaves an empty piece after the final line end, and that piece is dropped
    // here. The CR stays at the end of each line, so callers that quote a line must cut it off.
    lines.removeLast(); // after the last CR LF
    return lines;
}

// Adds back just the LF, because lines from linesOf still carry their CR. Reading and writing
// unchanged lines therefore gives the same bytes.
void writeLines(const QString &path, const QList<QByteArray> &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    for (const QByteArray &line : lines)
        file.write(line + '\n');
}

} // namespace

// Two folders of the demo export, one of them changed as a clerk would find it on the day of the
// switch, compared through the program as a user runs it.
class FileComparisonTest : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // Set by initTestCase before the first call of run, which hands it to the program through the
    // environment.
    QString configPath;

    Run run(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert("AGREGAR_CONFIG", configPath);
        variables.insert("AGREGAR_PASSWORD", "demo");
        // Keeps a value from the caller's own environment from reaching the program; the test's
        // configuration file has a role password of its own.
        variables.remove("AGREGAR_ROLE_PASSWORD");
        process.setProcessEnvironment(variables);
        // A prompt would meet end of file here instead of waiting for someone to type.
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral(AGREGAR_BINARY_DIR "/bin/agregar"), arguments);
        // Waits up to 300000 ms, five minutes. Only a timeout, a failed start or a crash stops the
        // run; a nonzero exit code is returned, as several tests expect one.
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
            qFatal("agregar did not finish");
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()) };
    }

    QString oldFolder() const { return work.filePath("antiga"); }

    // A copy of the exported folder, with NOTASSA1.TXT's lines passed through change.
    QString changedCopy(const QString &name, const std::function<void(QList<QByteArray> &)> &change)
    {
        // The name must be new within the temporary directory: QFile::copy does not overwrite, so
        // a second use of a name would end in qFatal.
        const QString folder = work.filePath(name);
        if (!QDir(work.path()).mkpath(name))
            qFatal("cannot create %s", qPrintable(name));
        for (const QString &file : QDir(oldFolder()).entryList(QDir::Files)) {
            if (!QFile::copy(oldFolder() + "/" + file, folder + "/" + file))
                qFatal("cannot copy %s", qPrintable(file));
        }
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
        // rather than 0 with a carry, so exactly one byte differs whatever the digit was.
        line[86] = line[86] == '9' ? '8' : char(line[86] + 1);
    }

private slots:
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
        // Takes the company code and a month from the first line that fits. Leading zeros of the
        // code are dropped, and the greedy part before the month makes it the last one on the
        // line: "  0012 X - meses: 2024-11, 2024-12" would give 12 and 2024-12.
        const QRegularExpressionMatch line = QRegularExpression(
            "^  0*(\\d+) .* - meses: .*(\\d{4}-\\d{2})$", QRegularExpression::MultilineOption)
                                                 .match(demo.out);
        QVERIFY2(line.hasMatch(), qPrintable(demo.out));
        const Run exported = run({ "export", "--server", work.filePath("demo.db"), "--user", "demo",
            "--company", line.captured(1), "--month", line.captured(2), "--out", oldFolder(), "--yes" });
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
        // findingsBeyondTheLimit removes three lines, so four are needed for its changed file to
        // keep at least one.
        QVERIFY(linesOf(oldFolder() + "/NOTASSA1.TXT").size() >= 4);
    }

    void compareCommand_data()
    {
        QTest::addColumn<QString>("newFolder");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("texts");

        // Expected texts are built from the exported lines, so they follow whatever data the demo
        // holds.
        const QList<QByteArray> items = linesOf(oldFolder() + "/NOTASSA1.TXT");
        QTest::newRow("a folder with itself")
            << oldFolder() << 0 << QStringList { "NOTASSA1.TXT: idêntico", "Arquivos idênticos." };
        QTest::newRow("lines in another order") << changedCopy("invertida", [](QList<QByteArray> &lines) {
            std::reverse(lines.begin(), lines.end());
        }) << 0 << QStringList { "NOTASSA1.TXT: idêntico (" + QString::number(items.size()) + " linhas)" };
        // The line has to be reported as one changed pair, not as one line lost and one gained.
        // The 15 characters of positions 73 to 87 are mid(72, 15), and the expected text stops
        // after the opening quote of the new value.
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
        // The added line is a copy of the last one with its first six characters, the nrnf,
        // replaced. That keeps it from pairing with its model, so it counts as new and not as
        // changed.
        QTest::newRow("one line added") << changedCopy("com-linha", [](QList<QByteArray> &lines) {
            QByteArray extra = lines.last();
            extra.replace(0, 6, "999999");
            lines.append(extra);
        }) << 1 << QStringList { "1 linha só na pasta nova", "só na pasta nova: \"999999" };
        // The callback leaves the lines alone; the copy exists so that PRODFRIG.TXT can be deleted
        // without touching the old folder.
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

        const QString shown = "exit " + QString::number(result.exitCode) + "\nout:\n" + result.out.left(4000)
            + "\nerr:\n" + result.err;
        QVERIFY2(result.exitCode == exitCode, qPrintable(shown));
        // With exit code 2 the message is looked for in the error stream, otherwise the report is
        // looked for in standard output. Each text needs to be contained somewhere, so the rows
        // can give fragments of lines.
        for (const QString &text : texts)
            QVERIFY2(
                (exitCode == 2 ? result.err : result.out).contains(text), qPrintable(text + "\n" + shown));
    }

    // The JSON carries what the text shows: the file, the line pair, the field and both values.
    void json()
    {
        const QByteArray first = linesOf(oldFolder() + "/NOTASSA1.TXT").first();
        // Created by the "one field changed" row of compareCommand_data. Qt Test runs the slots in
        // the order of declaration, so this test must stay after compareCommand.
        const QString changed = work.filePath("campo");
        const Run result = run({ "compare", "--json", oldFolder(), changed });
        QCOMPARE(result.exitCode, 1);
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        // The default of true makes a missing key fail the comparison.
        QCOMPARE(root.value("identical").toBool(true), false);
        QJsonObject items;
        for (const QJsonValue file : root.value("files").toArray()) {
            const QJsonObject object = file.toObject();
            // Only NOTASSA1.TXT was altered, so every other file has to be told as identical.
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
        // Applying the same change to a copy of the old line gives the expected new value without
        // reading the changed folder.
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

        // The files of the result are a list, and NOTASSA1.TXT is expected at its end; the name is
        // checked before the counts.
        const FileComparison &items = comparison.files.last();
        QCOMPARE(items.fileName, "NOTASSA1.TXT");
        QCOMPARE(items.onlyInOld, 3);
        QCOMPARE(items.differences.size(), 1);
        QCOMPARE(items.differences.first().oldLine, 1);
        // Three lines are missing and one may be listed, so 3 - 1 = 2 are left out, while
        // onlyInOld still counts all three.
        QCOMPARE(items.omittedOnlyInOld, 2);
        QVERIFY(comparisonReportText(comparison)
                    .contains("  ... e mais 2 ocorrências (linhas só na pasta antiga)\n"));
    }

    // Lines sharing a key and differing all pair in order of appearance: first with first, second
    // with second.
    void repeatedKeysPairInOrder()
    {
        // Builds a change that sets the last digit of the first line's unit value and inserts a
        // copy with another digit right after it. The two lines then differ in that byte alone.
        // The digits are captured by value because the returned function outlives this call.
        const auto twins = [](char first, char second) {
            return [first, second](QList<QByteArray> &lines) {
                lines.first()[86] = first;
                QByteArray twin = lines.first();
                twin[86] = second;
                lines.insert(1, twin);
            };
        };
        const QString oldTwins = changedCopy("repetidas-antiga", twins('2', '3'));
        // The four digits are all different, so no twin has an exact match in the other folder and
        // both must be paired by key.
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
};

QTEST_GUILESS_MAIN(FileComparisonTest)
#include "test_file_comparison.moc"
