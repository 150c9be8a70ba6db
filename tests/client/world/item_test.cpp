// Items, effects and missiles: the pattern each picks (count, fluid, hook, position, central column,
// direction), the durations and removals on the manual clock, and the duration clock of items.
#include "client/world/effect.h"
#include "client/world/item.h"
#include "mapfixture.h"

namespace worldtest {
namespace {

// Checks which cell of a sprite grid items, effects and missiles draw, and when the timed ones
// leave the map. SetUp puts types with known grids into the global g_things on top of what MapTest
// prepares; the tests build things of these types and read the chosen cell back through pattern().
// Time is the fixture's manual clock. Effects and missiles are removed by dispatcher work, so the
// clock must be advanced and the dispatcher polled, while an item's remaining duration follows
// from the clock alone.
class ItemTest : public MapTest
{
protected:
    static constexpr uint16_t kStack = 220;    // stackable 4 × 2
    static constexpr uint16_t kFluid = 221;    // fluid container 4 × 2
    static constexpr uint16_t kHanging = 222;  // hangable with 3 x patterns
    static constexpr uint16_t kGround4 = 223;  // 4 × 4 × 1
    static constexpr uint16_t kStack3 = 224;   // stackable 3 × 1: chooses by position
    static constexpr uint16_t kTenPhaseEffect = 6;
    static constexpr uint16_t kTwoColumnEffect = 7;
    static constexpr uint16_t kThreeColumnEffect = 8;
    static constexpr uint16_t kGridMissile = 3;

    void SetUp() override
    {
        MapTest::SetUp();
        auto& items = g_things.editThingTypes(ThingCategoryItem);
        // Pads the list with empty types first, because items[id] needs an index that exists: id
        // 220 needs a size of at least 221. The type is returned so that the caller can set the
        // one flag that decides how its pattern is picked.
        auto add = [&](uint16_t id, int nx, int ny, int nz) {
            while (items.size() <= id)
                items.push_back(std::make_shared<ThingType>());
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, ThingCategoryItem);
            type->setSize(Size(1, 1));
            type->setGrid(1, nx, ny, nz, 1);
            items[id] = type;
            return type;
        };
        add(kStack, 4, 2, 1)->setBit(ThingBitStackable);
        add(kFluid, 4, 2, 1)->setBit(ThingBitFluidContainer);
        add(kHanging, 3, 1, 1)->setBit(ThingBitHangable);
        add(kGround4, 4, 4, 1)->setBit(ThingBitGround);
        add(kStack3, 3, 1, 1)->setBit(ThingBitStackable);

        auto& effects = g_things.editThingTypes(ThingCategoryEffect);
        // Does not grow the list as add does, so effects must already reach past the id when this
        // runs.
        auto effect = [&](uint16_t id, int nx, int ny, int phases) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, ThingCategoryEffect);
            type->setSize(Size(1, 1));
            type->setGrid(1, nx, ny, 1, phases);
            effects[id] = type;
        };
        effect(kTenPhaseEffect, 1, 1, 10);
        effect(kTwoColumnEffect, 2, 1, 1);
        effect(kThreeColumnEffect, 3, 1, 1);
        // Makes the ids from the end of the list up to 39 usable. They all share one type object,
        // so a change to it shows under each of them.
        while (effects.size() < 40)
            effects.push_back(effects[kTenPhaseEffect]);
        auto& missiles = g_things.editThingTypes(ThingCategoryMissile);
        auto grid = std::make_shared<ThingType>();
        grid->setIdentity(kGridMissile, ThingCategoryMissile);
        grid->setGrid(1, 3, 3, 1, 1);
        missiles[kGridMissile] = grid;
    }
    void poll() { g_dispatcher.poll(); }
    // The clock moves before the poll, so work that falls due within these milliseconds runs in
    // this same call.
    void advance(int ms)
    {
        m_clock.advance(ms);
        poll();
    }
    static std::pair<int, int> pattern(const Thing& thing) { return {thing.getNumPatternX(), thing.getNumPatternY()}; }
};

