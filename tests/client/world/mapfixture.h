// The world model with the map: extra item types for the tile flags, creatures with a chosen look,
// a game double with the tile script-event switch, and a clean g_map around every test.
#pragma once

#include <memory>

#include "client/world/creature.h"
#include "client/world/creaturekinds.h"
#include "client/world/map.h"
#include "client/world/minimap.h"
#include "client/world/tile.h"
#include "worldfixture.h"

namespace worldtest {

class TileGame : public FakeGame
{
public:
    using FakeGame::FakeGame;
    bool isTileThingLuaCallbackEnabled() const override { return tileEvents; }
    bool tileEvents = false;
};

// A thing of the effect or missile kind.
class KindThing : public TestThing
{
public:
    KindThing(ThingCategory category, uint16_t id) : TestThing(category, id, false), m_kind(category) {}
    bool isEffect() const override { return m_kind == ThingCategoryEffect; }
    bool isMissile() const override { return m_kind == ThingCategoryMissile; }

private:
    ThingCategory m_kind;
};

// Stands in for the user's own character where only its kind matters, without the local player's
// walking and statistics.
class OwnCreature : public Creature
{
public:
    bool isLocalPlayer() const override { return true; }
};

class MapTest : public WorldTest
{
protected:
    // Items with one attribute each, from 200 on.
    static constexpr uint16_t kFullGround = 200;   // Ground + FullGround, speed 150
    static constexpr uint16_t kWall = 201;         // OnBottom, NotWalkable, BlockProjectile
    static constexpr uint16_t kNotPathable = 202;  // common, NotPathable
    static constexpr uint16_t kElevated = 203;     // common, Elevation 16
    static constexpr uint16_t kTallWide = 204;     // 3 × 3 common item
    static constexpr uint16_t kHookEast = 205;     // OnBottom + HookEast
    static constexpr uint16_t kHookSouth = 206;    // OnBottom + HookSouth
    static constexpr uint16_t kLamp = 207;         // common with light
    static constexpr uint16_t kLargeBorder = 208;  // 2 × 2 ground border
    static constexpr uint16_t kIgnoreLook = 209;   // common, IgnoreLook
    static constexpr uint16_t kCorpse = 210;       // common, LyingCorpse
    static constexpr uint16_t kDisplaced = 211;    // common, Displacement
    static constexpr uint16_t kForceUse = 212;     // common, ForceUse
    static constexpr uint16_t kNotMoveable = 213;  // common, NotMoveable
    static constexpr uint16_t kColoured = 214;     // on bottom, minimap colour 121
    static constexpr uint16_t kCreatureLook = 11;  // a plain creature look
    static constexpr uint16_t kInvisibleLook = 13; // effect category

    void SetUp() override
    {
        WorldTest::SetUp();
        g_lua.registerScriptClass<Tile, AttachableObject>();
        g_lua.registerScriptClass<Creature, Thing>();
        g_lua.registerScriptClass<KindThing, TestThing>();
        g_lua.bindScriptMethod<Tile>("addThing", &Tile::addThing);
        g_client.setGame(m_tileGame);
        m_game->clientVersion = 1100;
        m_tileGame->clientVersion = 1100;
        addItemTypes();
        g_map.init();
        g_minimap.setFloorCount(g_gameConfig.getMapMaxZ() + 1);
    }

    void TearDown() override
    {
        g_map.clean();
        g_minimap.clean();
        g_map.setLocalPlayer(nullptr);
        g_map.setFloatingEffect(true);
        WorldTest::TearDown();
    }

