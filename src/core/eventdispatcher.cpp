// Posting, merging and running of dispatcher events, and the program's three dispatchers.
#include "core/eventdispatcher.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>

#include <cxxabi.h>

#include "core/blockpool.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/statstimer.h"
#include "core/thread.h"

namespace {

constexpr uint8_t kPollingStats = 1;
constexpr uint8_t kDrawingStats = 2;
constexpr uint8_t kEventStats = 3;
constexpr std::string_view kPollZone = "PollDispatcher";

constexpr int8_t kMinWorkers = 2;
constexpr int8_t kMaxWorkers = 12;

constexpr std::ptrdiff_t kPrefetchDistance = 4;

// Event names up to this length fit a string's inline buffer.
constexpr std::size_t kShortNameLength = 15;

constexpr int32_t kScheduledCycles = 1;
constexpr int32_t kUnlimitedCycles = 0;

// Appends src onto dst and leaves src empty with its capacity. Taking over src whole when dst is
// empty (the usual case: one busy queue) moves no element at all.
template<typename T>
void appendList(std::vector<T>& dst, std::vector<T>& src)
{
    if (dst.empty())
        dst.swap(src);
    else
        dst.insert(dst.end(), std::make_move_iterator(src.begin()), std::make_move_iterator(src.end()));
    src.clear();
}

// Asks for every cache line of a waiting event (and the reference counts just before it) that running
// and releasing it will touch.
void prefetchEvent(const Event* event)
{
    constexpr std::ptrdiff_t kCacheLine = 64;
    constexpr std::ptrdiff_t kCountsBefore = 16;
    const auto* first = reinterpret_cast<const char*>(event) - kCountsBefore;
    const auto* last = reinterpret_cast<const char*>(event) + sizeof(Event) - 1;
    for (const char* line = first; line <= last; line += kCacheLine)
        __builtin_prefetch(line, 1);
    __builtin_prefetch(last, 1);
}

// Static initialisation runs on the main thread, so its index is the main thread's.
[[maybe_unused]] const int16_t g_mainThreadAtLoad = EventDispatcher::mainThreadId();

} // namespace

EventDispatcher g_dispatcher("g_dispatcher", kPollingStats);
EventDispatcher g_renderDispatcher("g_renderDispatcher", kDrawingStats, true);
EventDispatcher g_mapDrawDispatcher("g_mapDrawDispatcher", kDrawingStats);

DispatcherThreadQueue::DispatcherThreadQueue()
{
    immediate.reserve(kReservedEvents);
    scheduled.reserve(kReservedEvents);
}

EventDispatcher::EventDispatcher(std::string_view name, uint8_t pollStatsKind, bool runsMainThreadPostsAtOnce)
    : m_name(name), m_pollStatsKind(pollStatsKind), m_runsMainThreadPostsAtOnce(runsMainThreadPostsAtOnce)
{}

EventDispatcher::~EventDispatcher()
{
    // Callbacks destroyed below may post again; from here on such posts are dropped instead of
    // landing in lists that are being torn down.
    m_disabled.store(true, std::memory_order_release);
    m_scheduledEvents.clear();
    for (auto& batch : m_immediateEvents)
        batch.clear();
    m_deferredEvents.clear();
    for (auto& queue : m_queues) {
        queue->immediate.clear();
        queue->deferred.clear();
        queue->scheduled.clear();
    }
}

int16_t EventDispatcher::mainThreadId()
{
    static const int16_t id = stdext::getThreadId();
    return id;
}

std::size_t EventDispatcher::defaultQueueCount()
{
    // Same arithmetic as the thread pool's worker count, on signed 8-bit values.
    const auto hardware = static_cast<int8_t>(std::thread::hardware_concurrency());
    return static_cast<std::size_t>(std::clamp(static_cast<int8_t>(hardware - 1), kMinWorkers, kMaxWorkers));
}

void EventDispatcher::init(std::size_t queueCount)
{
    m_queues.clear();
    m_queues.reserve(std::max<std::size_t>(queueCount, 1));
    for (std::size_t i = 0; i < std::max<std::size_t>(queueCount, 1); ++i)
        m_queues.push_back(std::make_unique<DispatcherThreadQueue>());
    // One batch per queue; each takes its queue's whole list at a merge and gives back an empty one.
    m_immediateEvents.resize(m_queues.size());
    m_scheduledScratch.reserve(DispatcherThreadQueue::kReservedEvents);
    // A dispatcher set up again after a shutdown (a restarted application, a test) takes posts again.
    m_disabled.store(false, std::memory_order_release);
    m_deferredLimitWarned = false;
}

