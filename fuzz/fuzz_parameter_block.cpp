/*
 * Parses the input as a parameter block twice, as a C string and as UTF-8 text, and holds both
 * results to the same rules for lines and key lookup.
 */
#include "FuzzCheck.h"
#include "host/ParameterBlock.h"

#include <algorithm>
#include <string>

using agregar::ParameterBlock;
using agregar::fuzz::require;

namespace {

// Comparing every key with every earlier one is quadratic; the first lines are enough.
constexpr qsizetype kCheckedLines = 64;

void checkBlock(const ParameterBlock &block)
{
    const QStringList &lines = block.lines();
    for (const QString &line : lines) {
        require(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')),
            "a line holds no line break");
        // Matters for fromText above all, whose text can carry a NUL in its middle.
        require(!line.contains(QChar(0)), "the block ends at its first NUL");
    }
    for (qsizetype i = 0; i < std::min(lines.size(), kCheckedLines); ++i) {
        const qsizetype eq = lines.at(i).indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = lines.at(i).left(eq);
        bool earlierLineHasKey = false;
        for (qsizetype j = 0; j < i && !earlierLineHasKey; ++j) {
            const qsizetype earlierEq = lines.at(j).indexOf(QLatin1Char('='));
            // Keys differing only in case are the same key: after "User=a", the line "USER=b" is
            // skipped here.
            earlierLineHasKey
                = earlierEq >= 0 && lines.at(j).left(earlierEq).compare(key, Qt::CaseInsensitive) == 0;
        }
        // The value starts after the first equals sign, so "A=b=c" must give "b=c".
        if (!earlierLineHasKey)
            require(block.value(key) == lines.at(i).mid(eq + 1), "the first line with a key gives its value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The host hands over a NUL-terminated C string; std::string keeps a NUL after the bytes.
    const std::string block(reinterpret_cast<const char *>(data), size);
    // Only the bytes before the input's first NUL are seen here.
    checkBlock(ParameterBlock::fromAnsi(block.c_str()));
    checkBlock(ParameterBlock::fromText(agregar::fuzz::utf8Text(data, size)));
    return 0;
}
