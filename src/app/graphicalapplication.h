// The application object with everything that needs the window and the GPU: the order in which they
// come up and go down, the window callbacks, the interface scale, screenshots, and the two loops
// that carry the program while it runs (the render loop and the logic loop).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/applicationdrawevents.h"
#include "app/applicationservices.h"
#include "app/framecounter.h"
#include "core/size.h"
#include "core/timer.h"

// init, deinit, terminate and run run on the main thread; the render loop stays there. poll and the
// logic loop run on one pool worker, the script thread, while the loops run. The window callbacks
// run on the main thread and move their work to the logic thread while the application runs. The
// flags read by both loops are atomics. The drawing settings and scales are plain values: scripts
// set them on the logic thread, and the frame tasks that read them are submitted by that thread and
// awaited by it before any script runs again.
class GraphicalApplication : public Application
{
public:
    static constexpr std::string_view kDefaultScreenshotName = "screenshot.png";
    static constexpr int64_t kThingTexturePassInterval = 2000;
    static constexpr int64_t kTextureCachePassInterval = 1'800'000;
    static constexpr int64_t kGarbageCollectionInterval = 900'000;
    // A thing type whose textures were last used this long ago (or longer) releases them.
    static constexpr int64_t kThingTextureIdleMillis = 60'001;
    static constexpr std::size_t kThingTypesPerPass = 500;
    static constexpr uint8_t kThingCategoryCount = 4;
    static constexpr std::chrono::milliseconds kHiddenWindowPause{10};
    // The logic loop's target while the render loop is limited.
    static constexpr uint16_t kLimitedProcessingFps = 500;
    // How long a lost display waits for the logic loop to end its iteration, so that the settings
    // it owns can be saved; past it the process ends without them.
    static constexpr std::chrono::milliseconds kDisplayLostGrace{2000};

    GraphicalApplication() = default;
    ~GraphicalApplication() override;

    void init(const std::vector<std::string>& args, std::unique_ptr<ApplicationContext> context) override;
    // Hides the window, then the non-graphical shut-down.
    void deinit() override;
    // Releases the UI, then the non-graphical services, then sound, pools, painter, fonts, textures
    // and the window, GPU objects while the GL context still exists.
    void terminate() override;
    // The render loop; returns when the application has stopped. Without a window (an application
    // that never ran init) it is the plain poll loop.
    void run() override;
    // One logic-thread iteration's housekeeping and polls.
    void poll() override;
    // Application::close with the input-event flag set for its duration.
    bool close() override;
    // The main thread's poll: clock, render dispatcher, window, animated textures.
    void mainPoll();

    // Resizes the root widget and the foreground-UI pool to a window size, scaled by the density.
    void resize(const Size& size);
    // Refuses 0, negative and non-finite scales with a warning.
    void setHUDScale(float scale);
    float getHUDScale() const;
    bool isScaled() const;

    void setLoadingAsyncTexture(bool loadingAsync);
    bool isLoadingAsyncTexture() const { return m_loadingAsyncTexture; }

    // Asks the main thread for a capture of the whole viewport, taken right after the next frame is
    // drawn; the PNG is written on a pool worker.
    void doScreenshot(std::string fileName);
    void doMapScreenshot(std::string fileName);

    bool isOnInputEvent() const { return m_onInputEvent.load(std::memory_order_relaxed); }
    void optimize(bool enable) { m_optimize = enable; }
    bool canOptimize() const { return m_optimize; }
    void forceEffectOptimization(bool enable) { m_forceEffectOptimization = enable; }
    bool isForcedEffectOptimization() const { return m_forceEffectOptimization; }
    void setDrawEffectOnTop(bool enable) { m_drawEffectOnTop = enable; }
    bool isDrawingEffectsOnTop() const { return m_drawEffectOnTop; }
    void setDrawTexts(bool enable) { m_drawTexts = enable; }
    bool isDrawingTexts() const { return m_drawTexts; }
    // The three text scales refuse negative and non-finite values with a warning.
    void setCreatureInformationScale(float scale);
    float getCreatureInformationScale() const { return m_creatureInformationScale; }
    void setAnimatedTextScale(float scale);
    float getAnimatedTextScale() const { return m_animatedTextScale; }
    void setStaticTextScale(float scale);
    float getStaticTextScale() const { return m_staticTextScale; }
    bool isEncrypted() const { return false; }

