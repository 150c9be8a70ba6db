// The client hooks: start-up and shut-down of the game side, and the drawing interface the loops use
// to prepare the map, creature-information, light, foreground-map and foreground-UI pools.
#include "client/client.h"

#include <mutex>
#include <utility>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/world/attachedeffectmanager.h"
#include "core/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/shadermanager.h"
#include "graphics/shaderprogram.h"
#include "platform/platformwindow.h"

Client g_client;

namespace {

// When a pool may be prepared, one row per pool type in type order.
struct DrawRule
{
    bool needsOnline;
    // The pool's own refresh test must pass.
    bool needsRepaint;
    // The map widget must exist with lighting on and an active light view.
    bool needsLights;
};

constexpr std::array<DrawRule, kDrawPoolCount> kDrawRules = {{
    {true, false, false},  // map
    {true, true, false},   // creature information
    {true, false, true},   // light
    {true, true, false},   // foreground map
    {false, true, false},  // foreground UI
}};

bool poolCanRepaint(DrawPoolType type)
{
    const DrawPool* pool = g_drawPool.get(type);
    return pool && pool->canRepaint();
}

// The pools the map widget records into (the foreground UI is the widget tree's).
bool isMapWidgetPool(DrawPoolType type)
{
    return type < DrawPoolType::FOREGROUND;
}

} // namespace

Client::Client()
{
    for (auto& alpha : m_effectAlphas)
        alpha.store(1.0f, std::memory_order_relaxed);
}

ApplicationDrawEventsPtr makeClientHolder()
{
    return ApplicationDrawEventsPtr(&g_client, [](ApplicationDrawEvents*) {});
}

// ---- Start-up and shut-down ----

void Client::init()
{
    registerLuaFunctions();
    g_gameConfig.init();

    const std::size_t floors = static_cast<std::size_t>(g_gameConfig.getMapMaxZ()) + 1;
    if (m_world) {
        // Key events come from the window on the main thread; while the loops run the map views
        // belong to the logic thread, so the event goes there as a copy.
        std::weak_ptr<WorldService> weakWorld = m_world;
        g_window.addKeyListener([weakWorld](const InputEvent& event) {
            if (!g_app.isRunning()) {
                if (const auto world = weakWorld.lock())
                    world->onKeyEvent(event);
                return;
            }
            g_dispatcher.post([weakWorld, event] {
                if (const auto world = weakWorld.lock())
                    world->onKeyEvent(event);
            });
        });
        // Widgets attached to map objects go under the game map widget.
        m_world->setMapWidgetFinder([this] { return findMapWidget(); });
        const Size& viewport = g_gameConfig.getMapViewPort();
        m_world->setFloorCount(floors);
        m_world->setAwareRange({viewport.width(), viewport.height(), viewport.width() + 1, viewport.height() + 1});
        m_world->removeUnawareThings();
        m_world->setMinimapFloorCount(floors);
    }
    if (m_game)
        m_game->resetSessionState();
    ShaderProgram::release();
    if (m_assets) {
        m_assets->reserveSpriteSheets(kSpriteSheetReserve);
        m_assets->initThingTypes();
    }
}

void Client::terminate()
{
    setMapWidget(nullptr);
    if (m_game) {
        m_game->resetSessionState();
        m_game->releaseProtocol();
    }
    if (m_world) {
        m_world->cleanDynamicThings();
        m_world->setMapWidgetFinder(nullptr);
        m_world->clearTileBlocks(g_gameConfig.getMapMaxZ());
        m_world->cleanMinimap();
    }
    if (m_assets) {
        m_assets->terminateThingTypes();
        m_assets->releaseSprites();
    }
    g_shaders.clear();
    if (m_world)
        m_world->clearPaperdolls();
    // Templates hold textures and shaders: released while their managers still run.
    g_attachedEffects.clear();
    g_gameConfig.terminate();
}

void Client::resetServices()
{
    setMapWidget(nullptr);
    if (m_world)
        m_world->setMapWidgetFinder(nullptr);
    m_assets.reset();
    m_world.reset();
    m_game.reset();
    m_ui.reset();
}

// ---- The map widget handle ----

