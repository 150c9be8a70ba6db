// The client hooks on their own: which pools may be prepared, what each draw records, how the map
// widget is found and let go, the protobuf rule, the start-up and shut-down steps in order, and the
// script setters of g_client.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/client.h"
#include "client/clientdoubles.h"
#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/luarun.h"

namespace {

using Calls = std::vector<std::string>;

// Points the process-wide g_client at fakes that all write into one CallLog. A single list
// therefore shows the order of calls across the game, the map, the interface and the assets, and
// take() hands over what was logged since the previous take().
class ClientTest : public ::testing::Test
{
protected:
    // The pools must exist before their repaint times can be set, and the clock is updated first
    // because those times are counted back from it.
    void SetUp() override
    {
        g_mapDrawDispatcher.init();
        g_drawPool.createPools();
        g_clock.update();
        for (std::size_t i = 0; i < kDrawPoolCount; ++i)
            pool(static_cast<DrawPoolType>(i))->setLastRepaintTime(g_clock.millis() - kLongAgo);
        g_client.setThingAssets(m_assets);
        g_client.setWorld(m_world);
        g_client.setGame(m_game);
        g_client.setInterface(m_ui);
        // The widget is only placed in the tree here. g_client does not hold it until an online
        // map draw looks it up.
        m_ui->widgets[std::string(Client::kMapWidgetId)] = m_map;
    }

    // The services go first, so g_client, which outlives the fixture, gives up the fakes and the
    // widget before the pools and the dispatcher are shut down.
    void TearDown() override
    {
        g_client.resetServices();
        g_drawPool.terminate();
        g_mapDrawDispatcher.shutdown();
    }

    static DrawPool* pool(DrawPoolType type) { return g_drawPool.get(type); }

    // Goes online and lets the map draw find the map widget.
    void findMapWidget()
    {
        // Must come before the draw, since an offline draw does not look for the widget.
        m_game->online = true;
        g_client.draw(DrawPoolType::MAP);
        ASSERT_EQ(g_client.getMapWidget(), m_map);
        // Discards the lookup and the first draw, so a test sees only the calls it causes itself.
        m_log.take();
    }

    // In milliseconds, so ten seconds. The preLoad test shows that one second back is already
    // enough for the interface pool to be drawn again, so no refresh delay is pending when a test
    // starts.
    static constexpr int64_t kLongAgo = 10'000;

