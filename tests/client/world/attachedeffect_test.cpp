// Attached effects: the registry and its messages, copies, settings with bad values, nesting, and
// the phases, loops and oscillations of drawing on a hand-held clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "support/pngwriter.h"
#include "worldfixture.h"

namespace {

using worldtest::WorldTest;
using AttachedEffectTest = WorldTest;

TEST_F(AttachedEffectTest, RegistryMessages)
{
    struct Case
    {
        std::function<AttachedEffectPtr()> call;
        std::string message;
    };
    m_tmp.write("images/halo.png", testpng::encodeRgba(2, 2, testpng::solid(2, 2, 255, 0, 0, 255)));
    ASSERT_TRUE(g_attachedEffects.registerByThing(1, "aura", kFourPhaseEffect, ThingCategoryEffect));
    ASSERT_TRUE(g_attachedEffects.registerByImage(2, "halo", "/images/halo", true));
    ASSERT_TRUE(g_attachedEffects.registerByThing(3, "stale", 50, ThingCategoryEffect));
    ASSERT_TRUE(g_attachedEffects.registerByThing(4, "nocategory", 1, ThingInvalidCategory));
    const Case cases[] = {
        {[] { return AttachedEffect::create(0, ThingCategoryEffect); },
         "AttachedEffectManager::getInstance(0, 2): invalid thing with id or category."},
        {[] { return AttachedEffect::create(1, ThingInvalidCategory); },
         "AttachedEffectManager::getInstance(1, 4): invalid thing with id or category."},
        {[] { return AttachedEffect::create(10, ThingCategoryEffect); },
         "AttachedEffectManager::getInstance(10, 2): invalid thing with id or category."},
        {[] { return g_attachedEffects.registerByThing(1, "again", 1, ThingCategoryEffect); },
         "AttachedEffectManager::registerByThing(1, again): has already been registered."},
        {[] { return g_attachedEffects.registerByImage(1, "again", "/images/halo", false); },
         "AttachedEffectManager::registerByImage(1, again): has already been registered."},
        {[] { return g_attachedEffects.registerByImage(9, "gone", "/images/missing", false); },
         "AttachedEffectManager::registerByImage(9, gone): Texture(/images/missing) not found."},
        {[] { return g_attachedEffects.getById(99); }, "AttachedEffectManager::getById(99): not found."},
        {[] { return g_attachedEffects.getById(3); }, "AttachedEffectManager::getById(3): invalid thing with id 50."},
        {[] { return g_attachedEffects.getById(4); }, "AttachedEffectManager::getById(4): invalid thing with id 1."},
    };
    for (const Case& c : cases) {
        LogMark mark;
        EXPECT_EQ(c.call(), nullptr) << c.message;
        EXPECT_EQ(mark.count(Fw::LogError, c.message), 1) << c.message;
    }
    EXPECT_TRUE(AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect));
    // Removing is silent, also for an id that is not there.
    LogMark mark;
    g_attachedEffects.remove(1);
    g_attachedEffects.remove(1);
    EXPECT_TRUE(mark.entries().empty());
    EXPECT_EQ(g_attachedEffects.getById(1), nullptr);
}

TEST_F(AttachedEffectTest, ImageTemplatesKeepThePathTheyChecked)
{
    m_tmp.write("images/halo.png", testpng::encodeRgba(2, 2, testpng::solid(2, 2, 255, 0, 0, 255)));
    const AttachedEffectPtr effect = g_attachedEffects.registerByImage(2, "halo", "/images/halo", true);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->getImagePath(), "/images/halo.png");
    EXPECT_TRUE(effect->isSmooth());
    EXPECT_EQ(effect->getThingId(), 0);
}