MapWidgetPtr Client::getMapWidget() const
{
    std::lock_guard guard(m_mapWidgetLock);
    return m_mapWidget;
}

void Client::setMapWidget(MapWidgetPtr widget)
{
    // The old widget is released after the lock: its destructor may do real work.
    {
        std::lock_guard guard(m_mapWidgetLock);
        m_mapWidget.swap(widget);
    }
}

MapWidgetPtr Client::liveMapWidget()
{
    MapWidgetPtr released;
    std::lock_guard guard(m_mapWidgetLock);
    if (m_mapWidget && m_mapWidget->isDestroyed())
        released = std::move(m_mapWidget);
    return m_mapWidget;
}

MapWidgetPtr Client::findMapWidget()
{
    if (MapWidgetPtr widget = liveMapWidget())
        return widget;
    return m_ui ? m_ui->findMapWidget(kMapWidgetId) : nullptr;
}

// ---- Drawing ----

void Client::preLoad()
{
    // Map events (text placement, tile cleaning) run here on the logic thread, before the frame's
    // tasks read the world model, never beside them.
    g_mapDrawDispatcher.poll();
    const MapWidgetPtr widget = liveMapWidget();
    if (!widget)
        return;
    widget->updateMapView();
    if (m_world && m_world->updateAttachedWidgets(*widget))
        g_drawPool.repaint(DrawPoolType::FOREGROUND);
}

void Client::draw(DrawPoolType type)
{
    if (type == DrawPoolType::FOREGROUND) {
        if (m_ui)
            m_ui->render();
        if (!isOnline())
            setMapWidget(nullptr);
        return;
    }
    if (!isOnline()) {
        setMapWidget(nullptr);
        return;
    }
    if (!isMapWidgetPool(type))
        return;

    MapWidgetPtr widget = liveMapWidget();
    // Only the map draw (on the logic thread) looks the widget up; the others use what it found.
    if (!widget && type == DrawPoolType::MAP && m_ui) {
        widget = m_ui->findMapWidget(kMapWidgetId);
        if (widget && widget->isDestroyed())
            widget.reset();
        setMapWidget(widget);
    }
    if (!widget)
        return;
    if (type == DrawPoolType::FOREGROUND_MAP)
        widget->draw(DrawPoolType::CREATURE_INFORMATION);
    widget->draw(type);
}

bool Client::canDraw(DrawPoolType type) const
{
    const auto index = static_cast<std::size_t>(type);
    if (index >= kDrawRules.size())
        return false;
    const DrawRule& rule = kDrawRules[index];
    if (rule.needsOnline && !isOnline())
        return false;
    if (rule.needsRepaint && !poolCanRepaint(type))
        return false;
    if (rule.needsLights) {
        const MapWidgetPtr widget = getMapWidget();
        return widget && widget->isDrawingLights() && widget->isLightViewActive();
    }
    return true;
}

bool Client::isUsingProtobuf() const
{
    return m_game && m_game->getProtocolVersion() > kLastSprAssetsVersion && !m_game->getFeature(kFeatureSprAssets);
}

bool Client::isLoadingAsyncTexture() const
{
    return isUsingProtobuf();
}

void Client::onLoadingAsyncTextureChange(bool /*loadingAsync*/)
{
    // The streams read the setting themselves; only an open sprite file has streams to reopen.
    if (m_assets && m_assets->isSpriteFileOpen())
        m_assets->openWorkerStreams();
}

void Client::doMapScreenshot(const std::string& fileName)
{
    if (!getMapWidget())
        return;
    const DrawPool* pool = g_drawPool.get(DrawPoolType::MAP);
    const FrameBufferPtr frameBuffer = pool ? pool->getPoolFrameBuffer() : nullptr;
    if (!frameBuffer)
        return;
    const auto border = static_cast<uint16_t>(kMapScreenshotBorderSprites * g_gameConfig.getSpriteSize());
    frameBuffer->doScreenshot(fileName.empty() ? std::string(kDefaultMapScreenshotName) : fileName, border, border);
}

float Client::getEffectAlpha(uint8_t source) const
{
    if (source >= EffectSourceCount)
        return 1.0f;
    return m_effectAlphas[source].load(std::memory_order_relaxed);
}
