// The local player's statistics: events of the setters, refused skills and slots, balances, the
// absorb table, sight around the server position.
#include <gtest/gtest.h>

#include <limits>

#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "worldfixture.h"

namespace {

using worldtest::WorldTest;

// Checks the local player's setters by the script events they raise and the values the getters
// return afterwards. SetUp gives the player Lua handlers that append each event as text, the name
// and its arguments joined by colons, to one global list; events() hands that list over and
// empties it, so a test compares only what happened since its last call. Classes are registered
// base first, and the player must be a Lua global before the script assigns handlers to it. Tables
// are written with sorted keys, because the order of pairs is not defined.
class LocalPlayerTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        g_lua.registerScriptClass<Creature, Thing>();
        g_lua.registerScriptClass<LocalPlayer, Creature>();
        g_lua.registerScriptClass<Item, Thing>();
        m_player = std::make_shared<LocalPlayer>();
        setGlobal("player", m_player);
        runLua("events = {}\n"
               "local function record(name) return function(self, ...) local t = {name} for i = 1, select('#', ...) do\n"
               "  local v = select(i, ...) if v ~= nil and v == sword then v = 'sword' end\n"
               "  if type(v) == 'table' then local keys = {} for k, x in pairs(v) do table.insert(keys, k .. '=' .. x) end\n"
               "    table.sort(keys) v = '{' .. table.concat(keys, ',') .. '}' end\n"
               "  table.insert(t, tostring(v)) end table.insert(events, table.concat(t, ':')) end end\n"
               "for _, name in ipairs({'onSkillChange', 'onBaseSkillChange', 'onHealthChange', 'onLevelChange', 'onManaChange',\n"
               "  'onSoulChange', 'onInventoryChange', 'onCombatAbsorbValuesChange', 'onExperienceRateChange', 'onStatesChange'}) do\n"
               "  player[name] = record(name) end\n"
               "g_game = {onResourcesBalanceChange = function(...) local t = {'balance'} for _, v in ipairs({...}) do\n"
               "  table.insert(t, tostring(v)) end table.insert(events, table.concat(t, ':')) end}");
    }
    // Joins and clears in one step, so an expected string after a repeated setter call also proves
    // that the repeat raised nothing.
    std::string events()
    {
        runLua("joined = table.concat(events, ' ') events = {}");
        return luaGlobal("joined");
    }

    LocalPlayerPtr m_player;
};

TEST_F(LocalPlayerTest, SettersRaiseOnlyOnChange)
{
    m_player->setSkill(3, 50, 10);
    m_player->setSkill(3, 50, 10);
    // Only the percent differs, which is enough for an event. It carries the new pair 50 and 11,
    // then the old pair 50 and 10.
    m_player->setSkill(3, 50, 11);
    m_player->setBaseSkill(3, 45);
    m_player->setHealth(100, 200);
    m_player->setHealth(100, 200);
    m_player->setLevel(8, 5050);
    m_player->setSoul(100);
    EXPECT_EQ(events(), "onSkillChange:3:50:10:0:0 onSkillChange:3:50:11:50:10 onBaseSkillChange:3:45:0 "
                        "onHealthChange:100:200:0:0 onLevelChange:8:5050:0:0 onSoulChange:100:0");
    EXPECT_EQ(m_player->getSkillLevel(3), 50);
    EXPECT_EQ(m_player->getSkillBaseLevel(3), 45);
    EXPECT_EQ(m_player->getLevelPercent(), 5050);
    // With this feature the stored 5050 counts hundredths of a percent, and the getter gives 5050
    // / 100 = 50 in whole numbers. The event above was raised without it and carries 5050.
    m_game->features[131] = true;
    EXPECT_EQ(m_player->getLevelPercent(), 50);
}

TEST_F(LocalPlayerTest, RefusedSkillsAndSlots)
{
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { m_player->setSkill(17, 1, 1); }, "invalid skill"},
        {[&] { m_player->setSkill(-1, 1, 1); }, "invalid skill"},
        {[&] { m_player->setBaseSkill(17, 1); }, "invalid skill"},
        {[&] { m_player->setInventoryItem(16, nullptr); }, "invalid slot"},
    };
    for (const Case& c : cases) {
        LogMark mark;
        c.call();
        // An ASSERT, because back() on an empty list of entries would be undefined.
        ASSERT_EQ(mark.count(Fw::LogError, c.message), 1) << c.message;
        EXPECT_NE(mark.entries().back().message.find("Logger::traceError"), std::string::npos)
            << "logged with the traceback";
    }
    EXPECT_EQ(events(), "");
    // The getters take the refused indexes too and answer 0 and null instead of reading past their
    // tables.
    EXPECT_EQ(m_player->getSkillLevel(17), 0);
    EXPECT_EQ(m_player->getInventoryItem(16), nullptr);
}

