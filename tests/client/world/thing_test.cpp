// The thing base: positions and their change hook, container places, stack positions and
// priorities, marks, highlights and the animated scale on a hand-held clock, and type questions.
#include <gtest/gtest.h>

#include <limits>

#include "worldfixture.h"

namespace {

using worldtest::TestThing;
using worldtest::WorldTest;
using ThingTest = WorldTest;

// TestThing counts the calls of the change hook and keeps the last pair of positions. The first
// change reports the default position as the old one, so a hook must expect it there.
TEST_F(ThingTest, SetPositionReportsRealChangesOnce)
{
    auto thing = std::make_shared<TestThing>(ThingCategoryItem, kPlainItem);
    EXPECT_EQ(thing->getPosition(), Position());
    thing->setPosition({100, 100, 7});
    EXPECT_EQ(thing->positionChanges, 1);
    EXPECT_EQ(thing->lastNew, Position(100, 100, 7));
    EXPECT_EQ(thing->lastOld, Position());
    thing->setPosition({100, 100, 7});
    EXPECT_EQ(thing->positionChanges, 1) << "the same position";
    thing->setPosition({101, 100, 7});
    EXPECT_EQ(thing->positionChanges, 2);
    EXPECT_EQ(thing->lastOld, Position(100, 100, 7));
}

TEST_F(ThingTest, ContainerPlacesAndStackPositions)
{
    auto item = std::make_shared<TestThing>(ThingCategoryItem, kPlainItem);
    // An x of 0xFFFF marks a place in a container instead of on the map. Bit 0x40 of y says that
    // the rest of y is a container id, so 0x43 gives 3, and z holds the slot, here 5.
    item->setPosition({0xFFFF, 0x43, 5});
    EXPECT_EQ(item->getParentContainerId(), 3);
    EXPECT_EQ(item->getStackPos(), 5);
    item->setPosition({0xFFFF, 0x03, 5});
    EXPECT_EQ(item->getParentContainerId(), -1) << "no container bit";
    item->setPosition({100, 100, 7});
    EXPECT_EQ(item->getParentContainerId(), -1);

    // A creature with x 0xFFFF is not asked for a slot; on no tile the stack position is an error.
    auto creature = std::make_shared<TestThing>(ThingCategoryCreature, kGroundCreature);
    creature->setPosition({0xFFFF, 0x43, 5});
    LogMark mark;
    // The lookup fails with -1 and logs one error. A position set by hand afterwards is returned
    // as it is.
    EXPECT_EQ(creature->getStackPos(), -1);
    EXPECT_EQ(mark.count(Fw::LogError, "got a thing with invalid stackpos"), 1);
    creature->setStackPos(2);
    EXPECT_EQ(creature->getStackPos(), 2);
    // A tile may hold up to 255 things: places past 127 stay positive.
    creature->setStackPos(254);
    EXPECT_EQ(creature->getStackPos(), 254);
}

// Lower priorities lie further down: ground 0, ground border 1, on-top items 3, creatures 4 and
// common items 5. A splash counts as 0 up to version 800 and as 5 from 801. A creature gets 4 even
// when its look has a ground type, and an item without a type gets 5.
TEST_F(ThingTest, StackPriorities)
{
    struct Case
    {
        ThingCategory category;
        uint16_t id;
        uint16_t version;
        int priority;
    };
    const Case cases[] = {
        {ThingCategoryItem, kSplashItem, 800, 0}, {ThingCategoryItem, kSplashItem, 801, 5},
        {ThingCategoryItem, kGroundItem, 1100, 0}, {ThingCategoryItem, kBorderItem, 1100, 1},
        {ThingCategoryItem, kOnTopItem, 1100, 3},  {ThingCategoryItem, kPlainItem, 1100, 5},
        {ThingCategoryCreature, kGroundCreature, 1100, 4}, {ThingCategoryItem, 500, 1100, 5},
    };
    for (const Case& c : cases) {
        // The version is set before the thing is asked, since the priority of a splash depends on
        // it.
        m_game->clientVersion = c.version;
        EXPECT_EQ(TestThing(c.category, c.id).getStackPriority(), c.priority)
            << "category " << int(c.category) << " id " << c.id << " version " << c.version;
    }
}

TEST_F(ThingTest, ScaleGrowsOverItsDuration)
{
    TestThing thing(ThingCategoryItem, kPlainItem);
    EXPECT_FLOAT_EQ(thing.getScaleFactor(), 1.0f);
    thing.setScaleFactor(2.0f, 1000);
    // Growth starts at 0 and is linear in the elapsed time: 2.0 * 500 / 1000 = 1.0 halfway, then
    // 2.0 from the end of the duration on.
    EXPECT_FLOAT_EQ(thing.getScaleFactor(), 0.0f);
    m_clock.advance(500);
    EXPECT_FLOAT_EQ(thing.getScaleFactor(), 1.0f);
    m_clock.advance(500);
    EXPECT_FLOAT_EQ(thing.getScaleFactor(), 2.0f);
    m_clock.advance(5000);
    EXPECT_FLOAT_EQ(thing.getScaleFactor(), 2.0f);
    struct Case
    {
        float scale;
        int duration;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases run on one thing and their order matters: NaN is ignored, so it must still show
    // the 0.5 set just before it. Negative values become 0 and infinity becomes the largest scale,
    // 655.35.
    const Case cases[] = {{1.0f, 0, 1.0f}, {0.5f, 0, 0.5f}, {nan, 0, 0.5f}, {-3.0f, 0, 0.0f},
                          {std::numeric_limits<float>::infinity(), 0, 655.35f}, {1.5f, 100000, 0.0f}};
    for (const Case& c : cases) {
        thing.setScaleFactor(c.scale, c.duration);
        EXPECT_FLOAT_EQ(thing.getScaleFactor(), c.expected) << c.scale << " over " << c.duration;
    }
    // The last case is still growing: it asked for 100000 ms and stood at 0.0, yet it is complete
    // after 65535.
    m_clock.advance(65535);
    EXPECT_FLOAT_EQ(thing.getScaleFactor(), 1.5f) << "a duration above 65535 ms is 65535";
}

TEST_F(ThingTest, MarksPulseWithoutChangingTheStoredColour)
{
    TestThing thing(ThingCategoryItem, kPlainItem);
    EXPECT_FALSE(thing.isMarked());
    EXPECT_EQ(thing.getMarkedColor(), Color::white);
    thing.setMarked("red");
    EXPECT_TRUE(thing.isMarked());
    // The clock is set to fixed times because the pulse depends on the time itself. The alpha
    // falls from 0.6 at 3000 to 0.1 at 3500, with 0.35 at the midpoint.
    m_clock.set(3000);
    Color c = thing.getMarkedColor();
    EXPECT_EQ(c.r(), 255);
    EXPECT_EQ(c.g(), 0);
    EXPECT_NEAR(c.aF(), 0.6f, 1e-6);
    m_clock.set(3500);
    EXPECT_NEAR(thing.getMarkedColor().aF(), 0.1f, 1e-6);
    m_clock.set(3250);
    EXPECT_NEAR(thing.getMarkedColor().aF(), 0.35f, 1e-6);
    m_clock.set(3000);
    EXPECT_NEAR(thing.getMarkedColor().aF(), 0.6f, 1e-6) << "the stored colour was not rewritten";
    thing.setMarked("");
    EXPECT_FALSE(thing.isMarked());

    // Colour text the parser throws for counts as white: the highlight goes off.
    thing.setHighlight("#00ff00");
    EXPECT_TRUE(thing.isHighlighted());
    thing.setHighlight("#zz0000");
    EXPECT_FALSE(thing.isHighlighted());
    thing.setHighlight("not a colour");
    EXPECT_FALSE(thing.isHighlighted());

    // An unknown shader name throws nothing and leaves the id at 0.
    thing.setShader("no such shader");
    EXPECT_EQ(thing.getShaderId(), 0);
}

// The answers depend on the category as well as on the type, so the same question is put to a
// creature with a ground look, to real items and to an item that has no type.
TEST_F(ThingTest, TypeQuestions)
{
    // A creature whose look's type says ground: not ground, but stackable.
    TestThing creature(ThingCategoryCreature, kGroundCreature);
    EXPECT_FALSE(creature.isGround());
    EXPECT_TRUE(creature.isStackable());
    EXPECT_FALSE(creature.isSingleGround());
    EXPECT_FALSE(creature.isCommon());

    TestThing ground(ThingCategoryItem, kGroundItem);
    EXPECT_TRUE(ground.isGround());
    EXPECT_TRUE(ground.isSingleGround());
    EXPECT_FALSE(ground.isCommon());
    EXPECT_TRUE(TestThing(ThingCategoryItem, kPlainItem).isCommon());
    EXPECT_TRUE(TestThing(ThingCategoryItem, kBorderItem).isSingleGroundBorder());

    // Without a type: false, 0 and empty everywhere, never drawn.
    TestThing none(ThingCategoryItem, 500);
    EXPECT_EQ(none.getThingType(), nullptr);
    EXPECT_FALSE(none.isGround());
    EXPECT_FALSE(none.isStackable());
    EXPECT_FALSE(none.isContainer());
    EXPECT_FALSE(none.hasLight());
    EXPECT_EQ(none.getLight(), (Light{0, 0}));
    EXPECT_EQ(none.getDisplacement(), Point(0, 0));
    EXPECT_EQ(none.getAnimationPhases(), 0);
    EXPECT_EQ(none.getMeanPrice(), 0);
    EXPECT_TRUE(none.getNpcSaleData().empty());
    EXPECT_EQ(none.getMarketData(), MarketData{});
    EXPECT_FALSE(none.canDraw());

    TestThing plain(ThingCategoryItem, kPlainItem);
    EXPECT_TRUE(plain.canDraw());
    // A fully transparent colour draws nothing, so the answer is no even for a thing that could be
    // drawn.
    EXPECT_FALSE(plain.canDraw(Color(255, 255, 255, 0)));
    plain.setDrawable(false);
    EXPECT_FALSE(plain.canDraw());
    EXPECT_FALSE(TestThing(ThingCategoryItem, 0).canDraw()) << "id 0";
    EXPECT_EQ(plain.getAnimationPhases(), 1);
    EXPECT_TRUE(plain.isThing());
    EXPECT_FALSE(plain.isTile());
}

// asLuaObject hands out shared ownership, so the thing must already be held by a shared_ptr. One
// on the stack has no owner to share with, and the call throws std::bad_weak_ptr instead of
// returning null.
TEST_F(ThingTest, AsLuaObjectNeedsAnOwner)
{
    auto thing = std::make_shared<TestThing>(ThingCategoryItem, kPlainItem);
    EXPECT_EQ(thing->asLuaObject(), thing);
    TestThing unowned(ThingCategoryItem, kPlainItem);
    EXPECT_THROW(unowned.asLuaObject(), std::bad_weak_ptr);
}

} // namespace
