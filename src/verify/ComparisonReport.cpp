/*
 * Turns the outcome of a folder comparison into a Portuguese text for people and a JSON document
 * for programs. Both walk the same files and their listed differences, the text adding notes on
 * the bytes under each file's summary. Nothing is compared here and no state is kept, so counts
 * and flags are shown as the comparison left them. Differences left out of the list appear as
 * counts in both forms. Line contents are escaped in the text, whereas the JSON receives them as
 * they are.
 */
#include "verify/ComparisonReport.h"
#include "verify/ReportText.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace agregar::verify {

namespace {

QString quoted(const QString &value)
{
    return QLatin1Char('"') + escaped(value) + QLatin1Char('"');
}

QString fileSummary(const FileComparison &file)
{
    // Tested first: a file absent from both folders would otherwise meet the next test and be
    // reported as present only in the old one.
    if (!file.inOld && !file.inNew)
        return file.fileName + QStringLiteral(": ausente nas duas pastas");
    if (!file.inNew)
        return QStringLiteral("%1: só na pasta antiga (%2)")
            .arg(file.fileName, counted(file.oldLines, "linha", "linhas"));
    if (!file.inOld)
        return QStringLiteral("%1: só na pasta nova (%2)")
            .arg(file.fileName, counted(file.newLines, "linha", "linhas"));
    // The order note is added to the identical and same-fields sentences alone; the last sentence,
    // which counts differing lines, leaves it out.
    const QString order = file.reordered ? QStringLiteral(", em outra ordem") : QString();
    // The tests go from the strongest statement to the weakest: identical, then equal fields in
    // other bytes, then the counts of what differs.
    if (file.identical())
        return QStringLiteral("%1: idêntico (%2)%3")
            .arg(file.fileName, counted(file.oldLines, "linha", "linhas"), order);
    if (file.sameFields())
        return QStringLiteral("%1: mesmos campos em bytes diferentes (%2)%3")
            .arg(file.fileName, counted(file.oldLines, "linha", "linhas"), order);
    return QStringLiteral("%1: %2 só na pasta antiga, %3 só na pasta nova, %4 com campos diferentes")
        .arg(file.fileName, counted(file.onlyInOld, "linha", "linhas"),
            counted(file.onlyInNew, "linha", "linhas"), counted(file.changed, "linha", "linhas"));
}

QString lineEndName(const FileForm &form)
{
    // Both counters above zero mean that the file mixes line ends: 10 lines with CR LF and 1 with
    // LF give "CR LF e LF". Without a CR LF line the answer is LF, also when both counters are
    // zero.
    if (form.crLfLines > 0 && form.lfLines > 0)
        return QStringLiteral("CR LF e LF");
    return form.crLfLines > 0 ? QStringLiteral("CR LF") : QStringLiteral("LF");
}

QString encodingName(const FileForm &form)
{
    // A mixed file is tested first, then each encoding alone: 3 UTF-8 lines and 0 Windows-1252
    // lines give "UTF-8". With both at zero the text is "sem acentos".
    if (form.utf8Lines > 0 && form.windows1252Lines > 0)
        return QStringLiteral("UTF-8 e Windows-1252");
    if (form.utf8Lines > 0)
        return QStringLiteral("UTF-8");
    return form.windows1252Lines > 0 ? QStringLiteral("Windows-1252") : QStringLiteral("sem acentos");
}

QString sideOf(bool inOld)
{
    return inOld ? QStringLiteral("só na pasta antiga") : QStringLiteral("só na pasta nova");
}

// What differs in the bytes of lines paired by their fields or key, and of the files as a whole.
QString bytesText(const FileComparison &file)
{
    QString text;
    // The names describe each whole file, while the number in brackets counts only the lines that
    // differ. Both sides can therefore show the same name, as when each mixes CR LF and LF but on
    // different lines.
    if (file.lineEndDifferences > 0)
        text += QStringLiteral("  fim de linha: %1 na pasta antiga, %2 na pasta nova (%3)\n")
                    .arg(lineEndName(file.oldForm), lineEndName(file.newForm),
                        counted(file.lineEndDifferences, "linha", "linhas"));
    if (file.encodingDifferences > 0)
        text += QStringLiteral(
            "  codificação: %1 na pasta antiga, %2 na pasta nova (%3 com os mesmos campos em outros bytes)\n")
                    .arg(encodingName(file.oldForm), encodingName(file.newForm),
                        counted(file.encodingDifferences, "linha", "linhas"));
    // The flags differ here, so exactly one file has the mark and the old file's flag is enough to
    // name the side.
    if (file.oldForm.byteOrderMark != file.newForm.byteOrderMark)
        text += QStringLiteral("  marca de ordem de bytes (BOM) do UTF-8 %1\n")
                    .arg(sideOf(file.oldForm.byteOrderMark));
    if (file.oldForm.lastLineUnended != file.newForm.lastLineUnended)
        text += QStringLiteral("  última linha sem fim de linha %1\n")
                    .arg(sideOf(file.oldForm.lastLineUnended));
    return text;
}

QString cutText(const LineDifference &difference)
{
    if (!difference.cut)
        return QString();
    return QStringLiteral(" (cortada: a linha tem %1 bytes)").arg(difference.length);
}

QString fieldText(const FieldDifference &field)
{
    // A difference without a column lies past the fields of the layout, so only its positions
    // identify it.
    const QString name = field.column.isEmpty() ? QStringLiteral("além do leiaute")
                                                : QStringLiteral("campo ") + field.column;
    // The values are filled in last and by a single call. Filled one at a time, an old value
    // holding "%5" would have that marker replaced by the new value.
    return QStringLiteral("    %1 (posições %2 a %3): antigo %4, novo %5%6\n")
        .arg(name)
        .arg(field.start)
        .arg(field.end)
        .arg(quoted(field.oldValue), quoted(field.newValue),
            field.cut ? QStringLiteral(" (cortados: só o começo de uma linha longa)") : QString());
}

QString differenceText(const LineDifference &difference)
{
    switch (difference.kind) {
    case LineDifferenceKind::OnlyInOld:
        return QStringLiteral("  linha %1 só na pasta antiga: %2%3\n")
            .arg(difference.oldLine)
            .arg(quoted(difference.text), cutText(difference));
    case LineDifferenceKind::OnlyInNew:
        return QStringLiteral("  linha %1 só na pasta nova: %2%3\n")
            .arg(difference.newLine)
            .arg(quoted(difference.text), cutText(difference));
    // A changed line needs several lines of text and is built after the switch. A new kind with no
    // case of its own would also end up there.
    case LineDifferenceKind::Changed:
        break;
    }
    QString text = QStringLiteral("  linha %1 (linha %2 na pasta nova), %3:\n")
                       .arg(difference.oldLine)
                       .arg(difference.newLine)
                       .arg(escaped(difference.key));
    for (const FieldDifference &field : difference.fields)
        text += fieldText(field);
    return text;
}

QString omittedText(qint64 count, const char *what)
{
    // A count of 0 adds no line; 1 gives "... e mais 1 ocorrência" and 2 gives "... e mais 2
    // ocorrências", followed by the kind in brackets.
    if (count == 0)
        return QString();
    return QStringLiteral("  ... e mais %1 %2 (%3)\n")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("ocorrência") : QStringLiteral("ocorrências"),
            QString::fromUtf8(what));
}

