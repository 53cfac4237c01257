#include "erp/LetterCase.h"

namespace agregar::erp {

namespace {

// Latin Extended-A pairs its letters one after the other, the capital first; where the capital
// falls on an even or an odd code point changes along the block.
struct LetterPairs
{
    char32_t first;
    char32_t last;
    bool capitalIsEven;
};

constexpr LetterPairs kExtendedA[] = {
    { 0x100, 0x12F, true },
    { 0x132, 0x137, true },
    { 0x139, 0x148, false },
    { 0x14A, 0x177, true },
    { 0x179, 0x17E, false },
};

constexpr char32_t kSmallYDiaeresis = 0xFF;
constexpr char32_t kCapitalYDiaeresis = 0x178;

const LetterPairs *pairsOf(char32_t letter)
{
    for (const LetterPairs &pairs : kExtendedA) {
        if (letter >= pairs.first && letter <= pairs.last)
            return &pairs;
    }
    return nullptr;
}

bool isCapitalOfPair(const LetterPairs &pairs, char32_t letter)
{
    return (letter % 2 == 0) == pairs.capitalIsEven;
}

char32_t upperOf(char32_t letter)
{
    if ((letter >= U'a' && letter <= U'z') || (letter >= 0xE0 && letter <= 0xFE && letter != 0xF7))
        return letter - 0x20;
    if (letter == kSmallYDiaeresis)
        return kCapitalYDiaeresis;
    if (const LetterPairs *pairs = pairsOf(letter))
        return isCapitalOfPair(*pairs, letter) ? letter : letter - 1;
    return letter;
}

char32_t lowerOf(char32_t letter)
{
    if ((letter >= U'A' && letter <= U'Z') || (letter >= 0xC0 && letter <= 0xDE && letter != 0xD7))
        return letter + 0x20;
    if (letter == kCapitalYDiaeresis)
        return kSmallYDiaeresis;
    if (const LetterPairs *pairs = pairsOf(letter))
        return isCapitalOfPair(*pairs, letter) ? letter + 1 : letter;
    return letter;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Every letter that changes case lies below U+0180: one byte, or two with a lead byte from C2 to C5.
template <char32_t (*Convert)(char32_t)> std::string convertLetters(std::string_view utf8)
{
    std::string result;
    result.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) {
            result += static_cast<char>(Convert(byte));
            continue;
        }
        const bool twoByteLetter = byte >= 0xC2 && byte <= 0xC5 && at + 1 < utf8.size()
            && isContinuation(static_cast<unsigned char>(utf8[at + 1]));
        if (!twoByteLetter) {
            result += static_cast<char>(byte);
            continue;
        }
        const char32_t converted
            = Convert(char32_t(byte & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++at]) & 0x3F));
        result += static_cast<char>(0xC0 | (converted >> 6));
        result += static_cast<char>(0x80 | (converted & 0x3F));
    }
    return result;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::string oracleUpper(std::string_view utf8)
{
    return convertLetters<upperOf>(utf8);
}

std::string oracleLower(std::string_view utf8)
{
    return convertLetters<lowerOf>(utf8);
}

std::string oracleName(std::string_view name)
{
    while (!name.empty() && isBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && isBlank(name.back()))
        name.remove_suffix(1);
    return oracleUpper(name);
}

} // namespace agregar::erp
