// Rectangle over a coordinate type with inclusive right and bottom edges: width = right - left + 1.
#pragma once

#include <limits>
#include <type_traits>

#include "core/point.h"
#include "core/size.h"

// A plain value; safe to copy between threads, owned by whoever holds it. The default rectangle
// (0, 0, -1, -1) is null: width and height 0.
template<class T>
class TRect
{
public:
    constexpr TRect() = default;
    // Left, top, width and height.
    constexpr TRect(T x, T y, T width, T height) : x1(x), y1(y), x2(farEdge(x, width)), y2(farEdge(y, height)) {}
    constexpr TRect(const TPoint<T>& topLeft, const TSize<T>& size)
        : TRect(topLeft.x, topLeft.y, size.width(), size.height())
    {}
    constexpr TRect(const TPoint<T>& topLeft, const TPoint<T>& bottomRight)
        : x1(topLeft.x), y1(topLeft.y), x2(bottomRight.x), y2(bottomRight.y)
    {}
    template<class U>
        requires(!std::is_same_v<T, U>)
    constexpr explicit TRect(const TRect<U>& other)
        : x1(static_cast<T>(other.left())), y1(static_cast<T>(other.top())), x2(static_cast<T>(other.right())),
          y2(static_cast<T>(other.bottom()))
    {}

    // From the four edges, right and bottom inclusive.
    static constexpr TRect fromCoords(T left, T top, T right, T bottom)
    {
        TRect r;
        r.setCoords(left, top, right, bottom);
        return r;
    }

    // Null: width and height exactly 0. Empty: nothing inside. Valid: at least one point inside.
    constexpr bool isNull() const { return x2 == x1 - 1 && y2 == y1 - 1; }
    constexpr bool isEmpty() const { return x1 > x2 || y1 > y2; }
    constexpr bool isValid() const { return x1 <= x2 && y1 <= y2; }

    constexpr T left() const { return x1; }
    constexpr T top() const { return y1; }
    constexpr T right() const { return x2; }
    constexpr T bottom() const { return y2; }
    constexpr T x() const { return x1; }
    constexpr T y() const { return y1; }
    constexpr T width() const { return x2 - x1 + 1; }
    constexpr T height() const { return y2 - y1 + 1; }
    constexpr T horizontalCenter() const { return x1 + (x2 - x1) / 2; }
    constexpr T verticalCenter() const { return y1 + (y2 - y1) / 2; }
    constexpr TSize<T> size() const { return {width(), height()}; }
    constexpr TPoint<T> topLeft() const { return {x1, y1}; }
    constexpr TPoint<T> topRight() const { return {x2, y1}; }
    constexpr TPoint<T> bottomLeft() const { return {x1, y2}; }
    constexpr TPoint<T> bottomRight() const { return {x2, y2}; }
    constexpr TPoint<T> center() const { return {horizontalCenter(), verticalCenter()}; }

