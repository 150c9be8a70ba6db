// A qxui window in the running application: shown by displayUI, hovered by a real pointer move through
// XTest, its "$hover" block changes the background that the foreground pool records and the screen shows.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/graphicalapplication.h"
#include "core/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "platform/platformwindow.h"
#include "platform/tempdir.h"
#include "platform/x11/gldrivers.h"
#include "platform/x11/x11window.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/luarun.h"
#include "support/x11events.h"
#include "ui/uimanager.h"

namespace {

using Rgba = std::array<int, 4>;
// Upper bound on the whole run: when it passes, the watchdog asks the application to exit and the
// test fails with its frame counts instead of hanging.
constexpr auto kRunBound = std::chrono::seconds(30);
// Frames of the hovered colour recorded before the run ends.
constexpr int kHoveredFrames = 3;
// Largest difference per colour channel accepted when a pixel is read back.
constexpr int kTolerance = 2;
// Must equal the rect line of the markup written in SetUp. It covers x 20..99 and y 30..89, so its
// centre is (59, 59).
const Rect kWindowRect(20, 30, 80, 60);

// The widget system behind the application, noting the window's background each time a frame of the
// foreground pool is recorded.
class RecordingInterface : public UserInterfaceService
{
public:
    void init() override { g_ui.init(); }
    void render() override
    {
        // The frame is recorded first and the colour sampled afterwards. Plain frames stop
        // counting once a hovered one was seen, and the third hovered frame ends the run, so
        // without a hover only the watchdog stops it.
        g_ui.render();
        const UIWidgetPtr window = g_ui.getRootWidget() ? g_ui.getRootWidget()->getChildById("window") : nullptr;
        if (!window)
            return;
        const Color colour = window->getBackgroundColor();
        if (colour == Color(0, 0, 255))
            ++hoveredFrames;
        else if (colour == Color(255, 0, 0) && hoveredFrames == 0)
            ++plainFrames;
        if (hoveredFrames == kHoveredFrames)
            g_app.exit();
    }
    void inputEvent(const InputEvent& event) override { g_ui.inputEvent(event); }
    void resizeRoot(const Size& size) override { g_ui.resizeRoot(size); }
    void terminate() override { g_ui.terminate(); }

    // Atomic because the pointer thread polls the plain count while rendering increments it.
    std::atomic<int> plainFrames{0};
    std::atomic<int> hoveredFrames{0};
};

class HoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x11test::X11Client().isOpen()) << "no X display: run the tests under xvfb-run";
        // The id is what the recorder looks the window up by, and the two colours are the exact
        // values it compares, so neither can change here alone.
        m_tmp.write("ui/window.qxui", "HoverWindow < UIWidget\n"
                                      "  background: #ff0000\n"
                                      "  $hover:\n"
                                      "    background: #0000ff\n"
                                      "HoverWindow\n"
                                      "  id: window\n"
                                      "  rect: 20 30 80 60\n");
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.setWriteDir(m_tmp.path().string()));
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().string()));
        // Installed before init and taken out only after terminate in TearDown, so the application
        // has this interface for its whole life.
        g_app.setUserInterface(m_ui);
        g_app.init({"uiapp_tests"}, std::make_unique<GraphicalApplicationContext>(32, nullptr));
        x11::pinLoadedGlDrivers();
    }

    void TearDown() override
    {
        g_app.deinit();
        g_app.terminate();
        g_app.setUserInterface(nullptr);
    }

    // Reads one pixel in GL coordinates, whose row 0 is at the bottom; callers must flip y
    // themselves.
    static Rgba probe(int x, int y)
    {
        std::array<uint8_t, 4> p{};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return {p[0], p[1], p[2], p[3]};
    }

    TempDir m_tmp;
    // Shared with the application, so the counters can still be read after the run has ended.
    std::shared_ptr<RecordingInterface> m_ui = std::make_shared<RecordingInterface>();
};

} // namespace

TEST_F(HoverTest, APointerMoveOverADisplayedWindowAppliesItsHoverBlock)
{
    x11test::X11Client client;
    ASSERT_TRUE(client.hasXTest()) << "the X server has no XTest extension";
    const unsigned long native = static_cast<X11Window&>(g_window).getNativeWindow();
    // Away from the window before the run, so the first frames show it unhovered.
    const Rect placed = client.geometry(native);
    // Lands 40 pixels past the far corner, at (139, 129) from the top left of the native window.
    client.fakeMotion(placed.left() + kWindowRect.right() + 40, placed.top() + kWindowRect.bottom() + 40);

    testlua::run("shown = g_ui.displayUI('/ui/window.qxui')");
    const UIWidgetPtr window = g_ui.getRootWidget()->getChildById("window");
    ASSERT_TRUE(window);
    ASSERT_EQ(window->getRect(), kWindowRect);
    ASSERT_EQ(window->getBackgroundColor(), Color(255, 0, 0));

    // The move has to happen while run() occupies the test's thread, so a second thread with its
    // own X connection makes it. It waits for two plain frames to prove the unhovered state was
    // drawn; if they never come it leaves the pointer alone and the watchdog ends the run.
    std::thread mover([this, native] {
        x11test::X11Client pointer;
        if (!eventually([this] { return g_app.isRunning() && m_ui->plainFrames >= 2; }))
            return;
        // Read again instead of reusing the position taken before the run, in case the native
        // window has moved since.
        const Rect now = pointer.geometry(native);
        pointer.fakeMotion(now.left() + kWindowRect.horizontalCenter(), now.top() + kWindowRect.verticalCenter());
    });
    std::mutex mutex;
    std::condition_variable ended;
    bool runEnded = false;
    std::atomic<bool> timedOut{false};
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wake-ups and a run that ended before this wait began.
        if (!ended.wait_for(lock, kRunBound, [&] { return runEnded; })) {
            timedOut = true;
            // Posted as an event so that the exit is not called directly from the watchdog thread.
            g_dispatcher.addEvent([] { g_app.exit(); });
        }
    });
    g_app.run();
    {
        // Set under the mutex so the change cannot slip in between the watchdog's check of the
        // flag and its going to sleep, which would lose the notification.
        const std::lock_guard lock(mutex);
        runEnded = true;
    }
    ended.notify_one();
    // Both threads are joined before the first assertion that can return, since destroying a
    // joinable std::thread terminates the process.
    watchdog.join();
    mover.join();
    ASSERT_FALSE(timedOut) << "plain frames " << m_ui->plainFrames << ", hovered frames " << m_ui->hoveredFrames;
    EXPECT_GE(m_ui->plainFrames, 2) << "the window was drawn unhovered first";
    EXPECT_TRUE(window->isHovered());

    // The last foreground frame replayed onto the back buffer shows the hover colour in the window.
    g_drawPool.draw();
    glFinish();
    const int height = g_window.getSize().height();
    // Flips the row for GL: widget row 59 counted from the top is row height - 60 from the bottom.
    const Rgba inside = probe(kWindowRect.horizontalCenter(), height - 1 - kWindowRect.verticalCenter());
    EXPECT_NEAR(inside[0], 0, kTolerance);
    EXPECT_NEAR(inside[2], 255, kTolerance);
    // Drops the script's global as well, so Lua does not go on referring to the destroyed window.
    testlua::run("shown:destroy() shown = nil");
}
