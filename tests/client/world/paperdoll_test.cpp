// Paper dolls: the registry and its messages, the wearer's list and events, settings with bad values,
// and what one paper doll records in the map pool (rows, addons, colour masks, offsets, opacity).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/world/creature.h"
#include "client/world/paperdollmanager.h"
#include "lookfixture.h"

namespace {

using worldtest::RecordedRect;
using worldtest::WorldTest;

// Takes paper dolls through the real registry, a wearing creature and the draw pool, and checks
// what each of them hands back. A test gets its doll from registered(), changes it through setters
// or attaches it to a creature, then reads the result as getters, log lines, Lua events or
// rectangles recorded in the map pool. Handlers written in Lua append to one global table that
// events() reads; attach handlers run only once pollEvents() has polled the dispatcher, detach
// handlers run inside the detaching call. The registry is global, so its entries have to be
// dropped after each test.
class PaperdollTest : public worldtest::LookTest
{
protected:
    void SetUp() override
    {
        LookTest::SetUp();
        g_lua.registerScriptClass<Paperdoll, LuaObject>();
        g_lua.registerScriptClass<Creature, Thing>();
        // The handlers insert into this global table, which must exist before the first of them
        // runs. A new one per test keeps events from carrying over.
        runLua("events = {}");
    }
    void TearDown() override
    {
        // The tests reuse the small ids. An entry left behind would make the next registration of
        // that id fail as already registered.
        g_paperdolls.clear();
        LookTest::TearDown();
    }

    // Asking for the id again is what resolves the thing type, so the doll comes back ready to
    // draw, or null if there is no such type. The check is an EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    PaperdollPtr registered(uint16_t id, uint16_t look)
    {
        EXPECT_TRUE(g_paperdolls.registerPaperdoll(id, look));
        return g_paperdolls.getById(id);
    }

    // Joins the table in Lua and reads the result as one string. Nothing is emptied, so each call
    // gives the whole history of the test and later expectations repeat the earlier events.
    std::string events()
    {
        runLua("joined = table.concat(events, ' ')");
        return luaGlobal("joined");
    }
    void pollEvents() { g_dispatcher.poll(); }

    // Mind the order: draw() takes mounted before onTop, this helper takes onTop first.
    void drawOnce(const PaperdollPtr& paperdoll, const Point& dest, bool onTop = true, bool mounted = false)
    {
        paperdoll->draw(dest, 0, mounted, onTop, true, Color::white);
    }
};

TEST_F(PaperdollTest, RegistryMessagesAndOneSharedObject)
{
    const PaperdollPtr first = registered(5, kLook);
    const PaperdollPtr second = g_paperdolls.getById(5);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second) << "the registered object itself, not a copy";
    first->setHeadColor(7);
    EXPECT_EQ(second->getHeadColor(), 7);
    ASSERT_TRUE(first->getThingType());
    EXPECT_EQ(first->getThingType()->getId(), kLook);

    // Registering does not look at the thing type: look 300 does not exist, yet the call succeeds.
    // The error comes only when id 6 is asked for.
    ASSERT_TRUE(g_paperdolls.registerPaperdoll(6, 300));
    struct Case
    {
        std::function<PaperdollPtr()> call;
        std::string message;
    };
    // The cases lean on the setup above: 5 is taken, 6 points to the missing look and 99 was never
    // registered.
    const Case cases[] = {
        {[] { return g_paperdolls.registerPaperdoll(5, 300); },
         "PaperdollManager::register(5, 300): has already been registered."},
        {[] { return g_paperdolls.getById(99); }, "PaperdollManager::getById(99): not found."},
        {[] { return g_paperdolls.getById(6); }, "PaperdollManager::getById(6): invalid thing with id 300."},
        // Refused every time it is asked for: nothing was resolved the first time.
        {[] { return g_paperdolls.getById(6); }, "PaperdollManager::getById(6): invalid thing with id 300."},
    };
    for (const Case& c : cases) {
        // One mark per case, since the last two expect the same message and each must find it
        // exactly once.
        LogMark mark;
        EXPECT_EQ(c.call(), nullptr) << c.message;
        EXPECT_EQ(mark.count(Fw::LogError, c.message), 1) << c.message;
    }

