// XTEA with 32 cycles; the round keys are computed once per call, not per block.
#include "net/xtea.h"

#include <bit>
#include <cstring>

namespace stdext {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kCycles = 32;

struct RoundKeys
{
    // Per cycle: the key word added before the first half-round and before the second.
    uint32_t first[kCycles];
    uint32_t second[kCycles];
};

RoundKeys makeRoundKeys(const XteaKey& key)
{
    RoundKeys keys;
    uint32_t sum = 0;
    for (int i = 0; i < kCycles; ++i) {
        keys.first[i] = sum + key[sum & 3];
        sum += kDelta;
        keys.second[i] = sum + key[(sum >> 11) & 3];
    }
    return keys;
}

inline uint32_t load(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap32(value);
    return value;
}

inline void save(uint8_t* at, uint32_t value)
{
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap32(value);
    std::memcpy(at, &value, 4);
}

inline uint32_t mix(uint32_t v) { return ((v << 4) ^ (v >> 5)) + v; }

// Lanes blocks are ciphered side by side: one block's rounds form a single dependency chain, so
// interleaving independent blocks lets the processor overlap them.
template<int Lanes, typename Rounds>
inline void cipherBlocks(uint8_t* at, Rounds rounds)
{
    uint32_t v0[Lanes], v1[Lanes];
    for (int l = 0; l < Lanes; ++l) {
        v0[l] = load(at + 8 * l);
        v1[l] = load(at + 8 * l + 4);
    }
    rounds(v0, v1);
    for (int l = 0; l < Lanes; ++l) {
        save(at + 8 * l, v0[l]);
        save(at + 8 * l + 4, v1[l]);
    }
}

template<int Lanes>
void encryptBlocks(uint8_t* at, const RoundKeys& keys)
{
    cipherBlocks<Lanes>(at, [&keys](uint32_t(&v0)[Lanes], uint32_t(&v1)[Lanes]) {
        for (int i = 0; i < kCycles; ++i) {
            for (int l = 0; l < Lanes; ++l)
                v0[l] += mix(v1[l]) ^ keys.first[i];
            for (int l = 0; l < Lanes; ++l)
                v1[l] += mix(v0[l]) ^ keys.second[i];
        }
    });
}

template<int Lanes>
void decryptBlocks(uint8_t* at, const RoundKeys& keys)
{
    cipherBlocks<Lanes>(at, [&keys](uint32_t(&v0)[Lanes], uint32_t(&v1)[Lanes]) {
        for (int i = kCycles - 1; i >= 0; --i) {
            for (int l = 0; l < Lanes; ++l)
                v1[l] -= mix(v0[l]) ^ keys.second[i];
            for (int l = 0; l < Lanes; ++l)
                v0[l] -= mix(v1[l]) ^ keys.first[i];
        }
    });
}

constexpr int kLanes = 4;
constexpr size_t kBlockSize = 8;

// Whole groups of kLanes blocks first, then the blocks left one by one; a partial block stays as it is.
template<void (*Group)(uint8_t*, const RoundKeys&), void (*Single)(uint8_t*, const RoundKeys&)>
void cipherBuffer(uint8_t* buffer, size_t size, const XteaKey& key)
{
    const RoundKeys keys = makeRoundKeys(key);
    size_t offset = 0;
    for (; offset + kLanes * kBlockSize <= size; offset += kLanes * kBlockSize)
        Group(buffer + offset, keys);
    for (; offset + kBlockSize <= size; offset += kBlockSize)
        Single(buffer + offset, keys);
}

} // namespace

void xteaEncrypt(uint8_t* buffer, size_t size, const XteaKey& key)
{
    cipherBuffer<encryptBlocks<kLanes>, encryptBlocks<1>>(buffer, size, key);
}

void xteaDecrypt(uint8_t* buffer, size_t size, const XteaKey& key)
{
    cipherBuffer<decryptBlocks<kLanes>, decryptBlocks<1>>(buffer, size, key);
}

} // namespace stdext
