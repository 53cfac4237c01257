#include "host/QtTranslations.h"

#include "base/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace agregar {
namespace {

// Qt's catalogue, with the texts Qt's Portuguese catalogue of this version lacks answered from
// our own (translations/qt_extra_pt_BR.ts), as one translator.
class QtPortugueseTranslator : public QTranslator
{
public:
    QtPortugueseTranslator()
    {
        // Built into the library; missing only from a broken build, where the texts stay English.
        if (!m_missingTexts.load(QStringLiteral(":/translations/qt_extra_pt_BR.qm")))
            qCWarning(log::host) << "catálogo qt_extra_pt_BR ausente";
    }

    QString translate(
        const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        const QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        return text.isEmpty() ? m_missingTexts.translate(context, sourceText, disambiguation, n) : text;
    }

private:
    QTranslator m_missingTexts;
};

} // namespace

std::unique_ptr<QTranslator> installQtTranslations(const QString &fallbackDirectory)
{
    auto translator = std::make_unique<QtPortugueseTranslator>();
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(kQtTranslationCatalogue, qtFolder)
        && (fallbackDirectory.isEmpty() || !translator->load(kQtTranslationCatalogue, fallbackDirectory)))
        return nullptr;
    if (!QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

} // namespace agregar