    // Edge setters move one edge and keep the others.
    constexpr void setLeft(T v) { x1 = v; }
    constexpr void setTop(T v) { y1 = v; }
    constexpr void setRight(T v) { x2 = v; }
    constexpr void setBottom(T v) { y2 = v; }
    constexpr void setX(T v) { x1 = v; }
    constexpr void setY(T v) { y1 = v; }
    constexpr void setTopLeft(const TPoint<T>& p) { x1 = p.x; y1 = p.y; }
    constexpr void setTopRight(const TPoint<T>& p) { x2 = p.x; y1 = p.y; }
    constexpr void setBottomLeft(const TPoint<T>& p) { x1 = p.x; y2 = p.y; }
    constexpr void setBottomRight(const TPoint<T>& p) { x2 = p.x; y2 = p.y; }
    constexpr void setWidth(T width) { x2 = farEdge(x1, width); }
    constexpr void setHeight(T height) { y2 = farEdge(y1, height); }
    // The inclusive far edge of an extent from an edge; for integer coordinates clamped to the type,
    // since any two numbers a script or a style gives may overflow their sum.
    static constexpr T farEdge(T edge, T extent)
    {
        if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) < sizeof(long long)) {
            const long long far = static_cast<long long>(edge) + extent - 1;
            if (far > std::numeric_limits<T>::max())
                return std::numeric_limits<T>::max();
            if (far < std::numeric_limits<T>::min())
                return std::numeric_limits<T>::min();
            return static_cast<T>(far);
        } else {
            return edge + extent - 1;
        }
    }
    constexpr void setSize(const TSize<T>& size) { setWidth(size.width()); setHeight(size.height()); }
    constexpr void setRect(T x, T y, T width, T height) { *this = TRect(x, y, width, height); }
    constexpr void setCoords(T left, T top, T right, T bottom) { x1 = left; y1 = top; x2 = right; y2 = bottom; }

    // Movers keep the size.
    constexpr void moveLeft(T v) { x2 += v - x1; x1 = v; }
    constexpr void moveTop(T v) { y2 += v - y1; y1 = v; }
    constexpr void moveRight(T v) { x1 += v - x2; x2 = v; }
    constexpr void moveBottom(T v) { y1 += v - y2; y2 = v; }
    constexpr void moveTo(T x, T y) { moveLeft(x); moveTop(y); }
    constexpr void moveTo(const TPoint<T>& p) { moveTo(p.x, p.y); }
    constexpr void moveTopLeft(const TPoint<T>& p) { moveTo(p.x, p.y); }
    constexpr void moveTopRight(const TPoint<T>& p) { moveRight(p.x); moveTop(p.y); }
    constexpr void moveBottomLeft(const TPoint<T>& p) { moveLeft(p.x); moveBottom(p.y); }
    constexpr void moveBottomRight(const TPoint<T>& p) { moveRight(p.x); moveBottom(p.y); }
    constexpr void moveHorizontalCenter(T x) { moveLeft(x - (x2 - x1) / 2); }
    constexpr void moveVerticalCenter(T y) { moveTop(y - (y2 - y1) / 2); }
    constexpr void moveCenter(const TPoint<T>& p) { moveHorizontalCenter(p.x); moveVerticalCenter(p.y); }

    constexpr void translate(T dx, T dy) { x1 += dx; y1 += dy; x2 += dx; y2 += dy; }
    constexpr void translate(const TPoint<T>& p) { translate(p.x, p.y); }
    constexpr TRect translated(T dx, T dy) const { TRect r = *this; r.translate(dx, dy); return r; }
    constexpr TRect translated(const TPoint<T>& p) const { return translated(p.x, p.y); }

    // Grows every edge outwards (negative values shrink).
    constexpr void expand(T top, T right, T bottom, T left) { x1 -= left; y1 -= top; x2 += right; y2 += bottom; }
    constexpr void expand(T add) { expand(add, add, add, add); }
    constexpr TRect expanded(T top, T right, T bottom, T left) const
    {
        TRect r = *this;
        r.expand(top, right, bottom, left);
        return r;
    }
    constexpr TRect expanded(T add) const { return expanded(add, add, add, add); }

    // A point on an edge is inside, unless insideOnly asks for the interior without the edges.
    constexpr bool contains(const TPoint<T>& p, bool insideOnly = false) const
    {
        if (insideOnly)
            return p.x > x1 && p.x < x2 && p.y > y1 && p.y < y2;
        return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2;
    }
    constexpr bool contains(const TRect& r, bool insideOnly = false) const
    {
        return contains(r.topLeft(), insideOnly) && contains(r.bottomRight(), insideOnly);
    }
    constexpr bool intersects(const TRect& r) const
    {
        if (!isValid() || !r.isValid())
            return false;
        return max(x1, r.x1) <= min(x2, r.x2) && max(y1, r.y1) <= min(y2, r.y2);
    }
    // The common area; a null rectangle when there is none.
    constexpr TRect intersection(const TRect& r) const
    {
        if (!intersects(r))
            return {};
        return fromCoords(max(x1, r.x1), max(y1, r.y1), min(x2, r.x2), min(y2, r.y2));
    }
    // The smallest rectangle holding both; an empty side does not take part.
    constexpr TRect united(const TRect& r) const
    {
        if (!r.isValid())
            return *this;
        if (!isValid())
            return r;
        return fromCoords(min(x1, r.x1), min(y1, r.y1), max(x2, r.x2), max(y2, r.y2));
    }

    // Moves this rectangle, keeping its size, so that it lies inside the bound. The left and top
    // edges are applied last, so a rectangle larger than the bound starts at the bound's left or top
    // and sticks out to the right or bottom.
    constexpr void bind(const TRect& bound)
    {
        if (isNull() || bound.isNull())
            return;
        if (x2 > bound.x2) {
            x1 = shifted(x1, bound.x2, x2);
            x2 = bound.x2;
        }
        if (y2 > bound.y2) {
            y1 = shifted(y1, bound.y2, y2);
            y2 = bound.y2;
        }
        if (x1 < bound.x1) {
            x2 = shifted(x2, bound.x1, x1);
            x1 = bound.x1;
        }
        if (y1 < bound.y1) {
            y2 = shifted(y2, bound.y1, y1);
            y1 = bound.y1;
        }
    }

    constexpr TRect operator&(const TRect& r) const { return intersection(r); }
    constexpr TRect operator|(const TRect& r) const { return united(r); }
    constexpr TRect& operator&=(const TRect& r) { return *this = intersection(r); }
    constexpr TRect& operator|=(const TRect& r) { return *this = united(r); }
    constexpr bool operator==(const TRect&) const = default;

private:
    // value + (to - from), computed wide and held to T's range: a rectangle far outside its bound
    // moves by more than an int can hold.
    static constexpr T shifted(T value, T to, T from)
    {
        if constexpr (std::is_integral_v<T>) {
            const long long moved = static_cast<long long>(value) + static_cast<long long>(to) - static_cast<long long>(from);
            if (moved > std::numeric_limits<T>::max())
                return std::numeric_limits<T>::max();
            if (moved < std::numeric_limits<T>::min())
                return std::numeric_limits<T>::min();
            return static_cast<T>(moved);
        } else {
            return value + (to - from);
        }
    }
    static constexpr T min(T a, T b) { return a < b ? a : b; }
    static constexpr T max(T a, T b) { return a > b ? a : b; }

    T x1{0};
    T y1{0};
    T x2{-1};
    T y2{-1};
};

using Rect = TRect<int>;
using RectF = TRect<float>;
