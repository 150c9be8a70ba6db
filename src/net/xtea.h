// The XTEA block cipher of the game protocol: 64-bit blocks, each on its own (no chaining), read and
// written as two little-endian 32-bit words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace stdext {

using XteaKey = std::array<uint32_t, 4>;

// size must be a multiple of 8; any remainder is left as it is.
void xteaEncrypt(uint8_t* buffer, size_t size, const XteaKey& key);
void xteaDecrypt(uint8_t* buffer, size_t size, const XteaKey& key);

} // namespace stdext
