// Map coordinates and the eight step directions: stepping, angles and directions between positions,
// the text form, log formatting and the aware-range test of creature information drawing.
#pragma once

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "client/clientservices.h"

namespace Vsk {

enum Direction : uint8_t
{
    North = 0,
    East = 1,
    South = 2,
    West = 3,
    NorthEast = 4,
    SouthEast = 5,
    SouthWest = 6,
    NorthWest = 7,
    InvalidDirection = 8,
};

} // namespace Vsk

// A plain value, any thread. Nothing here checks validity: the invalid position steps like any other.
struct Position
{
    static constexpr int32_t kInvalidXY = 0xFFFF;
    static constexpr uint8_t kInvalidZ = 255;

    int32_t x = kInvalidXY;
    int32_t y = kInvalidXY;
    uint8_t z = kInvalidZ;

    constexpr Position() = default;
    constexpr Position(int32_t px, int32_t py, uint8_t pz) : x(px), y(py), z(pz) {}

    constexpr bool operator==(const Position&) const = default;

    // Whether this is exactly (0xFFFF, 0xFFFF, 255), the form scripts see as nil.
    constexpr bool isInvalidMarker() const { return x == kInvalidXY && y == kInvalidXY && z == kInvalidZ; }

    // One tile in the direction; a value outside 0..7 returns the position unchanged. Coordinates
    // wrap in 32 bits rather than overflow.
    Position translatedToDirection(uint8_t direction) const;

    // "x,y,z" in decimal.
    std::string toString() const;
};

// Radians counter-clockwise from east (north up) in [0, 2π); −1.0 when x and y are equal. z ignored.
double getAngleFromPos(const Position& from, const Position& to);
// The direction of the sector holding that angle; east when x and y are equal. z ignored.
Vsk::Direction getDirectionFromPos(const Position& from, const Position& to);

// Whether creature information at `position` is drawn for a camera there: one tile inside the range
// on the left and top, two on the right and bottom, on the camera's floor only.
bool isInAwareRange(const Position& camera, const AwareRange& range, const Position& position);

// A position in log messages is its text, padded and aligned as the format string asks.
template<>
struct fmt::formatter<Position> : fmt::formatter<fmt::string_view>
{
    template<typename FormatContext>
    auto format(const Position& position, FormatContext& ctx) const
    {
        const std::string text = position.toString();
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(text), ctx);
    }
};
