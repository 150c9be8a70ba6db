// Where a text or an image sits inside a rectangle: one horizontal and one vertical choice as bits.
#pragma once

#include <cstdint>

namespace Fw {

// A set of bits. Horizontal: right if AlignRight, else centre if AlignHorizontalCenter, else left.
// Vertical: bottom if AlignBottom, else centre if AlignVerticalCenter, else top.
enum AlignmentFlag : uint32_t
{
    AlignNone = 0,
    AlignLeft = 1,
    AlignRight = 2,
    AlignTop = 4,
    AlignBottom = 8,
    AlignHorizontalCenter = 16,
    AlignVerticalCenter = 32,
    AlignTopLeft = AlignTop | AlignLeft,
    AlignTopRight = AlignTop | AlignRight,
    AlignBottomLeft = AlignBottom | AlignLeft,
    AlignBottomRight = AlignBottom | AlignRight,
    AlignLeftCenter = AlignLeft | AlignVerticalCenter,
    AlignRightCenter = AlignRight | AlignVerticalCenter,
    AlignTopCenter = AlignTop | AlignHorizontalCenter,
    AlignBottomCenter = AlignBottom | AlignHorizontalCenter,
    AlignCenter = AlignVerticalCenter | AlignHorizontalCenter,
};

constexpr AlignmentFlag operator|(AlignmentFlag a, AlignmentFlag b)
{
    return static_cast<AlignmentFlag>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

constexpr bool alignsRight(AlignmentFlag align) { return (align & AlignRight) != 0; }
constexpr bool alignsHorizontalCenter(AlignmentFlag align)
{
    return !alignsRight(align) && (align & AlignHorizontalCenter) != 0;
}
constexpr bool alignsBottom(AlignmentFlag align) { return (align & AlignBottom) != 0; }
constexpr bool alignsVerticalCenter(AlignmentFlag align)
{
    return !alignsBottom(align) && (align & AlignVerticalCenter) != 0;
}

} // namespace Fw
