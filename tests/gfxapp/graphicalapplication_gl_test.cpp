// The graphical application in its real window: set-up and shut-down order, both loops with their
// frame preparation, the script events they raise, the close request of the window, scaling and
// screenshots, and what happens when the logic loop or a frame task fails.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <physfs.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/graphicalapplication.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "core/thread.h"
#include "core/threadpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"
#include "platform/platformwindow.h"
#include "platform/tempdir.h"
#include "platform/x11/x11window.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/logmark.h"
#include "support/luarun.h"
#include "platform/x11/gldrivers.h"
#include "support/x11events.h"

namespace {

// Records what the application asks of the widget tree; render paints the whole interface in one
// colour, red unless a test asks for another.
class FakeUserInterface : public UserInterfaceService
{
public:
    void init() override { calls.push_back("init"); }
    void render() override
    {
        renderThreads.push_back(stdext::getThreadId());
        const Size size = g_window.getSize();
        const Rect whole(Point(0, 0), size);
        // A local copy, so that the drawing lambda holds the colour itself and no pointer to this
        // object.
        const Color colour = fill;
        g_drawPool.preDraw(
            DrawPoolType::FOREGROUND, [whole, colour] { g_drawPool.addFilledRect(whole, colour); }, nullptr, whole,
            whole);
    }
    void inputEvent(const InputEvent&) override
    {
        inputThreads.push_back(stdext::getThreadId());
        // Asked during the call, because a test looking afterwards could not see a flag that is
        // set only while the event is handled.
        onInputEventDuringInput = g_app.isOnInputEvent();
    }
    void resizeRoot(const Size& size) override
    {
        rootSizes.push_back(size);
        onInputEventDuringResize = g_app.isOnInputEvent();
    }
    void terminate() override { calls.push_back("terminate"); }

    Color fill = Color::red;
    // TearDown compares the whole list, so a missing call, a second one or a wrong order all fail.
    std::vector<std::string> calls;
    std::vector<int16_t> renderThreads;
    std::vector<Size> rootSizes;
    bool onInputEventDuringResize = false;
    std::vector<int16_t> inputThreads;
    bool onInputEventDuringInput = false;
};

class FakeSound : public SoundService
{
public:
    void init() override { calls.push_back("init"); }
    void poll() override
    {
        ++polls;
        // Throws only where the poll comes from a thread other than the main one, so the exception
        // ends the logic loop and leaves calls on the main thread alone. The poll is counted
        // before it fails.
        if (failOffTheMainThread && stdext::getThreadId() != EventDispatcher::mainThreadId())
            throw std::runtime_error("sound device lost");
        if (onPoll)
            onPoll();
    }
    void terminate() override { calls.push_back("terminate"); }

    std::vector<std::string> calls;
    std::atomic<int> polls{0};
    bool failOffTheMainThread = false;
    // Runs on every poll, on the polling thread.
    std::function<void()> onPoll;
};

// The switch between the two kinds of run: offline, the default, prepares only the interface, and
// online adds the map pools.
class FakeGame : public GameStateService
{
public:
    bool isOnline() const override { return online; }
    bool online = false;
};

// The game client's drawing interface: records which thread prepared which pool.
class FakeDrawEvents : public ApplicationDrawEvents
{
public:
    // Only the first call fails, and it is counted before it throws, so a test can see both the
    // logged failure and the frames that follow.
    void preLoad() override
    {
        if (++preLoads == 1)
            throw std::runtime_error("first preload broken");
    }
    void draw(DrawPoolType type) override
    {
        {
            // Several pools are prepared at once on different threads. The lock covers only the
            // record and is released before the code below throws or stops the application.
            const std::lock_guard lock(mutex);
            threads[static_cast<std::size_t>(type)].push_back(stdext::getThreadId());
        }
        // Fails on every frame, after the thread was recorded, so the number of records shows that
        // the loop kept trying.
        if (type == DrawPoolType::LIGHT)
            throw std::runtime_error("light broken");
        // The count moves for the map pool alone, since the type is tested first. Comparing for
        // equality asks for the exit once, at the fifth map frame by default.
        if (type == DrawPoolType::MAP && ++mapDraws == exitAfterMapDraws)
            g_app.exit();
    }
    // Only the interface pool can be held back. The others may always be drawn.
    bool canDraw(DrawPoolType type) const override { return type != DrawPoolType::FOREGROUND || foregroundDrawable; }
    bool isUsingProtobuf() const override { return forcesAsync; }
    bool isLoadingAsyncTexture() const override { return forcesAsync; }
    void onLoadingAsyncTextureChange(bool loadingAsync) override { told.push_back(loadingAsync); }
    void doMapScreenshot(const std::string& fileName) override { mapScreenshots.push_back(fileName); }

