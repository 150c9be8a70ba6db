// A bound on how often the same log line may be written: input from outside (a server sending the
// same bad message a hundred thousand times) must not turn into as many lines on the terminal and in
// the log file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// Owned by the thread that logs through it (the dispatcher's is the logic thread's). Time is g_clock's
// cached milliseconds, so every line of one loop iteration falls in the same second and tests move
// the clock by hand.
class LogThrottle
{
public:
    static constexpr int64_t kWindowMillis = 1000;
    // Left-out counts reported one line per kind at most this many times a window; the rest share one.
    static constexpr size_t kReportedKinds = 8;
    // Kinds remembered within one second; more are bounded by the total only.
    static constexpr size_t kTrackedKinds = 64;

    // At most perKind lines of one kind and at most total lines of all kinds within one second.
    LogThrottle(int perKind, int total) : m_perKind(perKind), m_total(total) {}
    // What the last second left out is written when the throttle ends, not lost with it: the burst
    // before a lost connection is the one a reader looks for.
    ~LogThrottle();
    LogThrottle(const LogThrottle&) = delete;
    LogThrottle& operator=(const LogThrottle&) = delete;

    // True when a line of this kind may be written now; otherwise it is counted as left out. The first
    // call of a new second first logs, as a warning, how many lines of each kind the last one left out.
    bool admit(std::string_view kind);

    // Writes what the current second has left out so far, as its end would, and starts the next line
    // in a new second. The owner calls it when what it logs for ends (a connection).
    void flush();

    // Forgets the current second without reporting it: the next line starts a new one.
    void reset()
    {
        m_kinds.clear();
        m_started = false;
        m_written = 0;
        m_leftOutTotal = 0;
        m_untrackedLeftOut = 0;
    }

    // How many lines the current second has left out so far.
    int leftOut() const { return m_leftOutTotal; }

private:
    void startWindow(int64_t now);
    void reportLeftOut();

    const int m_perKind;
    const int m_total;
    int64_t m_windowStart = 0;
    bool m_started = false;
    int m_written = 0;
    int m_leftOutTotal = 0;
    int m_untrackedLeftOut = 0;
    // Per kind: lines written and lines left out in this second (ordered, so the report is stable).
    std::map<std::string, std::pair<int, int>, std::less<>> m_kinds;
};
