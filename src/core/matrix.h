// The painter's 3x3 transform, projection and texture matrix with its cached hash, so that draw states
// compare matrices by one 64-bit value instead of nine floats.
#pragma once

#include <array>
#include <cstdint>

#include "core/hash.h"

// A plain value; safe to copy between threads. Elements are in storage order m0..m8; products treat
// them as rows (element (i, k) is m[3i + k]). Every constructor and mutator keeps the hash current.
class Matrix3
{
public:
    static constexpr int kElements = 9;
    using Elements = std::array<float, kElements>;

    // The identity.
    constexpr Matrix3() : Matrix3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f) {}
    constexpr Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
        : m_values{m0, m1, m2, m3, m4, m5, m6, m7, m8}
    {
        hash();
    }
    constexpr explicit Matrix3(const Elements& values) : m_values(values) { hash(); }

    // Recomputes, stores and returns the cached hash: the first element's value hash combined into a
    // zero seed, then each further element combined in order.
    constexpr uint64_t hash()
    {
        uint64_t seed = 0;
        for (float v : m_values)
            stdext::hash_combine(seed, v);
        m_hash = seed;
        return seed;
    }
    constexpr uint64_t getHash() const { return m_hash; }

    constexpr float operator[](int i) const { return m_values[i]; }
    constexpr float at(int row, int column) const { return m_values[row * 3 + column]; }
    constexpr const Elements& values() const { return m_values; }
    // The nine floats in storage order, ready for a uniform upload.
    constexpr const float* data() const { return m_values.data(); }

    constexpr void set(int i, float value)
    {
        m_values[i] = value;
        hash();
    }
    constexpr void setValues(const Elements& values)
    {
        m_values = values;
        hash();
    }

    constexpr bool isIdentity() const;

    constexpr Matrix3 operator*(const Matrix3& o) const
    {
        Elements r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[i * 3 + j] = at(i, 0) * o.at(0, j) + at(i, 1) * o.at(1, j) + at(i, 2) * o.at(2, j);
        return Matrix3(r);
    }
    constexpr Matrix3& operator*=(const Matrix3& o) { return *this = *this * o; }

    constexpr Matrix3 transposed() const
    {
        return {m_values[0], m_values[3], m_values[6], m_values[1], m_values[4],
                m_values[7], m_values[2], m_values[5], m_values[8]};
    }

    // Element-wise equality (so -0 equals +0, as the hash has it).
    constexpr bool operator==(const Matrix3& o) const { return m_values == o.m_values; }

private:
    Elements m_values;
    uint64_t m_hash = 0;
};

// Computed at compile time, so the identity hash is the same value in every translation unit.
inline constexpr Matrix3 kIdentityMatrix3{};
inline constexpr uint64_t kIdentityMatrix3Hash = kIdentityMatrix3.getHash();

constexpr bool Matrix3::isIdentity() const { return m_hash == kIdentityMatrix3Hash && *this == kIdentityMatrix3; }
