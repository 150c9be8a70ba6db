// Points to positions, the clickable tile, the cursor under the pointer and the creatures in view.
#include <limits>

#include "mapviewfixture.h"
#include "platform/mouse.h"

namespace viewtest {
namespace {

// Records which cursor was shown instead of touching a window.
class RecordingCursors : public CursorBackend
{
public:
    // Hands out ids from 0 upwards in order of creation, so each cursor gets its own and a shown
    // id can be matched to a name.
    int createMouseCursor(const std::vector<CursorFrame>&, const Point&) override { return next++; }
    void setMouseCursor(int id) override { shown = id; }
    // -2 differs from the created ids, which start at 0, and from the initial -1, so a restore can
    // be told from "nothing shown yet".
    void restoreMouseCursor() override { shown = -2; }
    void setSystemCursor(const std::string&) override {}
    int next = 0;
    int shown = -1;
};

// Runs the global mouse on a recording backend and a fake image reader, so cursors can be
// registered by name without image files or a window. Tests then compare two views of the same
// result: the name the map view remembers and the id the backend received.
class MapViewPointerTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        // The backend and the reader must be in place before the addCursor calls below, which
        // build each cursor through them.
        g_mouse.setBackend(&m_cursors);
        // Answers any file name with one opaque 1 × 1 frame, so "cursor.png" need not exist.
        g_mouse.setImageReader([](const std::string&) {
            CursorImage image;
            image.frames.push_back({Size(1, 1), {0, 0, 0, 255}, 0});
            return std::optional<CursorImage>(image);
        });
        for (const char* name : {"default", "attack", "talk", "quicklootcursor", "containercursor", "walk"})
            g_mouse.addCursor(name, "cursor.png", Point());
    }
    void TearDown() override
    {
        // The mouse is shut down while its backend is still set. The backend pointer is then
        // cleared because it points at a member of this fixture, which is destroyed after the
        // test, while g_mouse lives on.
        g_mouse.terminate();
        g_mouse.setImageReader(nullptr);
        g_mouse.setBackend(nullptr);
        MapViewTest::TearDown();
    }

    std::string shownCursor() const { return view->getLastCursor(); }

    RecordingCursors m_cursors;
};

TEST_F(MapViewPointerTest, TheCentreOfTheMapIsTheCamera)
{
    const Position camera(100, 100, 7);
    ground(camera);
    prepare(camera, Rect(0, 0, 480, 352));
    // The rectangle shows 15 × 11 tiles of 32 pixels. Pixel 240 falls in column 7 (224 to 255) and
    // 176 in row 5 (160 to 191), which is the camera's tile. Pixel (0, 0) is therefore 7 tiles
    // left and 5 up: (93, 95).
    EXPECT_EQ(view->getPositionFromPoint(Point(240, 176)), camera);
    EXPECT_EQ(view->getPositionFromPoint(Point(240 + 32, 176 - 32)), Position(101, 99, 7));
    EXPECT_EQ(view->getPositionFromPoint(Point(0, 0)), Position(93, 95, 7));
    // The right edge is exclusive: x = 479 is the last column inside, so 480 already gives the
    // invalid marker.
    EXPECT_TRUE(view->getPositionFromPoint(Point(480, 100)).isInvalidMarker()) << "outside the rectangle";
    EXPECT_TRUE(view->getPositionFromPoint(Point(-1, 100)).isInvalidMarker());
}

