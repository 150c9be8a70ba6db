// The geometry value types and their text forms: "x y" for points and sizes, "x y w h" for rectangles.
#pragma once

#include <string>
#include <string_view>

#include "core/matrix.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"

namespace stdext {

// Text-to-value casts: white-space separated decimal numbers read by stream extraction; true only
// when every number was read and the whole text consumed (a trailing blank fails). The out value is
// written even on failure, numbers that were not read as 0.
bool toPoint(std::string_view text, Point& point);
bool toPoint(std::string_view text, PointF& point);
bool toSize(std::string_view text, Size& size);
// x, y, width, height; fails also when the right or bottom edge would not fit in an int.
bool toRect(std::string_view text, Rect& rect);

// The same casts, throwing stdext::cast_exception on failure.
Point textToPoint(std::string_view text);
PointF textToPointF(std::string_view text);
Size textToSize(std::string_view text);
Rect textToRect(std::string_view text);

// "x y width height" in signed decimal.
std::string rectToString(const Rect& rect);
// Two signed decimals separated by one blank: a point's x and y or a size's width and height.
std::string pointToString(int a, int b);
inline std::string pointToString(const Point& p) { return pointToString(p.x, p.y); }
inline std::string sizeToString(const Size& s) { return pointToString(s.width(), s.height()); }

} // namespace stdext
