// Which creatures stand in a region or a pattern, and whether a straight line is free to shoot.
#include <algorithm>
#include <cstdlib>

#include "app/gameconfig.h"
#include "client/world/map.h"
#include "core/logger.h"

namespace {

// Collects the creatures standing in a box or a drawn pattern of tiles, and tests whether a
// straight shot between two positions is blocked. The searches go floor by floor and row by row
// and pass the tiles to collectCreatures, which appends to one result list and uses the ids
// already seen to keep a creature from being listed twice. isSightClear stands apart: it walks the
// line on the upper of the two floors, then goes down the column of the lower position.
constexpr int kLastCoord = 0xFFFE;

int sign(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

} // namespace

// Appends to out without clearing it; out and seen must be passed together through a whole search.
// Within a tile the creatures come in reverse stack order, from the last index to the first.
void Map::collectCreatures(const TilePtr& tile, std::vector<CreaturePtr>& out,
                           absl::flat_hash_map<uint32_t, size_t>& seen) const
{
    if (!tile || !tile->hasCreatures())
        return;
    const auto& things = tile->getThings();
    const int first = tile->getFirstCreatureIndex();
    // Clamped to the things actually present, so the loop cannot index past the end.
    const int last = std::min<int>(tile->getLastCreatureIndex(), static_cast<int>(things.size()) - 1);
    if (first < 0)
        return;
    for (int i = last; i >= first; --i) {
        const ThingPtr& thing = things[i];
        // Only creatures: an explicit server stack position may put an item between them.
        if (!thing->isCreature())
            continue;
        auto creature = std::static_pointer_cast<Creature>(thing);
        // The emplace runs before the push, so the stored number is the creature's index in out. A
        // repeated id keeps its first place.
        if (seen.emplace(creature->getId(), out.size()).second)
            out.push_back(std::move(creature));
    }
}

std::vector<CreaturePtr> Map::getSpectators(const Position& centre, bool multiFloor)
{
    return getSpectatorsInRangeEx(centre, multiFloor, m_awareRange.left, m_awareRange.right, m_awareRange.top,
                                  m_awareRange.bottom);
}

// The range counts tiles on either side of the centre: xRange 2 covers five columns.
std::vector<CreaturePtr> Map::getSpectatorsInRange(const Position& centre, bool multiFloor, int xRange, int yRange)
{
    return getSpectatorsInRangeEx(centre, multiFloor, xRange, xRange, yRange, yRange);
}

// The min ranges reach towards lower coordinates and the max ranges towards higher ones, both ends
// included. Ranges that leave no column or no row give an empty result.
std::vector<CreaturePtr> Map::getSpectatorsInRangeEx(const Position& centre, bool multiFloor, int minXRange,
                                                     int maxXRange, int minYRange, int maxYRange)
{
    std::vector<CreaturePtr> result;
    result.reserve(m_knownCreatures.size());
    absl::flat_hash_map<uint32_t, size_t> seen;
    seen.reserve(m_knownCreatures.size());

    int firstZ = centre.z;
    int lastZ = centre.z;
    // With the centre inside the aware window the floors are exactly m to M: centre 7 with a
    // window of 5 to 9 gives offsets 2 and 2, hence floors 5 to 9.
    if (multiFloor) {
        int m = 0;
        int M = 0;
        awareFloorWindow(m, M);
        const int a = static_cast<uint8_t>(centre.z - m);
        const int b = static_cast<uint8_t>(M - centre.z);
        firstZ = centre.z - a;
        lastZ = centre.z + b;
    }
    // Clipped to the map: a script's far range must not walk billions of empty positions.
    const int x0 = std::max<int64_t>(0, int64_t(centre.x) - minXRange);
    const int x1 = std::min<int64_t>(kLastCoord, int64_t(centre.x) + maxXRange);
    const int y0 = std::max<int64_t>(0, int64_t(centre.y) - minYRange);
    const int y1 = std::min<int64_t>(kLastCoord, int64_t(centre.y) + maxYRange);
    // 64 bits because the whole map, 65535 x 65535 positions, overflows an int.
    const int64_t area = int64_t(x1 - x0 + 1) * (y1 - y0 + 1);
    for (int zz = firstZ; zz <= lastZ; ++zz) {
        const uint8_t z = static_cast<uint8_t>(zz);
        if (z >= m_floors.size() || m_floors[z].blocks.empty() || x0 > x1 || y0 > y1)
            continue;
        const auto& blocks = m_floors[z].blocks;
        // A wide script range visits the tiles held instead of every position, in the same order.
        if (area > int64_t(blocks.size()) * TileBlock::kSize * TileBlock::kSize) {
            std::vector<TilePtr> held;
            for (const auto& [key, block] : blocks)
                for (const TilePtr& tile : block->tiles())
                    if (tile && tile->hasCreatures()) {
                        // A block at the edge of the box also holds tiles outside it, so each tile
                        // is tested on its own.
                        const Position& p = tile->getPosition();
                        if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1)
                            held.push_back(tile);
                    }
            // The map of blocks has no useful order; sorting by y, then x restores the row order
            // of the plain loop below, so both ways return the same list.
            std::sort(held.begin(), held.end(), [](const TilePtr& a, const TilePtr& b) {
                const Position& p = a->getPosition();
                const Position& q = b->getPosition();
                return p.y != q.y ? p.y < q.y : p.x < q.x;
            });
            for (const TilePtr& tile : held)
                collectCreatures(tile, result, seen);
            continue;
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                collectCreatures(getTile(Position(x, y, z)), result, seen);
    }
    return result;
}

// Each cell character adds one cell to the current row, and a direction letter is set only when it
// matches the given direction. In "010", "1N1", "010" on three lines, the middle cell counts only
// when facing north.
std::vector<CreaturePtr> Map::getSpectatorsByPattern(const Position& centre, std::string_view pattern,
                                                     Vsk::Direction direction)
{
    std::vector<std::vector<bool>> rows(1);
    for (char ch : pattern) {
        std::vector<bool>& row = rows.back();
        switch (ch) {
        case '+':
        case '1':
            row.push_back(true);
            break;
        case '-':
        case '0':
            row.push_back(false);
            break;
        case 'N':
        case 'n':
            row.push_back(direction == Vsk::North);
            break;
        case 'E':
        case 'e':
            row.push_back(direction == Vsk::East);
            break;
        case 'S':
        case 's':
            row.push_back(direction == Vsk::South);
            break;
        case 'W':
        case 'w':
            row.push_back(direction == Vsk::West);
            break;
        default:
            // Any other character ends a row, but only one of two cells or more, so doubled
            // separators and indentation add no empty rows. It also means one-cell rows merge: "1"
            // and "1" on two lines become a single row of two and are refused.
            if (row.size() >= 2)
                rows.emplace_back();
            break;
        }
    }
    // A separator after the last row has opened an empty one, which would fail the width check.
    if (rows.size() > 1 && rows.back().empty())
        rows.pop_back();
    const size_t width = rows.front().size();
    for (const auto& row : rows) {
        if (row.size() != width) {
            g_logger.error("Invalid pattern for getSpectatorsByPattern: {}", pattern);
            return {};
        }
    }
    const int height = static_cast<int>(rows.size());
    // Odd sizes give the pattern a middle cell, which is laid on the centre. An empty pattern has
    // width 0 and is refused here too.
    if (width % 2 == 0 || height % 2 == 0) {
        g_logger.error("Invalid pattern for getSpectatorsByPattern, width and height should be odd (height: {} width: {})",
                       height, width);
        return {};
    }
    std::vector<CreaturePtr> result;
    absl::flat_hash_map<uint32_t, size_t> seen;
    // With width 5 this is 2, so column 0 lies at centre.x - 2 and column 4 at centre.x + 2.
    const int halfW = static_cast<int>(width) / 2;
    const int halfH = height / 2;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < static_cast<int>(width); ++c)
            if (rows[r][c])
                collectCreatures(getTile(Position(centre.x - halfW + c, centre.y - halfH + r, centre.z)), result, seen);
    return result;
}