DispatcherThreadQueue& EventDispatcher::getThreadQueue()
{
    // 32-bit division: several times cheaper than a 64-bit one on the posting path.
    const auto index = static_cast<uint32_t>(static_cast<uint16_t>(stdext::getThreadId()));
    return *m_queues[index % static_cast<uint32_t>(m_queues.size())];
}

EventPtr EventDispatcher::addEventEx(std::string_view name, EventCallback callback)
{
    if (!acceptsPosts())
        return std::make_shared<Event>(kEventName, nullptr);

    if (m_runsMainThreadPostsAtOnce && stdext::getThreadId() == mainThreadId()) {
        runGuarded(name, callback);
        return std::make_shared<Event>(kEventName, nullptr);
    }

    // Built before the lock is taken so posters sharing a queue never wait on an allocation.
    auto event = std::allocate_shared<Event>(PoolAllocator<Event>(), name, std::move(callback));
    auto& queue = getThreadQueue();
    std::lock_guard guard(queue.lock);
    queue.immediate.emplace_back(event);
    return event;
}

void EventDispatcher::postEx(std::string_view name, EventCallback callback)
{
    if (!acceptsPosts())
        return;

    if (m_runsMainThreadPostsAtOnce && stdext::getThreadId() == mainThreadId()) {
        runGuarded(name, callback);
        return;
    }

    auto& queue = getThreadQueue();
    if (name.size() <= kShortNameLength) [[likely]] {
        // A name this short is copied without an allocation, so the record is built in place.
        std::lock_guard guard(queue.lock);
        queue.immediate.emplace_back(name, std::move(callback));
        return;
    }
    QueuedEvent queued(name, std::move(callback)); // a long name allocates: not under the lock
    std::lock_guard guard(queue.lock);
    queue.immediate.push_back(std::move(queued));
}

void EventDispatcher::deferEventEx(std::string_view name, EventCallback callback)
{
    if (!acceptsPosts())
        return;
    Event event(name, std::move(callback)); // a long name allocates: not under the lock
    auto& queue = getThreadQueue();
    std::lock_guard guard(queue.lock);
    queue.deferred.push_back(std::move(event));
}

ScheduledEventPtr EventDispatcher::scheduleEventEx(std::string_view name, EventCallback callback, int32_t delay)
{
    return postScheduled(name, std::move(callback), delay, kScheduledCycles);
}

ScheduledEventPtr EventDispatcher::cycleEventEx(std::string_view name, EventCallback callback, int32_t delay)
{
    return postScheduled(name, std::move(callback), delay, kUnlimitedCycles);
}

ScheduledEventPtr EventDispatcher::postScheduled(std::string_view name, EventCallback&& callback, int32_t delay,
                                                 int32_t maxCycles)
{
    if (!acceptsPosts())
        return std::make_shared<ScheduledEvent>(name, nullptr, delay, maxCycles);

    auto event =
        std::allocate_shared<ScheduledEvent>(PoolAllocator<ScheduledEvent>(), name, std::move(callback), delay, maxCycles);
    auto& queue = getThreadQueue();
    std::lock_guard guard(queue.lock);
    queue.scheduled.push_back(event);
    return event;
}

void EventDispatcher::poll()
{
    // A callback that polls its own dispatcher again would run the lists the outer poll is walking.
    if (!acceptsPosts() || m_polling)
        return;
    m_polling = true;
    struct PollingReset
    {
        bool& flag;
        ~PollingReset() { flag = false; }
    } pollingReset{m_polling};

    StatsTimer zone(m_pollStatsKind, kPollZone);
    mergeEvents();
    executeEvents();
    executeScheduledEvents();
    executeDeferredEvents();
}

std::size_t EventDispatcher::getScheduledEventCount()
{
    std::size_t count = m_scheduledEvents.size();
    for (auto& queue : m_queues) {
        std::lock_guard guard(queue->lock);
        count += queue->scheduled.size();
    }
    return count;
}

