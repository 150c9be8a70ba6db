// A thing type on its own: the attribute table, both sprite index formulas and their "no sprite"
// answers, prices and the pathable switch, natively and from a real script state.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "client/things/thingattr.h"
#include "client/things/thingtype.h"
#include "thingsfixture.h"

namespace {

// Each code goes through three views that must agree: the bit that bitOf answers, hasAttribute
// after setting it, and the whole flag word. For a code without a bit, setting it must leave the
// flags at 0 and asking for it must answer false.
TEST(ThingAttrTest, CodesOwnTheirBitsAndSomeCodesOwnNone)
{
    struct Case
    {
        uint8_t code;
        // -1 stands for a code that owns no bit, where bitOf answers an empty optional.
        int bit;
    };
    // Code and bit often differ, so a code can't be used as a shift directly: code 9 owns bit 10,
    // while bit 9 belongs to code 254.
    const Case cases[] = {
        {0, 0}, {8, 8}, {9, 10}, {15, 16}, {31, 32}, {37, 43}, {38, -1}, {39, 38}, {43, 42}, {44, 45},
        {45, -1}, {251, 44}, {252, 48}, {253, -1}, {254, 9}, {255, -1},
    };
    for (const Case& c : cases) {
        const auto bit = thingattr::bitOf(c.code);
        EXPECT_EQ(bit ? static_cast<int>(*bit) : -1, c.bit) << "code " << int(c.code);
        // A new type for every code, because getFlags is compared as a whole word and must hold
        // nothing from an earlier case.
        ThingType type;
        type.setAttribute(static_cast<ThingAttr>(c.code));
        EXPECT_EQ(type.hasAttribute(static_cast<ThingAttr>(c.code)), c.bit >= 0) << "code " << int(c.code);
        // The shift is done in 64 bits since the bits go past 31: code 252 gives 1 << 48. The
        // condition also keeps -1 from being used as a shift count, which would be undefined.
        EXPECT_EQ(type.getFlags(), c.bit >= 0 ? uint64_t{1} << c.bit : 0) << "code " << int(c.code);
    }
    EXPECT_EQ(thingCategoryName(0), "item");
    EXPECT_EQ(thingCategoryName(3), "missile");
    EXPECT_EQ(thingCategoryName(4), "unknown");
}

// A 2×2 type with 2 layers, patterns 3×1×2 and 2 phases, sprite ids 1..n in index order.
std::shared_ptr<ThingType> gridType(bool oneSpritePerFrame)
{
    auto type = std::make_shared<ThingType>();
    type->setSize(Size(2, 2));
    // The arguments run in the order layers, pattern x, y, z, phases.
    type->setGrid(2, 3, 1, 2, 2);
    // With one sprite per frame the 2×2 tiles drop out of the count, which leaves 2·3·1·2·2 = 24
    // ids instead of 96.
    const int tiles = oneSpritePerFrame ? 1 : 4;
    std::vector<uint32_t> ids(static_cast<size_t>(tiles * 2 * 3 * 1 * 2 * 2));
    // Ids start at 1 so that 0 stays free for "no sprite"; the id at an index is the index plus
    // one.
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<uint32_t>(i + 1);
    type->setSprites(ids);
    return type;
}

// The index nests from the phase inwards through z, y, x and layer, and per tile through h and w
// as well. The case {1, 1, 1, 2, 0, 1, 1} runs: phase and z give 1·2+1 = 3, y keeps 3, x gives
// 3·3+2 = 11, the layer 11·2+1 = 23. That is the index per frame; per tile it goes on with h,
// 23·2+1 = 47, and w, 47·2+1 = 95.
TEST(ThingTypeTest, SpriteIndexOfBothLayouts)
{
    const auto tileType = gridType(false);
    const auto frameType = gridType(true);
    const ThingType& tiles = *tileType;
    const ThingType& frames = *frameType;
    struct Case
    {
        int w, h, layer, x, y, z, phase;
        // An empty optional means "no sprite". It can't be replaced by 0, which is the valid index
        // of the first sprite.
        std::optional<size_t> perTile;
        std::optional<size_t> perFrame;
    };
    // Only the final index is held against the list, not every coordinate. Pattern z 2 in phase 1
    // gives (1·2+2)·3·2 = 24 per frame and 96 per tile, one past the end of either list.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 0, 0, 1, 0},
        {0, 1, 0, 0, 0, 0, 0, 2, 0},
        {1, 1, 1, 0, 0, 0, 0, 7, 1},
        {0, 0, 0, 1, 0, 0, 0, 8, 2},
        {0, 0, 0, 0, 0, 1, 0, 24, 6},
        {1, 1, 1, 2, 0, 1, 1, 95, 23},
        {0, 0, 0, 0, 0, 0, 2, 0, 0},   // the phase counts modulo the phases
        {0, 0, 0, 0, 1, 0, 0, 24, 6},  // pattern y past its count lands in the next z (formula, still inside)
        {0, 0, 0, 0, 0, 2, 1, std::nullopt, std::nullopt},  // beyond the list
        {-1, 0, 0, 0, 0, 0, 0, std::nullopt, 0},            // w does not count per frame
        {0, 0, -1, 0, 0, 0, 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tiles.getSpriteIndex(c.w, c.h, c.layer, c.x, c.y, c.z, c.phase, SpriteLayout::PerTile), c.perTile)
            << c.w << c.h << c.layer << c.x << c.y << c.z << c.phase;
        EXPECT_EQ(frames.getSpriteIndex(c.w, c.h, c.layer, c.x, c.y, c.z, c.phase, SpriteLayout::PerFrame), c.perFrame)
            << c.w << c.h << c.layer << c.x << c.y << c.z << c.phase;
    }
    // Index 95 holds id 96. In the next line the index is 96, past the list, and the answer
    // becomes id 0.
    EXPECT_EQ(tiles.getSpriteId(1, 1, 1, 2, 0, 1, 1), 96u) << "no game: the dat layout";
    EXPECT_EQ(tiles.getSpriteId(0, 0, 0, 0, 0, 2, 1), 0u) << "no sprite";