    g_paperdolls.remove(5);
    // Removing an id that is already gone has to pass quietly.
    g_paperdolls.remove(5);
    LogMark mark;
    EXPECT_EQ(g_paperdolls.getById(5), nullptr);
    g_paperdolls.clear();
    EXPECT_EQ(g_paperdolls.getById(6), nullptr);
}

TEST_F(PaperdollTest, TheTypeOutlivesACatalogueReload)
{
    const PaperdollPtr paperdoll = registered(1, kLook);
    // A raw pointer on purpose: the test must not keep the type alive itself, so that only the
    // doll's own reference can.
    const ThingType* held = paperdoll->getThingType().get();
    // Replaces the catalogue's entry, not the type object behind it. The two layers checked below
    // are those of the old type.
    g_things.editThingTypes(ThingCategoryCreature)[kLook] = makeLook(kLook, 1, 3, 1);
    EXPECT_EQ(paperdoll->getThingType().get(), held) << "still the type it resolved, alive";
    EXPECT_EQ(paperdoll->getThingType()->getLayers(), 2);
}

TEST_F(PaperdollTest, WearerKeepsPriorityOrderAndRaisesEvents)
{
    auto creature = std::make_shared<Creature>();
    setGlobal("owner", creature);
    const PaperdollPtr a = registered(1, kLook);
    const PaperdollPtr b = registered(2, kLook);
    const PaperdollPtr c = registered(3, kLook);
    // Attached as a, b, c with priorities 2, 1, 2: b has to move in front of a, while c goes
    // behind a because equal priorities keep their attach order.
    a->setPriority(2);
    b->setPriority(1);
    c->setPriority(2);
    for (const auto& [name, paperdoll] : {std::pair{"a", a}, std::pair{"b", b}, std::pair{"c", c}}) {
        setGlobal("doll", paperdoll);
        // Each chunk has its own local name, which its two handlers capture. The global doll is
        // overwritten by the next round, but the handlers stay with the object they were set on.
        runLua(std::string("local name = '") + name +
               "'\n"
               "doll.onAttach = function(self, o) table.insert(events, name .. ':attach:' .. tostring(o == owner)) end\n"
               "doll.onDetach = function(self, o) table.insert(events, name .. ':detach:' .. tostring(o == owner)) end");
    }
    creature->attachPaperdoll(a);
    creature->attachPaperdoll(b);
    creature->attachPaperdoll(c);
    EXPECT_EQ(creature->getPaperdolls(), (std::vector<PaperdollPtr>{b, a, c})) << "1, then the two of 2 in attach order";
    EXPECT_EQ(events(), "") << "onAttach waits for the next poll";
    pollEvents();
    EXPECT_EQ(events(), "a:attach:true b:attach:true c:attach:true");

    EXPECT_EQ(creature->getPaperdollById(2), b);
    EXPECT_EQ(creature->getPaperdollById(9), nullptr);
    // The first call takes b off and reports it; the second finds no doll with that id and returns
    // false.
    EXPECT_TRUE(creature->detachPaperdollById(2));
    EXPECT_FALSE(creature->detachPaperdollById(2));
    EXPECT_EQ(creature->getPaperdolls(), (std::vector<PaperdollPtr>{a, c}));
    // No poll since the detach, so b's handler must have run within the call itself.
    EXPECT_EQ(events(), "a:attach:true b:attach:true c:attach:true b:detach:true");

    // The drawing direction is handed on, never a diagonal (entries exist for 0..3 only).
    creature->setDirection(Vsk::NorthEast);
    EXPECT_EQ(a->getDirection(), Vsk::East);
    const PaperdollPtr late = registered(4, kLook);
    // The turn comes before the attach, so late can only learn the direction from attachPaperdoll.
    creature->setDirection(Vsk::SouthWest);
    creature->attachPaperdoll(late);
    EXPECT_EQ(late->getDirection(), Vsk::West) << "attached after a diagonal turn";
}

