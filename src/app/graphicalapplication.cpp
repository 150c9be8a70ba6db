// The graphical application: set-up and shut-down of the window and GPU objects, the window
// callbacks, resizing and screenshots, and the render loop (main thread) with the logic loop (one
// long thread-pool task).
#include "app/graphicalapplication.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>
#include <thread>
#include <utility>

#include "app/configmanager.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "core/processexit.h"
#include "core/statstimer.h"
#include "core/thread.h"
#include "core/threadpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/textureatlas.h"
#include "graphics/texturemanager.h"
#include "particles/particlemanager.h"
#include "platform/mouse.h"
#include "platform/platformwindow.h"
#include "resources/modulemanager.h"
#include "script/luainterface.h"
#include "text/fontmanager.h"
#include "text/ttfloader.h"

GraphicalApplication g_app;

namespace {

constexpr std::string_view kScriptTable = "g_app";
constexpr int16_t kNoLuaThread = -1;
constexpr uint8_t kOpaque = 0xFF;

// The pool types whose unfinished hand-over keeps the logic loop from preparing a new frame, in the
// order they are looked at.
constexpr DrawPoolType kHandOverOrder[] = {DrawPoolType::MAP, DrawPoolType::LIGHT, DrawPoolType::FOREGROUND_MAP,
                                           DrawPoolType::CREATURE_INFORMATION, DrawPoolType::FOREGROUND};

void designateLuaThread(int16_t threadId)
{
    luaThreadId.store(threadId, std::memory_order_release);
    g_logger.setLuaThreadId(threadId);
}

// A pool that still holds a frame the main thread has not taken.
bool holdsUntakenFrame(DrawPoolType type)
{
    const DrawPool* pool = g_drawPool.get(type);
    return pool && pool->isEnabled() && pool->hasNewFrame();
}

// The UI size for a positive, finite scale: at least 1 x 1, and never a float beyond int's range cast.
Size scaledSize(const Size& size, float scale)
{
    const float inverse = 1.0f / scale;
    const auto scaled = [inverse](int length) {
        constexpr float kLargest = 1.0e9f;
        const float value = std::min(static_cast<float>(length) * inverse, kLargest);
        return std::max(1, static_cast<int>(value));
    };
    return {scaled(size.width()), scaled(size.height())};
}

// Scales come from scripts, which read "nan" and "inf" as numbers.
bool isUsableScale(float scale, bool zeroAllowed, std::string_view what)
{
    if (std::isfinite(scale) && (scale > 0.0f || (zeroAllowed && scale == 0.0f)))
        return true;
    g_logger.warning("{}: refused the scale {}", what, scale);
    return false;
}

// Pool worker: the captured frame, rows bottom to top as GL reads them, written as an opaque PNG.
void writeScreenshot(const Size& size, std::vector<uint8_t>&& pixels, const std::string& fileName)
{
    Image image(size, 4, std::move(pixels));
    image.flipVertically();
    std::vector<uint8_t>& data = image.getPixels();
    for (std::size_t alpha = 3; alpha < data.size(); alpha += 4)
        data[alpha] = kOpaque;
    image.savePNG(fileName);
}

// Cursor images come through the image loader: the platform layer sits below graphics.
std::optional<CursorImage> readCursorImage(const std::string& file)
{
    const ImagePtr image = Image::load(file);
    if (!image)
        return std::nullopt;
    CursorImage cursor{image->getBpp(), {}};
    if (!image->isAnimated()) {
        cursor.frames.push_back({image->getSize(), image->getPixels(), 0});
        return cursor;
    }
    for (const ImageFrame& frame : image->getFrames())
        cursor.frames.push_back({frame.image->getSize(), frame.image->getPixels(), frame.delay});
    return cursor;
}

void logScreenshotFailure(std::string_view what)
{
    g_logger.error("Can't do screenshot: {}", what);
}

} // namespace

GraphicalApplication::~GraphicalApplication() = default;

// ---- Start-up ----