TEST_F(ItemTest, StackCountPicksThePattern)
{
    auto item = Item::create(kStack);
    // Read as row × 4 + column, the cells are 0 for counts 0 and 1, 3 for 4, 4 for 5, 5 for 24, 6
    // for 25 and 7 for 100. The pair 24 and 25 sits on the two sides of a limit.
    const std::pair<int, std::pair<int, int>> cases[] = {
        {0, {0, 0}}, {1, {0, 0}}, {4, {3, 0}}, {5, {0, 1}}, {24, {1, 1}}, {25, {2, 1}}, {100, {3, 1}},
    };
    for (const auto& [count, expected] : cases) {
        item->setCount(count);
        EXPECT_EQ(pattern(*item), expected) << count;
    }
    EXPECT_EQ(item->getCount(), 100);
    auto other = Item::create(kStack3);
    // Three columns and one row: 101 mod 3 = 2 and 202 mod 1 = 0. The count of 5 set next must not
    // move the cell.
    g_map.addThing(other, Position(101, 202, 7));
    other->setCount(5);
    EXPECT_EQ(pattern(*other), std::pair(2, 0)) << "other grids choose by position";
}

TEST_F(ItemTest, FluidPatternWithAndWithoutTranslation)
{
    auto item = Item::create(kFluid);
    item->setCount(2);
    EXPECT_EQ(pattern(*item), std::pair(2, 0));
    // With this feature on, the fluid value is translated before the cell is chosen: 7 in a grid
    // of 4 columns is column 3 of row 1. The count is set again so that the choice is made under
    // the new setting.
    m_tileGame->features[47] = true;
    item->setCount(2);
    EXPECT_EQ(pattern(*item), std::pair(3, 1)) << "2 becomes 7";
    // A value of 21 draws cell 0, yet the stored subtype stays 21: the translation serves the
    // pattern and does not alter the item.
    item->setCount(21);
    EXPECT_EQ(pattern(*item), std::pair(0, 0));
    EXPECT_EQ(item->getSubType(), 21);
}

TEST_F(ItemTest, PositionPatternsStayInRange)
{
    auto item = Item::create(kGround4);
    g_map.addThing(item, Position(101, 202, 7));
    // 101 mod 4 = 1 and 202 mod 4 = 2.
    EXPECT_EQ(pattern(*item), std::pair(1, 2));
    EXPECT_EQ(item->getNumPatternZ(), 0);
    // A position off the map still picks a pattern inside the grid (x = -1 gives 3, not 255).
    item->setPosition(Position(-1, -6, 7));
    // In C++ the remainder of -1 by 4 is -1 and that of -6 is -2; adding the width of 4 brings
    // them to 3 and 2.
    EXPECT_EQ(pattern(*item), std::pair(3, 2));
}

TEST_F(ItemTest, HangingItemFollowsTheWallHook)
{
    const Position south(100, 100, 7);
    // The hook lies on the tile before the hanging item arrives, so the item finds it there when
    // it is placed. Column 0 is for a tile without a hook, 1 for south, 2 for east.
    g_map.addThing(item(kHookSouth), south);
    auto hanging = Item::create(kHanging);
    g_map.addThing(hanging, south);
    EXPECT_EQ(hanging->getNumPatternX(), 1);
    const Position east(102, 100, 7);
    g_map.addThing(item(kHookEast), east);
    auto other = Item::create(kHanging);
    g_map.addThing(other, east);
    EXPECT_EQ(other->getNumPatternX(), 2);
    auto bare = Item::create(kHanging);
    g_map.addThing(bare, Position(104, 100, 7));
    EXPECT_EQ(bare->getNumPatternX(), 0);
}