TEST_F(PaperdollTest, DetachHandlersMayChangeTheList)
{
    auto creature = std::make_shared<Creature>();
    setGlobal("owner", creature);
    const PaperdollPtr a = registered(1, kLook);
    const PaperdollPtr b = registered(2, kLook);
    const PaperdollPtr late = registered(3, kLook);
    setGlobal("a", a);
    setGlobal("b", b);
    setGlobal("late", late);
    // a's handler takes b off and puts another on while the clear walks the list.
    runLua("a.onDetach = function() table.insert(events, 'a') owner_detach(2) owner_attach() end\n"
           "b.onDetach = function() table.insert(events, 'b') end");
    // The function is pushed first and then named by setGlobal, which takes it from the stack. The
    // returned 0 is the number of Lua results.
    g_lua.pushNativeFunction([creature](LuaInterface*) {
        creature->detachPaperdollById(2);
        return 0;
    });
    g_lua.setGlobal("owner_detach");
    g_lua.pushNativeFunction([creature, late](LuaInterface*) {
        creature->attachPaperdoll(late);
        return 0;
    });
    g_lua.setGlobal("owner_attach");
    creature->attachPaperdoll(a);
    creature->attachPaperdoll(b);
    // Reaches a first: its handler records "a", takes b off, which records "b", and attaches late.
    // The clear then has to cope with a list that no longer matches the one it started on.
    creature->clearPaperdolls();
    EXPECT_EQ(events(), "a b") << "b told once, by a's handler; the clear skips what is gone";
    EXPECT_EQ(creature->getPaperdolls(), (std::vector<PaperdollPtr>{late})) << "what a handler attached stays";
}

TEST_F(PaperdollTest, SettersWithBadValues)
{
    const PaperdollPtr paperdoll = registered(1, kLook);
    struct PercentCase
    {
        float factor;
        float expected;
    };
    // The rows run in order on one doll. NaN expects 2.55 only because the infinity row before it
    // left that value; after the -1 row it would be 0.
    const PercentCase percents[] = {
        {0.5f, 0.5f}, {3.0f, 2.55f}, {-1.0f, 0.0f}, {std::numeric_limits<float>::infinity(), 2.55f},
        {std::numeric_limits<float>::quiet_NaN(), 2.55f}, // NaN keeps the stored value
    };
    for (const PercentCase& c : percents) {
        paperdoll->setSpeed(c.factor);
        paperdoll->setOpacity(c.factor);
        EXPECT_FLOAT_EQ(paperdoll->getSpeed(), c.expected) << c.factor;
        EXPECT_FLOAT_EQ(paperdoll->getOpacity(), c.expected) << c.factor;
    }

    struct DirectionCase
    {
        std::function<void()> call;
        std::string message;
    };
    // Valid directions are 0 to 3. The values lie on both sides of that range, and the message
    // must show the number as it was passed, -1 included.
    const DirectionCase directions[] = {
        {[&] { paperdoll->setOnTopByDir(4, false); }, "Paperdoll::setOnTopByDir(4): invalid direction."},
        {[&] { paperdoll->setMountOnTopByDir(7, false); }, "Paperdoll::setMountOnTopByDir(7): invalid direction."},
        {[&] { paperdoll->setDirOffset(5, 1, 1, false); }, "Paperdoll::setDirOffset(5): invalid direction."},
        {[&] { paperdoll->setMountDirOffset(-1, 1, 1, false); }, "Paperdoll::setMountDirOffset(-1): invalid direction."},
    };
    for (const DirectionCase& c : directions) {
        LogMark mark;
        c.call();
        EXPECT_EQ(mark.count(Fw::LogError, c.message), 1) << c.message;
    }
    // The refused calls carried onTop false or offsets of 1, so entries still at true and 0 show
    // that nothing was written.
    for (uint8_t d = 0; d < Paperdoll::kDirections; ++d) {
        EXPECT_TRUE(paperdoll->getDirControl(d, false).onTop);
        EXPECT_EQ(paperdoll->getDirControl(d, true).x, 0);
    }
    paperdoll->setDirection(5);
    EXPECT_EQ(paperdoll->getDirection(), 0) << "a diagonal is no drawing direction";

    // Bits 0 and 31, the two ends of the mask. Row n belongs to bit n - 1, so these are rows 1 and
    // 32.
    paperdoll->setAddons(0x80000001u);
    EXPECT_TRUE(paperdoll->isAddonRowDrawn(1));
    EXPECT_TRUE(paperdoll->isAddonRowDrawn(32));
    // Row 33 would need a shift by 32, which C++ leaves undefined for a 32-bit value, so the row
    // has to be range-checked before the shift.
    EXPECT_FALSE(paperdoll->isAddonRowDrawn(33)) << "past the 32 addon bits: no bit, no shift by 32";
    EXPECT_FALSE(paperdoll->isAddonRowDrawn(254));
    EXPECT_TRUE(paperdoll->hasAddon(0x80000001u));
    // Takes a mask like hasAddon, not a row number: 1 clears bit 0, which is row 1.
    paperdoll->removeAddon(1);
    EXPECT_FALSE(paperdoll->hasAddon(1));

    paperdoll->setColor(94);
    EXPECT_EQ(paperdoll->getHeadColor(), 94);
    EXPECT_EQ(paperdoll->getFeetColor(), 94);
    // Moves settings away from their defaults so that the reset has something to undo; the colour
    // 94 set above is what must survive it.
    paperdoll->setDirOffset(1, 3, 4, false);
    paperdoll->setOnlyAddon(true);
    paperdoll->setSizeFactor(2.0f);
    paperdoll->reset();
    EXPECT_EQ(paperdoll->getBodyColor(), 94) << "reset keeps the colours";
    EXPECT_FALSE(paperdoll->isOnlyAddon());
    EXPECT_EQ(paperdoll->getAddons(), 0u);
    EXPECT_EQ(paperdoll->getDirControl(1, false).x, 0);
    EXPECT_TRUE(paperdoll->getDirControl(1, false).onTop);

    // The clone has its own colours but shares the thing type with the original.
    const PaperdollPtr copy = paperdoll->clone();
    copy->setHeadColor(1);
    EXPECT_EQ(paperdoll->getHeadColor(), 94);
    EXPECT_EQ(copy->getThingType(), paperdoll->getThingType());
}