TEST_F(AttachedEffectTest, CopiesAreIndependentAndStartAfresh)
{
    const AttachedEffectPtr templ = g_attachedEffects.registerByThing(1, "aura", kFourPhaseEffect, ThingCategoryEffect);
    templ->setSpeed(2.0f);
    templ->setDirOffset(3, -4, 5, true);
    templ->setBounce(1, 2, 3);
    templ->setLight({5, 100});
    const AttachedEffectPtr nested = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    templ->attachEffect(nested);
    m_clock.advance(700);

    const AttachedEffectPtr a = g_attachedEffects.getById(1);
    const AttachedEffectPtr b = g_attachedEffects.getById(1);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_NE(a, templ);
    EXPECT_EQ(a->getId(), 1);
    EXPECT_EQ(a->getName(), "aura");
    EXPECT_FLOAT_EQ(a->getSpeed(), 2.0f);
    EXPECT_EQ(a->getDirControl(3).x, -4);
    EXPECT_TRUE(a->getDirControl(3).onTop);
    EXPECT_EQ(a->getBounce().height, 2);
    EXPECT_EQ(a->getLight().intensity, 5);
    ASSERT_EQ(a->getAttachedEffects().size(), 1u);
    EXPECT_EQ(a->getAttachedEffects()[0], nested) << "nested entries are shared";
    EXPECT_EQ(a->getImageFrame(), 0u);
    EXPECT_EQ(a->getTimerStart(), m_clock.millis()) << "the copy's timer restarts";
    EXPECT_EQ(a->getBounce().start, m_clock.millis());
    a->setSpeed(0.5f);
    EXPECT_FLOAT_EQ(b->getSpeed(), 2.0f);
}

TEST_F(AttachedEffectTest, HandlersOfATemplateReachEveryCopy)
{
    const AttachedEffectPtr templ = g_attachedEffects.registerByThing(1, "aura", kFourPhaseEffect, ThingCategoryEffect);
    setGlobal("template", templ);
    runLua("calls = 0 template.onAttach = function(self, owner) calls = calls + 1 end template.tag = 'x'");
    const AttachedEffectPtr copy = g_attachedEffects.getById(1);
    copy->callLuaField("onAttach", LuaObjectPtr());
    EXPECT_EQ(luaGlobal("calls"), "1");
    // The copy's table is its own: a field set on it does not reach the template.
    setGlobal("copy", copy);
    runLua("copy.tag = 'y' result = template.tag .. copy.tag");
    EXPECT_EQ(luaGlobal("result"), "xy");
}

TEST_F(AttachedEffectTest, ACopyMadeOnAWorkerDuringStartUpLeavesTheScriptStateAlone)
{
    // No Lua thread is designated yet: only the thread that opened the state may read the template's
    // fields, so a copy made on a worker starts without them.
    const AttachedEffectPtr templ = g_attachedEffects.registerByThing(1, "aura", kFourPhaseEffect, ThingCategoryEffect);
    setGlobal("template", templ);
    runLua("template.tag = 'x'");
    AttachedEffectPtr copy;
    std::thread([&copy] { copy = g_attachedEffects.getById(1); }).join();
    ASSERT_TRUE(copy);
    setGlobal("copy", copy);
    runLua("result = tostring(copy.tag)");
    EXPECT_EQ(luaGlobal("result"), "nil");

    // The owner's copy still takes them.
    setGlobal("copy", g_attachedEffects.getById(1));
    runLua("result = tostring(copy.tag)");
    EXPECT_EQ(luaGlobal("result"), "x");
}

