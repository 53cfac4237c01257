#pragma once

#include <QString>

namespace agregar {

// The folder of the file (module library or program) that holds this code, or an empty text when
// the system cannot tell. The module looks for its settings file there.
QString codeFileDirectory();

} // namespace agregar
