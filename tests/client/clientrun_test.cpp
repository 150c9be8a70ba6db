// The client hooks in a real application run: the client starts and stops with the application, its
// draw events prepare the five pools while the game is online, the frames reach the screen stacked in
// pool order, key events reach the map on the logic thread, and the map screenshot is written.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <X11/keysym.h>

#include "client/client.h"
#include "client/clientdoubles.h"
#include "app/graphicalapplication.h"
#include "core/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"
#include "platform/platformwindow.h"
#include "platform/tempdir.h"
#include "platform/x11/x11window.h"
#include "resources/resourcemanager.h"
#include "platform/x11/gldrivers.h"
#include "support/x11events.h"

namespace {

using Calls = std::vector<std::string>;
using Rgba = std::array<int, 4>;

// One colour per pool, each far from the others in every channel that matters.
constexpr std::array<Color, kDrawPoolCount> kLayerColors = {
    Color(255, 0, 0, 255),   // map
    Color(0, 255, 0, 255),   // creature information
    Color(0, 0, 255, 255),   // light
    Color(255, 255, 0, 255), // foreground map
    Color(0, 255, 255, 255), // foreground UI
};
// Frames each pool must have prepared before the run ends.
constexpr int kFramesPerPool = 3;
// Only a bound for a broken run: a passing run ends as soon as every pool has drawn.
constexpr auto kRunBound = std::chrono::seconds(30);
constexpr int kTolerance = 2;

// Layer k covers the window from band k to the right edge, so band k shows layer k only when it was
// drawn above every layer before it.
Rect layerRect(std::size_t layer, const Size& window)
{
    const int band = window.width() / static_cast<int>(kDrawPoolCount);
    return Rect(Point(band * static_cast<int>(layer), 0), Size(window.width() - band * static_cast<int>(layer), window.height()));
}

void recordLayer(DrawPoolType type)
{
    const Size window = g_window.getSize();
    const Rect whole(Point(0, 0), window);
    const auto layer = static_cast<std::size_t>(type);
    g_drawPool.preDraw(
        type, [layer, window] { g_drawPool.addFilledRect(layerRect(layer, window), kLayerColors[layer]); }, nullptr,
        whole, whole);
}

class ClientRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x11test::X11Client().isOpen()) << "no X display: run the tests under xvfb-run";
        m_tmp.write("work/init.lua", "-- start");
        m_tmp.write("work/data/setup.qxml", "game\n  map\n    viewport: 12 9\n    max-z: 9\n");
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.setWriteDir(m_tmp.path().string()));
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(m_tmp / "work");
        const bool found = g_resources.discoverWorkDir("init.lua");
        std::filesystem::current_path(previous);
        ASSERT_TRUE(found);

        m_ui->widgets[std::string(Client::kMapWidgetId)] = m_map;
        m_ui->onRender = [this] {
            recordLayer(DrawPoolType::FOREGROUND);
            ++m_draws[static_cast<std::size_t>(DrawPoolType::FOREGROUND)];
        };
        m_map->onDraw = [this](DrawPoolType type) { onMapDraw(type); };
        m_map->drawsLights = true;
        m_map->lightViewActive = true;
        g_app.setUserInterface(m_ui);
        g_app.setGameState(m_game);
        g_client.setThingAssets(m_assets);
        g_client.setWorld(m_world);
        g_client.setGame(m_game);
        g_client.setInterface(m_ui);
    }

    void TearDown() override
    {
        g_client.resetServices();
        g_app.setUserInterface(nullptr);
        g_app.setGameState(nullptr);
    }

    // Logic thread and frame tasks: records the layer, and once every pool has drawn often enough
    // (and the key went through) asks for a map screenshot and ends the run.
    void onMapDraw(DrawPoolType type)
    {
        recordLayer(type);
        ++m_draws[static_cast<std::size_t>(type)];
        if (type != DrawPoolType::MAP || m_exitRequested)
            return;
        for (const std::atomic<int>& draws : m_draws)
            if (draws < kFramesPerPool)
                return;
        if (m_world->keyEvents == 0)
            return;
        m_exitRequested = true;
        g_client.doMapScreenshot("map.png");
        g_app.exit();
    }

    // Reads what the pools' last frames give on the back buffer (main thread, GL context current).
    Rgba probe(int x, int y) const
    {
        std::array<uint8_t, 4> p{};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return {p[0], p[1], p[2], p[3]};
    }

    TempDir m_tmp;
    CallLog m_log;
    std::shared_ptr<FakeThingAssets> m_assets = std::make_shared<FakeThingAssets>(m_log);
    std::shared_ptr<FakeWorld> m_world = std::make_shared<FakeWorld>(m_log);
    std::shared_ptr<FakeGame> m_game = std::make_shared<FakeGame>(m_log);
    std::shared_ptr<FakeInterface> m_ui = std::make_shared<FakeInterface>(m_log);
    std::shared_ptr<FakeMapWidget> m_map = std::make_shared<FakeMapWidget>(m_log, "panel");
    std::array<std::atomic<int>, kDrawPoolCount> m_draws{};
    std::atomic<bool> m_exitRequested{false};
};

