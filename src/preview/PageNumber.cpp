/*
 * Turns a page field's value into a page number by way of its text, so text such as "2.5" raises
 * ConversionError.
 */
#include "preview/PageNumber.h"

#include "base/AgregarError.h"

namespace agregar::preview {

int pageNumberOf(double value, const FormatSettings &settings)
{
    const QString text = settings.plainNumber(value);
    bool ok = false;
    const int page = text.toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(text));
    return page;
}

} // namespace agregar::preview