TEST_F(LocalPlayerTest, InventoryBalancesAndAbsorbValues)
{
    auto item = Item::create(kPlainItem);
    setGlobal("sword", item);
    m_player->setInventoryItem(5, item);
    m_player->setInventoryItem(5, nullptr);
    EXPECT_EQ(events(), "onInventoryChange:5:sword:nil onInventoryChange:5:nil:sword")
        << "nil takes the item off without asking it for a clock";

    m_player->setResourceBalance(0, 10);
    m_player->setResourceBalance(0, 10);
    m_player->setResourceBalance(1, std::numeric_limits<uint64_t>::max());
    // The arguments are the new balance, the old one and the type. Lua holds numbers as doubles
    // and prints 14 significant digits, hence the rounded form of the 64-bit maximum.
    EXPECT_EQ(events(), "balance:10:0:0 balance:1.844674407371e+19:0:1");
    EXPECT_EQ(m_player->getTotalMoney(), std::numeric_limits<uint64_t>::max()) << "saturated, not wrapped to 9";

    m_player->setCombatAbsorbValues({{1, 0.5}, {4, 0.25}});
    // The table is compared by content: a second one with equal entries raises nothing.
    m_player->setCombatAbsorbValues({{1, 0.5}, {4, 0.25}});
    m_player->setExperienceRate(2, 150);
    m_player->setExperienceRate(2, 150);
    EXPECT_EQ(events(), "onCombatAbsorbValuesChange:{1=0.5,4=0.25} onExperienceRateChange:2:150");
}

TEST_F(LocalPlayerTest, WornItemClocksRunInTheirClothSlot)
{
    // Item 100 becomes a 90-second necklace (cloth slot 2) with the expire flag.
    auto& items = g_things.editThingTypes(ThingCategoryItem);
    items[kPlainItem]->setBit(ThingBitExpire);
    items[kPlainItem]->setClothSlot(2);
    m_game->features[88] = true;
    auto necklace = Item::create(kPlainItem);
    necklace->setDurationTime(90);
    m_player->setInventoryItem(5, necklace);
    EXPECT_FALSE(necklace->isClockRunning()) << "not its cloth slot";
    m_player->setInventoryItem(2, necklace);
    EXPECT_TRUE(necklace->isClockRunning());
    m_clock.advance(30'200);
    // 90 - 30.2 leaves 59.8 seconds, cut to 59 while the clock runs.
    EXPECT_EQ(necklace->getDurationTime(), 59u);
    items[kPlainItem]->setBit(ThingBitExpire, false);
    // The same item goes into the same slot again, and that must still decide anew whether its
    // clock runs; a return on an unchanged item would leave it running.
    m_player->setInventoryItem(2, necklace);
    EXPECT_FALSE(necklace->isClockRunning()) << "without the flag the clock stops";
    EXPECT_EQ(necklace->getDurationTime(), 60u) << "rounded up on stopping";

    auto plain = Item::create(kPlainItem);
    plain->setCount(3);
    m_player->setInventoryItem(7, plain);
    EXPECT_EQ(m_player->getInventoryCount(kPlainItem, 0), 3u);
    m_player->setInventoryCount(kPlainItem, 0, 40);
    // A count set explicitly replaces the 3 that came from the item in slot 7.
    EXPECT_EQ(m_player->getInventoryCount(kPlainItem, 0), 40u) << "the server's count wins";
    // Id 0 stands for no item: it has no count and is not reported as equipped.
    EXPECT_EQ(m_player->getInventoryCount(0, 0), 0u);
    EXPECT_TRUE(m_player->hasEquippedItemId(kPlainItem, 0));
    EXPECT_FALSE(m_player->hasEquippedItemId(0, 0));
}

TEST_F(LocalPlayerTest, SightInSignedArithmetic)
{
    g_map.setAwareRange({9, 7, 10, 8});
    m_player->setPosition(Position(100, 100, 7));
    // An offset of 8 columns and -6 rows is seen, while 9 columns are not: sight ends one tile
    // short of the range of 9.
    EXPECT_TRUE(m_player->hasSight(Position(108, 94, 7)));
    EXPECT_FALSE(m_player->hasSight(Position(109, 100, 7)));
    EXPECT_FALSE(m_player->hasSight(Position(100, 100, 6)));
    // The limit becomes 0 - 1 = -1, which even an offset of 0 exceeds. In unsigned arithmetic it
    // would wrap to a huge number and everything would be in sight.
    g_map.setAwareRange({0, 0, 0, 0});
    EXPECT_FALSE(m_player->hasSight(Position(100, 100, 7))) << "range 0: not even the own tile";
}

} // namespace
