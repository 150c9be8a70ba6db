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
#include "support/mapwidgetstage.h"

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
        run("assert(g_modules.discoverModule('/gamesession/gamesession.qxmod'))\n"
            "g_modules.ensureModuleLoaded('gamesession')");
        ASSERT_TRUE(g_modules.getModule("gamesession") && g_modules.getModule("gamesession")->isLoaded());
        openStage();
    }

    void TearDown() override
    {
        closeStage();
        g_modules.unloadModules();
        g_map.clean();
        g_sprites.unload();
        g_things.terminate();
        SessionTest::TearDown();
    }

    static std::vector<std::string> heard()
    {
        std::vector<std::string> result;
        g_lua.getGlobal("GameSession");
        g_lua.getField(-1, "events");
        const int count = static_cast<int>(lua_objlen(g_lua.getState(), -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(g_lua.getState(), -1, i);
            result.push_back(g_lua.popString());
        }
        g_lua.pop(2);
        return result;
    }

    static bool heardEvent(const std::string& event)
    {
        const auto list = heard();
        return std::find(list.begin(), list.end(), event) != list.end();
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

    ASSERT_TRUE(pollUntil(bothStepped, kUntilStepped)) << ::testing::PrintToString(heard());
    map->followCreature(g_game.getLocalPlayer());
    drawMapFrame(Rect(0, 0, 240, 176), true);
    EXPECT_EQ(map->getMapView()->getCameraPosition(), kPlayerNorth);
    EXPECT_TRUE(tileIs(0, 0, kPlayerColour)) << "the player";
    EXPECT_TRUE(tileIs(kMonsterTo.x - kPlayerNorth.x, kMonsterTo.y - kPlayerNorth.y, kMonsterColour)) << "the monster";
    EXPECT_TRUE(tileIs(kMonsterAt.x - kPlayerNorth.x, kMonsterAt.y - kPlayerNorth.y, kGroundColour))
        << "the tile the monster left";
    EXPECT_TRUE(tileIs(0, 1, kGroundColour)) << "the tile the player left";
    EXPECT_TRUE(tileIs(-2, -1, kGroundColour)) << "bare ground";

    ASSERT_TRUE(pollUntil([] { return heardEvent("onGameEnd()"); }, kUntilEnded)) << ::testing::PrintToString(heard());
    EXPECT_TRUE(heardEvent(monsterTalkEvent(road))) << ::testing::PrintToString(heard());
    EXPECT_TRUE(heardEvent(playerTalkEvent(road))) << ::testing::PrintToString(heard());
    EXPECT_FALSE(g_game.isOnline());
}

} // namespace
} // namespace mainroad