TEST_F(AttachedEffectTest, SettingsClampBadValues)
{
    const AttachedEffectPtr e = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct SpeedCase
    {
        float factor;
        float expected;
    };
    const SpeedCase speeds[] = {{1.5f, 1.5f}, {nan, 1.5f}, {inf, 2.55f}, {-inf, 0.0f}, {-2.0f, 0.0f}, {3.0f, 2.55f}};
    for (const SpeedCase& c : speeds) {
        e->setSpeed(c.factor);
        EXPECT_FLOAT_EQ(e->getSpeed(), c.expected) << c.factor;
        e->setOpacity(c.factor);
        EXPECT_FLOAT_EQ(e->getOpacity(), c.expected) << c.factor;
    }
    struct IntCase
    {
        int value;
        int expected;
    };
    for (const IntCase c : {IntCase{300, 127}, {127, 127}, {-1, -1}, {-5, -1}, {0, 0}}) {
        e->setLoop(c.value);
        EXPECT_EQ(e->getLoop(), c.expected) << c.value;
    }
    for (const IntCase c : {IntCase{70000, 65535}, {1000, 1000}, {-3, 0}}) {
        e->setDuration(c.value);
        EXPECT_EQ(e->getDuration(), c.expected) << c.value;
    }
    for (const IntCase c : {IntCase{9, 7}, {255, 7}, {8, 7}, {3, 3}, {-1, 7}}) {
        e->setDirection(c.value);
        EXPECT_EQ(e->getDirection(), c.expected) << c.value;
    }
    // Directions past the eight entries are refused and write nothing.
    for (int direction : {8, 255, -1}) {
        LogMark mark;
        e->setOnTopByDir(direction, true);
        e->setDirOffset(direction, 1, 1, true);
        EXPECT_EQ(mark.count(Fw::LogError, "invalid direction"), 2) << direction;
    }
    for (uint8_t d = 0; d < AttachedEffect::kDirections; ++d)
        EXPECT_FALSE(e->getDirControl(d).onTop);
    e->setShader("no such shader");
    EXPECT_EQ(e->getShader(), nullptr);
}

TEST_F(AttachedEffectTest, NestingRefusesCycles)
{
    const AttachedEffectPtr a = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    const AttachedEffectPtr b = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    const AttachedEffectPtr c = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    a->attachEffect(b);
    b->attachEffect(c);
    LogMark mark;
    a->attachEffect(a);
    c->attachEffect(a);
    b->attachEffect(a);
    a->attachEffect(nullptr);
    EXPECT_EQ(mark.count(Fw::LogError, "cannot hold itself"), 3);
    EXPECT_EQ(a->getAttachedEffects().size(), 1u);
    EXPECT_TRUE(c->getAttachedEffects().empty());
    // Drawing the tree ends.
    a->draw(Point(0, 0), false, nullptr);
}

TEST_F(AttachedEffectTest, LoopOnceRunsThroughThePhasesAndStops)
{
    const AttachedEffectPtr e = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    e->setLoop(1);
    const int64_t ticks = g_gameConfig.getEffectTicksPerFrame();
    ASSERT_GT(ticks, 0);
    for (int phase = 0; phase < 4; ++phase) {
        EXPECT_TRUE(e->draw(Point(0, 0), false, nullptr)) << "phase " << phase;
        EXPECT_EQ(e->getLastPhase(), phase);
        // Reaching the last phase restarts the timer: the next frame shows phase 0 again.
        m_clock.advance(phase < 3 ? ticks : 1);
    }
    // Back at phase 0: the last loop ends and this draw shows nothing.
    EXPECT_FALSE(e->draw(Point(0, 0), false, nullptr));
    EXPECT_EQ(e->getLoop(), 0);
    // 0 is final: more draws neither show it nor count on.
    for (int i = 0; i < 5; ++i) {
        m_clock.advance(ticks);
        EXPECT_FALSE(e->draw(Point(0, 0), false, nullptr));
    }
    EXPECT_EQ(e->getLoop(), 0);
}

TEST_F(AttachedEffectTest, WhatIsNotDrawn)
{
    const AttachedEffectPtr noPhases = AttachedEffect::create(kNoPhaseEffect, ThingCategoryEffect);
    EXPECT_FALSE(noPhases->draw(Point(0, 0), false, nullptr)) << "a type without phases";
    const AttachedEffectPtr transform = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    transform->setTransform(true);
    EXPECT_FALSE(transform->draw(Point(0, 0), false, nullptr));
    const AttachedEffectPtr onTop = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    onTop->setOnTop(true);
    EXPECT_FALSE(onTop->draw(Point(0, 0), false, nullptr)) << "asked for the other on-top state";
    EXPECT_TRUE(onTop->draw(Point(0, 0), true, nullptr));
    AttachedEffect empty;
    EXPECT_FALSE(empty.draw(Point(0, 0), false, nullptr)) << "neither type nor image";
    // Speed 0 stays on phase 0.
    const AttachedEffectPtr still = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    still->setSpeed(0.0f);
    m_clock.advance(5000);
    EXPECT_TRUE(still->draw(Point(0, 0), false, nullptr));
    EXPECT_EQ(still->getLastPhase(), 0);
}