    // Must stay above the fakes: members are initialised in the order of declaration, and each
    // fake is built with this log.
    CallLog m_log;
    std::shared_ptr<FakeThingAssets> m_assets = std::make_shared<FakeThingAssets>(m_log);
    std::shared_ptr<FakeWorld> m_world = std::make_shared<FakeWorld>(m_log);
    std::shared_ptr<FakeGame> m_game = std::make_shared<FakeGame>(m_log);
    std::shared_ptr<FakeInterface> m_ui = std::make_shared<FakeInterface>(m_log);
    std::shared_ptr<FakeMapWidget> m_map = std::make_shared<FakeMapWidget>(m_log, "panel");
};

// Walks through the combinations and asks for all pools in each. The expected values stand in the
// order of DrawPoolType, because the loop index is cast to the pool type.
TEST_F(ClientTest, CanDrawFollowsTheGameStateThePoolsAndTheLights)
{
    struct Case
    {
        const char* name;
        bool online;
        bool withWidget;
        bool lights;
        bool lightViewActive;
        bool poolsRepaint;
        // map, creature information, light, foreground map, foreground UI
        std::array<bool, kDrawPoolCount> expected;
    };
    // Read by column: the map pool needs only the online state, even with busy pools. Creature
    // information and the foreground map also need their pool to want a repaint, and the interface
    // needs that alone. Light needs a found widget, lights switched on and an active light view;
    // with one of them missing it stays false.
    const Case cases[] = {
        {"offline", false, false, false, false, true, {false, false, false, false, true}},
        {"offline, pools busy", false, false, false, false, false, {false, false, false, false, false}},
        {"online without widget", true, false, false, false, true, {true, true, false, true, true}},
        {"online, pools busy", true, false, false, false, false, {true, false, false, false, false}},
        {"lights on, light view active", true, true, true, true, true, {true, true, true, true, true}},
        {"lights on, light view inactive", true, true, true, false, true, {true, true, false, true, true}},
        {"lights off, light view active", true, true, false, true, true, {true, true, false, true, true}},
    };
    for (const Case& c : cases) {
        // Comes before the row's values are applied, because the helper goes online and draws the
        // map itself.
        if (c.withWidget)
            findMapWidget();
        m_game->online = c.online;
        m_map->drawsLights = c.lights;
        m_map->lightViewActive = c.lightViewActive;
        // A disabled pool does not ask for a repaint, which is what the rows call busy.
        for (std::size_t i = 0; i < kDrawPoolCount; ++i)
            pool(static_cast<DrawPoolType>(i))->setEnable(c.poolsRepaint);
        for (std::size_t i = 0; i < kDrawPoolCount; ++i)
            EXPECT_EQ(g_client.canDraw(static_cast<DrawPoolType>(i)), c.expected[i])
                << c.name << ": " << poolName(static_cast<DrawPoolType>(i));
        // LAST marks the end of the list and is no pool, so the answer is false whatever the
        // state.
        EXPECT_FALSE(g_client.canDraw(DrawPoolType::LAST)) << c.name;
        // Lets go of the widget this row may have found, so that the next one starts without it.
        // The game and the interface are then set again because the reset drops them too.
        g_client.resetServices();
        g_client.setGame(m_game);
        g_client.setInterface(m_ui);
    }
}

TEST_F(ClientTest, AnInterfacePoolThatDrewRecentlyWaitsForItsRefreshDelay)
{
    // SetUp put the last repaint far back. Moving it to the present leaves the refresh delay as
    // the only reason to refuse.
    pool(DrawPoolType::FOREGROUND)->setLastRepaintTime(g_clock.millis());
    EXPECT_FALSE(g_client.canDraw(DrawPoolType::FOREGROUND));
    g_drawPool.repaint(DrawPoolType::FOREGROUND);
    EXPECT_TRUE(g_client.canDraw(DrawPoolType::FOREGROUND)) << "a forced repaint lets the next frame through";
}

TEST_F(ClientTest, TheMapDrawFindsTheMapPanelOnceAndTheForegroundMapDrawsCreatureInformationFirst)
{
    m_game->online = true;
    g_client.draw(DrawPoolType::LIGHT);
    EXPECT_EQ(m_log.take(), Calls{}) << "only the map draw looks the widget up";

    g_client.draw(DrawPoolType::MAP);
    // The second draw adds a panel draw to the log but no second lookup, because the widget found
    // first is kept.
    g_client.draw(DrawPoolType::MAP);
    EXPECT_EQ(m_log.take(), (Calls{"ui.find gameMapPanel", "panel.draw map", "panel.draw map"}));

    // Queued before the foreground map draw, so the list compared below would show the event if a
    // draw ran it.
    g_mapDrawDispatcher.addEvent([this] { m_log.add("mapDrawDispatcher event"); });
    g_client.draw(DrawPoolType::FOREGROUND_MAP);
    g_client.draw(DrawPoolType::LIGHT);
    EXPECT_EQ(m_log.take(), (Calls{"panel.draw creature-information", "panel.draw foreground-map", "panel.draw light"}))
        << "map events never run beside the frame's tasks";
    g_client.preLoad();
    const Calls calls = m_log.take();
    // ASSERT, because front() on an empty vector is undefined.
    ASSERT_FALSE(calls.empty());
    // Only the first entry matters here: the event has to run ahead of the map view update that
    // preLoad makes afterwards.
    EXPECT_EQ(calls.front(), "mapDrawDispatcher event") << "they run in the preparation, on the logic thread";
}

// Follows the widget through online, offline and online again. Each stretch compares the whole
// log, so an unwanted lookup or panel draw would show as an extra entry.
TEST_F(ClientTest, OfflineOnlyTheInterfaceIsDrawnAndTheFirstOnlineFrameFindsThePanelAgain)
{
    findMapWidget();
    m_game->online = false;
    g_client.draw(DrawPoolType::FOREGROUND);
    EXPECT_EQ(g_client.getMapWidget(), nullptr) << "going offline lets the widget go";
    g_client.draw(DrawPoolType::MAP);
    g_client.draw(DrawPoolType::FOREGROUND_MAP);
    // Three draws but a single entry: offline, the map pools neither draw nor search the tree.
    EXPECT_EQ(m_log.take(), Calls{"ui.render"});

    m_game->online = true;
    // The interface is drawn before the map on purpose: it renders without searching, and the
    // lookup appears only with the map draw.
    g_client.draw(DrawPoolType::FOREGROUND);
    g_client.draw(DrawPoolType::MAP);
    EXPECT_EQ(m_log.take(), (Calls{"ui.render", "ui.find gameMapPanel", "panel.draw map"}));
    EXPECT_EQ(g_client.getMapWidget(), m_map) << "online the interface draw keeps the widget";

    m_game->online = false;
    g_client.draw(DrawPoolType::LIGHT);
    EXPECT_EQ(g_client.getMapWidget(), nullptr) << "any offline draw lets the widget go";
}

TEST_F(ClientTest, ADestroyedWidgetIsLetGoAndOnlyTheMapDrawLooksForItsSuccessor)
{
    findMapWidget();
    m_map->destroyed = true;
    auto successor = std::make_shared<FakeMapWidget>(m_log, "successor");
    // The tree already offers the successor while g_client still holds the destroyed widget, so a
    // lookup by the wrong pool would succeed and be noticed.
    m_ui->widgets[std::string(Client::kMapWidgetId)] = successor;

    // Drops the destroyed widget and stops there: no creature information, no foreground map and
    // no lookup.
    g_client.draw(DrawPoolType::FOREGROUND_MAP);
    EXPECT_EQ(g_client.getMapWidget(), nullptr);
    g_client.draw(DrawPoolType::MAP);
    EXPECT_EQ(m_log.take(), (Calls{"ui.find gameMapPanel", "successor.draw map"}));

    successor->destroyed = true;
    g_client.preLoad();
    EXPECT_EQ(m_log.take(), Calls{}) << "preLoad lets a destroyed widget go without updating it";
    EXPECT_EQ(g_client.getMapWidget(), nullptr);
}

TEST_F(ClientTest, WithoutAMapPanelTheMapPoolsDrawNothing)
{
    m_game->online = true;
    m_ui->widgets.clear();
    for (const DrawPoolType type : {DrawPoolType::MAP, DrawPoolType::LIGHT, DrawPoolType::FOREGROUND_MAP})
        g_client.draw(type);
    // Three pools are drawn and one lookup is logged, the one from the map draw. The other two do
    // nothing without a widget.
    EXPECT_EQ(m_log.take(), Calls{"ui.find gameMapPanel"});

    m_ui->widgets[std::string(Client::kMapWidgetId)] = m_map;
    // The widget is in the tree but already destroyed, so the lookup finds it, yet it is neither
    // drawn nor kept.
    m_map->destroyed = true;
    g_client.draw(DrawPoolType::MAP);
    EXPECT_EQ(g_client.getMapWidget(), nullptr) << "a destroyed widget found in the tree is not kept";
    EXPECT_EQ(m_log.take(), Calls{"ui.find gameMapPanel"});
}

TEST_F(ClientTest, PreLoadUpdatesTheMapViewAndForcesTheInterfaceFrameOnlyWhenAttachedWidgetsMove)
{
    g_client.preLoad();
    EXPECT_EQ(m_log.take(), Calls{}) << "nothing to update without a map widget";

    findMapWidget();
    DrawPool* foreground = pool(DrawPoolType::FOREGROUND);
    // Taken before preLoad, so that an unchanged value proves that no frame was forced.
    const int64_t lastRepaint = foreground->getLastRepaintTime();
    g_client.preLoad();
    EXPECT_EQ(m_log.take(), (Calls{"panel.updateMapView", "map.updateAttachedWidgets"}));
    EXPECT_EQ(foreground->getLastRepaintTime(), lastRepaint) << "nothing moved, nothing forced";

    m_world->attachedWidgetsMove = true;
    // Makes the interface pool wait for its delay. Without this it could be drawn anyway and the
    // last check would prove nothing.
    foreground->setLastRepaintTime(g_clock.millis());
    ASSERT_FALSE(g_client.canDraw(DrawPoolType::FOREGROUND));
    g_client.preLoad();
    // The frame is forced through the repaint time: with the last repaint at 50000 ms it becomes
    // 49000, and the refresh delay counts as passed.
    EXPECT_EQ(foreground->getLastRepaintTime(), g_clock.millis() - 1000) << "moved a second back";
    EXPECT_TRUE(g_client.canDraw(DrawPoolType::FOREGROUND)) << "the interface takes its next frame at once";
}

TEST_F(ClientTest, ProtobufAssetsAndAsynchronousTexturesFromVersion1281WithoutTheSprFeature)
{
    struct Case
    {
        uint16_t version;
        bool sprFeature;
        bool expected;
    };
    // The pair 1280 and 1281 pins the limit. The rows with the feature show that it overrules the
    // version, at the limit and above it.
    const Case cases[] = {
        {0, false, false}, {860, false, false}, {1280, false, false}, {1281, false, true},
        {1281, true, false}, {1340, false, true}, {1340, true, false},
    };
    for (const Case& c : cases) {
        m_game->protocolVersion = c.version;
        // Otherwise the feature set by an earlier row would still be there for the next one.
        m_game->features.clear();
        if (c.sprFeature)
            m_game->features[Client::kFeatureSprAssets] = true;
        EXPECT_EQ(g_client.isUsingProtobuf(), c.expected) << c.version << " feature " << c.sprFeature;
        EXPECT_EQ(g_client.isLoadingAsyncTexture(), c.expected) << c.version << " feature " << c.sprFeature;
    }
    g_client.resetServices();
    EXPECT_FALSE(g_client.isUsingProtobuf()) << "no game, no protobuf assets";
}

// The new mode does not decide: switching on with no file open does nothing, while switching off
// with one open reopens the streams.
TEST_F(ClientTest, TheTextureModeChangeReopensStreamsOnlyWhenASpriteFileIsOpen)
{
    g_client.onLoadingAsyncTextureChange(true);
    EXPECT_EQ(m_log.take(), Calls{});
    m_assets->spriteFileOpen = true;
    g_client.onLoadingAsyncTextureChange(false);
    EXPECT_EQ(m_log.take(), Calls{"sprites.openWorkerStreams"});
}

// ---- Start-up and shut-down ----

class ClientLifeTest : public ClientTest
{
protected:
    // Adds a real work directory with a setup file, then resources and scripts, on top of the base
    // fixture. The files must be written before the directory is searched for.
    void SetUp() override
    {
        ClientTest::SetUp();
        m_tmp.write("work/init.lua", "-- start");
        m_tmp.write("work/data/setup.qxml", "game\n"
                                            "  map\n"
                                            "    viewport: 10 7\n"
                                            "    max-z: 5\n");
        g_resources.init(nullptr);
        // The current directory belongs to the whole process, so it is remembered and put back.
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(m_tmp / "work");
        const bool found = g_resources.discoverWorkDir("init.lua");
        std::filesystem::current_path(previous);
        // Checked only after the old directory is restored, because a failing ASSERT leaves the
        // function at once.
        ASSERT_TRUE(found);
        // The script state has to exist before functions can be registered in it.
        g_lua.init();
        g_app.registerLuaFunctions();
    }