    // Returns a copy made under the lock, so the caller can go through it without holding the
    // mutex.
    std::vector<int16_t> threadsOf(DrawPoolType type)
    {
        const std::lock_guard lock(mutex);
        return threads[static_cast<std::size_t>(type)];
    }

    std::mutex mutex;
    // One list per pool, indexed by the value of DrawPoolType.
    std::vector<int16_t> threads[kDrawPoolCount];
    int preLoads = 0;
    int mapDraws = 0;
    int exitAfterMapDraws = 5;
    bool forcesAsync = false;
    // False: the interface pool may not be prepared, as when it is not ready for a new frame.
    std::atomic<bool> foregroundDrawable{true};
    std::vector<bool> told;
    std::vector<std::string> mapScreenshots;
};

// Looks for the exact text among the entries since the mark, so messages of earlier tests do not
// count.
bool logged(const LogMark& mark, const std::string& message)
{
    for (const LogMessage& entry : mark.entries())
        if (entry.message == message)
            return true;
    return false;
}

class GraphicalApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fails with a hint before anything is set up, since the application needs a real window.
        // The client is a temporary and is gone after this line.
        ASSERT_TRUE(x11test::X11Client().isOpen()) << "no X display: run the tests under xvfb-run";
        g_resources.init(nullptr);
        // Settings, screenshots and the late file all land in the temporary folder, where the
        // tests read them back.
        ASSERT_TRUE(g_resources.setWriteDir(m_tmp.path().string()));
        // The services have to be in place before init, which calls init on the interface and the
        // sound in turn.
        g_app.setUserInterface(m_ui);
        g_app.setSound(m_sound);
        g_app.setGameState(m_game);
        // Taken before init, so that messages from the set-up can be found as well.
        m_logStart = LogMark();
        g_app.init({"gfxapp_tests"}, std::make_unique<GraphicalApplicationContext>(32, m_events));
        x11::pinLoadedGlDrivers();
    }

    void TearDown() override
    {
        g_app.deinit();
        g_app.terminate();
        // Checked after both shut-down steps: each service was started once and ended once, in
        // that order.
        EXPECT_EQ(m_ui->calls, (std::vector<std::string>{"init", "terminate"}));
        EXPECT_EQ(m_sound->calls, (std::vector<std::string>{"init", "terminate"}));
        EXPECT_TRUE(g_app.isTerminated());
        // The application outlives the test, so it gives up its references to the fakes here.
        g_app.setUserInterface(nullptr);
        g_app.setSound(nullptr);
        g_app.setGameState(nullptr);
        // Only the test with the late write starts this thread. In the others the future holds
        // nothing and must not be read.
        if (m_lateWriteOpener.joinable()) {
            m_lateWriteOpener.join();
            EXPECT_TRUE(m_lateWrite.get()) << "a task queued before terminate wrote through an open file system";
            EXPECT_EQ(readRealFile(m_tmp.path() / kLateFile), kLateText);
        }
    }

    static constexpr const char* kLateFile = "late.txt";
    static constexpr std::string_view kLateText = "written while terminating";
    // How long the opener waits for the file system to close before it lets the late write go.
    static constexpr int kLateWritePolls = 40;
    // Forty polls of 5 ms make a wait of about 200 ms at most.
    static constexpr std::chrono::milliseconds kLateWritePoll{5};

    // Declared first and so destroyed last: the folder is still there while the other members go.
    TempDir m_tmp;
    std::future<bool> m_lateWrite;
    // Joined in TearDown, because destroying a std::thread that is still joinable ends the
    // process.
    std::thread m_lateWriteOpener;
    std::shared_ptr<FakeUserInterface> m_ui = std::make_shared<FakeUserInterface>();
    std::shared_ptr<FakeSound> m_sound = std::make_shared<FakeSound>();
    std::shared_ptr<FakeGame> m_game = std::make_shared<FakeGame>();
    std::shared_ptr<FakeDrawEvents> m_events = std::make_shared<FakeDrawEvents>();
    LogMark m_logStart;
};

