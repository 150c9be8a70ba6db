// Floors for the path searches: map tiles drawn from a small text grid around the central position
// (100, 100, 7), minimap records far outside the map's awareness, and a wait for the answers of the
// searches that run on the real thread pool.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/world/pathfinding.h"
#include "core/threadpool.h"
#include "mapfixture.h"

namespace worldtest {

class PathTest : public MapTest
{
protected:
    static constexpr uint16_t kStairs = 216; // on bottom, not pathable, minimap colour 211
    static constexpr uint16_t kFast = 217;   // ground, speed 50
    static constexpr Position kCentre{100, 100, 7};
    // Far outside the awareness range: only the minimap speaks for these.
    static constexpr Position kFar{1000, 1000, 7};

    void SetUp() override
    {
        MapTest::SetUp();
        auto& items = g_things.editThingTypes(ThingCategoryItem);
        items[kStairs]->setBit(ThingBitOnBottom);
        items[kStairs]->setBit(ThingBitNotPathable);
        items[kStairs]->setBit(ThingBitMinimapColor);
        items[kStairs]->setMinimapColor(211);
        items[kFast]->setBit(ThingBitGround);
        items[kFast]->setGroundSpeed(50);
        g_map.setCentralPosition(kCentre);
        g_dispatcher.poll();
    }

    void TearDown() override
    {
        // Searches still queued post into the dispatcher before it goes.
        g_threadPool.terminate();
        MapTest::TearDown();
    }

    // One character per tile from the top left corner: '.' ground, '#' wall on ground, 'P' a
    // not-pathable item on ground, 'S' stairs on ground, 'C' a creature on ground, 'F' fast ground,
    // ' ' no tile.
    void drawFloor(const Position& topLeft, const std::vector<std::string>& rows)
    {
        uint32_t creatureId = 500;
        for (size_t row = 0; row < rows.size(); ++row)
            for (size_t col = 0; col < rows[row].size(); ++col) {
                const char c = rows[row][col];
                if (c == ' ')
                    continue;
                const Position pos(topLeft.x + static_cast<int>(col), topLeft.y + static_cast<int>(row), topLeft.z);
                g_map.addThing(item(c == 'F' ? kFast : kGroundItem), pos, -1);
                if (c == '#')
                    g_map.addThing(item(kWall), pos, -1);
                else if (c == 'P')
                    g_map.addThing(item(kNotPathable), pos, -1);
                else if (c == 'S')
                    g_map.addThing(item(kStairs), pos, -1);
                else if (c == 'C')
                    g_map.addThing(creature(creatureId++), pos, -1);
            }
    }

    // Minimap records of one row from `from`, one character each: '.' seen (speed byte 10), 'x'
    // not walkable, 'p' not pathable, '?' left unseen.
    static void drawMinimap(const Position& from, const std::string& row)
    {
        for (size_t i = 0; i < row.size(); ++i) {
            const Position pos(from.x + static_cast<int>(i), from.y, from.z);
            MinimapTile tile{MinimapTile::kSeen, 0, 10};
            if (row[i] == '?')
                continue;
            if (row[i] == 'x')
                tile.flags |= MinimapTile::kNotWalkable;
            if (row[i] == 'p')
                tile.flags |= MinimapTile::kNotPathable;
            setMinimap(pos, tile);
        }
    }
    static void setMinimap(const Position& pos, const MinimapTile& tile) { g_minimap.getBlock(pos)->tileAt(pos) = tile; }

    // Polls g_dispatcher until the condition holds; false after five seconds.
    static bool pollUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            g_dispatcher.poll();
        }
        return true;
    }

    // Every answer the asynchronous search gives for one request, waited for.
    std::vector<PathFindResultPtr> searchAsync(const Position& start, const Position& goal)
    {
        auto answers = std::make_shared<std::vector<PathFindResultPtr>>();
        g_map.findPathAsync(start, goal, [answers](const PathFindResultPtr& r) { answers->push_back(r); });
        EXPECT_TRUE(pollUntil([&] { return !answers->empty(); })) << "no answer";
        g_threadPool.terminate();
        g_dispatcher.poll();
        return *answers;
    }

    static Position walk(Position from, const std::vector<Vsk::Direction>& path)
    {
        for (Vsk::Direction d : path)
            from = from.translatedToDirection(d);
        return from;
    }
};

} // namespace worldtest
