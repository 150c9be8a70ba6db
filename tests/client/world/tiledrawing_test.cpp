// The tile's draw passes, read from what they record in the map pool (no GL): the draw order of each
// kind of thing, the elevation shift, the creatures on and over the tile, and the top pass.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

#include "app/graphicalapplication.h"
#include "graphics/drawpoolmanager.h"
#include "mapfixture.h"

namespace {

using worldtest::KindThing;
using worldtest::TestThing;
using worldtest::MapTest;

// Each drawn thing records one filled square in its own colour at the point it was given.
template <class Base>
class Drawn : public Base
{
public:
    // The tag comes first and the rest goes to the base unchanged, so one wrapper serves items,
    // effects and, with no further arguments, creatures.
    template <class... Args>
    explicit Drawn(uint8_t tag, Args&&... args) : Base(std::forward<Args>(args)...), m_tag(tag)
    {
    }
    void draw(const Point& dest, bool, LightView*) override
    {
        // The tag travels in the red channel and draws() reads it back from there, which is why it
        // has to fit in 8 bits. It identifies the thing in the expected lists.
        g_drawPool.addFilledRect(Rect(dest, Size(32, 32)), Color(m_tag, 0, 0, 255));
    }
    // Counts instead of recording, so a light pass leaves the list of squares unchanged.
    void drawLight(const Point&, LightView*) override { ++lights; }
    int lights = 0;

private:
    uint8_t m_tag;
};

// Replaces the creature's own drawing, so the recorded point is the one the tile hands over,
// without any walking offset that Creature would add itself.
class DrawnCreature : public Drawn<Creature>
{
public:
    explicit DrawnCreature(uint8_t tag, uint32_t id) : Drawn<Creature>(tag)
    {
        setCreatureId(id);
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(kCreatureLook);
        setOutfit(outfit);
    }
    // Without a set pre-walk it answers with the current position, as for a creature that is not
    // pre-walking.
    Position getLastPrewalkingPosition() const override { return prewalk ? *prewalk : m_position; }
    void drawInformation(const MapPosInfo&, const Point& dest, int) override { informationAt.push_back(dest); }
    bool isLocalPlayer() const override { return local; }

    bool local = false;
    std::optional<Position> prewalk;
    // One entry for each call, so its size also tells how many tiles drew the information.
    std::vector<Point> informationAt;

private:
    static constexpr uint16_t kCreatureLook = 11;
};

// (draw order, tag, x, y) of every recorded square, orders in turn, each in recording order.
using Draw = std::tuple<int, int, int, int>;

// Selects the map pool for each test, so whatever a tile draws is recorded there and can be read
// back without being rendered.
class TileDrawingTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        // The pools have to exist before one is selected, and one has to be selected before the
        // first draw.
        g_drawPool.createPools();
        g_drawPool.select(DrawPoolType::MAP);
        // No frames are measured here: an optimising client would count as slow.
        g_app.optimize(false);
    }
    void TearDown() override
    {
        g_drawPool.select(DrawPoolType::LAST);
        g_drawPool.terminate();
        // The application object is shared by all tests, so both settings are put back here, even
        // when a test stops halfway with one of them changed.
        g_app.setDrawEffectOnTop(false);
        g_app.optimize(true);
        MapTest::TearDown();
    }

    // Sorted by draw order first: a square recorded early with a high order comes after one
    // recorded later with a lower order. Only within one order does the list show the sequence of
    // the calls.
    static std::vector<Draw> draws()
    {
        std::vector<Draw> out;
        const DrawPool* pool = g_drawPool.get(DrawPoolType::MAP);
        for (int order = 0; order < static_cast<int>(kDrawOrderCount); ++order)
            for (const auto& object : pool->getObjects(static_cast<DrawOrder>(order))) {
                // An object without coordinates has no vertices to read and is no square, so it is
                // left out.
                if (!object.coords)
                    continue;
                // The first two floats are the x and y of the first vertex, the top left corner of
                // the rectangle, which equals the point given to draw().
                const float* v = object.coords->getVertexArray().vertices();
                out.emplace_back(order, object.state.color.r(), static_cast<int>(v[0]), static_cast<int>(v[1]));
            }
        return out;
    }

    template <class T = TestThing>
    static std::shared_ptr<Drawn<T>> drawn(uint8_t tag, ThingCategory category, uint16_t id)
    {
        return std::make_shared<Drawn<T>>(tag, category, id);
    }

    MapPosInfo m_info;
    // The expected points are this one, points shifted up and left from it by the elevation, and
    // the square one tile lower, at 320 + 32 = 352.
    const Point m_dest{320, 320};
};

