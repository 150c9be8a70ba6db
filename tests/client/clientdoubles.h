// Stand-ins for the game areas the client hooks reach (thing types, world, game, map widget, widget
// tree): each records what it was asked into one shared call log, so a test reads the order of
// everything the client did.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/clientservices.h"
#include "core/thread.h"
#include "graphics/drawpool.h"

// Appended to from several threads (the frame tasks draw in parallel).
class CallLog
{
public:
    // The string arrives by value and is moved in under the lock. Calls from one thread keep their
    // order; calls from different threads are ordered by who takes the mutex first.
    void add(std::string call)
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    // Hands over the calls and leaves the log empty, so each take() holds only what was added
    // since the one before. A test can thus compare the start, the run and the stop separately.
    std::vector<std::string> take()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_calls, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// The table is indexed by the enum's value, so its order must follow the enum: value 3 gives
// "foreground-map". A value past the table gives "none" instead of reading beyond it.
inline std::string poolName(DrawPoolType type)
{
    static constexpr const char* kNames[] = {"map", "creature-information", "light", "foreground-map", "foreground"};
    const auto index = static_cast<std::size_t>(type);
    return index < std::size(kNames) ? kNames[index] : "none";
}

class FakeThingAssets : public ThingAssetService
{
public:
    // The log is kept by reference, here as in the other doubles, so it must outlive them; a
    // fixture declares it before them.
    explicit FakeThingAssets(CallLog& log) : m_log(log) {}
    void initThingTypes() override { m_log.add("things.init"); }
    void terminateThingTypes() override { m_log.add("things.terminate"); }
    void reserveSpriteSheets(std::size_t count) override { m_log.add("sprites.reserve " + std::to_string(count)); }
    void releaseSprites() override { m_log.add("sprites.release"); }
    // Queries answer from a plain field and leave no entry, so the number of times the client asks
    // does not change the log.
    bool isSpriteFileOpen() const override { return spriteFileOpen; }
    void openWorkerStreams() override { m_log.add("sprites.openWorkerStreams"); }

    bool spriteFileOpen = false;

private:
    CallLog& m_log;
};

class FakeWorld : public WorldService
{
public:
    explicit FakeWorld(CallLog& log) : m_log(log) {}
    // Not logged, since a key's arrival among the draws varies from run to run. The thread is
    // stored before the count goes up, so whoever sees a count above 0 also reads a valid
    // keyThread.
    void onKeyEvent(const InputEvent&) override
    {
        keyThread.store(stdext::getThreadId());
        ++keyEvents;
    }
    void setMapWidgetFinder(std::function<MapWidgetPtr()> finder) override { mapWidgetFinder = std::move(finder); }
    void setFloorCount(std::size_t floors) override { m_log.add("map.floors " + std::to_string(floors)); }
    // Written as left, top, right, bottom, for example "map.awareRange 12 9 13 10".
    void setAwareRange(const AwareRange& r) override
    {
        m_log.add("map.awareRange " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                  std::to_string(r.right) + " " + std::to_string(r.bottom));
    }
    void removeUnawareThings() override { m_log.add("map.removeUnawareThings"); }
    void setMinimapFloorCount(std::size_t floors) override { m_log.add("minimap.floors " + std::to_string(floors)); }
    void cleanDynamicThings() override { m_log.add("map.cleanDynamicThings"); }
    // std::to_string promotes the uint8_t to int, so floor 9 is logged as the digit 9 and not as a
    // character.
    void clearTileBlocks(uint8_t maxFloor) override { m_log.add("map.clearTileBlocks " + std::to_string(maxFloor)); }
    void cleanMinimap() override { m_log.add("minimap.clean"); }
    void clearPaperdolls() override { m_log.add("paperdolls.clear"); }
    bool updateAttachedWidgets(MapWidget&) override
    {
        m_log.add("map.updateAttachedWidgets");
        return attachedWidgetsMove;
    }

    // The answer updateAttachedWidgets gives, whichever map widget it is passed.
    bool attachedWidgetsMove = false;
    std::function<MapWidgetPtr()> mapWidgetFinder;
    // Atomic because the key handler and the code waiting for the key may be on different threads.
    std::atomic<int> keyEvents{0};
    // Stays -1 until the first key event.
    std::atomic<int16_t> keyThread{-1};

private:
    CallLog& m_log;
};

class FakeGame : public GameService
{
public:
    explicit FakeGame(CallLog& log) : m_log(log) {}
    bool isOnline() const override { return online.load(); }
    void resetSessionState() override { m_log.add("game.resetSessionState"); }
    void releaseProtocol() override { m_log.add("game.releaseProtocol"); }
    uint16_t getClientVersion() const override { return clientVersion; }
    uint16_t getProtocolVersion() const override { return protocolVersion; }
    bool getFeature(uint16_t feature) const override { return features.count(feature) != 0; }

    // Atomic, as a test sets it on its own thread while the client's threads may read it.
    std::atomic<bool> online{false};
    uint16_t clientVersion = 0;
    uint16_t protocolVersion = 0;
    std::map<uint16_t, bool> features;

private:
    CallLog& m_log;
};

// Records each pool it is asked to draw, and may record a real frame into it.
class FakeMapWidget : public MapWidget
{
public:
    FakeMapWidget(CallLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    bool isDestroyed() const override { return destroyed.load(); }
    // The entry is added before the callback runs, so it precedes anything the callback logs. The
    // callback runs on the drawing thread, so what it touches must bear calls from several
    // threads.
    void draw(DrawPoolType type) override
    {
        m_log.add(m_name + ".draw " + poolName(type));
        if (onDraw)
            onDraw(type);
    }
    void updateMapView() override { m_log.add(m_name + ".updateMapView"); }
    bool isDrawingLights() const override { return drawsLights; }
    bool isLightViewActive() const override { return lightViewActive; }
    std::shared_ptr<WorldWidget> asWorldWidget() override { return nullptr; }
    // Reports that no position maps to the screen and leaves the output point untouched.
    bool mapToInterface(const Position&, const Point&, Point&) const override { return false; }

    std::atomic<bool> destroyed{false};
    bool drawsLights = false;
    bool lightViewActive = false;
    // Empty by default: draw() then only logs.
    std::function<void(DrawPoolType)> onDraw;

private:
    CallLog& m_log;
    std::string m_name;
};

// The widget tree: map widgets by id, and a render that may record a real foreground frame.
class FakeInterface : public ClientInterfaceService
{
public:
    explicit FakeInterface(CallLog& log) : m_log(log) {}
    void init() override { m_log.add("ui.init"); }
    void render() override
    {
        m_log.add("ui.render");
        if (onRender)
            onRender();
    }
    // Input and resizes are dropped without an entry, which keeps them out of the exact call
    // lists.
    void inputEvent(const InputEvent&) override {}
    void resizeRoot(const Size&) override {}
    void terminate() override { m_log.add("ui.terminate"); }
    // Each lookup is logged, also one that finds nothing, so a test can count them and see whether
    // the client keeps its widget. An unknown id gives null.
    MapWidgetPtr findMapWidget(std::string_view id) override
    {
        m_log.add("ui.find " + std::string(id));
        const auto it = widgets.find(std::string(id));
        return it == widgets.end() ? nullptr : it->second;
    }

    // Fill it before the loops run: findMapWidget reads it without a lock.
    std::map<std::string, MapWidgetPtr> widgets;
    std::function<void()> onRender;

private:
    CallLog& m_log;
};
