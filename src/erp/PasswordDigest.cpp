#include "erp/PasswordDigest.h"

#include "base/Sha256Block.h"

#include <algorithm>
#include <optional>

namespace agregar::erp {

namespace {

constexpr std::size_t kBlockSize = 64;

std::optional<std::string> fromHex(std::string_view hex)
{
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t at = 0; at < hex.size(); at += 2) {
        const int high = nibble(hex[at]);
        const int low = nibble(hex[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

} // namespace

Sha256 sha256(std::string_view bytes)
{
    std::array<std::uint32_t, 8> state = sha256::kInitialState;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t whole = bytes.size() - bytes.size() % kBlockSize;
    sha256::compressBlocks(state, data, whole / kBlockSize);

    // The last bytes, a one bit, zeros, and the length in bits in the last 8 bytes of a block.
    unsigned char tail[2 * kBlockSize] = {};
    const std::size_t rest = bytes.size() - whole;
    std::copy(data + whole, data + bytes.size(), tail);
    tail[rest] = 0x80;
    const std::size_t tailSize = rest + 1 + 8 <= kBlockSize ? kBlockSize : 2 * kBlockSize;
    const std::uint64_t bits = std::uint64_t(bytes.size()) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    sha256::compressBlocks(state, tail, tailSize / kBlockSize);

    Sha256 digest;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
    }
    return digest;
}

std::string toHex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        hex += kDigits[static_cast<unsigned char>(byte) >> 4];
        hex += kDigits[static_cast<unsigned char>(byte) & 0x0F];
    }
    return hex;
}

std::string passwordDigestHex(std::string_view salt, std::string_view password)
{
    std::string salted(salt);
    salted += password;
    const Sha256 digest = sha256(salted);
    return toHex(std::string_view(reinterpret_cast<const char *>(digest.data()), digest.size()));
}

bool passwordMatches(std::string_view saltHex, std::string_view digestHex, std::string_view password)
{
    const std::optional<std::string> salt = fromHex(saltHex);
    if (!salt)
        return false;
    std::string expected(digestHex);
    for (char &c : expected)
        c = static_cast<char>(c >= 'A' && c <= 'F' ? c + ('a' - 'A') : c);
    const std::string actual = passwordDigestHex(*salt, password);
    if (expected.size() != actual.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < actual.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ actual[i]);
    return difference == 0;
}

} // namespace agregar::erp
