#pragma once

#include "host/QtTranslations.h"

#include <QTest>

namespace agregar::testing {

// Qt's own texts in Portuguese for a test's widgets, as the programs and the module install them.
inline std::unique_ptr<QTranslator> installQtPortuguese()
{
    auto translator = installQtTranslations(QStringLiteral(AGREGAR_BINARY_DIR "/bin"));
    if (!translator)
        qFatal("Qt's Portuguese translations are missing (package qt6-translations-l10n)");
    return translator;
}

} // namespace agregar::testing