TEST_F(TileDrawingTest, EachKindOfThingHasItsDrawOrder)
{
    const Position pos{100, 100, 7};
    Tile& tile = *g_map.getOrCreateTile(pos);
    auto ground = drawn(1, ThingCategoryItem, kGroundItem);
    auto border = drawn(2, ThingCategoryItem, kBorderItem);
    auto plain = drawn(3, ThingCategoryItem, kPlainItem);
    auto wide = drawn(4, ThingCategoryItem, kLargeBorder);
    auto effect = drawn<KindThing>(5, ThingCategoryEffect, 1);
    for (const ThingPtr& thing : std::vector<ThingPtr>{ground, border, plain, wide, effect}) {
        // Starts at 0 for each thing, so that no height is carried over and all squares stay at
        // the same point.
        int elevation = 0;
        tile.drawThing(thing, m_dest, 0, elevation);
    }
    // The two reasons for a late effect are tried one at a time: tag 7 with the setting on, then
    // tag 6 with it off and the optimising client on. Both land in order 3, in the sequence of the
    // calls.
    g_app.setDrawEffectOnTop(true);
    int elevation = 0;
    tile.drawThing(drawn<KindThing>(7, ThingCategoryEffect, 1), m_dest, 0, elevation);
    g_app.setDrawEffectOnTop(false);
    g_app.optimize(true);
    tile.drawThing(drawn<KindThing>(6, ThingCategoryEffect, 1), m_dest, 0, elevation);

    EXPECT_EQ(draws(), (std::vector<Draw>{{0, 1, 320, 320},
                                          {1, 2, 320, 320},
                                          {2, 3, 320, 320},
                                          {2, 4, 320, 320},
                                          {2, 5, 320, 320},
                                          {3, 7, 320, 320},
                                          {3, 6, 320, 320}}))
        << "ground, 1 x 1 border, the rest; effects late while they go on top or frames are slow";
    EXPECT_EQ(g_drawPool.get(DrawPoolType::MAP)->getDrawOrder(), DrawOrder::FIRST) << "the order is reset";

    // The square count stays at 7 after this call, which shows that draw() was not reached.
    tile.drawThing(plain, m_dest, Tile::kLightPassFlags, elevation);
    EXPECT_EQ(plain->lights, 1) << "the light pass draws lights only";
    EXPECT_EQ(draws().size(), 7u);
}

TEST_F(TileDrawingTest, ElevationShiftsWhatFollowsUpToTheCap)
{
    Tile& tile = *g_map.getOrCreateTile({100, 100, 7});
    const int cap = g_gameConfig.getTileMaxElevation();
    int elevation = 0;
    // Each crate is drawn with the height gathered before it and adds its own 16 afterwards. With
    // a cap of 24 the shifts are 0, 16 and 24; with a cap of 48 or more they are 0, 16 and 32.
    for (uint8_t tag = 1; tag <= 3; ++tag)
        tile.drawThing(drawn(tag, ThingCategoryItem, kElevated), m_dest, 0, elevation);
    EXPECT_EQ(elevation, std::min(48, cap));
    const int second = std::min(16, cap);
    const int third = std::min(32, cap);
    EXPECT_EQ(draws(), (std::vector<Draw>{{2, 1, 320, 320}, {2, 2, 320 - second, 320 - second},
                                          {2, 3, 320 - third, 320 - third}}));

    // With a scale of 2 the height of 10 shifts by 20 pixels, 320 - 20 = 300, while the height
    // itself stays unscaled.
    g_drawPool.get(DrawPoolType::MAP)->setScaleFactor(2.0f);
    elevation = 10;
    tile.drawThing(drawn(4, ThingCategoryItem, kPlainItem), m_dest, 0, elevation);
    EXPECT_EQ(std::get<2>(draws().back()), 300) << "the shift follows the pool's scale";
    EXPECT_EQ(elevation, 10) << "no Elevation, no growth";
}

