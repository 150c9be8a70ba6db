// Checksum texts of byte strings: CRC-32 (as zlib computes it) and SHA-256 (OpenSSL).
#pragma once

#include <string>
#include <string_view>

namespace stdext {

// Lower-case hexadecimal without leading zeros ("0" for an empty input).
std::string crc32Text(std::string_view data);
// 64 lower-case hexadecimal digits; empty when the digest cannot be computed.
std::string sha256Text(std::string_view data);
// Lower-case hexadecimal SHA-256 of a real file, read in blocks; empty when it cannot be read.
std::string fileSha256Text(const std::string& realPath);
// Equal SHA-256 texts, letter case ignored; an empty text equals nothing.
bool sameSha256(std::string_view a, std::string_view b);

} // namespace stdext