TEST_F(GraphicalApplicationTest, OfflineRunPreparesTheInterfaceOnTheLogicThreadAndReportsTheRate)
{
    // The rate reports serve as the clock of the test. The first asks for a screenshot with an
    // empty name, which selects the default one, and the second ends the run, so frames are drawn
    // between the two.
    testlua::run(R"(
        events = ""
        reports = 0
        g_app.onRun = function() events = events .. "run " end
        g_app.onFps = function(fps)
            reports = reports + 1
            if fps > 0 then events = events .. "fps " end
            if reports == 1 then g_app.doScreenshot("") end
            if reports == 2 then g_app.exit() end
        end
        g_app.onExit = function() events = events .. "exit" end
    )");
    // Blocks until the script asks for the exit. The checks below therefore read the fakes after
    // the loops have ended.
    g_app.run();

    EXPECT_EQ(testlua::global("events"), "run fps fps exit") << "onFps runs once a second, on the script thread";
    EXPECT_FALSE(g_app.isRunning());
    EXPECT_FALSE(g_app.isStopping());
    EXPECT_EQ(luaThreadId.load(), -1) << "shut-down on the main thread may call scripts again";
    EXPECT_GT(g_app.getProcessingFps(), 0);

    ASSERT_FALSE(m_ui->renderThreads.empty()) << "the interface was never prepared";
    for (const int16_t thread : m_ui->renderThreads)
        ASSERT_NE(thread, EventDispatcher::mainThreadId()) << "offline the logic thread prepares the interface";
    EXPECT_TRUE(m_events->threadsOf(DrawPoolType::MAP).empty()) << "offline the map pools are not prepared";
    EXPECT_EQ(m_events->preLoads, 0);
    EXPECT_GT(m_sound->polls.load(), 0);

    // The screenshot is written by a pool worker: let every task finish.
    g_threadPool.terminate();
    const std::string png = readRealFile(m_tmp.path() / std::string(GraphicalApplication::kDefaultScreenshotName));
    ASSERT_FALSE(png.empty()) << "no screenshot.png in the write directory";
    const ImagePtr image = Image::loadPNG(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), g_window.getSize());
    const Size size = image->getSize();
    // Samples a coarse grid, every 37th row and 41st column, which covers the whole picture
    // without testing each pixel. The fourth byte of a pixel is its alpha.
    for (int y = 0; y < size.height(); y += 37) {
        for (int x = 0; x < size.width(); x += 41)
            ASSERT_EQ(image->pixel(x, y)[3], 0xFF) << "the screenshot must be opaque at " << x << "," << y;
    }
    const uint8_t* centre = image->pixel(size.width() / 2, size.height() / 2);
    EXPECT_EQ(Color(centre[0], centre[1], centre[2]), Color::red) << "the screenshot shows the last frame drawn";
}