QString kindName(LineDifferenceKind kind)
{
    // These words are part of the JSON output, and a program reading it may depend on them; they
    // match the names of the counts in the file object.
    switch (kind) {
    case LineDifferenceKind::OnlyInOld:
        return QStringLiteral("onlyInOld");
    case LineDifferenceKind::OnlyInNew:
        return QStringLiteral("onlyInNew");
    case LineDifferenceKind::Changed:
        break;
    }
    return QStringLiteral("changed");
}

QJsonObject differenceJson(const LineDifference &difference)
{
    QJsonObject object { { QStringLiteral("kind"), kindName(difference.kind) },
        { QStringLiteral("key"), difference.key } };
    // Line numbers start at 1, so 0 means that the difference has no line on that side and the
    // member is left out.
    if (difference.oldLine > 0)
        object.insert(QStringLiteral("oldLine"), difference.oldLine);
    if (difference.newLine > 0)
        object.insert(QStringLiteral("newLine"), difference.newLine);
    // A line found in one folder alone has its text and no fields; a changed one has fields and no
    // text. Readers of the JSON can choose by the kind.
    if (difference.kind != LineDifferenceKind::Changed) {
        object.insert(QStringLiteral("text"), difference.text);
        object.insert(QStringLiteral("length"), difference.length);
        object.insert(QStringLiteral("cut"), difference.cut);
        return object;
    }
    QJsonArray fields;
    for (const FieldDifference &field : difference.fields)
        fields.append(QJsonObject {
            { QStringLiteral("column"), field.column },
            { QStringLiteral("start"), field.start },
            { QStringLiteral("end"), field.end },
            { QStringLiteral("old"), field.oldValue },
            { QStringLiteral("new"), field.newValue },
            { QStringLiteral("cut"), field.cut },
        });
    object.insert(QStringLiteral("fields"), fields);
    return object;
}