void GraphicalApplication::init(const std::vector<std::string>& args, std::unique_ptr<ApplicationContext> context)
{
    Application::init(args, std::move(context));

    const auto* graphicalContext = dynamic_cast<const GraphicalApplicationContext*>(getContext());
    m_drawEvents = graphicalContext ? graphicalContext->getDrawEvents() : nullptr;

    installWindowCallbacks();
    g_window.init();
    g_window.hide();
    g_window.setTitleBarColor(Color(0, 0, 0, kOpaque));
    m_windowUp = true;
    // Live reload shows in the title of the window the application owns.
    g_modules.setWindowTitleSetter([](const std::string& title) { g_window.setTitle(title); });

    if (m_ui)
        m_ui->init();

    g_graphics.init();
    g_painter = std::make_unique<Painter>();
    g_textures.init();
    if (!TTFLoader::isInitialized())
        TTFLoader::init();

    const PublicConfig::Graphics& graphics = g_configs.getPublicConfig().graphics;
    TextureAtlas::setMaxAtlasSize(graphics.maxAtlasSize);
    DrawPoolManager::setAtlasFactory(&TextureAtlas::create);
    g_drawPool.init(graphics.mapAtlasSize, graphics.foregroundAtlasSize);
    g_mouse.setImageReader(readCursorImage);

    resize(g_window.getSize());

    if (m_sound)
        m_sound->init();

    m_processingFrames.resetLastFrame();
    m_graphicsFrames.resetLastFrame();
}

void GraphicalApplication::installWindowCallbacks()
{
    // Before the loops run nothing else touches widgets or scripts, so the work is done at once;
    // while they run it moves to the logic thread.
    g_window.setOnResize([this](const Size& size) {
        if (!isRunning()) {
            resize(size);
            return;
        }
        g_dispatcher.post([this, size] { resize(size); });
    });
    g_window.setOnInputEvent([this](const InputEvent& event) {
        const auto dispatch = [this](const InputEvent& inputEvent) {
            m_onInputEvent.store(true, std::memory_order_relaxed);
            if (m_ui)
                m_ui->inputEvent(inputEvent);
            m_onInputEvent.store(false, std::memory_order_relaxed);
        };
        if (!isRunning()) {
            dispatch(event);
            return;
        }
        g_dispatcher.post([dispatch, event] { dispatch(event); });
    });
    g_window.setOnClose([this] { g_dispatcher.post([this] { close(); }); });
    g_window.setOnConnectionLost([this] { onDisplayLost(); });
}

void GraphicalApplication::onDisplayLost()
{
    requestStop();
    // The settings belong to the thread that runs scripts: the logic thread while the loops run, the
    // main thread before and after them. Saved only by their owner, or once the owner has stopped.
    const int16_t scriptThread = luaThreadId.load(std::memory_order_acquire);
    bool owned = scriptThread >= 0 ? stdext::getThreadId() == scriptThread : stdext::isMainThread();
    if (!owned && stdext::isMainThread() && m_logicLoop.valid())
        owned = m_logicLoop.wait_for(kDisplayLostGrace) == std::future_status::ready;
    if (!owned) {
        g_logger.logNow(Fw::LogError, "Settings not saved: the logic loop did not stop");
        return;
    }
    g_configs.saveSettings();
}

// ---- Shut-down ----

void GraphicalApplication::deinit()
{
    if (m_windowUp)
        g_window.hide();
    Application::deinit();
}

void GraphicalApplication::terminate()
{
    g_particles.terminate();
    if (m_html)
        m_html->destroyDocuments();
    if (m_ui)
        m_ui->terminate();

    Application::terminate();
    // Not terminated until the GPU objects and the window are gone too.
    setTerminated(false);

    if (m_sound)
        m_sound->terminate();
    g_mouse.terminate();
    releaseGraphics();

    setTerminated(true);
}

void GraphicalApplication::releaseGraphics()
{
    g_modules.setWindowTitleSetter(nullptr);
    if (m_windowUp) {
        g_drawPool.terminate();
        g_painter.reset();
    }
    g_fonts.clearFonts();
    if (TTFLoader::isInitialized())
        TTFLoader::terminate();
    g_textures.terminate();
    g_graphics.terminate();
    if (m_windowUp) {
        g_window.terminate();
        m_windowUp = false;
    }
}

// ---- Requests ----

bool GraphicalApplication::close()
{
    m_onInputEvent.store(true, std::memory_order_relaxed);
    const bool result = Application::close();
    m_onInputEvent.store(false, std::memory_order_relaxed);
    return result;
}