    // Undoes SetUp in reverse: scripts, then resources, then the base fixture with its services
    // and pools.
    void TearDown() override
    {
        g_lua.terminate();
        g_resources.terminate();
        ClientTest::TearDown();
    }

    TempDir m_tmp;
};

TEST_F(ClientLifeTest, InitReadsTheSetupAndBringsTheGameSideUpInOrder)
{
    g_client.init();
    // The figures come from the setup file. The highest floor is 5 and floors count from 0, so the
    // map and the minimap get 6. The viewport of 10 by 7 gives the aware range 10 7 and, one
    // larger each, 11 8.
    EXPECT_EQ(m_log.take(), (Calls{"map.floors 6", "map.awareRange 10 7 11 8", "map.removeUnawareThings",
                                   "minimap.floors 6", "game.resetSessionState", "sprites.reserve 4000",
                                   "things.init"}));
    EXPECT_EQ(g_gameConfig.getMapMaxZ(), 5);

    // Gives terminate a widget to let go; without it the null check below would hold from the
    // start.
    findMapWidget();
    g_client.terminate();
    EXPECT_EQ(g_client.getMapWidget(), nullptr) << "the map widget goes first";
    // The order is part of the check. clearTileBlocks receives the highest floor, 5, and not the
    // floor count of 6 that init passed on.
    EXPECT_EQ(m_log.take(), (Calls{"game.resetSessionState", "game.releaseProtocol", "map.cleanDynamicThings",
                                   "map.clearTileBlocks 5", "minimap.clean", "things.terminate", "sprites.release",
                                   "paperdolls.clear"}));
}

// With the services reset, init and terminate have nothing to call on. The test passes when both
// return and no widget is held.
TEST_F(ClientLifeTest, WithoutGameServicesInitAndTerminateStillRun)
{
    g_client.resetServices();
    g_client.init();
    g_client.terminate();
    EXPECT_EQ(g_client.getMapWidget(), nullptr);
}

TEST_F(ClientLifeTest, ScriptsSetTheEffectAndMissileOpacities)
{
    g_client.registerLuaFunctions();
    struct Case
    {
        const char* call;
        uint8_t source;
        float expected;
    };
    // The order of the first three rows matters: setEffectAlpha and setOwnSpellEffectAlpha write
    // the same value, so 0.5 becomes 0.25 and then 0.75. That is also why the closing loop can
    // leave setOwnSpellEffectAlpha out.
    const Case cases[] = {
        {"g_client.setEffectAlpha(0.5)", Client::OwnSpellEffect, 0.5f},
        {"g_client.setOwnSpellEffectAlpha(0.25)", Client::OwnSpellEffect, 0.25f},
        {"g_client.setEffectAlpha(0.75)", Client::OwnSpellEffect, 0.75f},
        {"g_client.setOtherPlayerSpellEffectAlpha(0.125)", Client::OtherPlayerSpellEffect, 0.125f},
        {"g_client.setCreatureSpellEffectAlpha(0.375)", Client::CreatureSpellEffect, 0.375f},
        {"g_client.setBossAreaCreatureEffectAlpha(0.625)", Client::BossAreaCreatureEffect, 0.625f},
    };
    for (const Case& c : cases) {
        testlua::run(c.call);
        EXPECT_FLOAT_EQ(g_client.getEffectAlpha(c.source), c.expected) << c.call;
    }
    testlua::run("g_client.setMissileAlpha(0.875)");
    EXPECT_FLOAT_EQ(g_client.getMissileAlpha(), 0.875f);
    // Read after all setters have run, so 1.0 shows that none of them touched this kind.
    EXPECT_FLOAT_EQ(g_client.getEffectAlpha(Client::GeneralEffect), 1.0f) << "no setter writes the general kind";
    EXPECT_FLOAT_EQ(g_client.getEffectAlpha(Client::EffectSourceCount), 1.0f) << "unknown kinds are opaque";
    // The largest value a uint8_t can hold, far from the kinds in use, gives the same default as
    // the count itself.
    EXPECT_FLOAT_EQ(g_client.getEffectAlpha(255), 1.0f);

    // The opacities are process-wide: leave them as a fresh client has them.
    testlua::run("for _, f in ipairs({'setEffectAlpha', 'setOtherPlayerSpellEffectAlpha', 'setCreatureSpellEffectAlpha',"
                 " 'setBossAreaCreatureEffectAlpha', 'setMissileAlpha'}) do g_client[f](1.0) end");
}

} // namespace
