// Two-dimensional point over a coordinate type: pixels (int) or sub-pixel positions (float).
#pragma once

#include <cmath>
#include <type_traits>

// A plain value; safe to copy between threads, owned by whoever holds it.
template<class T>
class TPoint
{
public:
    T x{};
    T y{};

    constexpr TPoint() = default;
    constexpr TPoint(T x_, T y_) : x(x_), y(y_) {}
    // Explicit because the conversion can lose data: a float point (2.9, -2.9) becomes the int
    // point (2, -2).
    template<class U>
        requires(!std::is_same_v<T, U>)
    constexpr explicit TPoint(const TPoint<U>& other) : x(static_cast<T>(other.x)), y(static_cast<T>(other.y))
    {}

    constexpr bool isNull() const { return x == T{} && y == T{}; }
    constexpr T manhattanLength() const { return (x < T{} ? -x : x) + (y < T{} ? -y : y); }
    // The squares are summed in T before the conversion to float, so int coordinates must keep
    // that sum within int; magnitudes up to 32767 on both axes do.
    float length() const { return std::sqrt(static_cast<float>(x * x + y * y)); }
    // The difference is formed in T first, so the range rule of length() applies to it.
    float distanceFrom(const TPoint& other) const { return (*this - other).length(); }

    constexpr TPoint operator-() const { return {-x, -y}; }
    constexpr TPoint operator+(const TPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr TPoint operator-(const TPoint& o) const { return {x - o.x, y - o.y}; }
    constexpr TPoint& operator+=(const TPoint& o) { x += o.x; y += o.y; return *this; }
    constexpr TPoint& operator-=(const TPoint& o) { x -= o.x; y -= o.y; return *this; }

    // Component-wise scaling; an integer point scaled by a float truncates toward zero.
    constexpr TPoint operator*(const TPoint& o) const { return {x * o.x, y * o.y}; }
    constexpr TPoint& operator*=(const TPoint& o) { x *= o.x; y *= o.y; return *this; }
    template<class F>
        requires std::is_arithmetic_v<F>
    constexpr TPoint operator*(F f) const
    {
        // The product is formed in the common type of T and F and only then cast, so Point(5, -5)
        // * 0.5f gives (2, -2).
        return {static_cast<T>(x * f), static_cast<T>(y * f)};
    }
    template<class F>
        requires std::is_arithmetic_v<F>
    constexpr TPoint& operator*=(F f)
    {
        // Rounding accumulates over repeated calls on an integer point: 5 scaled by 0.5f and then
        // by 2 ends at 4.
        return *this = *this * f;
    }
    template<class F>
        requires std::is_arithmetic_v<F>
    constexpr TPoint operator/(F f) const
    {
        // With T and F both integers this is integer division, and f must not be zero.
        return {static_cast<T>(x / f), static_cast<T>(y / f)};
    }
    template<class F>
        requires std::is_arithmetic_v<F>
    constexpr TPoint& operator/=(F f)
    {
        return *this = *this / f;
    }

    // Exact comparison, without a tolerance for float points.
    constexpr bool operator==(const TPoint&) const = default;
};

using Point = TPoint<int>;
using PointF = TPoint<float>;