TEST_F(ClientRunTest, TheClientStartsAndStopsWithTheApplicationAndItsFiveLayersReachTheScreenInOrder)
{
    m_game->online = true;

    g_app.init({"client_tests"}, std::make_unique<GraphicalApplicationContext>(32, makeClientHolder()));
    x11::pinLoadedGlDrivers();
    g_client.init();
    EXPECT_EQ(m_log.take(), (Calls{"ui.init", "map.floors 10", "map.awareRange 12 9 13 10", "map.removeUnawareThings",
                                   "minimap.floors 10", "game.resetSessionState", "sprites.reserve 4000",
                                   "things.init"}));
    // The map pool renders into a frame buffer that the map view would size; here it is the window.
    const Size window = g_window.getSize();
    g_drawPool.get(DrawPoolType::MAP)->resize(window);
    g_client.doMapScreenshot("early.png");

    // A key pressed while the loops run.
    const unsigned long nativeWindow = static_cast<X11Window&>(g_window).getNativeWindow();
    std::thread typist([nativeWindow] {
        x11test::X11Client client;
        if (!eventually([] { return g_app.isRunning(); }))
            return;
        client.sendKey(nativeWindow, XK_a, true);
        client.sync();
    });
    // Ends a broken run instead of hanging the suite.
    std::mutex mutex;
    std::condition_variable ended;
    bool runEnded = false;
    std::atomic<bool> timedOut{false};
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, kRunBound, [&] { return runEnded; })) {
            timedOut = true;
            g_dispatcher.addEvent([] { g_app.exit(); });
        }
    });

    g_app.run();
    {
        const std::lock_guard lock(mutex);
        runEnded = true;
    }
    ended.notify_one();
    watchdog.join();
    typist.join();
    ASSERT_FALSE(timedOut) << "the pools were not all prepared: draws " << m_draws[0] << " " << m_draws[1] << " "
                           << m_draws[2] << " " << m_draws[3] << " " << m_draws[4] << ", keys " << m_world->keyEvents;

    const Calls draws = m_log.take();
    ASSERT_FALSE(draws.empty());
    const auto found = std::find(draws.begin(), draws.end(), "ui.find gameMapPanel");
    const auto firstDraw = std::find_if(draws.begin(), draws.end(), [](const std::string& call) {
        return call.starts_with("panel.draw");
    });
    EXPECT_TRUE(found < firstDraw) << "the first online map draw finds the map panel before anything is drawn";
    EXPECT_EQ(std::count(draws.begin(), draws.end(), "ui.find gameMapPanel"), 1) << "and keeps it";
    for (std::size_t i = 0; i < draws.size(); ++i) {
        if (draws[i] == "panel.draw creature-information") {
            // The foreground-map task draws both, in this order; other tasks may interleave.
            const auto next = std::find(draws.begin() + static_cast<long>(i) + 1, draws.end(), "panel.draw foreground-map");
            const auto again = std::find(draws.begin() + static_cast<long>(i) + 1, draws.end(), "panel.draw creature-information");
            EXPECT_TRUE(next != draws.end() && next < again) << "creature information without its foreground map";
        }
    }
    EXPECT_NE(m_world->keyThread.load(), EventDispatcher::mainThreadId()) << "key events reach the map on the logic thread";

    // Replays the last frame of each pool onto the back buffer and reads it before any swap.
    g_drawPool.draw();
    glFinish();
    const int band = window.width() / static_cast<int>(kDrawPoolCount);
    for (std::size_t layer = 0; layer < kDrawPoolCount; ++layer) {
        const Rgba pixel = probe(band * static_cast<int>(layer) + band / 2, window.height() / 2);
        const Color& c = kLayerColors[layer];
        const Rgba expected{c.r(), c.g(), c.b(), 255};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pixel[k], expected[k], kTolerance)
                << poolName(static_cast<DrawPoolType>(layer)) << " is not drawn above the pools before it (channel " << k << ")";
    }

    g_app.deinit();
    g_client.terminate();
    EXPECT_EQ(g_client.getMapWidget(), nullptr);
    g_app.terminate();
    EXPECT_EQ(m_log.take(), (Calls{"game.resetSessionState", "game.releaseProtocol", "map.cleanDynamicThings",
                                   "map.clearTileBlocks 9", "minimap.clean", "things.terminate", "sprites.release",
                                   "paperdolls.clear", "ui.terminate"}));

    EXPECT_TRUE(readRealFile(m_tmp.path() / "early.png").empty()) << "no map screenshot before the map widget is known";
    const std::string png = readRealFile(m_tmp.path() / "map.png");
    ASSERT_FALSE(png.empty()) << "no map screenshot in the write directory";
    const ImagePtr image = Image::loadPNG(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    ASSERT_TRUE(image);
    const int border = Client::kMapScreenshotBorderSprites * 32;
    EXPECT_EQ(image->getSize(), Size(window.width() - border, window.height() - border))
        << "the screenshot leaves out three sprites on each axis";
}

} // namespace