void GraphicalApplication::resize(const Size& size)
{
    const float scale = g_window.getDisplayDensity();
    g_graphics.setViewportSize(size);
    const Size uiSize = scaledSize(size, scale);

    m_onInputEvent.store(true, std::memory_order_relaxed);
    if (m_ui)
        m_ui->resizeRoot(uiSize);
    m_onInputEvent.store(false, std::memory_order_relaxed);

    g_renderDispatcher.post([this, size, uiSize] {
        m_renderViewport = size;
        if (DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND))
            pool->resize(uiSize);
    });
}

void GraphicalApplication::setHUDScale(float scale)
{
    if (!isUsableScale(scale, false, "setHUDScale"))
        return;
    if (g_window.getDisplayDensity() != scale)
        g_window.setDisplayDensity(scale);
    resize(g_graphics.getViewportSize());
}

void GraphicalApplication::setCreatureInformationScale(float scale)
{
    if (isUsableScale(scale, true, "setCreatureInformationScale"))
        m_creatureInformationScale = scale;
}

void GraphicalApplication::setAnimatedTextScale(float scale)
{
    if (isUsableScale(scale, true, "setAnimatedTextScale"))
        m_animatedTextScale = scale;
}

void GraphicalApplication::setStaticTextScale(float scale)
{
    if (isUsableScale(scale, true, "setStaticTextScale"))
        m_staticTextScale = scale;
}

float GraphicalApplication::getHUDScale() const
{
    return g_window.getDisplayDensity();
}

bool GraphicalApplication::isScaled() const
{
    return g_window.getDisplayDensity() != 1.0f;
}

void GraphicalApplication::setLoadingAsyncTexture(bool loadingAsync)
{
    m_loadingAsyncTexture = loadingAsync || (m_drawEvents && m_drawEvents->isLoadingAsyncTexture());
    if (m_drawEvents)
        m_drawEvents->onLoadingAsyncTextureChange(m_loadingAsyncTexture);
}

void GraphicalApplication::doScreenshot(std::string fileName)
{
    if (fileName.empty())
        fileName = kDefaultScreenshotName;
    // Read after the next frame is drawn and before it is swapped away: once swapped, the back
    // buffer's content is undefined.
    g_renderDispatcher.post([this, fileName = std::move(fileName)]() mutable {
        m_pendingScreenshots.push_back(std::move(fileName));
    });
}

