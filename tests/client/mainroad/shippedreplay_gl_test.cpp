// The default work directory as shipped, replayed on a real EGL context: the data/gamesession module,
// loaded from a copy of data/, plays the bundled recording with the bundled catalogue, and the map
// widget shows the ground, the player and the monster where they stand once the monster has stepped;
// both lines of speech are heard and the replay ends by itself.
#include <filesystem>

#include "client/things/spritemanager.h"
#include "client/things/thingtypemanager.h"
#include "client/view/mapview.h"
#include "client/world/item.h"
#include "client/world/map.h"
#include "defaultsession.h"
#include "resources/modulemanager.h"
#include "roadcatalogue.h"
#include "sessionmodule.h"
#include "support/mapwidgetstage.h"
#include "testpaths.h"

namespace mainroad {
namespace {

namespace fs = std::filesystem;
using namespace sessiontest;
using namespace std::chrono_literals;

// Only bounds for a broken replay: the recorded session lasts a few seconds.
constexpr auto kUntilStepped = 15s;
constexpr auto kUntilEnded = 15s;

class ShippedReplayTest : public SessionTest, protected MapWidgetStage
{
protected:
    static void SetUpTestSuite() { glstage::initSharedGraphics(); }

    void SetUp() override
    {
        ASSERT_TRUE(GlContext::shared().isValid()) << GlContext::shared().error();
        SessionTest::SetUp();
        g_lua.registerScriptClass<Item, Thing>();
        // A copy of data/ is the work folder: the replay reads its "records" from the current directory
        // and must never write into the repository.
        fs::copy(VESKAR_DATA_DIR, fs::current_path(), fs::copy_options::recursive);
        g_things.init();
        g_map.init();
        loadSessionModule();
        openStage();
    }

    void TearDown() override
    {
        closeStage();
        unloadSessionWorld();
        SessionTest::TearDown();
    }


    // Both creatures have stepped and stand still.
    static bool bothStepped()
    {
        const LocalPlayerPtr player = g_game.getLocalPlayer();
        const CreaturePtr monster = g_map.getCreatureById(kMonsterId);
        return player && player->getPosition() == kPlayerNorth && !player->isWalking() &&
               g_map.getCentralPosition() == kPlayerNorth && monster && monster->getPosition() == kMonsterTo &&
               !monster->isWalking();
    }
};

TEST_F(ShippedReplayTest, MapShowsBothCreaturesAfterTheirStepsAndTheReplayEndsByItself)
{
    const Road& road = defaultRoad();
    run(std::string("GameSession.replay('") + kDefaultRecord + "', " + defaultReplayOptions() + ")");

    ASSERT_TRUE(pollUntil(bothStepped, kUntilStepped)) << ::testing::PrintToString(sessionEvents());
    map->followCreature(g_game.getLocalPlayer());
    drawMapFrame(Rect(0, 0, 240, 176), true);
    EXPECT_EQ(map->getMapView()->getCameraPosition(), kPlayerNorth);
    EXPECT_TRUE(tileIs(0, 0, kPlayerColour)) << "the player";
    EXPECT_TRUE(tileIs(kMonsterTo.x - kPlayerNorth.x, kMonsterTo.y - kPlayerNorth.y, kMonsterColour)) << "the monster";
    EXPECT_TRUE(tileIs(kMonsterAt.x - kPlayerNorth.x, kMonsterAt.y - kPlayerNorth.y, kGroundColour))
        << "the tile the monster left";
    EXPECT_TRUE(tileIs(0, 1, kGroundColour)) << "the tile the player left";
    EXPECT_TRUE(tileIs(-2, -1, kGroundColour)) << "bare ground";

    ASSERT_TRUE(pollUntil([] { return sessionHeard("onGameEnd()"); }, kUntilEnded)) << ::testing::PrintToString(sessionEvents());
    EXPECT_TRUE(sessionHeard(monsterTalkEvent(road))) << ::testing::PrintToString(sessionEvents());
    EXPECT_TRUE(sessionHeard(playerTalkEvent(road))) << ::testing::PrintToString(sessionEvents());
    EXPECT_FALSE(g_game.isOnline());
}

// As the default run watches it: the view follows the player from the game's start and a frame is
// drawn at every pass of the loop. The followed player stays on the view's middle tile in every frame,
// through its step as well, and the monster is drawn on its tile once it stands.
TEST_F(ShippedReplayTest, FollowedPlayerStaysInTheMiddleThroughItsStep)
{
    run(std::string("GameSession.replay('") + kDefaultRecord + "', " + defaultReplayOptions() + ")");
    const Rect view(0, 0, 240, 176);
    bool following = false;
    int frames = 0;
    int walkingFrames = 0;
    std::vector<std::string> offCentre;
    const auto frame = [&] {
        const LocalPlayerPtr player = g_game.getLocalPlayer();
        if (!player || !Map::isOnMap(player->getPosition()) || !g_map.getTile(player->getPosition()))
            return;
        if (!following) {
            map->followCreature(player);
            following = true;
        }
        drawMapFrame(view, false);
        ++frames;
        if (player->isWalking())
            ++walkingFrames;
        if (const auto centre = tileIs(0, 0, kPlayerColour); !centre && offCentre.size() < 5)
            offCentre.push_back(std::string(player->isWalking() ? "walking: " : "standing: ") + centre.message());
    };
    ASSERT_TRUE(pollUntil(
        [&] {
            frame();
            return bothStepped();
        },
        kUntilStepped))
        << ::testing::PrintToString(sessionEvents());
    // A few frames more with both standing.
    pollUntil(
        [&] {
            frame();
            return false;
        },
        100ms);
    EXPECT_GT(walkingFrames, 0) << "no frame was drawn while the player walked";
    EXPECT_TRUE(offCentre.empty()) << frames << " frames, the player off the middle in: "
                                   << ::testing::PrintToString(offCentre);
    EXPECT_EQ(map->getMapView()->getCameraPosition(), kPlayerNorth);
    EXPECT_TRUE(tileIs(0, 0, kPlayerColour)) << "the player";
    EXPECT_TRUE(tileIs(kMonsterTo.x - kPlayerNorth.x, kMonsterTo.y - kPlayerNorth.y, kMonsterColour)) << "the monster";
    EXPECT_TRUE(tileIs(0, 1, kGroundColour)) << "the tile the player left";
    EXPECT_TRUE(tileIs(kMonsterAt.x - kPlayerNorth.x, kMonsterAt.y - kPlayerNorth.y, kGroundColour))
        << "the tile the monster left";
}

} // namespace
} // namespace mainroad
