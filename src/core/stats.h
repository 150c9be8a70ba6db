// The built-in profiler: per-kind tables of named zone timings with their slow calls, the object
// life counters and the report of live widgets.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

class LuaObject;

namespace Fw {
// What each statistics kind collects; 0 and 5 stay empty.
enum StatsKind : uint8_t
{
    StatsNone = 0,
    StatsPolling = 1,     // polling work of the loops
    StatsDrawing = 2,     // drawing work
    StatsEvents = 3,      // events run by a dispatcher, named after the event
    StatsScriptCalls = 4, // calls into script handlers, "Owner:field"
    StatsUnused = 5,
    StatsOpcodes = 6,     // server opcodes handled by the game protocol
};
} // namespace Fw

// One finished zone: kept only when it was slow.
struct StatsCall
{
    uint64_t duration = 0; // microseconds
    std::string name;
    std::string description;
};

// Object life counters raised by the constructors and destructors of those classes.
enum class StatsCounter : uint8_t
{
    WidgetsCreated,
    WidgetsDestroyed,
    TexturesCreated,
    TexturesDestroyed,
    ThingsCreated,
    ThingsDestroyed,
    CreaturesCreated,
    CreaturesDestroyed,
    Count,
};

// What the widget report needs of the widget tree. The widget UI fills it in at start-up, so the core
// does not depend on it; widgets are LuaObjects, known here only by address.
struct StatsWidgetInspector
{
    // The UI root widget, or null while there is none.
    std::function<const LuaObject*()> root;
    // The creation source of a widget (the script location that created it).
    std::function<std::string(const LuaObject&)> source;
    // The widget id.
    std::function<std::string(const LuaObject&)> id;
    // The children of a widget, in order, appended to the list.
    std::function<void(const LuaObject&, std::vector<const LuaObject*>&)> children;
};

// Shared by every thread. Zones open and close anywhere; the tables are guarded by one mutex, the
// paused flag and the counters are atomic and the widget set has a lock of its own, so creating and
// destroying objects on worker threads (textures) is safe.
class Stats
{
public:
    static constexpr int kKinds = 7;
    // A zone longer than this (microseconds) is kept in its kind's slow-call list.
    static constexpr uint64_t kSlowCallMicros = 1000;
    // Beyond this many slow calls the oldest one is dropped first, so a kind keeps at most one more.
    static constexpr std::size_t kMaxSlowCalls = 10000;

    static constexpr bool isValidKind(int kind) { return kind >= 0 && kind < kKinds; }

    int types() const { return kKinds; }

    // Table report of a kind: at most limit + 1 rows, largest time first; "" when empty or invalid.
    std::string get(int kind, int limit, bool pretty);
    // Empties the kind's entries and restarts its time base.
    void clear(int kind);
    // Empties the entries and slow calls of every kind and resets the sleep time; time bases stay.
    void clearAll();
    // Slow-call report of a kind: at most limit + 1 calls of at least minMillis, oldest first.
    std::string getSlow(int kind, int limit, int minMillis, bool pretty);
    void clearSlow(int kind);

    // Collection starts paused; a zone records only when collection is on both at its start and end.
    void pause() { m_paused.exchange(true); }
    void resume() { m_paused.exchange(false); }
    bool isPaused() const { return m_paused.load(std::memory_order_relaxed); }

    uint64_t getSleepTime() const { return m_sleepTime.load(std::memory_order_relaxed); }
    void resetSleepTime() { m_sleepTime.store(0, std::memory_order_relaxed); }
    void addSleepTime(uint64_t micros) { m_sleepTime.fetch_add(micros, std::memory_order_relaxed); }

    // Report of the life counters, the active widget tree and the widgets grouped by source.
    std::string getWidgetsInfo(int limit, bool pretty);

    // Records a finished zone whose duration is set: counted under its name, kept when slow. Does
    // nothing for an invalid kind or while paused.
    void addCall(int kind, std::unique_ptr<StatsCall> call);

    // Life counters.
    void count(StatsCounter counter) { m_counters[index(counter)].fetch_add(1, std::memory_order_relaxed); }
    uint32_t counter(StatsCounter counter) const { return m_counters[index(counter)].load(std::memory_order_relaxed); }
    void addTexture() { count(StatsCounter::TexturesCreated); }
    void removeTexture() { count(StatsCounter::TexturesDestroyed); }
    void addThing() { count(StatsCounter::ThingsCreated); }
    void removeThing() { count(StatsCounter::ThingsDestroyed); }
    void addCreature() { count(StatsCounter::CreaturesCreated); }
    void removeCreature() { count(StatsCounter::CreaturesDestroyed); }
    // Called by the widget constructor and destructor: the live set and the widget counters.
    void addWidget(const LuaObject* widget);
    void removeWidget(const LuaObject* widget);

    void setWidgetInspector(StatsWidgetInspector inspector);

private:
    struct Entry
    {
        uint32_t calls = 0;
        uint64_t time = 0; // microseconds
    };
    struct KindRecord
    {
        absl::flat_hash_map<std::string, Entry> entries;
        std::deque<std::unique_ptr<StatsCall>> slowCalls; // oldest first
        int64_t timeBase = 0;                             // microseconds since process start
    };

    static constexpr std::size_t index(StatsCounter c) { return static_cast<std::size_t>(c); }

    std::atomic<uint64_t> m_sleepTime{0};
    std::array<KindRecord, kKinds> m_kinds;
    std::mutex m_kindsMutex;

    std::set<const LuaObject*> m_widgets;
    StatsWidgetInspector m_inspector;
    std::mutex m_widgetsMutex;

    std::array<std::atomic<uint32_t>, static_cast<std::size_t>(StatsCounter::Count)> m_counters{};
    std::atomic<bool> m_paused{true};
};

extern Stats g_stats;
