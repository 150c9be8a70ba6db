// Creatures: state setters with their script events, the outfit rules, appearing as a step or a
// jump, timed squares, the step timing and speed law, the per-pixel walk, animation phases and jumps.
// Every timer runs on the manual clock with g_dispatcher polled by hand.
#include <cmath>

#include "mapfixture.h"
#include "support/logmark.h"

namespace worldtest {
namespace {

// Makes the server beat adjustable. Step durations are rounded up to a multiple of it, so the
// default of 50 turns 681 ms into 700, and a test sets 0 to check that rounding is then left out.
// The anonymous namespace keeps this class apart from the one of the same name in the auto-walk
// tests.
class WalkGame : public TileGame
{
public:
    using TileGame::TileGame;
    uint16_t getServerBeat() const override { return beat; }
    uint16_t beat = 50;
};

// Creatures here stand on the real g_map while time passes only through the manual clock. Changes
// to the map raise their script events in a later poll, so tests poll once to flush the setup,
// clear `events`, act and poll again. The speed formula and the game configuration are shared by
// all creatures and are put back in TearDown.
class CreatureTest : public MapTest
{
protected:
    static constexpr uint16_t kFourPhaseLook = 12;

    void SetUp() override
    {
        MapTest::SetUp();
        g_lua.registerScriptClass<Creature, Thing>();
        g_client.setGame(m_walkGame);
        m_walkGame->clientVersion = 1100;
        auto& looks = g_things.editThingTypes(ThingCategoryCreature);
        // The last argument is the number of animation phases and the fourth the number of z
        // patterns; the walk animation and mount tests depend on these two.
        looks[kFourPhaseLook]->setGrid(4, 1, 1, 1, 4);
        g_map.setCentralPosition(kHere);
    }
    void TearDown() override
    {
        // The coefficients are static, so without this a later test would compute step speeds from
        // the values left here.
        Creature::setSpeedFormula(0, 0, 0);
        // Reading an empty setup replaces the test's settings. Tests that never called setup()
        // skip the extra load.
        if (m_setupChanged)
            setup("");
        MapTest::TearDown();
    }
    void setup(const std::string& text)
    {
        m_tmp.write("walksetup.qxml", text);
        g_gameConfig.init("/walksetup", nullptr);
        m_setupChanged = true;
    }
    void poll() { g_dispatcher.poll(); }
    // The clock moves in one jump followed by a single poll. Tests that follow a walk through
    // several updates call this repeatedly with small steps.
    void advance(int ms)
    {
        m_clock.advance(ms);
        poll();
    }
    // A creature whose events append "name(args)" to the script global `events`.
    CreaturePtr recorded(uint32_t id, uint16_t look = kCreatureLook)
    {
        auto c = creature(id, look);
        setGlobal("c", c);
        // A table with an x is written as `x,y`, without its floor, any other table as `outfit`,
        // and the rest through tostring. A step thus reads `onWalk 100,100 101,100;`. ipairs stops
        // at the first nil, so arguments after one are not recorded. Each call of recorded() also
        // empties `events`, including what an earlier creature wrote.
        runLua("events = ''\n"
               "local function rec(name) return function(self, ...) local t = {name} "
               "for _, v in ipairs({...}) do t[#t + 1] = type(v) == 'table' and (v.x and (v.x .. ',' .. v.y) or 'outfit') or tostring(v) end "
               "events = events .. table.concat(t, ' ') .. ';' end end\n"
               "for _, n in ipairs({'onHealthPercentChange', 'onDeath', 'onAppear', 'onDisappear', 'onWalk', "
               "'onOutfitChange', 'onSpeedChange', 'onSkullChange'}) do c[n] = rec(n) end");
        return c;
    }