void EventDispatcher::mergeEvents()
{
    for (std::size_t index = 0; index < m_queues.size(); ++index) {
        DispatcherThreadQueue& queue = *m_queues[index];
        std::vector<QueuedEvent>& batch = m_immediateEvents[index];
        {
            // Only whole lists change hands under the lock; the merging itself runs without it.
            std::lock_guard guard(queue.lock);
            if (queue.immediate.empty() && queue.scheduled.empty())
                continue;
            // Each queue's events run from the list they were posted into: nothing is moved or
            // copied, and the list comes back to the queue empty, with its capacity, at the next
            // merge. A batch a foreign exception left unfinished keeps its place before newer posts.
            if (batch.empty())
                batch.swap(queue.immediate);
            else
                m_immediateScratch.swap(queue.immediate);
            m_scheduledScratch.swap(queue.scheduled);
        }
        if (!m_immediateScratch.empty())
            appendList(batch, m_immediateScratch);

        for (auto& event : m_scheduledScratch) {
            const int64_t key = event->dueTicks();
            // Most events are due after everything already waiting: append without a search.
            if (m_scheduledEvents.empty() || key >= std::prev(m_scheduledEvents.end())->first)
                m_scheduledEvents.emplace_hint(m_scheduledEvents.end(), key, std::move(event));
            else
                m_scheduledEvents.emplace(key, std::move(event)); // after every equal key
        }
        m_scheduledScratch.clear();
    }
}

bool EventDispatcher::hasImmediateEvents() const
{
    return std::any_of(m_immediateEvents.begin(), m_immediateEvents.end(),
                       [](const std::vector<QueuedEvent>& batch) { return !batch.empty(); });
}

void EventDispatcher::executeEvents()
{
    // Batches run in queue order, so events of one posting thread keep their order.
    for (std::vector<QueuedEvent>& batch : m_immediateEvents) {
        if (batch.empty())
            continue;
        auto it = batch.begin();
        const auto end = batch.end();
        try {
            for (; it != end; ++it) {
                // Shared events are usually out of the cache; ask for a few ahead of the one that
                // runs. Plain posts lie in the list itself, which is read in order.
                if (end - it > kPrefetchDistance) {
                    if (const Event* ahead = it[kPrefetchDistance].event.get())
                        prefetchEvent(ahead);
                }
                runEvent(*it);
            }
        } catch (...) {
            // Only a foreign exception gets here; what already ran (and the event that raised it) is
            // not run again by the next poll.
            batch.erase(batch.begin(), std::next(it));
            throw;
        }
        batch.clear();
    }
}

void EventDispatcher::executeScheduledEvents()
{
    if (m_scheduledEvents.empty())
        return;

    auto& ownQueue = getThreadQueue();
    auto it = m_scheduledEvents.begin();
    try {
        for (; it != m_scheduledEvents.end(); ++it) {
            if (it->first > g_clock.millis())
                break;

            ScheduledEventPtr& event = it->second;
            runEvent(*event);
            // A cycle re-enters through the queue, so it runs at most once per poll; its next due
            // time counts from the previous due time, not from this poll.
            if (event->nextCycle()) {
                std::lock_guard guard(ownQueue.lock);
                ownQueue.scheduled.push_back(std::move(event));
            }
        }
    } catch (...) {
        m_scheduledEvents.erase(m_scheduledEvents.begin(), std::next(it));
        throw;
    }
    m_scheduledEvents.erase(m_scheduledEvents.begin(), it);
}

void EventDispatcher::executeDeferredEvents()
{
    // Deferred events posted by deferred events run in the same poll, round after round. Work that
    // keeps re-posting itself (two layouts undoing each other) would never let the poll return, so
    // the rounds are bounded; what is still queued then runs at the next poll.
    int rounds = 0;
    do {
        if (m_deferredEvents.empty())
            continue;
        if (rounds++ == kMaxDeferredRounds) {
            if (!m_deferredLimitWarned) {
                m_deferredLimitWarned = true;
                g_logger.warning("{}: deferred events still posting more after {} rounds; the rest runs at the "
                                 "next poll",
                                 m_name, kMaxDeferredRounds);
            }
            requeueDeferredEvents();
            return;
        }
        auto it = m_deferredEvents.begin();
        try {
            for (; it != m_deferredEvents.end(); ++it)
                runEvent(*it);
        } catch (...) {
            m_deferredEvents.erase(m_deferredEvents.begin(), std::next(it));
            throw;
        }
        m_deferredEvents.clear();
    } while (gatherDeferredEvents());
}

