// A queue of work for one thread: any thread posts, only the owner thread runs the work in its poll.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/btree_map.h>

#include "core/event.h"
#include "core/scheduledevent.h"
#include "core/spinlock.h"

// One waiting immediate event. A plain post (EventDispatcher::post) carries its name and callback by
// value, so it costs no shared event object; an event the poster keeps (addEvent) is carried by its
// shared reference and runs through it.
struct QueuedEvent
{
    QueuedEvent(std::string_view eventName, EventCallback&& work) : callback(std::move(work)), name(eventName) {}
    explicit QueuedEvent(EventPtr posted) : event(std::move(posted)) {}

    EventCallback callback;
    EventPtr event;
    std::string name;
};

// The posting side of a dispatcher for the threads whose index maps to it. Each record sits in cache
// lines of its own so posters on different queues never contend for one line.
struct alignas(64) DispatcherThreadQueue
{
    static constexpr std::size_t kReservedEvents = 2000;

    DispatcherThreadQueue();

    std::vector<QueuedEvent> immediate;
    std::vector<Event> deferred;
    std::vector<ScheduledEventPtr> scheduled;
    // Held only while one event is appended or while the owner exchanges whole lists.
    SpinLock lock;
};
static_assert(alignof(DispatcherThreadQueue) == 64 && sizeof(DispatcherThreadQueue) % 64 == 0);

// Posting is allowed from any thread once init() has run; poll() and shutdown() belong to the owner
// thread alone (the logic thread for g_dispatcher and g_mapDrawDispatcher, the main thread for
// g_renderDispatcher). Within one poll the order is: immediate events posted before the poll, then due
// scheduled and cycle events by due time (equal times in merge order, which is posting order for one
// posting thread), then deferred events until no queue delivers more; plain posts and addEvent posts
// are one immediate stream. A plain post is stored by value and allocates nothing once the lists have
// grown; shared events are drawn from a block pool, so they make no trip through the general allocator
// either once the pool has grown.
class EventDispatcher
{
public:
    static constexpr std::string_view kEventName = "Event";
    static constexpr std::string_view kDeferEventName = "DeferEvent";
    static constexpr std::string_view kScheduledEventName = "ScheduledEvent";
    static constexpr std::string_view kCycleEventName = "CycleEvent";
    // Rounds of deferred events (those posted by the round before) that one poll runs at most.
    static constexpr int kMaxDeferredRounds = 1000;
    // Rounds of immediate events (those posted by the round before) that a shutdown runs at most.
    static constexpr int kMaxShutdownRounds = 1000;

    // name: how the dispatcher is named in log messages. pollStatsKind: the statistics kind of the
    // "PollDispatcher" zone. runsMainThreadPostsAtOnce: an immediate post made on the main thread runs
    // synchronously instead of being queued (the render dispatcher, whose owner is the main thread).
    EventDispatcher(std::string_view name, uint8_t pollStatsKind, bool runsMainThreadPostsAtOnce = false);
    ~EventDispatcher();

    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // The thread pool's worker count: clamp(hardware threads - 1, 2, 12).
    static std::size_t defaultQueueCount();

    // Creates the posting queues, one per thread-pool worker; must run before any thread posts. Posts
    // made before it are not queued, as after shutdown().
    void init(std::size_t queueCount = defaultQueueCount());

    // Runs what is due (owner thread only). An exception escaping a callback is logged with the
    // event's name and the poll goes on with the next event. A poll from inside one of this
    // dispatcher's own events does nothing.
    void poll();

    // Runs the remaining immediate events (and those they post, for at most kMaxShutdownRounds
    // rounds), drops everything else, disables.
    // Owner thread only. Called from inside one of the dispatcher's own events (while a poll or a
    // shutdown runs them) it is refused with an error logged, and nothing changes.
    void shutdown();

