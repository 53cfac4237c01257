#pragma once

#include "base/FormatSettings.h"

namespace agregar::preview {

// The page a page field's value asks for: the value written in general notation, read as an
// integer. A value that is no integer, or too large for one, raises ConversionError.
int pageNumberOf(double value, const FormatSettings &settings);

} // namespace agregar::preview
