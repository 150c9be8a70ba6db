// Cleaning a tile to describe it again: the clean without listeners leaves what the removals one by
// one leave, and a dropped tile comes back for its position's refill only when nothing can tell it
// from a new one.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <utility>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "mapfixture.h"

namespace {

using worldtest::MapTest;
using TileRefillTest = MapTest;

const Position kPos{100, 100, 7};

// What a clean leaves on the tile and on the things it held.
struct AfterClean
{
    uint32_t flags;
    int elevation;
    int elevated;
    int firstCreature;
    int lastCreature;
    int highlight;
    int count;
    std::vector<int> stackPositions;
    std::vector<bool> white;
    bool creatureRemoved;

    bool operator==(const AfterClean&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AfterClean& a)
{
    out << "flags " << a.flags << " elevation " << a.elevation << "/" << a.elevated << " creatures "
        << a.firstCreature << ".." << a.lastCreature << " highlight " << a.highlight << " count " << a.count
        << " stack";
    for (const int p : a.stackPositions)
        out << ' ' << p;
    out << " white";
    for (const bool w : a.white)
        out << ' ' << w;
    return out << " removed " << a.creatureRemoved;
}

TEST_F(TileRefillTest, CleanWithoutListenersLeavesWhatTheRemovalsOneByOneLeave)
{
    const std::vector<std::vector<uint16_t>> stacks = {
        {},
        {kGroundItem},
        {kGroundItem, kElevated, kElevated, kPlainItem},
        {kFullGround, kBorderItem, kWall, kLamp, kOnTopItem},
        {kGroundItem, 0, kPlainItem, 0, kElevated}, // 0: a creature
    };
    for (const auto& stack : stacks) {
        std::vector<AfterClean> results;
        for (const bool heard : {true, false}) {
            m_tileGame->tileEvents = heard;
            const TilePtr tile = std::make_shared<Tile>(kPos);
            std::vector<ThingPtr> things;
            CreaturePtr walker;
            for (const uint16_t id : stack) {
                ThingPtr thing = id ? item(id) : creature(7);
                if (!id)
                    walker = std::static_pointer_cast<Creature>(thing);
                tile->addThing(thing, -1);
                things.push_back(thing);
            }
            // Selected: the highlighted thing turns yellow, and must end white.
            tile->select(TileSelectType::NO_FILTER);
            tile->clean();
            g_dispatcher.poll();
            AfterClean after{tile->getFlags(), tile->getElevation(), tile->getElevatedItemCount(),
                             tile->getFirstCreatureIndex(), tile->getLastCreatureIndex(),
                             tile->getHighlightIndex(), tile->getThingCount(), {}, {},
                             walker && walker->isRemoved()};
            // A thing off the map logs when asked its stack position: expected here.
            const Fw::LogLevel level = g_logger.getLevel();
            g_logger.setLevel(Fw::LogFatal);
            for (const ThingPtr& thing : things) {
                after.stackPositions.push_back(thing->getStackPos());
                after.white.push_back(thing->getHighlightColor() == Color::white);
            }
            g_logger.setLevel(level);
            results.push_back(after);
        }
        m_tileGame->tileEvents = false;
        EXPECT_EQ(results[0], results[1]) << "stack of " << stack.size();
        EXPECT_EQ(results[1].count, 0);
        EXPECT_EQ(results[1].creatureRemoved, std::count(stack.begin(), stack.end(), 0) > 0)
            << "the creature is told it left";
    }
}

TEST_F(TileRefillTest, ARefilledTileIsAsNew)
{
    const TilePtr& first = g_map.getOrCreateTile(kPos);
    first->addThing(item(kGroundItem), -1);
    first->addThing(item(kElevated), -1);
    first->addThing(creature(7), -1);
    first->select(TileSelectType::NO_FILTER);
    first->setFill(Color(10, 20, 30, 40));
    first->setDrawTopAndCreatures(false);
    // A cached coverage answer that would outlive the cover above.
    const Position above{101, 101, 6};
    g_map.getOrCreateTile(above)->addThing(item(kFullGround), -1);
    ASSERT_TRUE(first->isCovered(6));
    g_map.cleanTile(above);
    const Tile* storage = first.get();

    g_map.cleanTile(kPos);
    EXPECT_EQ(g_map.getTile(kPos), nullptr) << "a tile the clean emptied is gone until refilled";
    g_map.addThing(item(kGroundItem), kPos, -1);
    const TilePtr& again = g_map.getTile(kPos);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again.get(), storage) << "the tile's storage is used again";

