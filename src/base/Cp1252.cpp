#include "base/Cp1252.h"

#include <array>

namespace agregar::cp1252 {
namespace {

// Bytes 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC,
    0,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0,
    0x017D,
    0,
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0,
    0x017E,
    0x0178,
};

char16_t unicodeOf(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F) {
        const char16_t mapped = kHighControls[byte - 0x80];
        // Undefined bytes decode to the C1 control of the same value, as Windows does.
        return mapped ? mapped : char16_t(byte);
    }
    return char16_t(byte);
}

char byteOf(char16_t unicode)
{
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF))
        return char(unicode);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unicode || (kHighControls[i] == 0 && unicode == 0x80 + i))
            return char(0x80 + i);
    }
    return '?';
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text.append(QChar(unicodeOf(static_cast<unsigned char>(byte))));
    return text;
}

QByteArray encode(const QString &text)
{
    // Every line of the files is encoded here: the bytes are written in place, never appended.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is one character, so one replacement byte.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        *out++ = byteOf(text.at(i).unicode());
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

QString oneUnitPerByte(const QString &text)
{
    QString result = text;
    for (qsizetype i = result.size() - 1; i > 0; --i) {
        if (result.at(i).isLowSurrogate() && result.at(i - 1).isHighSurrogate())
            result.replace(--i, 2, QLatin1Char('?'));
    }
    return result;
}

} // namespace agregar::cp1252