    // An immediate event nobody keeps: the same place in the immediate stream, the same name in the
    // statistics and logs as addEvent(Ex), but no shared event object. Native code that never cancels
    // or inspects its post uses these; addEvent is for the poster (a script) that holds the event.
    void post(EventCallback callback) { postEx(kEventName, std::move(callback)); }
    void postEx(std::string_view name, EventCallback callback);

    EventPtr addEvent(EventCallback callback) { return addEventEx(kEventName, std::move(callback)); }
    EventPtr addEventEx(std::string_view name, EventCallback callback);

    void deferEvent(EventCallback callback) { deferEventEx(kDeferEventName, std::move(callback)); }
    void deferEventEx(std::string_view name, EventCallback callback);

    ScheduledEventPtr scheduleEvent(EventCallback callback, int32_t delay)
    {
        return scheduleEventEx(kScheduledEventName, std::move(callback), delay);
    }
    ScheduledEventPtr scheduleEventEx(std::string_view name, EventCallback callback, int32_t delay);

    ScheduledEventPtr cycleEvent(EventCallback callback, int32_t delay)
    {
        return cycleEventEx(kCycleEventName, std::move(callback), delay);
    }
    ScheduledEventPtr cycleEventEx(std::string_view name, EventCallback callback, int32_t delay);

    bool isDisabled() const { return m_disabled.load(std::memory_order_acquire); }
    // Scheduled and cycle events held, merged or still in the posting queues; a cancelled one counts
    // until its due time, when it is dropped. Owner thread.
    std::size_t getScheduledEventCount();
    const std::string& getName() const { return m_name; }
    std::size_t getQueueCount() const { return m_queues.size(); }

    // Thread index of the thread that ran the program's static initialisation.
    static int16_t mainThreadId();

private:
    bool acceptsPosts() const { return !m_queues.empty() && !isDisabled(); }
    DispatcherThreadQueue& getThreadQueue();
    ScheduledEventPtr postScheduled(std::string_view name, EventCallback&& callback, int32_t delay, int32_t maxCycles);

    void mergeEvents();
    void executeEvents();
    bool hasImmediateEvents() const;
    void executeScheduledEvents();
    void executeDeferredEvents();
    bool gatherDeferredEvents();
    // Hands the gathered but unrun deferred events back to the queues for the next poll.
    void requeueDeferredEvents();

    // Runs one event in a statistics zone of its name; logs what its callback throws.
    void runEvent(Event& event);
    void runEvent(QueuedEvent& queued);
    // Runs work; logs what it throws under the name, and lets foreign exceptions and thread
    // cancellation go on.
    template<typename Work>
    void runGuarded(std::string_view name, const Work& work);
    void logFailure(std::string_view eventName, std::string_view what);

    std::string m_name;
    uint8_t m_pollStatsKind;
    bool m_runsMainThreadPostsAtOnce;
    std::atomic<bool> m_disabled{false};
    // Set while a poll or a shutdown runs this dispatcher's events.
    bool m_polling = false;
    // The bound on deferred rounds is reported once per set-up, not at every poll that meets it.
    bool m_deferredLimitWarned = false;

    std::vector<std::unique_ptr<DispatcherThreadQueue>> m_queues;

    // Touched by the polling thread only.
    // Immediate events, one batch per thread queue (in queue order).
    std::vector<std::vector<QueuedEvent>> m_immediateEvents;
    std::vector<Event> m_deferredEvents;
    absl::btree_multimap<int64_t, ScheduledEventPtr> m_scheduledEvents;
    // Lists swapped out of a queue under its lock, then merged with the lock released.
    std::vector<QueuedEvent> m_immediateScratch; // only when the queue's batch was not finished
    std::vector<Event> m_deferredScratch;
    std::vector<ScheduledEventPtr> m_scheduledScratch;
};

// Game, UI, network results and script work; polled by the logic thread.
extern EventDispatcher g_dispatcher;
// GPU and window work; polled by the main thread, which runs its own posts at once.
extern EventDispatcher g_renderDispatcher;
// Map texts and map clean-ups; polled by the logic thread while it prepares the foreground map.
extern EventDispatcher g_mapDrawDispatcher;