// A creature in the middle of a step can be known to two tiles, and exactly one of them may draw
// it. The three tiles get the same point, so an extra draw shows up as an extra entry.
TEST_F(TileDrawingTest, CreaturesStandingAndWalking)
{
    const Position here{100, 100, 7};
    const Position south{100, 101, 7};
    const Position east{101, 100, 7};
    Tile& tile = *g_map.getOrCreateTile(here);
    Tile& southTile = *g_map.getOrCreateTile(south);
    Tile& eastTile = *g_map.getOrCreateTile(east);
    auto standing = std::make_shared<DrawnCreature>(1, 1);
    g_map.addThing(standing, here, -1);

    // South walker: already at its destination, drawn by the tile it leaves one tile lower.
    auto southWalker = std::make_shared<DrawnCreature>(2, 2);
    // The position is moved by hand and the south tile does not list the walker, so only the tile
    // it leaves can draw it.
    southWalker->setPosition(south);
    southWalker->startStep(here, south, 200);
    tile.addWalkingCreature(southWalker);
    // North-east walker from the south tile to the east one: both tiles hold it, only the east draws.
    auto diagonal = std::make_shared<DrawnCreature>(3, 3);
    diagonal->setPosition(east);
    diagonal->startStep(south, east, 200);
    southTile.addWalkingCreature(diagonal);
    eastTile.addWalkingCreature(diagonal);

    int elevation = 0;
    tile.drawCreature(m_info, m_dest, 0, false, elevation);
    southTile.drawCreature(m_info, m_dest, 0, false, elevation);
    eastTile.drawCreature(m_info, m_dest, 0, false, elevation);
    EXPECT_EQ(draws(), (std::vector<Draw>{{2, 1, 320, 320}, {2, 2, 320, 352}, {2, 3, 320, 320}}));
    EXPECT_EQ(standing->informationAt, (std::vector<Point>{m_dest}));
    EXPECT_EQ(southWalker->informationAt, (std::vector<Point>{{320, 352}}));
    EXPECT_EQ(diagonal->informationAt.size(), 1u);

    tile.setDrawTopAndCreatures(false);
    tile.drawCreature(m_info, m_dest, 0, false, elevation);
    EXPECT_EQ(draws().size(), 3u) << "a neighbour draws them";
    // Forcing draws both the standing creature and the south walker again: 3 + 2 = 5.
    tile.drawCreature(m_info, m_dest, 0, true, elevation);
    EXPECT_EQ(draws().size(), 5u) << "unless forced";
}

// The local player is matched by its position, not by the stack that holds it, so it is neither
// drawn twice nor lost while the two disagree.
TEST_F(TileDrawingTest, LocalPlayerIsDrawnWhereItReallyIs)
{
    const Position here{100, 100, 7};
    const Position next{101, 100, 7};
    Tile& tile = *g_map.getOrCreateTile(here);
    Tile& nextTile = *g_map.getOrCreateTile(next);
    auto player = std::make_shared<DrawnCreature>(9, 9);
    player->local = true;
    // The next tile does not hold the player in its stack, so it can find it only through the
    // map's local player.
    g_map.setLocalPlayer(player);
    g_map.addThing(player, here, -1);
    // The stack still holds it here while the pre-walk has already moved it on.
    player->setPosition(next);
    player->prewalk = next;

    int elevation = 0;
    tile.drawCreature(m_info, m_dest, 0, false, elevation);
    EXPECT_TRUE(draws().empty()) << "not where its position is not";
    nextTile.drawCreature(m_info, m_dest, 0, false, elevation);
    EXPECT_EQ(draws(), (std::vector<Draw>{{2, 9, 320, 320}})) << "drawn on its pre-walk tile";
}

TEST_F(TileDrawingTest, TopPassDrawsEffectsThenTopThings)
{
    const Position pos{100, 100, 7};
    Tile& tile = *g_map.getOrCreateTile(pos);
    g_map.addThing(drawn(1, ThingCategoryItem, kGroundItem), pos, -1);
    g_map.addThing(drawn(2, ThingCategoryItem, kOnTopItem), pos, -1);
    g_map.addThing(drawn(3, ThingCategoryItem, kPlainItem), pos, -1);
    g_map.addThing(std::make_shared<DrawnCreature>(4, 4), pos, -1);
    g_map.addThing(drawn<KindThing>(5, ThingCategoryEffect, 1), pos, -1);

    // Effect and top item share order 2, so the sequence of the calls decides: the effect, though
    // added last, is drawn first. The ground, the plain item and the creature do not belong to
    // this pass.
    tile.drawTop(m_dest, 0, false);
    EXPECT_EQ(draws(), (std::vector<Draw>{{2, 5, 320, 320}, {2, 2, 320, 320}}));
    // The same switch that hands the creatures to a neighbour also stops this pass, so no square
    // is added.
    tile.setDrawTopAndCreatures(false);
    tile.drawTop(m_dest, 0, false);
    EXPECT_EQ(draws().size(), 2u);
}

} // namespace