TEST_F(PaperdollTest, StillPhaseWithoutSpeedOrPhases)
{
    const PaperdollPtr paperdoll = registered(1, kLook);
    // Edits the type object in place instead of replacing the entry, so the doll, which holds the
    // same object, sees the changes.
    auto& creatures = g_things.editThingTypes(ThingCategoryCreature);
    creatures[kLook]->setBit(ThingBitAnimateAlways);
    creatures[kLook]->setGrid(2, 4, 3, 1, 4);
    // A time that falls in a phase other than 0; otherwise standing still could not be told from
    // running.
    m_clock.set(1'000'375);
    EXPECT_EQ(paperdoll->getCurrentPhase(m_clock.millis()), 1) << "250 ms a phase: 375 mod 1000 is in phase 1";
    paperdoll->setSpeed(0.0f);
    EXPECT_EQ(paperdoll->getCurrentPhase(m_clock.millis()), 0) << "speed 0 stands still";
    // Speed goes back to normal first, so that the next 0 can come only from the missing phases.
    paperdoll->setSpeed(1.0f);
    creatures[kLook]->setGrid(2, 4, 3, 1, 0);
    EXPECT_EQ(paperdoll->getCurrentPhase(m_clock.millis()), 0) << "no phases, no cycle";
}

TEST_F(PaperdollTest, OnlyAddonDrawsTheAddonRowsAndMasksAtTheSpriteOffset)
{
    const PaperdollPtr paperdoll = registered(1, kLook);
    paperdoll->setDirection(2);
    // Four different indices, 1 to 4 in drawing order, so that a swapped mask shows up in the
    // checks below.
    paperdoll->setHeadColor(1);
    paperdoll->setBodyColor(2);
    paperdoll->setLegsColor(3);
    paperdoll->setFeetColor(4);
    // Bits 0 and 1 stand for rows 1 and 2. With only-addon set, base row 0 is left out.
    paperdoll->setAddons(3);
    paperdoll->setOnlyAddon(true);
    paperdoll->setDirOffset(2, 10, -5, true);
    drawOnce(paperdoll, Point(100, 100));

    const auto rects = worldtest::recordedRects(DrawPoolType::MAP);
    ASSERT_EQ(rects.size(), 10u) << "rows 1 and 2, each a sprite and four masks";
    for (int row = 1; row <= 2; ++row) {
        // Each row records five rectangles, its sprite and then the masks: row 1 starts at 0, row
        // 2 at 5.
        const int first = (row - 1) * 5;
        const RecordedRect& sprite = rects[first];
        EXPECT_EQ(Point(sprite.srcLeft, sprite.srcTop), sourceOf(kLook, 0, 2, row)) << row;
        EXPECT_FALSE(sprite.outfitColor);
        // 100 - 10 = 90, and 100 - (-5) = 105 for the top: a negative offset moves the sprite
        // down.
        EXPECT_EQ(sprite.left, 90) << "destination − offset";
        EXPECT_EQ(sprite.top, 105);
        // Source layers in drawing order: the head mask is drawn first but comes from layer 4;
        // body, legs and feet follow from 1, 2 and 3.
        const int layers[] = {4, 1, 2, 3};
        for (int m = 0; m < 4; ++m) {
            const RecordedRect& mask = rects[first + 1 + m];
            EXPECT_TRUE(mask.outfitColor) << row << " " << m;
            // With outfitColor set, the rgba field carries the colour index itself, not a mixed
            // colour.
            EXPECT_EQ(mask.rgba, static_cast<uint32_t>(m + 1)) << "head, body, legs, feet indices";
            EXPECT_EQ(Point(mask.srcLeft, mask.srcTop), sourceOf(kLook, layers[m], 2, row));
            // Each mask colour fills one 8-pixel band of the mask sprite, head at the top.
            EXPECT_EQ(Point(mask.left, mask.top), Point(90, 105 + 8 * m)) << "masks at the sprite's point";
        }
    }
    // The mode belongs to the pool's state, so leaving it on would carry over to whatever is drawn
    // next.
    EXPECT_FALSE(g_drawPool.getCurrentPool()->getCurrentState().outfitColor) << "the mode is switched back";
}