    ThingType empty;
    EXPECT_FALSE(empty.getSpriteIndex(0, 0, 0, 0, 0, 0, 0, SpriteLayout::PerTile)) << "counts of 0";
    const auto noPhases = gridType(false);
    // A phase count of 0 has to be turned away before the phase is taken modulo it, as an integer
    // modulo by zero is undefined.
    noPhases->setGrid(2, 3, 1, 2, 0);
    EXPECT_FALSE(noPhases->getSpriteIndex(0, 0, 0, 0, 0, 0, 5, SpriteLayout::PerTile)) << "no mod 0";
}

// The three coins have a fixed value chosen by their id. Other items answer the mean of their
// offers' buy prices, or 0 without offers.
TEST(ThingTypeTest, MeanPriceCoinsAndOffers)
{
    ThingType coin;
    coin.setIdentity(ThingType::kCrystalCoin, ThingCategoryItem);
    // The coin gets an offer with buy price 5 on purpose: its fixed value must win over the
    // offers.
    coin.setNpcSaleData({NPCData{"a", "b", 1, 5, 0, ""}});
    EXPECT_EQ(coin.getMeanPrice(), 10000);
    coin.setIdentity(ThingType::kGoldCoin, ThingCategoryItem);
    EXPECT_EQ(coin.getMeanPrice(), 1);
    coin.setIdentity(ThingType::kPlatinumCoin, ThingCategoryItem);
    EXPECT_EQ(coin.getMeanPrice(), 100);

    ThingType sword;
    sword.setIdentity(3264, ThingCategoryItem);
    EXPECT_EQ(sword.getMeanPrice(), 0) << "no offers";
    sword.setNpcSaleData({NPCData{"x", "", 0, 10, 0, ""}, NPCData{"y", "", 0, 15, 0, ""}});
    // (10 + 15) / 2 is 12.5, and the integer division drops the fraction.
    EXPECT_EQ(sword.getMeanPrice(), 12);
    const int32_t big = 2'000'000'000;
    // The sum is 4,000,000,000, more than an int32_t can hold, although the mean fits again.
    sword.setNpcSaleData({NPCData{"x", "", 0, big, 0, ""}, NPCData{"y", "", 0, big, 0, ""}});
    EXPECT_EQ(sword.getMeanPrice(), big) << "summed in 64 bits";
}

using ThingTypeScriptTest = ThingsTest;

