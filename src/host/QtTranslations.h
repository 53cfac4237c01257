#pragma once

#include <QString>
#include <QTranslator>
#include <memory>

namespace agregar {

// Qt's own texts in Portuguese: the buttons of message boxes (Sim, Não), the standard dialogs, key
// names and the command-line help. The catalogue comes from Qt's translations folder, or else from
// the copy shipped in fallbackDirectory (beside the programs or the module library); the few texts
// it lacks come from a small catalogue built into the program. It is added to the running
// application after the translators already there, which stay. The caller owns the result;
// destroying it takes it off the application. Null when Qt's catalogue could not be loaded.
std::unique_ptr<QTranslator> installQtTranslations(const QString &fallbackDirectory);

// The catalogue's file name, also the name of the copy shipped beside the programs.
inline const QString kQtTranslationCatalogue = QStringLiteral("qtbase_pt_BR");

} // namespace agregar
