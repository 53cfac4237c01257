#pragma once

#include "export/ApuracaoAgregarCarnes.h"
#include "verify/CheckReport.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QTest>
#include <functional>

namespace agregar::testing {

// Plays the user of an export run: answers questions from a script and records everything the
// run shows. afterFile, when set, acts between two files (the run holds the thread otherwise);
// filesInPlace once the files are in place, before the check the window and the command line make.
class RecordingExportUi : public exporting::ExportUserInterface
{
public:
    bool confirm = true;
    bool configure = false;
    QStringList messages; // "W: text" or "I: text"
    QStringList captions;
    QList<exporting::ExportField> focused;
    int exportQuestions = 0;
    QList<QStringList> configureQuestions; // the codes of the products each question listed
    int configurationOpened = 0;
    double configuredCompany = 0;
    QDate configuredStart, configuredEnd;
    bool progressVisible = false;
    std::function<void(const QString &path)> afterFile;
    std::function<void(const QString &folder)> filesInPlace;

    bool confirmExport() override
    {
        ++exportQuestions;
        return confirm;
    }
    bool askConfigureProducts(const QList<exporting::ProductWithoutAgregar> &products) override
    {
        QStringList codes;
        for (const exporting::ProductWithoutAgregar &product : products)
            codes << product.codigoProduto;
        configureQuestions << codes;
        return configure;
    }
    void showMessage(exporting::MessageKind kind, const QString &text) override
    {
        QVERIFY(!progressVisible); // every message is shown with the progress notice hidden
        messages << (kind == exporting::MessageKind::Warning ? QStringLiteral("W: ") : QStringLiteral("I: "))
                + text;
    }
    void setProgressCaption(const QString &caption) override
    {
        captions << caption;
        progressVisible = true;
    }
    void hideProgress() override { progressVisible = false; }
    void focusField(exporting::ExportField field) override { focused << field; }
    void openProductConfiguration(double company, const QDate &start, const QDate &end) override
    {
        ++configurationOpened;
        configuredCompany = company;
        configuredStart = start;
        configuredEnd = end;
    }
    QString checkFilesInPlace(const QString &folder) override
    {
        if (filesInPlace)
            filesInPlace(folder);
        return verify::checkErrorsNotice(verify::checkAgregarFolder(folder));
    }
    void fileWritten(const QString &path, int lines) override
    {
        Q_UNUSED(lines);
        if (afterFile)
            afterFile(path);
    }
};

// "I: Arquivos gerados com sucesso!" as a run into folder shows it: with the notice of the errors
// the check finds in the files now there, when it finds any.
inline QString successMessageFor(const QString &folder)
{
    const QString notice = verify::checkErrorsNotice(verify::checkAgregarFolder(folder));
    return QStringLiteral("I: Arquivos gerados com sucesso!")
        + (notice.isEmpty() ? QString() : QStringLiteral("\n\n") + notice);
}

} // namespace agregar::testing