TEST_F(AttachedEffectTest, OscillationIsATriangleWave)
{
    AttachedEffect::Oscillation bounce{0, 10, 100, 0};
    EXPECT_EQ(bounce.value(1.0f, 0), 0);
    EXPECT_EQ(bounce.value(1.0f, 5), 5);
    EXPECT_EQ(bounce.value(1.0f, 10), 10);
    EXPECT_EQ(bounce.value(1.0f, 15), 5);
    EXPECT_EQ(bounce.value(1.0f, 20), 0);
    // Twice the speed rises in half the time: one rise takes H x v / 100 ms.
    bounce.speed = 200;
    EXPECT_EQ(bounce.value(1.0f, 10), 5);
    // Speeds above 100 do not all freeze (no integer 100 / v).
    bounce.speed = 400;
    EXPECT_EQ(bounce.value(1.0f, 8), 2);
    // The minimum lifts the wave, the pool scale scales it.
    AttachedEffect::Oscillation lifted{3, 10, 100, 0};
    EXPECT_EQ(lifted.value(1.0f, 10), 13);
    EXPECT_EQ(lifted.value(2.0f, 20), 26);
    // A height that scales to nothing, or speed 0: only the minimum.
    EXPECT_EQ(lifted.value(0.01f, 50), 0);
    AttachedEffect::Oscillation stopped{4, 10, 0, 0};
    EXPECT_EQ(stopped.value(1.0f, 123), 4);
    // Elapsed times past 32 bits.
    EXPECT_EQ(bounce.value(1.0f, int64_t{1} << 40), bounce.value(1.0f, (int64_t{1} << 40) % 20));

    const AttachedEffectPtr e = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    e->setBounce(0, 10, 100);
    EXPECT_EQ(e->getBounce().start, m_clock.millis()) << "setting restarts the wave's timer";
}

TEST_F(AttachedEffectTest, MoveMeasuresInSprites)
{
    const AttachedEffectPtr e = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    e->move(Position(100, 100, 7), Position(102, 99, 7));
    const int size = g_gameConfig.getSpriteSize();
    EXPECT_EQ(e->getMoveDelta(), Point(2 * size, -size));
    EXPECT_EQ(e->getTimerStart(), m_clock.millis());
    // Duration 0: drawn at the end at once (no division by 0).
    EXPECT_TRUE(e->draw(Point(0, 0), false, nullptr));
}

} // namespace

namespace {

// The same effect drawn by two threads at once (the map and a creature widget) counts each loop once.
TEST_F(AttachedEffectTest, DrawnFromTwoThreadsCountsEachLoopOnce)
{
    const AttachedEffectPtr e = AttachedEffect::create(kFourPhaseEffect, ThingCategoryEffect);
    e->setLoop(2);
    const int64_t ticks = g_gameConfig.getEffectTicksPerFrame();
    auto drawMany = [&] {
        for (int i = 0; i < 200; ++i)
            e->draw(Point(0, 0), false, nullptr);
    };
    std::vector<int> loops;
    for (int step = 0; step < 12; ++step) {
        std::thread a(drawMany);
        std::thread b(drawMany);
        a.join();
        b.join();
        loops.push_back(e->getLoop());
        m_clock.advance(ticks);
    }
    // Reaching phase 3 restarts the timer, so the next draw of the same instant is phase 0 again:
    // each third step ends a loop, exactly once however many draws race for it.
    EXPECT_EQ(loops, (std::vector<int>{2, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
}

} // namespace