void GraphicalApplication::captureScreenshots()
{
    std::vector<std::string> names;
    names.swap(m_pendingScreenshots);
    const Size size = m_renderViewport;
    if (size.width() <= 0 || size.height() <= 0) {
        logScreenshotFailure("no viewport to read");
        return;
    }
    std::vector<uint8_t> pixels(static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (std::string& name : names) {
        g_threadPool.post("Screenshot", [size, pixels, name = std::move(name)]() mutable {
            try {
                writeScreenshot(size, std::move(pixels), name);
            } catch (const std::exception& e) {
                logScreenshotFailure(e.what());
            }
        });
    }
}

void GraphicalApplication::doMapScreenshot(std::string fileName)
{
    if (m_drawEvents)
        m_drawEvents->doMapScreenshot(fileName);
}

// ---- Render loop (main thread) ----

void GraphicalApplication::run()
{
    if (!m_windowUp) {
        Application::run();
        return;
    }

    // The script thread is not fixed yet: events raised here run scripts on the main thread.
    mainPoll();
    poll();
    g_window.show();
    mainPoll();
    poll();

    g_lua.callGlobalField(kScriptTable, "onRun");

    m_logicLoop = g_threadPool.submit([this] { logicLoop(); });
    setRunning(true);

    while (!isStopping()) {
        mainPoll();
        if (!g_window.isVisible()) {
            std::this_thread::sleep_for(kHiddenWindowPause);
            continue;
        }
        {
            StatsTimer zone(Fw::StatsDrawing, "DrawPool");
            // A resize posted from the logic thread reaches the painter here, between frames.
            if (g_painter->getResolution() != m_renderViewport)
                g_painter->setResolution(m_renderViewport);
            // Each frame starts from a cleared window: where no pool covers it (the bands beside a
            // map kept at its aspect) translucent drawing would otherwise pile up over earlier frames.
            g_painter->clear(Color::black);
            g_drawPool.draw();
        }
        if (!m_pendingScreenshots.empty())
            captureScreenshots();
        {
            StatsTimer zone(Fw::StatsDrawing, "SwapBuffers");
            g_window.swapBuffers();
        }
        if (m_graphicsFrames.update())
            onGraphicsSecond();
    }

    // The logic loop catches what it ends with; waiting only joins it.
    m_logicLoop.wait();
    m_logicLoop = {};
    setRunning(false);
    clearStopping();
    designateLuaThread(kNoLuaThread);
}

uint16_t GraphicalApplication::processingTargetFor(bool verticalSync, uint16_t graphicsMaxFps, uint16_t graphicsTargetFps)
{
    const bool renderLimited = verticalSync || graphicsMaxFps != 0 || graphicsTargetFps != 0;
    return renderLimited ? kLimitedProcessingFps : 0;
}

void GraphicalApplication::onGraphicsSecond()
{
    m_processingFrames.setTargetFps(processingTargetFor(g_window.isVerticalSync(), getMaxFps(), getTargetFps()));
    const uint16_t fps = getFps();
    g_dispatcher.post([fps] { g_lua.callGlobalField(kScriptTable, "onFps", fps); });
}

void GraphicalApplication::mainPoll()
{
    StatsTimer zone(Fw::StatsPolling, "MainPoll");
    {
        StatsTimer step(Fw::StatsPolling, "ClockUpdate");
        g_clock.update();
    }
    {
        StatsTimer step(Fw::StatsPolling, "DispatcherPoll");
        g_renderDispatcher.poll();
    }
    {
        StatsTimer step(Fw::StatsPolling, "WindowPoll");
        g_window.poll();
    }
    {
        // The texture manager keeps the interval and takes its lock shared.
        StatsTimer step(Fw::StatsPolling, "TexturePoll");
        g_textures.poll();
    }
}

// ---- Logic loop (one pool worker) ----

void GraphicalApplication::logicLoop()
{
    designateLuaThread(stdext::getThreadId());
    try {
        runLogicLoop();
    } catch (const std::exception& e) {
        // The render loop would otherwise run on with nobody polling: stop the whole application.
        g_logger.error("Logic loop ended by an exception, stopping the application: {}", e.what());
        requestStop();
    } catch (...) {
        g_logger.error("Logic loop ended by an unknown exception, stopping the application");
        requestStop();
    }
}

void GraphicalApplication::runLogicLoop()
{
    while (!isStopping()) {
        poll();
        if (!g_window.isVisible()) {
            std::this_thread::sleep_for(kHiddenWindowPause);
            continue;
        }
        prepareFrames();
        m_processingFrames.update();
    }
}

bool GraphicalApplication::canDraw(DrawPoolType type) const
{
    if (m_drawEvents)
        return m_drawEvents->canDraw(type);
    // Without a game client only the interface is drawn, at its pool's pace.
    const DrawPool* pool = g_drawPool.get(type);
    return type == DrawPoolType::FOREGROUND && pool && pool->canRepaint();
}

void GraphicalApplication::renderUserInterface()
{
    if (m_ui)
        m_ui->render();
}

template<typename Step>
void GraphicalApplication::runFrameStep(std::string_view name, Step&& step)
{
    try {
        StatsTimer zone(Fw::StatsDrawing, name);
        step();
    } catch (const std::exception& e) {
        logFrameTaskFailure(name, e.what());
    }
}

void GraphicalApplication::prepareFrames()
{
    const bool online = isGameOnline();
    if (online && m_drawEvents)
        runFrameStep("DrawPreload", [this] { m_drawEvents->preLoad(); });

    const DrawPool* foreground = g_drawPool.get(DrawPoolType::FOREGROUND);
    const bool uiReady = (!foreground || !foreground->isEnabled() || !foreground->hasNewFrame()) &&
                         canDraw(DrawPoolType::FOREGROUND);

    // Offline only the interface is prepared. Falling through to the map path when the interface is
    // not ready would draw the map pools offline whenever the render thread takes the interface's frame
    // between the check above and the hand-over check below.
    if (!online) {
        if (uiReady)
            runFrameStep("DrawForegroundUI", [this] { renderUserInterface(); });
        return;
    }
    if (!m_drawEvents || !canDraw(DrawPoolType::MAP))
        return;
    for (const DrawPoolType type : kHandOverOrder) {
        if (holdsUntakenFrame(type))
            return;
    }

    if (uiReady) {
        submitFrameTask("DrawForegroundUI", [this] {
            StatsTimer zone(Fw::StatsDrawing, "DrawForegroundUI");
            renderUserInterface();
        });
    }
    if (canDraw(DrawPoolType::LIGHT)) {
        submitFrameTask("DrawLight", [events = m_drawEvents] {
            StatsTimer zone(Fw::StatsDrawing, "DrawLight");
            events->draw(DrawPoolType::LIGHT);
        });
    }
    if (canDraw(DrawPoolType::FOREGROUND_MAP)) {
        submitFrameTask("DrawForegroundMap", [events = m_drawEvents] {
            StatsTimer zone(Fw::StatsDrawing, "DrawForegroundMap");
            events->draw(DrawPoolType::FOREGROUND_MAP);
        });
    }
    try {
        runFrameStep("DrawMap", [this] { m_drawEvents->draw(DrawPoolType::MAP); });
    } catch (...) {
        // Whatever ends the loop, the tasks above must be done before the frame state goes away.
        awaitFrameTasks();
        throw;
    }
    awaitFrameTasks();
}

void GraphicalApplication::submitFrameTask(std::string_view name, std::function<void()> task)
{
    m_frameTasks.push_back({name, g_threadPool.submit(std::move(task))});
}

void GraphicalApplication::awaitFrameTasks()
{
    for (FrameTask& task : m_frameTasks) {
        try {
            task.future.get();
        } catch (const std::exception& e) {
            logFrameTaskFailure(task.name, e.what());
        } catch (...) {
            logFrameTaskFailure(task.name, "unknown exception");
        }
    }
    m_frameTasks.clear();
}

void GraphicalApplication::logFrameTaskFailure(std::string_view name, std::string_view what)
{
    g_logger.error("Frame task '{}' failed: {}", name, what);
}

// ---- Logic-thread poll ----

void GraphicalApplication::poll()
{
    if (m_thingTextureTimer.ticksElapsed() >= kThingTexturePassInterval) {
        m_thingTextureTimer.restart();
        releaseIdleThingTextures(g_clock.millis());
    }
    if (m_textureCacheTimer.ticksElapsed() >= kTextureCachePassInterval) {
        m_textureCacheTimer.restart();
        g_textures.dropIdleTextures();
    }
    if (m_garbageCollectionTimer.ticksElapsed() >= kGarbageCollectionInterval) {
        m_garbageCollectionTimer.restart();
        g_lua.collectGarbage();
    }

    Application::poll();

    {
        // The service keeps its own pace (its poll does its work at most every 100 ms).
        StatsTimer zone(Fw::StatsPolling, "PollSounds");
        if (m_sound)
            m_sound->poll();
    }

    g_particles.poll();

    // While the window is visible the map drawing polls it.
    if (!g_window.isVisible())
        g_mapDrawDispatcher.poll();
}

void GraphicalApplication::releaseIdleThingTextures(int64_t nowMillis)
{
    if (!m_thingTextures)
        return;
    if (m_thingCategory >= kThingCategoryCount) {
        m_thingCategory = 0;
        m_thingPosition = 0;
    }

    const std::size_t count = m_thingTextures->getThingTypeCount(m_thingCategory);
    std::size_t examined = 0;
    for (std::size_t index = m_thingPosition; index < count && examined < kThingTypesPerPass; ++index, ++examined) {
        if (m_thingTextures->hasBuiltTexture(m_thingCategory, index) &&
            nowMillis - m_thingTextures->getLastTextureUse(m_thingCategory, index) >= kThingTextureIdleMillis)
            m_thingTextures->releaseTextures(m_thingCategory, index);
    }

    m_thingPosition += examined;
    if (m_thingPosition >= count) {
        m_thingPosition = 0;
        ++m_thingCategory;
    }
}
