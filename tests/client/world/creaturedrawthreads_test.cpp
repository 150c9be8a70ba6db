// One creature drawn at once by the map step and by an interface widget, each on its own thread
// with its own pool: both fill the creature's lazy caches (drawn size, thing-type sizes) and must
// agree on them. Run under ThreadSanitizer (label tsan) it also shows the fills are race-free.
#include <gtest/gtest.h>

#include <thread>

#include "client/world/creature.h"
#include "lookfixture.h"
#include "recordeddraws.h"

namespace {

using worldtest::LookTest;
using worldtest::recordedRects;

class CreatureDrawThreadsTest : public LookTest
{
protected:
    void SetUp() override
    {
        LookTest::SetUp();
        g_lua.registerScriptClass<Creature, Thing>();
    }
};

TEST_F(CreatureDrawThreadsTest, TheMapAndAWidgetDrawOneCreatureAtOnce)
{
    constexpr int kDraws = 200;
    for (int round = 0; round < 3; ++round) {
        const auto c = std::make_shared<Creature>();
        c->setCreatureId(7);
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(kLook);
        outfit.setHead(1);
        outfit.setBody(2);
        outfit.setLegs(3);
        outfit.setFeet(4);
        c->setOutfit(outfit);
        c->setPosition(Position(100, 100, 7));
        c->setHealthPercent(100);
        ASSERT_EQ(c->getExactSizeCache(), 0) << "a new outfit starts with an empty cache";

        auto drawInto = [&c](DrawPoolType type, int* size) {
            g_drawPool.select(type);
            for (int i = 0; i < kDraws; ++i) {
                *size = c->getExactSize();
                c->draw(Point(200, 200), true, nullptr);
            }
            g_drawPool.select(DrawPoolType::LAST);
        };
        int mapSize = 0;
        int widgetSize = 0;
        std::thread map(drawInto, DrawPoolType::MAP, &mapSize);
        std::thread widget(drawInto, DrawPoolType::FOREGROUND, &widgetSize);
        map.join();
        widget.join();

        EXPECT_EQ(mapSize, widgetSize);
        EXPECT_GE(mapSize, 32);
        EXPECT_EQ(c->getExactSizeCache(), mapSize);
    }
    // Each pool recorded the base and four colour masks per draw of the later rounds at least.
    EXPECT_GE(recordedRects(DrawPoolType::MAP).size(), static_cast<size_t>(5 * kDraws * 2));
    EXPECT_GE(recordedRects(DrawPoolType::FOREGROUND).size(), static_cast<size_t>(5 * kDraws * 2));
}

// The frame cycle of the program: between frames the logic thread changes the look (which empties the
// drawn-size cache); within a frame it draws the map while a worker draws the interface, both the same
// creature, so both fill the emptied cache at once.
TEST_F(CreatureDrawThreadsTest, ALookChangedBetweenFramesIsMeasuredByBothDrawers)
{
    constexpr int kFrames = 60;
    const auto c = std::make_shared<Creature>();
    c->setCreatureId(8);
    c->setPosition(Position(100, 100, 7));
    c->setHealthPercent(100);
    for (int frame = 0; frame < kFrames; ++frame) {
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(frame % 2 == 0 ? kLook : kPlainLook);
        outfit.setMount(frame % 3 == 0 ? kMount : 0);
        c->setOutfit(outfit);
        ASSERT_EQ(c->getExactSizeCache(), 0) << "frame " << frame << ": a changed look is measured again";

        int widgetSize = 0;
        std::thread widget([&c, &widgetSize] {
            g_drawPool.select(DrawPoolType::FOREGROUND);
            widgetSize = c->getExactSize();
            c->draw(Point(40, 40), true, nullptr);
            g_drawPool.select(DrawPoolType::LAST);
        });
        g_drawPool.select(DrawPoolType::MAP);
        const int mapSize = c->getExactSize();
        c->draw(Point(200, 200), true, nullptr);
        widget.join();

        EXPECT_EQ(mapSize, widgetSize) << "frame " << frame;
        EXPECT_GE(mapSize, 32) << "frame " << frame;
        EXPECT_EQ(c->getExactSizeCache(), mapSize) << "frame " << frame;
    }
}

} // namespace