QJsonObject formJson(const FileForm &form)
{
    return QJsonObject {
        { QStringLiteral("byteOrderMark"), form.byteOrderMark },
        { QStringLiteral("crLfLines"), form.crLfLines },
        { QStringLiteral("lfLines"), form.lfLines },
        { QStringLiteral("lastLineUnended"), form.lastLineUnended },
        { QStringLiteral("utf8Lines"), form.utf8Lines },
        { QStringLiteral("windows1252Lines"), form.windows1252Lines },
    };
}

} // namespace

QString comparisonReportText(const FolderComparison &comparison)
{
    QString text
        = QStringLiteral("Comparação dos arquivos do AGREGAR-RS\n  pasta antiga: %1\n  pasta nova: %2\n")
              .arg(escaped(QDir::toNativeSeparators(comparison.oldFolder)),
                  escaped(QDir::toNativeSeparators(comparison.newFolder)));
    for (const FileComparison &file : comparison.files) {
        // The notes on the bytes come straight after the summary and do not depend on there being
        // listed differences.
        text += QLatin1Char('\n') + fileSummary(file) + QLatin1Char('\n') + bytesText(file);
        for (const LineDifference &difference : file.differences)
            text += differenceText(difference);
        text += omittedText(file.omittedOnlyInOld, "linhas só na pasta antiga");
        text += omittedText(file.omittedOnlyInNew, "linhas só na pasta nova");
        text += omittedText(file.omittedChanged, "linhas com campos diferentes");
    }
    // The verdict comes from the whole comparison and not from the presence of lines above, since
    // summaries are also written for identical files.
    text += comparison.identical() ? QStringLiteral("\nArquivos idênticos.\n")
                                   : QStringLiteral("\nArquivos diferentes.\n");
    return text;
}

QJsonDocument comparisonReportJson(const FolderComparison &comparison)
{
    QJsonArray files;
    for (const FileComparison &file : comparison.files) {
        QJsonArray differences;
        for (const LineDifference &difference : file.differences)
            differences.append(differenceJson(difference));
        files.append(QJsonObject {
            { QStringLiteral("file"), file.fileName },
            { QStringLiteral("inOld"), file.inOld },
            { QStringLiteral("inNew"), file.inNew },
            { QStringLiteral("oldLines"), file.oldLines },
            { QStringLiteral("newLines"), file.newLines },
            { QStringLiteral("identical"), file.identical() },
            { QStringLiteral("onlyInOld"), file.onlyInOld },
            { QStringLiteral("onlyInNew"), file.onlyInNew },
            { QStringLiteral("changed"), file.changed },
            { QStringLiteral("sameFields"), file.sameFields() },
            { QStringLiteral("reordered"), file.reordered },
            { QStringLiteral("lineEndDifferences"), file.lineEndDifferences },
            { QStringLiteral("encodingDifferences"), file.encodingDifferences },
            { QStringLiteral("oldForm"), formJson(file.oldForm) },
            { QStringLiteral("newForm"), formJson(file.newForm) },
            { QStringLiteral("differences"), differences },
            { QStringLiteral("omitted"),
                QJsonObject {
                    { QStringLiteral("onlyInOld"), file.omittedOnlyInOld },
                    { QStringLiteral("onlyInNew"), file.omittedOnlyInNew },
                    { QStringLiteral("changed"), file.omittedChanged },
                } },
        });
    }
    // Folder paths keep the form held by the comparison here, unlike in the text, which shows them
    // escaped and with the platform's separators.
    return QJsonDocument(QJsonObject {
        { QStringLiteral("oldFolder"), comparison.oldFolder },
        { QStringLiteral("newFolder"), comparison.newFolder },
        { QStringLiteral("identical"), comparison.identical() },
        { QStringLiteral("files"), files },
    });
}

} // namespace agregar::verify
