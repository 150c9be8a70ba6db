// Width and height over a coordinate type: pixels (int) or sub-pixel extents (float).
#pragma once

#include <type_traits>

#include "core/point.h"

// A plain value; safe to copy between threads, owned by whoever holds it.
template<class T>
class TSize
{
public:
    // Both members are value-initialised, so a default size is 0x0, which counts as null, empty
    // and valid all at once.
    constexpr TSize() = default;
    constexpr TSize(T width, T height) : m_width(width), m_height(height) {}
    // Conversion between coordinate types has to be spelled out because it can lose data: 3.7x2.9
    // as float becomes 3x2 as int. The constraint leaves same-type copies to the implicit copy
    // constructor.
    template<class U>
        requires(!std::is_same_v<T, U>)
    constexpr explicit TSize(const TSize<U>& other)
        : m_width(static_cast<T>(other.width())), m_height(static_cast<T>(other.height()))
    {}

    constexpr T width() const { return m_width; }
    constexpr T height() const { return m_height; }
    constexpr void setWidth(T width) { m_width = width; }
    constexpr void setHeight(T height) { m_height = height; }
    constexpr void resize(T width, T height) { m_width = width; m_height = height; }

    // Null: both zero. Empty: nothing to draw. Valid: no negative extent.
    constexpr bool isNull() const { return m_width == T{} && m_height == T{}; }
    // One extent at or below zero is enough, so 0x5 is empty without being null, and -1x5 is empty
    // without being valid.
    constexpr bool isEmpty() const { return m_width <= T{} || m_height <= T{}; }
    constexpr bool isValid() const { return m_width >= T{} && m_height >= T{}; }

    // The product is computed in T, so for int it has to fit an int; two negative extents give a
    // positive area.
    constexpr T area() const { return m_width * m_height; }
    // Both operands are cast before dividing, so 3x2 gives 1.5 rather than 1. Callers need a
    // nonzero height for a meaningful result.
    constexpr float ratio() const { return static_cast<float>(m_width) / static_cast<float>(m_height); }
    constexpr TSize transposed() const { return {m_height, m_width}; }
    constexpr TPoint<T> toPoint() const { return {m_width, m_height}; }

    // Works per axis, so the result can exceed both inputs: 10x2 expanded to 4x8 is 10x8, while
    // boundedTo gives 4x2.
    constexpr TSize expandedTo(const TSize& o) const
    {
        return {m_width > o.m_width ? m_width : o.m_width, m_height > o.m_height ? m_height : o.m_height};
    }
    constexpr TSize boundedTo(const TSize& o) const
    {
        return {m_width < o.m_width ? m_width : o.m_width, m_height < o.m_height ? m_height : o.m_height};
    }

    constexpr TSize operator-() const { return {-m_width, -m_height}; }
    constexpr TSize operator+(const TSize& o) const { return {m_width + o.m_width, m_height + o.m_height}; }
    constexpr TSize operator-(const TSize& o) const { return {m_width - o.m_width, m_height - o.m_height}; }
    constexpr TSize& operator+=(const TSize& o) { m_width += o.m_width; m_height += o.m_height; return *this; }
    constexpr TSize& operator-=(const TSize& o) { m_width -= o.m_width; m_height -= o.m_height; return *this; }
    constexpr TSize operator*(const TSize& o) const { return {m_width * o.m_width, m_height * o.m_height}; }
    // Divides axis by axis, and integer sizes truncate: 7x9 by 2x3 is 3x3. With an integer T
    // neither extent of the divisor may be zero.
    constexpr TSize operator/(const TSize& o) const { return {m_width / o.m_width, m_height / o.m_height}; }

    // Scaling; an integer size scaled by a float truncates toward zero.
    template<class F>
        requires std::is_arithmetic_v<F>
    constexpr TSize operator*(F f) const
    {
        return {static_cast<T>(m_width * f), static_cast<T>(m_height * f)};
    }
    template<class F>
        requires std::is_arithmetic_v<F>
    constexpr TSize& operator*=(F f)
    {
        // Goes through operator*, so an integer size truncates at each step: 5x5 times 0.5 is 2x2,
        // and doubling that gives 4x4.
        return *this = *this * f;
    }
    template<class F>
        requires std::is_arithmetic_v<F>
    constexpr TSize operator/(F f) const
    {
        return {static_cast<T>(m_width / f), static_cast<T>(m_height / f)};
    }
    template<class F>
        requires std::is_arithmetic_v<F>
    constexpr TSize& operator/=(F f)
    {
        return *this = *this / f;
    }

    // Compares member by member and also supplies !=; float extents must match exactly, with no
    // tolerance.
    constexpr bool operator==(const TSize&) const = default;

private:
    T m_width{};
    T m_height{};
};

using Size = TSize<int>;
using SizeF = TSize<float>;