TEST_F(ItemTest, IdsSubTypesAndTheDurationClock)
{
    EXPECT_EQ(Item::create(60000)->getId(), 0u);
    EXPECT_EQ(Item::create(kPlainItem)->getId(), kPlainItem);
    auto plain = Item::create(kPlainItem);
    m_tileGame->clientVersion = 862;
    EXPECT_EQ(plain->getSubType(), 1);
    m_tileGame->clientVersion = 863;
    EXPECT_EQ(plain->getSubType(), 0);

    plain->setDurationTime(UINT32_MAX); // seconds × 1000 in 64 bits
    plain->startClock();
    EXPECT_EQ(plain->getDurationTime(), UINT32_MAX);
    plain->setDurationTime(2);
    plain->startClock();
    m_clock.advance(500);
    // A running clock cuts the 1.5 seconds left down to 1, but stopping stores them rounded up, so
    // the restart below has 2 full seconds again.
    EXPECT_EQ(plain->getDurationTime(), 1u) << "1500 ms left";
    plain->stopClock();
    EXPECT_EQ(plain->getDurationTime(), 2u) << "rounded up when stopped";
    plain->startClock();
    // 5 seconds pass with 2 left: the answer stops at 0, where an unsigned subtraction would wrap
    // to a huge value.
    m_clock.advance(5000);
    EXPECT_EQ(plain->getDurationTime(), 0u);
}

TEST_F(ItemTest, CloneCopiesMembersAndEffectsButNoWidgets)
{
    auto source = Item::create(kStack);
    source->setCount(30);
    source->setTier(3);
    auto effect = std::make_shared<AttachedEffect>();
    source->attachEffect(effect);
    auto widget = std::make_shared<TestWidget>("w");
    source->attachWidget(widget);
    auto copy = source->clone();
    EXPECT_EQ(copy->getCountOrSubType(), 30);
    EXPECT_EQ(copy->getTier(), 3);
    EXPECT_EQ(pattern(*copy), pattern(*source));
    ASSERT_EQ(copy->getAttachedEffects().size(), 1u);
    EXPECT_EQ(copy->getAttachedEffects()[0], effect) << "shared, not copied";
    EXPECT_TRUE(copy->getAttachedWidgets().empty());
    // Ends the clone while the source still lives, to show that its destruction does not reach the
    // source's widget.
    copy.reset();
    EXPECT_FALSE(widget->destroyed) << "the clone's end leaves the original's widget alone";
}

TEST_F(ItemTest, EffectLifetimes)
{
    auto effect = std::make_shared<Effect>();
    effect->setId(kTenPhaseEffect);
    g_map.addThing(effect, Position(100, 100, 7));
    // 10 phases at 75 ms each. The effect is still on its tile after 749 ms and gone at 750.
    EXPECT_EQ(effect->getDuration(), 750);
    const TilePtr tile = g_map.getTile(Position(100, 100, 7));
    advance(749);
    EXPECT_EQ(tile->getEffects().size(), 1u);
    advance(1);
    EXPECT_TRUE(tile->getEffects().empty());

    auto slow = std::make_shared<Effect>();
    slow->setId(Effect::kSlowEffectId);
    g_map.addThing(slow, Position(100, 100, 7));
    EXPECT_EQ(slow->getDuration(), 3000);

    auto permanent = std::make_shared<Effect>();
    permanent->setId(kTenPhaseEffect);
    // Set before the effect enters the map. The 10000 ms below are far more than the 750 that
    // remove an ordinary effect of this type.
    permanent->setPermanent(true);
    g_map.addThing(permanent, Position(101, 100, 7));
    advance(10000);
    EXPECT_EQ(g_map.getTile(Position(101, 100, 7))->getEffects().size(), 1u);

    // Animators on, but the type has none: removed after the plain duration instead of piling up.
    m_tileGame->features[59] = true;
    auto unanimated = std::make_shared<Effect>();
    unanimated->setId(kTenPhaseEffect);
    g_map.addThing(unanimated, Position(102, 100, 7));
    advance(750);
    EXPECT_TRUE(g_map.getTile(Position(102, 100, 7))->getEffects().empty());

    auto bad = std::make_shared<Effect>();
    bad->setId(kTenPhaseEffect);
    bad->setId(60000);
    EXPECT_EQ(bad->getId(), kTenPhaseEffect) << "an invalid id keeps the previous one";
}