// The arguments passed to create leave no trace: the type still has id 0 and category 4, the
// invalid one.
TEST_F(ThingTypeScriptTest, CreateGivesTheDefaults)
{
    // The flag getters are called by name, so a name without a binding raises a Lua error, which
    // runLua reports as a test failure.
    runLua(R"(
        local t = ThingType.create(1, 2, 3)
        local size = t:getSize()
        local light = t:getLight()
        local market = t:getMarketData()
        result = table.concat({t:getId(), t:getCategory(), size.width, size.height, #t:getSprites(),
            t:getWidth(), t:getHeight(), light.color, light.intensity, market.name == '' and 'empty' or 'named',
            #t:getNpcSaleData(), t:getAnimationPhases(), t:getDefaultAction(), t:getName() == '' and 'noname' or 'x'}, ',')
        local flags = {'isGround','isGroundBorder','isOnBottom','isOnTop','isContainer','isStackable','isForceUse',
            'isMultiUse','isWritable','isChargeable','isWritableOnce','isFluidContainer','isSplash','isNotWalkable',
            'isNotMoveable','blockProjectile','isNotPathable','isPickupable','isHangable','isHookSouth','isHookEast',
            'isRotateable','hasLight','isDontHide','isTranslucent','hasDisplacement','hasElevation','hasFloorChange',
            'isLyingCorpse','isAnimateAlways','hasMiniMapColor','hasLensHelp','isFullGround','isIgnoreLook','isCloth',
            'isMarketable','isUsable','isWrapable','isUnwrapable','isTopEffect','hasWearOut','hasClockExpire',
            'hasExpire','hasExpireStop','isPodium','isAmmo','isDualWield','hasSkillWheelGem'}
        setFlags = 0
        for _, name in ipairs(flags) do
            if t[name](t) then setFlags = setFlags + 1 end
        end
        flagCount = #flags
        attrs = tostring(t:hasAttribute(38)) .. tostring(t:hasAttribute(253))
    )");
    // The values follow the order of the table in the script: the two pairs of -1 are the unset
    // size and the width and height, and 215 and 0 are the default light's colour and intensity.
    EXPECT_EQ(luaGlobal("result"), "0,4,-1,-1,0,-1,-1,215,0,empty,0,0,0,noname");
    EXPECT_EQ(luaGlobal("flagCount"), "48");
    EXPECT_EQ(luaGlobal("setFlags"), "0");
    // Codes 38 and 253 own no bit, and a script that asks for them gets false and no error.
    EXPECT_EQ(luaGlobal("attrs"), "falsefalse");
}

TEST_F(ThingTypeScriptTest, AttributesPricesAndPathableFromScripts)
{
    auto coin = std::make_shared<ThingType>();
    coin->setIdentity(ThingType::kCrystalCoin, ThingCategoryItem);
    auto sword = std::make_shared<ThingType>();
    sword->setIdentity(3264, ThingCategoryItem);
    sword->setNpcSaleData({NPCData{"Ann", "Town", 20, 10, 3031, ""}, NPCData{"Bob", "Port", 25, 15, 3031, "q"}});
    // This is code 252, which the script below asks for by number as well as through
    // hasFloorChange.
    sword->setAttribute(ThingAttrFloorChange);
    sword->setMarketData(MarketData{"long sword", 3, 20, 0x5, 3265, 3264});
    // Light takes the intensity first and the colour second, so the script reads colour 7 and
    // intensity 4.
    sword->setLight(Light{4, 7});
    // setGlobal names the value that was pushed just before it, so each push and its setGlobal
    // must stay together.
    pushScriptValue(coin);
    g_lua.setGlobal("coin");
    pushScriptValue(sword);
    g_lua.setGlobal("sword");

    // setPathable works on the opposite flag: false sets "not pathable" and true clears it. A nil
    // attribute and a nil object both answer false; if either raised an error, the script would
    // stop there and the globals after it would stay unset.
    runLua(R"(
        local offers = sword:getNpcSaleData()
        local m = sword:getMarketData()
        local l = sword:getLight()
        prices = coin:getMeanPrice() .. ',' .. sword:getMeanPrice()
        offer = offers[2].name .. ',' .. offers[2].location .. ',' .. offers[2].salePrice .. ',' .. offers[2].buyPrice
            .. ',' .. offers[2].currencyObjectTypeId .. ',' .. offers[2].currencyQuestFlagDisplayName
        market = table.concat({m.name, m.category, m.requiredLevel, m.restrictVocation, m.showAs, m.tradeAs}, ',')
        light = l.color .. ',' .. l.intensity
        floor = tostring(sword:hasAttribute(252)) .. tostring(sword:hasFloorChange()) .. tostring(sword:hasAttribute(nil))
        sword:setPathable(false)
        path = tostring(sword:isNotPathable())
        sword:setPathable(true)
        path = path .. tostring(sword:isNotPathable())
        skipped = tostring(ThingType.isGround(nil))
    )");
    // 12 comes from the buy prices 10 and 15; the sale prices 20 and 25 would give 22.
    EXPECT_EQ(luaGlobal("prices"), "10000,12");
    EXPECT_EQ(luaGlobal("offer"), "Bob,Port,25,15,3031,q");
    EXPECT_EQ(luaGlobal("market"), "long sword,3,20,5,3265,3264");
    EXPECT_EQ(luaGlobal("light"), "7,4");
    EXPECT_EQ(luaGlobal("floor"), "truetruefalse");
    EXPECT_EQ(luaGlobal("path"), "truefalse");
    EXPECT_EQ(luaGlobal("skipped"), "false");
}

} // namespace