TEST_F(PaperdollTest, BaseRowOnceWithOpacityAndMountPattern)
{
    const PaperdollPtr paperdoll = registered(1, kPlainLook);
    paperdoll->setOpacity(0.5f);
    paperdoll->setSizeFactor(2.0f);
    drawOnce(paperdoll, Point(64, 64));
    auto rects = worldtest::recordedRects(DrawPoolType::MAP);
    ASSERT_EQ(rects.size(), 1u) << "row 0 once, a one-layer type has no masks";
    EXPECT_FLOAT_EQ(rects[0].opacity, 0.5f) << "the base sprite shows the opacity";
    EXPECT_EQ(rects[0].width, 64) << "drawn at the size factor";
    DrawPool* pool = g_drawPool.getCurrentPool();
    EXPECT_FLOAT_EQ(pool->getCurrentState().opacity, 1.0f) << "the pool's opacity is put back";
    EXPECT_FLOAT_EQ(pool->getScaleFactor(), 1.0f);

    // Refusals: the other side, mounted while hidden on mounts, and the UI pool when not allowed.
    drawOnce(paperdoll, Point(64, 64), false);
    paperdoll->setShowOnMount(false);
    drawOnce(paperdoll, Point(64, 64), true, true);
    g_drawPool.select(DrawPoolType::FOREGROUND);
    paperdoll->setCanDrawOnUI(false);
    // Drawn unmounted and on top, so neither of the two earlier reasons applies and only the UI
    // setting can refuse it.
    drawOnce(paperdoll, Point(64, 64));
    g_drawPool.select(DrawPoolType::MAP);
    // Still the one rectangle of the first draw: none of the refused calls added to it.
    EXPECT_EQ(worldtest::recordedRects(DrawPoolType::MAP).size(), 1u);
    EXPECT_TRUE(worldtest::recordedRects(DrawPoolType::FOREGROUND).empty());
}

TEST_F(PaperdollTest, OpacityHoldsForEveryRowAndMask)
{
    const PaperdollPtr paperdoll = registered(1, kLook);
    paperdoll->setOpacity(0.25f);
    // Only-addon stays off, so row 0 is drawn as well as row 1: two rows of five rectangles.
    paperdoll->setAddons(1);
    drawOnce(paperdoll, Point(64, 64));
    const auto rects = worldtest::recordedRects(DrawPoolType::MAP);
    ASSERT_EQ(rects.size(), 10u) << "row 0 and addon row 1, each with its masks";
    for (const RecordedRect& rect : rects)
        EXPECT_FLOAT_EQ(rect.opacity, 0.25f);
}

} // namespace
