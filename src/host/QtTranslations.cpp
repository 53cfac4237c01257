#include "host/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace agregar {

std::unique_ptr<QTranslator> installQtTranslations(const QString &fallbackDirectory)
{
    auto translator = std::make_unique<QTranslator>();
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(kQtTranslationCatalogue, qtFolder)
        && (fallbackDirectory.isEmpty() || !translator->load(kQtTranslationCatalogue, fallbackDirectory)))
        return nullptr;
    if (!QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

} // namespace agregar