    Tile fresh(kPos);
    fresh.addThing(item(kGroundItem), -1);
    EXPECT_EQ(again->getFlags(), fresh.getFlags());
    EXPECT_EQ(again->getElevation(), 0);
    EXPECT_EQ(again->getElevatedItemCount(), 0);
    EXPECT_EQ(again->getFirstCreatureIndex(), -1);
    EXPECT_EQ(again->getHighlightIndex(), fresh.getHighlightIndex());
    EXPECT_FALSE(again->isSelected());
    EXPECT_EQ(again->getFill(), Color(0, 0, 0, 0));
    EXPECT_TRUE(again->drawsTopAndCreatures());
    EXPECT_FALSE(again->isCovered(6)) << "no cached cover";
    EXPECT_EQ(again->getThingCount(), 1);
    EXPECT_TRUE(again->getEffects().empty());

    // The spare belongs to its position only.
    g_map.cleanTile(kPos);
    const Position other{101, 100, 7};
    g_map.addThing(item(kGroundItem), other, -1);
    EXPECT_EQ(g_map.getTile(other)->getPosition(), other);
    EXPECT_EQ(g_map.getTile(kPos), nullptr);
}

TEST_F(TileRefillTest, ATileSomeoneElseKnowsIsNotUsedAgain)
{
    // Held by another owner: it stays what the clean left, and the refill gets a tile of its own.
    g_map.addThing(item(kGroundItem), kPos, -1);
    const TilePtr held = g_map.getTile(kPos);
    g_map.cleanTile(kPos);
    g_map.addThing(item(kPlainItem), kPos, -1);
    EXPECT_NE(g_map.getTile(kPos), held);
    EXPECT_TRUE(held->isEmpty());

    // Marked by a script that no longer holds it: the mark must not show on the refilled tile.
    g_map.cleanTile(kPos);
    g_map.addThing(item(kGroundItem), kPos, -1);
    setGlobal("marked", g_map.getTile(kPos));
    runLua("marked.mark = 'old'; marked = nil; collectgarbage(); collectgarbage()");
    ASSERT_NE(g_map.getTile(kPos)->getFieldsTableRef(), -1);
    g_map.cleanTile(kPos);
    g_map.addThing(item(kGroundItem), kPos, -1);
    setGlobal("refilled", g_map.getTile(kPos));
    runLua("seen = tostring(refilled.mark); refilled = nil");
    EXPECT_EQ(luaGlobal("seen"), "nil");
}

TEST_F(TileRefillTest, ABlockThatWentIsNotWrittenAgain)
{
    // Each case leaves the block of kPos remembered by a change, then takes it away.
    const std::vector<std::pair<const char*, std::function<void()>>> removals = {
        {"the unaware sweep", [] { g_map.setCentralPosition({1000, 1000, 7}); }},
        {"a map clean", [] { g_map.clean(); }},
        {"the blocks cleared", [] { g_map.clearTileBlocks(g_gameConfig.getMapMaxZ()); }},
        {"the band 1,024 rows on", [] { g_map.addThing(item(kGroundItem), {kPos.x, kPos.y + 1024, kPos.z}, -1); }},
    };
    for (const auto& [name, remove] : removals) {
        g_map.setCentralPosition({kPos.x, kPos.y, kPos.z});
        g_map.addThing(item(kGroundItem), kPos, -1);
        g_map.cleanTile(kPos);
        remove();
        const Position neighbour{kPos.x + 1, kPos.y, kPos.z};
        g_map.addThing(item(kGroundItem), neighbour, -1);
        const TilePtr& tile = g_map.getTile(neighbour);
        EXPECT_TRUE(tile && tile->getThingCount() == 1) << name;
        g_map.clean();
    }
}

// An item that, told it left, puts items on many other blocks of its floor.
class SpreadingThing : public worldtest::TestThing
{
public:
    explicit SpreadingThing(uint16_t id) : TestThing(ThingCategoryItem, id) {}
    void onDisappear() override
    {
        for (int i = 1; i <= 300; ++i)
            g_map.addThing(std::make_shared<TestThing>(ThingCategoryItem, getId()),
                           {i * TileBlock::kSize, 2000, 7}, -1);
    }
};

TEST_F(TileRefillTest, ABandReplacedWhileItsCleanGrowsTheFloorLandsInTheNewBlock)
{
    // The replaced band's clean adds hundreds of blocks, so the block table moves its entries.
    g_map.addThing(std::make_shared<SpreadingThing>(kPlainItem), kPos, -1);
    const Position otherBand{kPos.x, kPos.y + 1024, kPos.z};
    auto ground = item(kGroundItem);
    g_map.addThing(ground, otherBand, -1);
    ASSERT_NE(g_map.getTile(otherBand), nullptr);
    EXPECT_EQ(g_map.getTile(otherBand)->getThing(0), ground);
    EXPECT_EQ(g_map.getTile(kPos), nullptr);
    EXPECT_NE(g_map.getTile({TileBlock::kSize * 300, 2000, 7}), nullptr);
}

} // namespace