TEST_F(ItemTest, EffectPatternsFromTheCentralColumn)
{
    g_map.setCentralPosition(Position(100, 100, 7));
    auto columns = [&](uint16_t id) {
        std::vector<int> xs;
        for (int x = 100; x < 104; ++x) {
            auto effect = std::make_shared<Effect>();
            effect->setId(id);
            effect->setPosition(Position(x, 100, 7));
            // Starts at -1, which is no valid column, so an output left unwritten would show in
            // the result.
            int px = -1;
            int py = -1;
            EXPECT_TRUE(effect->centralPatterns(px, py));
            xs.push_back(px);
        }
        return xs;
    };
    // With r the distance from the central x modulo the column count, the column is 1 - r. For
    // three columns r runs 0, 1, 2, 0 and gives 1, 0, -1, 1, where -1 becomes 2. Feature 80 makes
    // it r itself.
    EXPECT_EQ(columns(kTwoColumnEffect), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(columns(kThreeColumnEffect), (std::vector<int>{1, 0, 2, 1})) << "1 - r brought into range";
    m_tileGame->features[80] = true;
    EXPECT_EQ(columns(kTwoColumnEffect), (std::vector<int>{0, 1, 0, 1}));

    LogMark mark;
    auto none = std::make_shared<Effect>();
    none->setId(kNoPhaseEffect);
    // Emptied after setId, so the effect keeps its id while its type has no columns, rows or
    // phases. A remainder by 0 is undefined, so centralPatterns has to answer false before taking
    // one.
    g_things.editThingTypes(ThingCategoryEffect)[kNoPhaseEffect]->setGrid(1, 0, 0, 1, 0);
    none->setPosition(Position(100, 100, 7));
    EXPECT_TRUE(mark.has("Failed to send magic effect 5. No sprites declared."));
    int px = 0;
    int py = 0;
    EXPECT_FALSE(none->centralPatterns(px, py)) << "a grid of 0 draws nothing";
}

TEST_F(ItemTest, MissileFliesAndGoes)
{
    auto missile = std::make_shared<Missile>();
    missile->setId(kGridMissile);
    g_map.addThing(missile, Position(100, 100, 7));
    missile->setPath(Position(100, 100, 7), Position(103, 104, 7));
    EXPECT_EQ(missile->getDirection(), Vsk::SouthEast);
    EXPECT_EQ(pattern(*missile), std::pair(2, 2));
    // 3 and 4 tiles at 32 pixels are 96 and 128, and the distance is √(9 + 16) = 5 tiles. The
    // duration grows with the root of that: 150 × √5 = 335.41 ms, so the missile is still there at
    // 334 and gone at 335.
    EXPECT_EQ(missile->getDeltaX(), 96);
    EXPECT_EQ(missile->getDeltaY(), 128);
    EXPECT_EQ(missile->getDistance(), 5);
    EXPECT_NEAR(missile->getDuration(), 335.41f, 0.01f);
    advance(334);
    EXPECT_EQ(g_map.getFloorMissiles(7).size(), 1u);
    advance(1);
    EXPECT_TRUE(g_map.getFloorMissiles(7).empty());

    auto still = std::make_shared<Missile>();
    still->setId(kGridMissile);
    g_map.addThing(still, Position(100, 100, 7));
    still->setPath(Position(100, 100, 7), Position(100, 100, 7));
    poll();
    EXPECT_TRUE(g_map.getFloorMissiles(7).empty()) << "removed at the next poll";

    auto far = std::make_shared<Missile>();
    // Squaring such a difference overflows 32 and even 64 bits once the two squares are added with
    // a sign, so this also guards the length computation ahead of the byte.
    far->setPath(Position(0, 0, 7), Position(0x7FFFFFFF, 0x7FFFFFFF, 7));
    EXPECT_EQ(far->getDistance(), 255) << "the distance byte saturates";
    // Values that are no direction pick the middle cell of the 3 × 3 grid.
    for (uint8_t bad : {uint8_t(8), uint8_t(200)}) {
        far->setDirection(bad);
        EXPECT_EQ(pattern(*far), std::pair(1, 1));
    }
}

} // namespace
} // namespace worldtest