bool Map::isLookPossible(const Position& pos)
{
    const TilePtr& tile = getTile(pos);
    return tile && tile->isLookPossible();
}

bool Map::isSightClear(const Position& from, const Position& to)
{
    if (from == to)
        return true;
    // Far endpoints off the map would make the walk below run for a very long time.
    if (!isOnMap(from) || !isOnMap(to))
        return false;
    // a is the position with the smaller z, the upper one, so the line is walked on its floor
    // whichever end was given first.
    const Position& a = from.z <= to.z ? from : to;
    const Position& b = from.z <= to.z ? to : from;
    const int sx = sign(int64_t(b.x) - a.x);
    const int sy = sign(int64_t(b.y) - a.y);
    const int64_t dx = int64_t(a.x) - b.x;
    const int64_t dy = int64_t(b.y) - a.y;
    // Points on the line satisfy py * dx + px * dy = k, so err grows with the distance from it.
    // From (0,0) to (2,1), dx is -2, dy 1 and k 0; the first step compares errors 1, 2 and 1 and
    // moves only x, the second moves both, giving (1,0) and (2,1).
    const int64_t k = int64_t(b.y) * dx + int64_t(b.x) * dy;
    auto err = [&](int64_t px, int64_t py) { return std::llabs(py * dx + px * dy - k); };
    int x = a.x;
    int y = a.y;
    while (x != b.x || y != b.y) {
        const int nx = x + sx;
        const int ny = y + sy;
        const int64_t ex = err(nx, y);
        const int64_t ey = err(x, ny);
        const int64_t exy = err(nx, ny);
        if (y != b.y && (x == b.x || ex > ey || ex > exy))
            y = ny;
        if (x != b.x && (y == b.y || ey > ex || ey > exy))
            x = nx;
        // The starting tile is not tested, but the last one on this floor is, so on a level shot
        // the target's own tile can block. A missing tile does not.
        const TilePtr& tile = getTile(Position(x, y, a.z));
        if (tile && tile->hasFlag(BLOCK_PROJECTILE))
            return false;
    }
    // Goes down over b from a's floor to the one just above b: for z 5 and 7 it checks 5 and 6.
    // Here any non-empty tile blocks, not just one that stops projectiles.
    for (int z = a.z; z != b.z; ++z) {
        const TilePtr& tile = getTile(Position(b.x, b.y, static_cast<uint8_t>(z)));
        if (tile && !tile->isEmpty())
            return false;
    }
    return true;
}
