/*
 * Decodes the input as one Windows-1252 line, splits it into fields and converts these to a row,
 * checking the result of both steps. The split has to cope with whatever bytes come, while the
 * conversion may refuse them with a ConversionError.
 */
#include "FuzzCheck.h"
#include "base/AgregarError.h"
#include "base/Cp1252.h"
#include "products/ProdutoAgregarImportacao.h"

#include <algorithm>
#include <cmath>

using namespace agregar;
using agregar::fuzz::require;

namespace {

bool isTrimmed(const QString &text)
{
    // The empty text is accepted first because front and back need a character. Codes up to 32 are
    // the space and the control characters.
    return text.isEmpty() || (text.front().unicode() > 32 && text.back().unicode() > 32);
}

void checkConversion(const QStringList &fields)
{
    try {
        const products::AgregarFileRow row = products::convertImportFields(fields, 2);
        require(std::isfinite(row.id) && std::isfinite(row.codigo) && std::isfinite(row.aliquota)
                && std::isfinite(row.pauta),
            "numbers read are finite");
        for (const QString *text : { &row.descricao, &row.especie, &row.tipo, &row.sexo })
            require(isTrimmed(*text), "texts are trimmed of blanks and control characters");
    } catch (const ConversionError &) {
        // A field that is not a number is refused with the line's error.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = cp1252::decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList fields = products::splitImportLine(line);
    // The count is settled before the list goes on to the conversion.
    require(fields.size() == 8, "a line always gives eight fields");
    for (const QString &field : fields) {
        require(!field.contains(QLatin1Char(';')) && !field.contains(QLatin1Char('"')),
            "fields hold neither separators nor double quotes");
        require(std::none_of(field.cbegin(), field.cend(), [](QChar ch) { return ch.unicode() < 32; }),
            "a control character ends a field");
    }
    // Runs for each line, also when its fields are plainly no numbers.
    checkConversion(fields);
    return 0;
}
