// Hashing primitives shared by the draw pools, the texture tables and the matrices: FNV-1a 64-bit value
// hashes and the seed combine. Everything is constexpr so that constant states hash at compile time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace stdext {

inline constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr uint64_t kFnvPrime = 0x100000001b3ULL;
inline constexpr uint64_t kHashCombineConstant = 0x9e3779b9ULL;

// FNV-1a over the low `byteCount` bytes of `bytes`, least significant byte first (the little-endian
// byte order of the value in memory on this platform, but independent of it).
constexpr uint64_t fnv1a(uint64_t bytes, int byteCount, uint64_t hash = kFnvOffsetBasis)
{
    for (int i = 0; i < byteCount; ++i) {
        hash ^= (bytes >> (8 * i)) & 0xFFu;
        hash *= kFnvPrime;
    }
    return hash;
}

// FNV-1a over a byte string (path and name keys of the caches).
constexpr uint64_t hashBytes(std::string_view bytes)
{
    uint64_t hash = kFnvOffsetBasis;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
    return hash;
}

// Value hash of a float: its bit pattern, with both zeros and every not-a-number folded onto +0 so
// that values which compare (or behave) alike in a draw state hash alike.
constexpr uint64_t hashValue(float value)
{
    if (value == 0.0f || value != value)
        value = 0.0f;
    return fnv1a(std::bit_cast<uint32_t>(value), sizeof(float));
}

constexpr uint64_t hashValue(double value)
{
    if (value == 0.0 || value != value)
        value = 0.0;
    return fnv1a(std::bit_cast<uint64_t>(value), sizeof(double));
}

// Value hash of an integer, boolean or enumeration: FNV-1a over its bytes.
template<class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
constexpr uint64_t hashValue(T value)
{
    if constexpr (std::is_enum_v<T>) {
        return hashValue(static_cast<std::underlying_type_t<T>>(value));
    } else {
        using U = std::make_unsigned_t<std::conditional_t<std::is_same_v<T, bool>, unsigned char, T>>;
        return fnv1a(static_cast<uint64_t>(static_cast<U>(value)), sizeof(T));
    }
}

// Combines a value that already is a 64-bit hash (matrix, colour, texture, program) into the seed.
constexpr void hash_union(uint64_t& seed, uint64_t hash)
{
    seed ^= hash + kHashCombineConstant + (seed << 6) + (seed >> 2);
}

// Combines a plain value into the seed through its value hash.
template<class T>
    requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
constexpr void hash_combine(uint64_t& seed, T value)
{
    hash_union(seed, hashValue(value));
}

} // namespace stdext