// A translucent interface over nothing else, drawn for a second of frames: every frame starts from a
// cleared window, so the screenshot shows the interface blended once over black, not piled up over the
// frames before it.
TEST_F(GraphicalApplicationTest, EveryFrameStartsFromAClearedWindow)
{
    // An alpha of 64 out of 255 is about a quarter, which is what makes repeated layers show up.
    m_ui->fill = Color(255, 255, 255, 64);
    // The screenshot is taken at the first rate report, when many frames have gone before, and the
    // second report leaves time for it to be made.
    testlua::run(R"(
        reports = 0
        g_app.onFps = function(fps)
            reports = reports + 1
            if reports == 1 then g_app.doScreenshot("") end
            if reports == 2 then g_app.exit() end
        end
    )");
    g_app.run();
    g_threadPool.terminate();
    const std::string png = readRealFile(m_tmp.path() / std::string(GraphicalApplication::kDefaultScreenshotName));
    ASSERT_FALSE(png.empty()) << "no screenshot.png in the write directory";
    const ImagePtr image = Image::loadPNG(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    ASSERT_TRUE(image);
    const Size size = image->getSize();
    // A quarter of white blended into the interface's transparent buffer, and that blended once over
    // black: 255 / 4 / 4. Piled up over earlier frames it would tend to white.
    constexpr int kOnce = 16;
    // The centre and a point near the corner, so that a clear that covers only part of the window
    // would be noticed.
    for (const Point& at : {Point(size.width() / 2, size.height() / 2), Point(3, 3)}) {
        const uint8_t* pixel = image->pixel(at.x, at.y);
        // Compares the three colour channels and leaves out alpha. The margin of 4 allows for
        // rounding in the two blends.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pixel[i], kOnce, 4) << "at " << at.x << "," << at.y << ", channel " << i;
    }
}

// The interface not being ready offline (here: never drawable, so every iteration finds it so) must
// not let the logic loop go on to the map pools, which only exist for a game that is online.
TEST_F(GraphicalApplicationTest, OfflineAnInterfaceThatIsNotReadyLeavesTheMapPoolsAlone)
{
    // Set before the run, so that not even the first frame can be prepared.
    m_events->foregroundDrawable = false;
    // The exit hangs on the second rate report, so the run ends only if the rate is still reported
    // while no interface is drawn.
    testlua::run(R"(
        reports = 0
        g_app.onFps = function()
            reports = reports + 1
            if reports == 2 then g_app.exit() end
        end
    )");
    g_app.run();

    // Shows that the refusal was in effect. Without it the empty map lists below would prove
    // little.
    EXPECT_TRUE(m_ui->renderThreads.empty()) << "the interface was prepared though it could not be drawn";
    EXPECT_TRUE(m_events->threadsOf(DrawPoolType::MAP).empty()) << "offline the map pools are not prepared";
    EXPECT_TRUE(m_events->threadsOf(DrawPoolType::LIGHT).empty());
    EXPECT_TRUE(m_events->threadsOf(DrawPoolType::FOREGROUND_MAP).empty());
    EXPECT_EQ(m_events->preLoads, 0);
}

TEST_F(GraphicalApplicationTest, OnlinePoolsArePreparedInParallelAndAFailingFrameTaskIsOnlyLogged)
{
    // No script ends this run: the fifth map frame calls exit from inside the draw function.
    m_game->online = true;
    g_app.run();

    // At least that many, because the loop may finish further work after the exit was asked for.
    EXPECT_GE(m_events->mapDraws, m_events->exitAfterMapDraws);
    // A preload goes before each map frame and is counted even when it throws, so it cannot fall
    // behind the map count.
    EXPECT_GE(m_events->preLoads, m_events->mapDraws);
    const std::vector<int16_t> map = m_events->threadsOf(DrawPoolType::MAP);
    const std::vector<int16_t> light = m_events->threadsOf(DrawPoolType::LIGHT);
    const std::vector<int16_t> foregroundMap = m_events->threadsOf(DrawPoolType::FOREGROUND_MAP);
    // The lists must hold something before front is called on them, and an empty one would also
    // let the loops below pass unchecked.
    ASSERT_FALSE(map.empty());
    ASSERT_FALSE(light.empty());
    ASSERT_FALSE(foregroundMap.empty());
    // The map is prepared on the logic thread, and its first entry stands for that thread in the
    // comparisons that follow.
    EXPECT_NE(map.front(), EventDispatcher::mainThreadId());
    for (const int16_t thread : light)
        EXPECT_NE(thread, map.front()) << "the light pool is a task beside the map";
    for (const int16_t thread : foregroundMap)
        EXPECT_NE(thread, map.front()) << "the foreground map is a task beside the map";
    EXPECT_GE(light.size(), 2u) << "the loop went on after the failed task";
    EXPECT_TRUE(logged(m_logStart, "Frame task 'DrawLight' failed: light broken"));
    EXPECT_TRUE(logged(m_logStart, "Frame task 'DrawPreload' failed: first preload broken"))
        << "a failing step on the logic thread is logged like a task";
}

TEST_F(GraphicalApplicationTest, AnExceptionEndingTheLogicLoopStopsTheApplication)
{
    // The poll then throws on the logic thread, outside the frame tasks whose failures are merely
    // logged.
    m_sound->failOffTheMainThread = true;
    g_app.run(); // returns only because the failure stopped the render loop too
    EXPECT_FALSE(g_app.isRunning());
    EXPECT_TRUE(logged(m_logStart, "Logic loop ended by an exception, stopping the application: sound device lost"));
}

TEST_F(GraphicalApplicationTest, InputAndTheCloseRequestOfTheWindowRunOnTheLogicThread)
{
    testlua::run(R"(
        events = ""
        g_app.onClose = function() events = events .. "close " end
        g_app.onExit = function() events = events .. "exit" end
    )");
    // The number of the window is fetched here, before the other thread starts, which then needs
    // nothing of the window object.
    const unsigned long window = static_cast<X11Window&>(g_window).getNativeWindow();
    // The run occupies the main thread, so the input comes from a second one with its own
    // connection to the display, much as from another program.
    std::thread closer([window] {
        x11test::X11Client client;
        // Waits until the application runs, since the checks below are about input handled during
        // the run.
        if (!eventually([] { return g_app.isRunning(); }))
            return;
        client.sendKey(window, XK_a, true);
        client.sendKey(window, XK_a, false);
        client.sync();
        // Sent after the key events, because the close request ends the run and a key behind it
        // might never be handled.
        client.sendDeleteWindow(window);
        client.sync();
    });
    g_app.run();
    closer.join();
    // The handler for close only records and nothing else here asks for an exit, so the exit that
    // follows is the application's own answer to the request.
    EXPECT_EQ(testlua::global("events"), "close exit");
    ASSERT_FALSE(m_ui->inputThreads.empty()) << "the key never reached the interface";
    for (const int16_t thread : m_ui->inputThreads)
        EXPECT_NE(thread, EventDispatcher::mainThreadId()) << "while running, input is handled on the logic thread";
    EXPECT_TRUE(m_ui->onInputEventDuringInput);
}

TEST_F(GraphicalApplicationTest, ALostDisplayStopsTheLoopsAndSavesTheSettingsWhoeverFindsIt)
{
    struct Case
    {
        const char* name;
        // Which thread finds the loss: the main thread (its window poll) or the logic thread.
        bool onTheMainThread;
    };
    // Both cases use the same application, which also shows that it can run again after a run that
    // ended this way.
    for (const Case c : {Case{"found by the main thread", true}, Case{"found by the logic thread", false}}) {
        SCOPED_TRACE(c.name);
        // A file for each case, so that what the first one saved cannot make the second one pass.
        const std::string file = std::string("settings-") + (c.onTheMainThread ? "main" : "logic") + ".qxml";
        // The value is set but not saved by the script. It reaches the file only if the
        // application saves the settings after the loss.
        testlua::run("g_configs.loadSettings('" + file + "') g_configs.getSettings():setValue('lost', 'yes')");
        bool reported = false;
        // Captures locals by reference, so it has to be removed again before they go out of scope.
        m_sound->onPoll = [&] {
            // The loss is reported at the first poll only. Later polls find the flag set and
            // return.
            if (std::exchange(reported, true))
                return;
            // The poll runs on the logic thread. An event for the render dispatcher moves the
            // report to the main thread, and a direct call keeps it here.
            if (c.onTheMainThread)
                g_renderDispatcher.addEvent([] { g_window.notifyConnectionLost(); });
            else
                g_window.notifyConnectionLost();
        };
        const LogMark mark;
        g_app.run(); // returns only because the loss stopped both loops
        m_sound->onPoll = nullptr;
        EXPECT_FALSE(g_app.isRunning());
        // Read before shut-down saves the settings anyway.
        EXPECT_EQ(readRealFile(m_tmp.path() / file), "lost: yes\n");
        EXPECT_FALSE(mark.has("Settings not saved")) << "the logic loop was not waited for";
    }
}

// The write waits until the file system is closed, or until a short while passed, whichever comes
// first: closed before the queued tasks end, the write would find no file system. TearDown checks.
TEST_F(GraphicalApplicationTest, TasksQueuedBeforeTerminateStillReachTheFileSystem)
{
    // Shared with the opener thread, which still needs the promise after the test body has
    // returned.
    auto gate = std::make_shared<std::promise<void>>();
    const std::shared_future<void> opened = gate->get_future().share();
    // Queued while the file system is open, but held at the gate. The body ends at once, so
    // TearDown begins the shut-down with this task unfinished.
    m_lateWrite = g_threadPool.submit([opened] {
        opened.wait();
        return g_resources.writeFileBuffer(std::string("/") + kLateFile,
                                           reinterpret_cast<const uint8_t*>(kLateText.data()),
                                           static_cast<uint32_t>(kLateText.size()));
    });
    m_lateWriteOpener = std::thread([gate] {
        // Ends early when the file system is closed, which is the moment a wrong shut-down order
        // would let the write fail.
        for (int poll = 0; poll < kLateWritePolls && PHYSFS_isInit(); ++poll)
            std::this_thread::sleep_for(kLateWritePoll);
        // Reached on either way out of the loop. A gate left shut would keep the task, and the
        // shut-down waiting for it, from ever ending.
        gate->set_value();
    });
}

TEST_F(GraphicalApplicationTest, ResizeScalesTheInterfaceAndItsPoolByTheDensity)
{
    EXPECT_FALSE(g_app.isScaled());
    ASSERT_FALSE(m_ui->rootSizes.empty()) << "init sizes the interface to the window";
    EXPECT_EQ(m_ui->rootSizes.back(), g_window.getSize());

    g_app.setHUDScale(2.0f);
    // At a density of 2 the interface gets half of each side: 1920 by 1080 becomes 960 by 540.
    g_app.resize(Size(1920, 1080));
    EXPECT_TRUE(g_app.isScaled());
    EXPECT_EQ(m_ui->rootSizes.back(), Size(960, 540));
    // The flag is up while the interface is resized and, as the next line checks, down again
    // afterwards.
    EXPECT_TRUE(m_ui->onInputEventDuringResize);
    EXPECT_FALSE(g_app.isOnInputEvent());
    const DrawPool* foreground = g_drawPool.get(DrawPoolType::FOREGROUND);
    // Stops here if the pool or its buffer is missing, since the next check goes through both
    // pointers.
    ASSERT_TRUE(foreground && foreground->getPoolFrameBuffer());
    EXPECT_EQ(foreground->getPoolFrameBuffer()->getSize(), Size(960, 540)) << "the resize posted on the main thread runs at once";

    // Remembered so that the second call with the same density can be seen as one more resize.
    const size_t resizes = m_ui->rootSizes.size();
    g_app.setHUDScale(2.0f);
    EXPECT_EQ(m_ui->rootSizes.size(), resizes + 1) << "the same density still re-applies the size";
    g_app.setHUDScale(1.0f);
    // The size comes from the last resize, so going back to a density of 1 gives 1920 by 1080
    // again.
    EXPECT_EQ(m_ui->rootSizes.back(), Size(1920, 1080));
}

TEST_F(GraphicalApplicationTest, TheClientCanForceAsynchronousTexturesAndTakesMapScreenshots)
{
    m_events->forcesAsync = true;
    // Asks for false while the client forces true. The client wins until it gives up the demand.
    g_app.setLoadingAsyncTexture(false);
    EXPECT_TRUE(g_app.isLoadingAsyncTexture());
    m_events->forcesAsync = false;
    g_app.setLoadingAsyncTexture(false);
    EXPECT_FALSE(g_app.isLoadingAsyncTexture());
    // The client is told the value that took effect, so the first entry is true although false was
    // asked for.
    EXPECT_EQ(m_events->told, (std::vector<bool>{true, false}));

    // The name is handed on unchanged to the client, which takes the screenshot.
    g_app.doMapScreenshot("map.png");
    EXPECT_EQ(m_events->mapScreenshots, (std::vector<std::string>{"map.png"}));
}

} // namespace