void EventDispatcher::requeueDeferredEvents()
{
    // Back to the front of the owner's own queue, ahead of anything posted meanwhile, in order.
    if (m_deferredEvents.empty())
        return;
    auto& queue = *m_queues.front();
    std::lock_guard guard(queue.lock);
    m_deferredEvents.insert(m_deferredEvents.end(), std::make_move_iterator(queue.deferred.begin()),
                            std::make_move_iterator(queue.deferred.end()));
    queue.deferred.swap(m_deferredEvents);
    m_deferredEvents.clear();
}

bool EventDispatcher::gatherDeferredEvents()
{
    for (auto& queue : m_queues) {
        {
            std::lock_guard guard(queue->lock);
            if (queue->deferred.empty())
                continue;
            m_deferredScratch.swap(queue->deferred);
        }
        appendList(m_deferredEvents, m_deferredScratch);
    }
    return !m_deferredEvents.empty();
}

void EventDispatcher::shutdown()
{
    if (m_polling) {
        // The lists being walked by the running poll or shutdown would be run and dropped under it.
        try {
            g_logger.error("Shutdown of {} refused: called from inside one of its own events", m_name);
        } catch (const std::exception&) {
        }
        return;
    }
    if (isDisabled())
        return;
    if (!m_queues.empty()) {
        m_polling = true;
        struct PollingReset
        {
            bool& flag;
            ~PollingReset() { flag = false; }
        } pollingReset{m_polling};
        // Immediate events posted by these events run too. An event that posts itself again would
        // keep the process from ever ending, so the rounds are bounded; what is left is dropped with
        // the scheduled events.
        mergeEvents();
        for (int rounds = 0; hasImmediateEvents(); ++rounds) {
            if (rounds == kMaxShutdownRounds) {
                try {
                    g_logger.warning("{}: immediate events still posting more after {} rounds at shutdown; the "
                                     "rest is dropped",
                                     m_name, kMaxShutdownRounds);
                } catch (const std::exception&) {
                }
                break;
            }
            executeEvents();
            mergeEvents();
        }
    }

    // Disabled before anything is dropped: a callback destroyed below that posts again is refused
    // instead of queued into a list nobody will poll.
    m_disabled.store(true, std::memory_order_release);
    m_scheduledEvents.clear();
    m_deferredEvents.clear();
    for (auto& batch : m_immediateEvents)
        batch.clear();

    // The queue records stay allocated until the dispatcher itself goes, so a poster that passed the
    // disabled check just before it was set still appends into valid memory.
    for (auto& queue : m_queues) {
        std::vector<QueuedEvent> immediate;
        std::vector<Event> deferred;
        std::vector<ScheduledEventPtr> scheduled;
        {
            std::lock_guard guard(queue->lock);
            immediate.swap(queue->immediate);
            deferred.swap(queue->deferred);
            scheduled.swap(queue->scheduled);
        }
        // Destroyed here, outside the lock.
    }
}

void EventDispatcher::runEvent(Event& event)
{
    StatsTimer zone(kEventStats, event.getName());
    runGuarded(event.getName(), [&event] { event.execute(); });
}

void EventDispatcher::runEvent(QueuedEvent& queued)
{
    if (queued.event) {
        runEvent(*queued.event);
        // Released while still in the cache rather than in a second pass over the list.
        queued.event.reset();
        return;
    }
    // As Event::execute: an empty callback runs nothing, and the callback goes after its one run,
    // also when it throws.
    if (!queued.callback)
        return;
    struct Release
    {
        EventCallback& callback;
        ~Release() { callback = nullptr; }
    } release{queued.callback};
    StatsTimer zone(kEventStats, queued.name);
    runGuarded(queued.name, queued.callback);
}

template<typename Work>
void EventDispatcher::runGuarded(std::string_view name, const Work& work)
{
    try {
        work();
    } catch (const abi::__forced_unwind&) {
        throw; // thread cancellation must finish unwinding
    } catch (const std::exception& e) {
        logFailure(name, e.what());
    } catch (...) {
        // A foreign exception (the script engine unwinds its own errors through C++ frames) belongs
        // to whoever raised it; only exceptions of our own runtime are ours to swallow.
        if (!std::current_exception())
            throw;
        logFailure(name, "unknown exception");
    }
}

void EventDispatcher::logFailure(std::string_view eventName, std::string_view what)
{
    try {
        g_logger.error("Event '{}' of {} failed: {}", eventName, m_name, what);
    } catch (const std::exception&) {
        // Reporting must not turn one failed event into a failed poll.
    }
}