    uint16_t getFps() const { return m_graphicsFrames.getFps(); }
    uint16_t getGraphicsFps() const { return getFps(); }
    uint16_t getProcessingFps() const { return m_processingFrames.getFps(); }
    uint16_t getMaxFps() const { return m_graphicsFrames.getMaxFps(); }
    void setMaxFps(uint16_t fps) { m_graphicsFrames.setMaxFps(fps); }
    uint16_t getTargetFps() const { return m_graphicsFrames.getTargetFps(); }
    void setTargetFps(uint16_t fps) { m_graphicsFrames.setTargetFps(fps); }
    void resetTargetFps() { m_graphicsFrames.resetTargetFps(); }
    FrameCounter& getGraphicsFrameCounter() { return m_graphicsFrames; }
    FrameCounter& getProcessingFrameCounter() { return m_processingFrames; }

    const ApplicationDrawEventsPtr& getDrawEvents() const { return m_drawEvents; }

    // Filled in at start-up by the areas above the framework (main thread, before run).
    void setUserInterface(std::shared_ptr<UserInterfaceService> ui) { m_ui = std::move(ui); }
    void setHtmlDocuments(std::shared_ptr<HtmlDocumentService> html) { m_html = std::move(html); }
    void setSound(std::shared_ptr<SoundService> sound) { m_sound = std::move(sound); }
    void setThingTextures(std::shared_ptr<ThingTextureService> thingTextures) { m_thingTextures = std::move(thingTextures); }
    void setGameState(std::shared_ptr<GameStateService> game) { m_game = std::move(game); }
    bool isGameOnline() const { return m_game && m_game->isOnline(); }

    // One pass of the thing-texture release (normally every two seconds from poll): at most
    // kThingTypesPerPass thing types of the current category from the saved position on.
    void releaseIdleThingTextures(int64_t nowMillis);
    uint8_t getThingCategoryCursor() const { return m_thingCategory; }
    std::size_t getThingPosition() const { return m_thingPosition; }

    // The processing target that follows the render side once per second.
    static uint16_t processingTargetFor(bool verticalSync, uint16_t graphicsMaxFps, uint16_t graphicsTargetFps);

private:
    void installWindowCallbacks();
    // The display is gone: stops the loops, saves the settings where that is safe, and returns so
    // that the window layer ends the process.
    void onDisplayLost();
    void releaseGraphics();
    void onGraphicsSecond();
    // Main thread, between drawing and swapping: reads the frame once for every pending request.
    void captureScreenshots();

    // The logic loop: designates its thread as the script thread and runs the loop's body; an
    // exception ending the body is logged and stops the application.
    void logicLoop();
    void runLogicLoop();
    void prepareFrames();
    bool canDraw(DrawPoolType type) const;
    void renderUserInterface();
    // Runs one preparation step on the logic thread; a failure is logged as a failed frame task.
    template<typename Step>
    void runFrameStep(std::string_view name, Step&& step);
    void submitFrameTask(std::string_view name, std::function<void()> task);
    // Waits for the frame tasks of one iteration in submission order; a task that failed is logged.
    void awaitFrameTasks();
    static void logFrameTaskFailure(std::string_view name, std::string_view what);

    std::atomic<bool> m_onInputEvent{false};
    bool m_optimize = true;
    bool m_forceEffectOptimization = true;
    bool m_drawEffectOnTop = false;
    bool m_drawTexts = true;
    bool m_loadingAsyncTexture = false;
    float m_creatureInformationScale = 1.0f;
    float m_animatedTextScale = 1.0f;
    float m_staticTextScale = 1.0f;
    FrameCounter m_processingFrames;
    FrameCounter m_graphicsFrames;
    ApplicationDrawEventsPtr m_drawEvents;

    // Whether init brought the window and the GPU objects up (terminate takes them down).
    bool m_windowUp = false;

    std::shared_ptr<UserInterfaceService> m_ui;
    std::shared_ptr<HtmlDocumentService> m_html;
    std::shared_ptr<SoundService> m_sound;
    std::shared_ptr<ThingTextureService> m_thingTextures;
    std::shared_ptr<GameStateService> m_game;

    // Logic-thread housekeeping.
    Timer m_thingTextureTimer;
    Timer m_textureCacheTimer;
    Timer m_garbageCollectionTimer;
    uint8_t m_thingCategory = kThingCategoryCount;
    std::size_t m_thingPosition = 0;

    // The frame tasks of the current logic iteration, in submission order, with their names.
    struct FrameTask
    {
        std::string_view name;
        std::future<void> future;
    };
    std::vector<FrameTask> m_frameTasks;
    // Main thread: the logic loop's task while the loops run.
    std::future<void> m_logicLoop;
    // Main thread: the viewport as the last resize posted it (the painter and screenshots use it;
    // the logic thread's resize writes g_graphics at the same time).
    Size m_renderViewport{-1, -1};
    // Main thread: file names of the screenshots asked for since the last drawn frame.
    std::vector<std::string> m_pendingScreenshots;
};

extern GraphicalApplication g_app;