    static constexpr Position kHere{100, 100, 7};
    std::shared_ptr<WalkGame> m_walkGame = std::make_shared<WalkGame>(m_log);
    bool m_setupChanged = false;
};

TEST_F(CreatureTest, AMissingTypingIconIsReportedOnceNotForEveryCreature)
{
    setup("game\n  typing-icon: /images/no-such-typing-icon\n");
    // Set after the configuration is loaded, so that messages from loading it are not counted.
    // Three creatures ask for the icon and get none, yet one error is expected: the failed load
    // must be remembered as well.
    LogMark mark;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(std::make_shared<Creature>()->getTypingIconTexture());
    EXPECT_EQ(mark.count(Fw::LogError, "Unable to load texture"), 1);
}

TEST_F(CreatureTest, HealthRaisesChangeThenDeathAndPicksTheInformationColour)
{
    auto c = recorded(7);
    c->setHealthPercent(50);
    // The first value differs from the starting 101 and raises a change event of its own, which is
    // cleared here.
    runLua("events = ''");
    c->setHealthPercent(50);
    EXPECT_EQ(luaGlobal("events"), "") << "an equal value raises nothing";
    c->setHealthPercent(0);
    // The new value comes first, then the old one, and the death event follows the change.
    EXPECT_EQ(luaGlobal("events"), "onHealthPercentChange 0 50;onDeath;");

    struct Case { uint8_t percent; int r, g, b; };
    // 93 and 92, and 61 and 60, sit on either side of a colour boundary; 92 and 61 are the two
    // ends of one band and must give the same colour.
    for (const Case& k : {Case{93, 0, 188, 0}, Case{92, 80, 161, 80}, Case{61, 80, 161, 80}, Case{60, 161, 161, 0},
                          Case{8, 145, 15, 15}, Case{3, 133, 12, 12}}) {
        c->setHealthPercent(k.percent);
        const Color& color = c->getInformationColor();
        EXPECT_EQ(std::tuple(color.r(), color.g(), color.b()), std::tuple(k.r, k.g, k.b)) << int(k.percent);
    }
    // The starting value 101 lies outside 0 to 100, so a first report of 100 still counts as a
    // change, and a creature whose health is unknown does not pass for a healthy one.
    auto fresh = creature(8);
    EXPECT_EQ(fresh->getHealthPercent(), 101);
    EXPECT_FALSE(fresh->isFullHealth());
}

TEST_F(CreatureTest, DirectionKeepsTheEightWaysAndDrawsFourAndIgnoresBytesAboveSeven)
{
    auto c = creature(7);
    c->setDirection(Vsk::NorthEast);
    EXPECT_EQ(c->getDirection(), Vsk::NorthEast);
    // A diagonal is drawn with its east or west side, while getDirection() keeps the diagonal
    // itself.
    EXPECT_EQ(c->getNumPatternX(), Vsk::East);
    c->setDirection(Vsk::SouthWest);
    EXPECT_EQ(c->getNumPatternX(), Vsk::West);
    // 8 is the first value past the eight directions and 255 the largest a byte holds. Both the
    // stored direction and the drawn pattern have to stay as they were.
    for (uint8_t bad : {uint8_t(8), uint8_t(9), uint8_t(255)}) {
        c->setDirection(bad);
        EXPECT_EQ(c->getDirection(), Vsk::SouthWest) << int(bad);
        EXPECT_EQ(c->getNumPatternX(), Vsk::West) << int(bad);
    }
}

TEST_F(CreatureTest, OutfitOfNoCategoryBecomesCreatureOrItemAndAnUnknownLookIsRefused)
{
    auto c = recorded(7);
    // No category is set on either of the first two outfits: an id leads to the creature category
    // and an auxiliary id to the item category.
    Outfit none;
    none.setId(kCreatureLook);
    c->setOutfit(none, true);
    EXPECT_EQ(c->getOutfit().getCategory(), ThingCategoryCreature);
    EXPECT_EQ(luaGlobal("events"), "onOutfitChange outfit outfit;");

    Outfit item;
    item.setAuxId(kPlainItem);
    c->setOutfit(item);
    EXPECT_EQ(c->getOutfit().getCategory(), ThingCategoryItem);
    EXPECT_EQ(c->getThingType(), g_things.getThingTypes(ThingCategoryItem)[kPlainItem].get());

    // recorded() starts with an empty `events` again, so the outfit event raised above does not
    // disturb the empty comparison at the end.
    auto d = recorded(7, kFourPhaseLook);
    d->setStaticWalking(0);
    LogMark mark;
    Outfit unknown;
    unknown.setCategory(ThingCategoryCreature);
    unknown.setId(999);
    d->setOutfit(unknown, true);
    EXPECT_TRUE(mark.has("Creature::setOutfit - Invalid thing type for creature 7."));
    EXPECT_EQ(d->getOutfit().getId(), kFourPhaseLook) << "the old look stays";
    EXPECT_EQ(luaGlobal("events"), "");
}

TEST_F(CreatureTest, MountedPatternZNeedsTwoZPatterns)
{
    auto& looks = g_things.editThingTypes(ThingCategoryCreature);
    // Look 14 gets two z patterns. Both outfits carry the same mount, so the number of patterns
    // alone decides between variant 1 and variant 0.
    looks[14]->setGrid(1, 1, 1, 2, 1);
    auto c = creature(7);
    Outfit mounted;
    mounted.setCategory(ThingCategoryCreature);
    mounted.setId(14);
    mounted.setMount(kCreatureLook);
    c->setOutfit(mounted);
    EXPECT_EQ(c->getNumPatternZ(), 1);
    mounted.setId(kCreatureLook);
    c->setOutfit(mounted);
    EXPECT_EQ(c->getNumPatternZ(), 0) << "one z pattern has no mounted variant";
}

TEST_F(CreatureTest, RemovedAndAddedBackNextDoorInOnePassIsOneStep)
{
    auto c = recorded(7);
    c->setSpeed(220);
    g_map.addThing(c, kHere);
    poll();
    runLua("events = ''");

    const Position east(101, 100, 7);
    // Removal and return happen without a poll between them, which is what lets them merge into
    // one step. setAllowAppearWalk has to be called before the creature is added back.
    g_map.removeThing(c);
    c->setAllowAppearWalk(true);
    g_map.addThing(c, east);
    poll();
    EXPECT_EQ(luaGlobal("events"), "onWalk 100,100 101,100;");
    EXPECT_TRUE(c->isWalking());
    EXPECT_EQ(c->getLastStepFromPosition(), kHere);

    // From x 101 to 103 is two tiles, and walking was not allowed again, so the same sequence is
    // reported as leaving and appearing.
    runLua("events = ''");
    g_map.removeThing(c);
    g_map.addThing(c, Position(103, 100, 7));
    poll();
    EXPECT_EQ(luaGlobal("events"), "onDisappear;onAppear;");
    EXPECT_FALSE(c->isWalking());

    runLua("events = ''");
    // With no return before the poll the removal becomes final: the creature is marked removed and
    // its position becomes the invalid marker.
    g_map.removeThing(c);
    poll();
    EXPECT_EQ(luaGlobal("events"), "onDisappear;");
    EXPECT_TRUE(c->isRemoved());
    EXPECT_TRUE(c->getPosition().isInvalidMarker());
}

TEST_F(CreatureTest, EachTimedSquareSchedulesItsOwnHiding)
{
    auto c = creature(7);
    c->addTimedSquare(0);
    EXPECT_TRUE(c->isTimedSquareVisible());
    EXPECT_EQ(c->getTimedSquareColor().rgba(), Color(1, 1.0f).rgba()) << "index 0 is taken as 1";
    // A square lasts 1000 ms. The second one is added at 600, and at 600 + 399 = 999 it still
    // shows; one millisecond later the first timer hides it, although it is just 400 ms old.
    advance(600);
    c->addTimedSquare(5);
    advance(399);
    EXPECT_TRUE(c->isTimedSquareVisible());
    advance(1);
    EXPECT_FALSE(c->isTimedSquareVisible()) << "the first call's timer hides the second square";
}

TEST_F(CreatureTest, StepTimingByGroundSpeedVersionAndSetting)
{
    struct Case
    {
        uint16_t groundSpeed;
        uint16_t speed;
        uint16_t version;
        bool forceNew;
        bool diagonal;
        uint16_t interval, tick, diagonalInterval;
    };
    // The interval is ground speed * 1000 / speed: 150000 / 220 gives 681, and the new formula
    // rounds it up to the beat, 700. The tick is a 32nd of the interval, at most 16: 250 / 32
    // gives 7. A diagonal takes three intervals, 2100, or two under the old formula, 1362. In the
    // last row 3 * 25000 = 75000 does not fit 16 bits.
    const Case cases[] = {
        {150, 220, 1100, true, false, 700, 16, 2100},
        {150, 220, 800, false, false, 681, 16, 1362},
        {100, 440, 1100, true, false, 250, 7, 750},
        {0, 220, 1100, true, false, 700, 16, 2100},     // no tile: ground 150
        {150, 6, 1100, true, false, 25000, 16, 65535},  // the diagonal saturates instead of wrapping
    };
    for (const Case& k : cases) {
        setup(std::string("game\n  creature\n    force-new-walking-formula: ") + (k.forceNew ? "true" : "false") + "\n");
        m_walkGame->clientVersion = k.version;
        // Removes the ground placed by the previous row; otherwise the row with ground speed 0
        // would still find a tile there.
        g_map.cleanTile(Position(101, 100, 7));
        if (k.groundSpeed != 0) {
            auto& items = g_things.editThingTypes(ThingCategoryItem);
            items[kFullGround]->setGroundSpeed(k.groundSpeed);
            g_map.addThing(item(kFullGround), Position(101, 100, 7));
        }
        auto c = creature(7);
        c->setSpeed(k.speed);
        g_map.addThing(c, kHere);
        const std::string where = std::to_string(k.groundSpeed) + "/" + std::to_string(k.speed);
        // The creature has not moved yet, so the given direction selects the tile to the east,
        // whose ground sets the interval.
        EXPECT_EQ(c->getStepDuration(true, Vsk::East), k.interval) << where;
        EXPECT_EQ(c->getWalkTickPerPixel(), k.tick) << where;
        c->walk(kHere, Position(101, 101, 7));
        c->walk(kHere, Position(101, 100, 7));
        c->stopWalk();
        // This step enters the same tile diagonally. The ground is unchanged, so the difference
        // from the interval above comes from the diagonal factor alone.
        c->walk(Position(100, 101, 7), Position(101, 100, 7));
        EXPECT_EQ(c->getStepDuration(false), k.diagonalInterval) << where;
        // The removal is completed by the poll before the next row adds another creature with id
        // 7.
        g_map.removeThing(c);
        poll();
    }
}

TEST_F(CreatureTest, BeatZeroAndSpeedZeroNeverDivide)
{
    // A beat of 0 must skip the rounding, since dividing by it is undefined.
    m_walkGame->beat = 0;
    auto c = creature(7);
    c->setSpeed(220);
    g_map.addThing(c, kHere);
    EXPECT_EQ(c->getStepDuration(true, Vsk::East), 681) << "no rounding without a beat";

    // The law needs both the coefficients and feature 36. The second creature never gets a speed,
    // so no step speed is computed for it.
    Creature::setSpeedFormula(1, 1, 1);
    m_walkGame->features[36] = true;
    auto slow = creature(8);
    g_map.addThing(slow, Position(105, 105, 7));
    // Under the law with no step speed computed yet the interval is 0: the step ends at once.
    slow->startStep(Position(105, 105, 7), Position(105, 104, 7), 0);
    EXPECT_FLOAT_EQ(slow->getStepProgress(), 1.0f);
}

TEST_F(CreatureTest, SpeedLawWithItsGuards)
{
    m_walkGame->features[36] = true;
    struct Case { double k1, k2, k3; uint16_t speed, stepSpeed; };
    const double nan = std::nan("");
    // The law is k1 * ln(speed + k2) + k3, rounded to the nearest integer. For the first row 100 *
    // ln(270) - 300 is about 259.8, giving 260; for speed 1 it is 100 * ln(51) - 300, about 93.2,
    // giving 93. In the third row 5.6 + 65530.5 passes 65535 and is held there.
    const Case cases[] = {
        {100, 50, -300, 220, 260},
        {100, 50, -300, 1, 93},
        {1, 50, 65530.5, 220, 65535},         // a floor above 65535 stays 65535, never wraps to 0
        {nan, 50, -300, 220, 1},              // non-finite gives 1
        {100, -1000, -300, 220, 1},           // logarithm undefined
        {1e12, 50, 1, 220, 1},                // beyond 32 bits
    };
    for (const Case& k : cases) {
        Creature::setSpeedFormula(k.k1, k.k2, k.k3);
        auto c = creature(7);
        c->setSpeed(k.speed);
        EXPECT_EQ(c->getStepSpeed(), k.stepSpeed) << k.k1 << " " << k.k3 << " " << k.speed;
    }
    // The coefficients are set before setSpeed, which computes the step speed from them.
    Creature::setSpeedFormula(1, 50, 65530.5);
    auto c = creature(7);
    c->setSpeed(220);
    g_map.addThing(c, kHere);
    EXPECT_EQ(c->getStepDuration(true, Vsk::East), 50) << "150000 / 65535 rounded up to the beat";
}

TEST_F(CreatureTest, WalkOffsetFollowsTheCurrentDirectionAndUpdatesEveryTick)
{
    auto c = recorded(7);
    c->setSpeed(220); // a tile without ground has speed 100: 454 rounded to 500 ms, 15 ms per update
    g_map.addThing(c, kHere);
    poll();
    const Position north(100, 99, 7);
    g_map.removeThing(c);
    c->setAllowAppearWalk(true);
    g_map.addThing(c, north);
    poll();
    ASSERT_TRUE(c->isWalking());
    EXPECT_EQ(c->getStepDuration(true), 500);
    m_clock.advance(125); // 8 of 32 px
    poll();
    EXPECT_EQ(c->getWalkedPixels(), 8);
    // Heading north, the creature is already on the new tile and is drawn 32 - 8 = 24 pixels south
    // of it.
    EXPECT_EQ(c->getWalkOffset(), Point(0, 24));
    c->setDirection(Vsk::NorthEast);
    // 140 of 500 ms are 8.96 pixels, which is cut to 8, so the turned offset below still comes
    // from 8 walked pixels.
    advance(15);
    EXPECT_EQ(c->getWalkedPixels(), 8) << "15 ms later the next update ran but under a pixel passed";
    EXPECT_EQ(c->getWalkOffset(), Point(-24, 24)) << "a turn mid-step turns the offset";
    EXPECT_TRUE(c->getWalkingTile() != nullptr);

    c->setQueuedDirection(Vsk::West);
    // At most 60 * 16 = 960 ms pass, well beyond the 360 left of this step; the bound keeps a walk
    // that does not end from hanging the test.
    for (int i = 0; i < 60 && c->isWalking(); ++i)
        advance(16);
    EXPECT_FALSE(c->isWalking());
    EXPECT_EQ(c->getWalkOffset(), Point(0, 0));
    EXPECT_EQ(c->getDirection(), Vsk::West) << "the queued direction applies at the end";
    EXPECT_EQ(c->getWalkingTile(), nullptr);
}

// Steps that start faster than a step's update falls due share that update: none of them leaves an
// event behind in the dispatcher, and the walk still advances with the clock.
TEST_F(CreatureTest, StepsStreamedFasterThanTheUpdateShareOneScheduledEvent)
{
    auto c = creature(7);
    c->setSpeed(220);
    g_map.addThing(c, kHere);
    poll();
    // Counted after the poll, so events from placing the creature belong to the baseline.
    const size_t before = g_dispatcher.getScheduledEventCount();
    const Position east(101, 100, 7);
    // The clock stands still throughout, so no update falls due and each new step finds the
    // previous one's update still waiting. The occasional polls check that running the dispatcher
    // does not add further ones.
    for (int i = 0; i < 1000; ++i) {
        if (i % 2 == 0)
            c->walk(kHere, east);
        else
            c->walk(east, kHere);
        if (i % 100 == 0)
            poll();
    }
    poll();
    EXPECT_LE(g_dispatcher.getScheduledEventCount(), before + 1) << "each step left an event behind";
    ASSERT_TRUE(c->isWalking());
    m_clock.advance(125);
    poll();
    EXPECT_GT(c->getWalkedPixels(), 0) << "the shared update moves the last step on";
    for (int i = 0; i < 60 && c->isWalking(); ++i)
        advance(16);
    EXPECT_FALSE(c->isWalking());
    EXPECT_LE(g_dispatcher.getScheduledEventCount(), before + 1);
}

TEST_F(CreatureTest, FollowedCreatureUpdatesEveryPass)
{
    auto c = creature(7);
    c->setSpeed(220);
    g_map.addThing(c, kHere);
    c->setCameraFollowing(true);
    c->walk(kHere, Position(100, 99, 7));
    // The step enters a position without a tile and takes 700 ms, so a pixel takes just under 22
    // ms: 22 ms give one pixel and 44 give two.
    m_clock.advance(22);
    poll();
    EXPECT_EQ(c->getWalkedPixels(), 1) << "an update ran before the 16 ms tick was due";
    m_clock.advance(22);
    poll();
    EXPECT_EQ(c->getWalkedPixels(), 2);
}

TEST_F(CreatureTest, FourPhasesCycleOneToThreeOrOneToFourWithAnimators)
{
    for (bool animators : {false, true}) {
        m_walkGame->features[59] = animators;
        // Erases the entry written just above, so the feature is absent from the map rather than
        // stored as false.
        if (!animators)
            m_walkGame->features.erase(59);
        auto c = creature(7, kFourPhaseLook);
        c->setSpeed(100); // 1500 ms steps: the phase delay is the 80 ms maximum
        g_map.addThing(c, kHere);
        c->walk(kHere, Position(100, 101, 7));
        std::vector<int> seen;
        // The loop covers up to 960 ms, less than the 1500 ms step, so the walk is still going
        // while five phases of 80 ms are collected.
        for (int i = 0; i < 60 && seen.size() < 5; ++i) {
            advance(16);
            const int phase = c->getWalkAnimationPhase();
            // Samples are 16 ms apart and a phase lasts 80, so repeats are dropped; phase 0, the
            // standing frame, is left out too.
            if (phase != 0 && (seen.empty() || seen.back() != phase))
                seen.push_back(c->getWalkAnimationPhase());
        }
        const std::vector<int> expected = animators ? std::vector<int>{1, 2, 3, 4, 1} : std::vector<int>{1, 2, 3, 1, 2};
        EXPECT_EQ(seen, expected) << animators;
        c->stopWalk();
        g_map.removeThing(c);
        poll();
    }
}

TEST_F(CreatureTest, StaticWalkingDuringAStepEndsTheStep)
{
    auto c = creature(7, kFourPhaseLook);
    c->setSpeed(220);
    g_map.addThing(c, kHere);
    c->walk(kHere, Position(100, 101, 7));
    advance(100);
    // Called 100 ms into the step, this has to clear the offset at once, or the creature would
    // stay drawn between two tiles.
    c->setStaticWalking(400);
    EXPECT_FALSE(c->isWalking());
    EXPECT_EQ(c->getWalkOffset(), Point(0, 0));
    // The animation advances from its own timer, so after 192 ms a walking phase shows although no
    // step is running.
    for (int i = 0; i < 12; ++i)
        advance(16);
    EXPECT_NE(c->getWalkAnimationPhase(), 0);
    // Zero ends the animation directly; the standing phase is expected without another poll.
    c->setStaticWalking(0);
    EXPECT_EQ(c->getWalkAnimationPhase(), 0);
}

TEST_F(CreatureTest, JumpArcAndItsEnds)
{
    auto c = creature(7);
    g_map.addThing(c, kHere);
    c->jump(10, 500);
    m_clock.advance(100);
    poll();
    // The arc is a parabola: after 100 of 500 ms, 4 * 10 * 0.2 * 0.8 = 6.4.
    EXPECT_NEAR(c->getJumpOffset().x, 6.4f, 1e-3);
    c->jump(50, 100);
    EXPECT_NEAR(c->getJumpOffset().x, 6.4f, 1e-3) << "one jump at a time";
    for (int i = 0; i < 100; ++i)
        advance(10);
    EXPECT_EQ(c->getJumpOffset().x, 0.0f);

    // No height, no duration and a negative duration must each leave the offset at 0; the duration
    // is a divisor in the arc.
    for (auto [h, d] : {std::pair{0, 500}, std::pair{10, 0}, std::pair{10, -5}}) {
        c->jump(h, d);
        EXPECT_EQ(c->getJumpOffset().x, 0.0f) << h << " " << d;
        poll();
    }
}

TEST_F(CreatureTest, WalkingOffTheMapChoosesNoTile)
{
    auto c = creature(7);
    c->setSpeed(220);
    // The step ends in the map's corner, where there are no neighbours further north or west to
    // choose as the walking tile.
    g_map.addThing(c, Position(0, 0, 7));
    c->walk(Position(1, 1, 7), Position(0, 0, 7)); // north-west into the corner
    for (int i = 0; i < 60 && c->isWalking(); ++i)
        advance(16);
    EXPECT_FALSE(c->isWalking());
    EXPECT_EQ(c->getWalkingTile(), nullptr);
}

TEST_F(CreatureTest, BadInputsEndWell)
{
    // A step speed of 0 (the law on, no speed computed under it) gives a step of no duration: it
    // ends at its first update instead of dividing by zero.
    m_walkGame->features[36] = true;
    Creature::setSpeedFormula(1, -1000, 1);
    auto c = creature(7);
    g_map.addThing(c, kHere);
    c->setSpeed(5); // logarithm undefined: step speed 1
    EXPECT_EQ(c->getStepSpeed(), 1);
    // Puts the coefficients back at once, so the checks below run without the law's values.
    Creature::setSpeedFormula(0, 0, 0);

    // Queued directions above 8 are ignored like those of setDirection.
    c->setQueuedDirection(Vsk::East);
    c->setQueuedDirection(9);
    EXPECT_EQ(c->getQueuedDirection(), Vsk::East);

    // None as the information widget only removes the old one.
    auto widget = std::make_shared<TestWidget>("info");
    c->setWidgetInformation(widget);
    // Becoming the information widget makes it undraggable and enters it in the widget table;
    // passing none takes it out again without recording an empty entry.
    EXPECT_FALSE(widget->draggable);
    EXPECT_TRUE(g_attachedWidgets.isWidgetAttached(widget));
    c->setWidgetInformation(nullptr);
    EXPECT_FALSE(g_attachedWidgets.isWidgetAttached(widget));
    EXPECT_EQ(g_attachedWidgets.size(), 0u) << "nothing recorded for none";
}

// The widget table does not keep a creature alive: dropped, it is freed and takes its information
// widget and its attached widgets out of the table, each destroyed once. A creature still held keeps
// them.
TEST_F(CreatureTest, ACreatureWithWidgetsIsFreedWhenDroppedAndTheyGoWithIt)
{
    const auto information = std::make_shared<TestWidget>("information");
    const auto tag = std::make_shared<TestWidget>("tag");
    // A weak pointer observes the creature without keeping it alive; the shared pointer inside
    // each block is the test's own reference.
    std::weak_ptr<Creature> held;
    {
        const auto c = creature(7);
        c->setWidgetInformation(information);
        c->attachWidget(tag);
        held = c;
        ASSERT_EQ(g_attachedWidgets.size(), 2u);
        EXPECT_EQ(g_attachedWidgets.getObject(information), c);
        EXPECT_FALSE(information->isDestroyed()) << "held, the creature keeps its widgets";
    }
    EXPECT_TRUE(held.expired()) << "nothing but the widget table referred to the creature";
    EXPECT_EQ(g_attachedWidgets.size(), 0u);
    // Exactly one destruction each: the creature's end and the table's clean-up must not both
    // destroy the same widget.
    EXPECT_EQ(information->destroyCount, 1);
    EXPECT_EQ(tag->destroyCount, 1);

    // The same for a creature that stood on the map and was taken off it.
    const auto other = std::make_shared<TestWidget>("other");
    {
        const auto c = creature(8);
        g_map.addThing(c, kHere);
        c->setWidgetInformation(other);
        held = c;
        g_map.removeThing(c);
    }
    // Taking a creature off the map leaves work for the dispatcher, so its release is checked
    // after this poll.
    poll();
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(other->destroyCount, 1);
    EXPECT_EQ(g_attachedWidgets.size(), 0u);
}

TEST_F(CreatureTest, ShieldBlinkPausesWhileRemovedAndEndsOnShieldZero)
{
    auto c = creature(7);
    g_map.addThing(c, kHere);
    poll();
    c->setShield(3);
    // The shield is set first, and the texture call with true then starts the blinking. Each blink
    // interval toggles the visibility.
    c->setShieldTexture("/shield", true);
    EXPECT_TRUE(c->isShieldBlinking());
    const int blink = g_gameConfig.getShieldBlinkTicks();
    advance(blink);
    EXPECT_FALSE(c->isShieldVisible());
    advance(blink);
    EXPECT_TRUE(c->isShieldVisible());

    g_map.removeThing(c);
    poll();
    // These intervals let the timer pending at removal run out. The visibility is read after that
    // and must then hold still for a further interval.
    advance(blink);
    advance(blink);
    std::weak_ptr<Creature> weak = c;
    const bool visible = c->isShieldVisible();
    advance(blink);
    EXPECT_EQ(c->isShieldVisible(), visible) << "no blinking while removed";
    g_map.addThing(c, kHere);
    advance(blink);
    EXPECT_NE(c->isShieldVisible(), visible) << "blinking again after appearing";

    // The blinking ends at the next interval rather than at once, and it leaves the shield
    // visible, not stuck in a hidden half.
    c->setShield(0);
    advance(blink);
    EXPECT_FALSE(c->isShieldBlinking()) << "a finished cycle lets a later shield blink again";
    EXPECT_TRUE(c->isShieldVisible());
    c->setShield(2);
    c->setShieldTexture("/shield", true);
    EXPECT_TRUE(c->isShieldBlinking());
}

TEST_F(CreatureTest, ZeroDurationStepEndsAtItsFirstUpdate)
{
    auto c = creature(7);
    g_map.addThing(c, kHere);
    c->startStep(kHere, kHere, 0);
    c->stopWalk();
    // Speed 0 gives a step duration of 0: the per-pixel update would divide by it.
    c->walk(Position(100, 101, 7), kHere);
    // Checked without a poll: walk() runs the first update itself, and with a duration of 0 that
    // update already finishes the step.
    EXPECT_FALSE(c->isWalking()) << "the step ended at its first update";
    EXPECT_EQ(c->getWalkOffset(), Point(0, 0));
    EXPECT_FLOAT_EQ(c->getStepProgress(), 1.0f);
}

} // namespace
} // namespace worldtest
