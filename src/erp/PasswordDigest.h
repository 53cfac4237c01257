#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Without Qt: the ERP routines extension checks passwords with this too.
namespace agregar::erp {

using Sha256 = std::array<std::uint8_t, 32>;

// SHA-256 of the bytes (FIPS 180-4).
Sha256 sha256(std::string_view bytes);

// How the embedded server stores a password: the SHA-256 of a random salt's bytes followed by the
// password's bytes, both written in hexadecimal.
std::string passwordDigestHex(std::string_view salt, std::string_view password);
std::string toHex(std::string_view bytes);

// Whether the password gives the stored digest with the stored salt (both in hexadecimal). Every
// byte is compared, so the time taken tells nothing about where a guess went wrong.
bool passwordMatches(std::string_view saltHex, std::string_view digestHex, std::string_view password);

} // namespace agregar::erp
