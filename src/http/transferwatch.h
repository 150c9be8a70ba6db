// The limits of one HTTP exchange that the client library cannot keep itself: a deadline for the whole
// transfer and a lowest speed (its read time-out restarts with every byte, so a server that trickles
// never times out) and the size of the response head (it grows a header line without bound). A thread
// of the watch checks them and breaks the exchange off through the client's stop.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

// Created and fed by the thread that performs the exchange; its own thread only reads the socket's
// counters and calls the stop. The stop must be callable from that thread at any time.
class TransferWatch
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr uint64_t kMaxHeadBytes = 1024 * 1024;
    // The client library refuses a complete header line above this length itself (a read error); the
    // watch only bounds a line that never completes.
    static constexpr uint64_t kLibraryHeaderLine = 8192;
    static constexpr std::chrono::milliseconds kTick{5};

    enum class Breach { None, TimedOut, HeadTooLarge };

    // Fewer than `bytes` moved (either way, over every connection of the exchange) in any `window`
    // times the exchange out; a window of 0 sets no such limit.
    struct LowSpeed
    {
        uint64_t bytes = 0;
        std::chrono::milliseconds window{0};
    };

    struct Limits
    {
        Clock::time_point deadline = Clock::time_point::max();
        uint64_t maxHeadBytes = kMaxHeadBytes;
        LowSpeed lowSpeed;
    };

    // stop breaks off the exchange in flight; stopWanted tells whether the owner wants it broken off
    // for a reason of its own (a cancel, a body over its limit), so a stop that came too early (while
    // the connection was still being made) is repeated.
    TransferWatch(Limits limits, std::function<void()> stop, std::function<bool()> stopWanted);
    ~TransferWatch();
    TransferWatch(const TransferWatch&) = delete;
    TransferWatch& operator=(const TransferWatch&) = delete;

    // Performing thread: the socket of a new connection (the client's socket-options hook). The watch
    // keeps a duplicate of it, so its counters stay those of this connection after the client closes it.
    void watchSocket(int fd);
    // Performing thread: the head of the current response has been read in full.
    void headRead();
    Breach breach() const { return m_breach.load(); }

    // Performing thread, after the exchange failed: whether the head was still being read with more
    // bytes taken than one header line may have, the only way the library fails a head it reads.
    bool failedInLongHead();

    // How the watch duplicates a socket (fcntl's F_DUPFD_CLOEXEC, -1 on failure); replaceable, so that
    // a failing duplicate can be shown without running the process out of descriptors. nullptr
    // restores the system's.
    using Duplicate = int (*)(int fd);
    static void setDuplicate(Duplicate duplicate);

    // The bytes the client has taken from a socket so far: those it received less those still queued.
    static uint64_t consumedBytes(int fd);
    // The bytes a socket has moved so far: received, and sent that the peer acknowledged.
    static uint64_t movedBytes(int fd);

private:
    // A count of moved bytes at a moment.
    struct Sample
    {
        Clock::time_point when;
        uint64_t moved;
    };

    void run();
    void closeSocket();
    // Watch thread, under the lock: whether fewer bytes than the limit moved in the last window.
    bool tooSlow(Clock::time_point now);

    const Limits m_limits;
    const std::function<void()> m_stop;
    const std::function<bool()> m_stopWanted;
    std::atomic<Breach> m_breach{Breach::None};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    int m_fd = -1;
    // A connection whose socket could not be duplicated: its bytes cannot be counted, so its speed is
    // not judged (the deadline still holds).
    bool m_blind = false;
    bool m_headRead = false;
    // What the connections before the current one moved.
    uint64_t m_movedBefore = 0;
    // Moved bytes at least a sixteenth of the window apart, the oldest at or before the window's start.
    std::deque<Sample> m_samples;
    std::thread m_thread;
};