TEST_F(MapViewPointerTest, CursorsFollowWhatIsUnderThePointer)
{
    const Position camera(100, 100, 7);
    groundSquare(camera, 3);
    auto npc = std::make_shared<KindCreature>(KindCreature::Npc);
    auto monster = std::make_shared<KindCreature>(KindCreature::Monster);
    auto player = std::make_shared<KindCreature>(KindCreature::Player);
    for (auto* c : {npc.get(), monster.get(), player.get()}) {
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(kCreatureLook);
        c->setOutfit(outfit);
    }
    // Each creature and the corpse gets a tile of its own, so only one cursor rule can apply at a
    // time. All of them lie within the ground square, which spans 97 to 103.
    g_map.addThing(npc, Position(101, 100, 7));
    g_map.addThing(monster, Position(102, 100, 7));
    g_map.addThing(player, Position(103, 100, 7));
    g_map.addThing(item(kCorpse), Position(99, 100, 7));
    prepare(camera);

    struct Case
    {
        Position position;
        bool quickLoot;
        const char* cursor;
    };
    // Up to the last row, each row expects another cursor than the one before it, so a cursor left
    // over from the previous step would fail. The two corpse rows differ only in the quick-loot
    // feature. (300, 300) has no tile, and Position() is no valid place.
    const Case cases[] = {
        {{101, 100, 7}, false, "talk"},
        {{102, 100, 7}, false, "attack"},
        {{99, 100, 7}, false, "containercursor"},
        {{99, 100, 7}, true, "quicklootcursor"},
        {{100, 100, 7}, false, "walk"},
        {{300, 300, 7}, false, "default"},
        {Position(), false, "default"},
    };
    for (const Case& c : cases) {
        // The feature is set or erased on every pass, so the quick-loot row does not leak into the
        // rows after it.
        if (c.quickLoot)
            m_tileGame->features[83] = true;
        else
            m_tileGame->features.erase(83);
        view->updateCursor(c.position);
        EXPECT_EQ(shownCursor(), c.cursor) << c.position.x;
        EXPECT_EQ(m_cursors.shown, g_mouse.getCursorId(c.cursor));
    }
    // A player is none of the creature rules: what it stands on decides.
    view->updateCursor(Position(103, 100, 7));
    // Only the creature cursors are ruled out here; which other cursor appears is left open.
    EXPECT_NE(shownCursor(), "attack");
    EXPECT_NE(shownCursor(), "talk");

    // The same NPC tile gave "talk" above, so the default cursor here comes from the switch alone.
    view->setCursorAnimations(false);
    view->updateCursor(Position(101, 100, 7));
    EXPECT_EQ(shownCursor(), "default");
}

TEST_F(MapViewPointerTest, APushedCursorIsLeftAlone)
{
    prepare(Position(100, 100, 7));
    ASSERT_TRUE(g_mouse.pushCursor("attack"));
    const int shown = m_cursors.shown;
    // There is no tile here, which would otherwise mean the default cursor. The unchanged id shows
    // that the view did not replace the pushed one.
    view->updateCursor(Position(100, 100, 7));
    EXPECT_EQ(m_cursors.shown, shown);
    g_mouse.popCursor("attack");
}

TEST_F(MapViewPointerTest, InRangeAndSpectators)
{
    const Position camera(100, 100, 7);
    ground(camera);
    prepare(camera);
    struct Case
    {
        Position position;
        bool inRange;
    };
    // Sight reaches 7 tiles to each side and 5 up and down, both ends included: 93 and 107 are in,
    // 92 and 108 are out. Another floor is out even straight above the camera.
    const Case cases[] = {
        {{93, 100, 7}, true},  {{107, 100, 7}, true}, {{92, 100, 7}, false}, {{108, 100, 7}, false},
        {{100, 95, 7}, true},  {{100, 105, 7}, true}, {{100, 94, 7}, false}, {{100, 106, 7}, false},
        {{100, 100, 6}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view->isInRange(c.position), c.inRange) << c.position.x << "," << c.position.y << "," << int(c.position.z);

    auto near = creature(5);
    auto far = creature(6);
    // The near creature stands in the very corner of the sight, 7 across and 5 down. The far one
    // is 9 tiles off: out of sight, yet still among the wider spectators.
    g_map.addThing(near, Position(107, 105, 7));
    g_map.addThing(far, Position(109, 100, 7));
    const auto sight = view->getSightSpectators(false);
    EXPECT_EQ(std::count(sight.begin(), sight.end(), near), 1);
    EXPECT_EQ(std::count(sight.begin(), sight.end(), far), 0);
    const auto all = view->getSpectators(false);
    EXPECT_EQ(std::count(all.begin(), all.end(), far), 1);
}

TEST_F(MapViewPointerTest, TheClickableTileLooksThroughUpperFloors)
{
    const Position camera(100, 100, 7);
    groundSquare(camera, 3);
    view->setFloorViewMode(Vsk::FloorViewAlways);
    prepare(camera);
    EXPECT_EQ(view->getClickableTile(camera), g_map.getTile(camera));
    EXPECT_EQ(view->getClickableTile(Position()), nullptr);

    // Transparent upper floors: near the player the camera floor answers even under a roof.
    ground(Position(99, 99, 6), kFullGround);
    view->setFloorViewMode(Vsk::FloorViewAlwaysTransparent);
    // The frame is prepared again so that the view works with the new tile and the new floor mode.
    view->preLoad(Rect(0, 0, 480, 352));
    EXPECT_EQ(view->getClickableTile(camera), g_map.getTile(camera));
}

TEST_F(MapViewPointerTest, BadShaderArgumentsAreHarmless)
{
    // No program by that name and bad fades: a null shader, nothing posted for an unchanged one.
    view->setShader("", std::numeric_limits<float>::quiet_NaN(), -1.0f);
    EXPECT_EQ(view->getShader(), nullptr);
    EXPECT_FALSE(view->isSwitchingShader());
}

} // namespace
} // namespace viewtest