    void addItemTypes()
    {
        auto& items = g_things.editThingTypes(ThingCategoryItem);
        while (items.size() < 220) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(static_cast<uint16_t>(items.size()), ThingCategoryItem);
            type->setSize(Size(1, 1));
            type->setGrid(1, 1, 1, 1, 1);
            items.push_back(type);
        }
        items[kFullGround]->setBit(ThingBitGround);
        items[kFullGround]->setBit(ThingBitFullGround);
        items[kFullGround]->setGroundSpeed(150);
        items[kWall]->setBit(ThingBitOnBottom);
        items[kWall]->setBit(ThingBitNotWalkable);
        items[kWall]->setBit(ThingBitBlockProjectile);
        items[kNotPathable]->setBit(ThingBitNotPathable);
        items[kElevated]->setBit(ThingBitElevation);
        items[kElevated]->setElevation(16);
        items[kTallWide]->setSize(Size(3, 3));
        items[kHookEast]->setBit(ThingBitOnBottom);
        items[kHookEast]->setBit(ThingBitHookEast);
        items[kHookSouth]->setBit(ThingBitOnBottom);
        items[kHookSouth]->setBit(ThingBitHookSouth);
        items[kLamp]->setBit(ThingBitLight);
        items[kLamp]->setLight(Light{3, 215});
        items[kLargeBorder]->setBit(ThingBitGroundBorder);
        items[kLargeBorder]->setSize(Size(2, 2));
        items[kIgnoreLook]->setBit(ThingBitIgnoreLook);
        items[kCorpse]->setBit(ThingBitLyingCorpse);
        items[kDisplaced]->setBit(ThingBitDisplacement);
        items[kForceUse]->setBit(ThingBitForceUse);
        items[kNotMoveable]->setBit(ThingBitNotMoveable);
        items[kColoured]->setBit(ThingBitOnBottom);
        items[kColoured]->setBit(ThingBitMinimapColor);
        items[kColoured]->setMinimapColor(121);
        g_things.editThingTypes(ThingCategoryItem)[kGroundItem]->setGroundSpeed(100);
    }

    static ThingPtr item(uint16_t id) { return std::make_shared<TestThing>(ThingCategoryItem, id); }
    static ThingPtr effect(uint16_t id) { return std::make_shared<KindThing>(ThingCategoryEffect, id); }
    static ThingPtr missile(uint16_t id) { return std::make_shared<KindThing>(ThingCategoryMissile, id); }
    // A creature of the kind (a plain one unless named) with the id and look.
    template<class Kind = Creature>
    static std::shared_ptr<Kind> creature(uint32_t id, uint16_t look = kCreatureLook,
                                          ThingCategory category = ThingCategoryCreature)
    {
        auto c = std::make_shared<Kind>();
        c->setCreatureId(id);
        Outfit outfit;
        outfit.setCategory(category);
        outfit.setId(look);
        c->setOutfit(outfit);
        return c;
    }

    // Each thing's stack position is its index and its position the tile's; flags and creature
    // indices equal a fresh recomputation; the elevation is capped.
    // Each thing's stack position is its index and its position the tile's; flags and creature
    // indices equal a fresh recomputation, give or take what the walkers passing over contribute;
    // the elevation is capped.
    static void expectInvariants(Tile& tile, const std::string& where)
    {
        const auto& things = tile.getThings();
        for (size_t i = 0; i < things.size(); ++i) {
            EXPECT_EQ(things[i]->getStackPos(), static_cast<int>(i)) << where;
            EXPECT_EQ(things[i]->getPosition(), tile.getPosition()) << where;
        }
        const uint32_t flags = tile.getFlags();
        const int first = tile.getFirstCreatureIndex();
        const int last = tile.getLastCreatureIndex();
        const int elevated = tile.getElevatedItemCount();
        tile.updateFlags();
        const uint32_t fresh = tile.getFlags();
        for (const CreaturePtr& walker : tile.getWalkingCreatures())
            tile.addThingFlags(walker);
        const uint32_t walkerBits = tile.getFlags() & ~fresh;
        EXPECT_EQ(flags & ~walkerBits, fresh) << where;
        EXPECT_EQ(first, tile.getFirstCreatureIndex()) << where;
        EXPECT_EQ(last, tile.getLastCreatureIndex()) << where;
        EXPECT_EQ(elevated, tile.getElevatedItemCount()) << where;
        EXPECT_LE(tile.getElevation(), g_gameConfig.getTileMaxElevation()) << where;
    }

    std::shared_ptr<TileGame> m_tileGame = std::make_shared<TileGame>(m_log);
};

} // namespace worldtest
