// Position stepping, angles and directions.
#include "client/world/position.h"

#include <array>
#include <cmath>

namespace {

struct Step
{
    int32_t dx;
    int32_t dy;
};

// Indexed by Vsk::Direction.
constexpr std::array<Step, 8> kSteps{{
    {0, -1},  // north
    {1, 0},   // east
    {0, 1},   // south
    {-1, 0},  // west
    {1, -1},  // north-east
    {1, 1},   // south-east
    {-1, 1},  // south-west
    {-1, -1}, // north-west
}};

// Two's-complement addition without signed overflow.
constexpr int32_t wrapAdd(int32_t a, int32_t b)
{
    // Adding -1 works as adding 0xFFFFFFFF: 0 becomes -1, and INT32_MIN wraps to INT32_MAX.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr double kTwoPi = 6.283185307179586;
// Slightly below 180/π, so computed degrees fall a hair short of the exact ones.
constexpr double kDegreesPerRadian = 57.2957763671875;

// Lower bounds in degrees of the sectors from 22.5 upwards; below the first (or at 337.5 and
// above) lies east.
struct Sector
{
    double from;
    Vsk::Direction direction;
};
constexpr std::array<Sector, 7> kSectors{{
    {22.5, Vsk::NorthEast},
    {67.5, Vsk::North},
    {112.5, Vsk::NorthWest},
    {157.5, Vsk::West},
    {202.5, Vsk::SouthWest},
    {247.5, Vsk::South},
    {292.5, Vsk::SouthEast},
}};
constexpr double kEastAgainFrom = 337.5;

} // namespace

Position Position::translatedToDirection(uint8_t direction) const
{
    if (direction >= kSteps.size())
        return *this;
    const Step step = kSteps[direction];
    return {wrapAdd(x, step.dx), wrapAdd(y, step.dy), z};
}

std::string Position::toString() const
{
    // findEveryPath uses this text for its keys and parents, so a change of form changes what its
    // callers look up.
    return fmt::format("{},{},{}", x, y, static_cast<int>(z));
}

double getAngleFromPos(const Position& from, const Position& to)
{
    // 64-bit differences: positions far apart must not overflow.
    const int64_t dx = static_cast<int64_t>(to.x) - from.x;
    const int64_t dy = static_cast<int64_t>(to.y) - from.y;
    if (dx == 0 && dy == 0)
        return -1.0;
    // y grows southwards, hence the minus: one tile north gives atan2(1, 0), a quarter turn. South
    // gives a negative angle, which the next step lifts to three quarters.
    double angle = std::atan2(static_cast<double>(-dy), static_cast<double>(dx));
    if (angle < 0)
        angle += kTwoPi;
    return angle;
}

Vsk::Direction getDirectionFromPos(const Position& from, const Position& to)
{
    // A negative angle can only be the -1 for equal x and y.
    const double angle = getAngleFromPos(from, to);
    if (angle < 0)
        return Vsk::East;
    const double degrees = angle * kDegreesPerRadian;
    if (degrees >= kEastAgainFrom)
        return Vsk::East;
    Vsk::Direction result = Vsk::East;
    // The last bound not above the angle wins, so the table must stay ascending: 135 passes 22.5,
    // 67.5 and 112.5 and ends as north-west.
    for (const Sector& sector : kSectors)
        if (degrees >= sector.from)
            result = sector.direction;
    return result;
}

bool isInAwareRange(const Position& camera, const AwareRange& range, const Position& position)
{
    // Both ends are inclusive: with left 8, right 9 and the camera at x 100, columns 93 to 107
    // pass.
    const int64_t cx = camera.x;
    const int64_t cy = camera.y;
    return position.z == camera.z && cx - (range.left - 1) <= position.x && position.x <= cx + (range.right - 2) &&
           cy - (range.top - 1) <= position.y && position.y <= cy + (range.bottom - 2);
}
