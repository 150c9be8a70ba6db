// The rate bound of repeated log lines and the line that tells what it left out.
#include "core/logthrottle.h"

#include <exception>

#include "core/clock.h"
#include "core/logger.h"

namespace {

// A kind names the error it stands for; the report quotes it, never longer than this.
constexpr size_t kShownKindLength = 160;

std::string_view shown(std::string_view kind) { return kind.substr(0, kShownKindLength); }

} // namespace

LogThrottle::~LogThrottle()
{
    try {
        flush();
    } catch (const std::exception&) {
    }
}

void LogThrottle::flush()
{
    reportLeftOut();
    reset();
}

void LogThrottle::reportLeftOut()
{
    size_t reported = 0;
    int others = m_untrackedLeftOut;
    size_t otherKinds = m_untrackedLeftOut > 0 ? 1 : 0;
    for (const auto& [kind, counts] : m_kinds) {
        if (counts.second == 0)
            continue;
        if (reported < kReportedKinds) {
            ++reported;
            g_logger.warning("{} more messages like this were left out within one second: {}", counts.second,
                             shown(kind));
        } else {
            others += counts.second;
            ++otherKinds;
        }
    }
    if (others > 0)
        g_logger.warning("{} more messages of {}{} other kinds were left out within one second", others,
                         m_untrackedLeftOut > 0 ? "at least " : "", otherKinds);
}

void LogThrottle::startWindow(int64_t now)
{
    reportLeftOut();
    m_kinds.clear();
    m_windowStart = now;
    m_started = true;
    m_written = 0;
    m_leftOutTotal = 0;
    m_untrackedLeftOut = 0;
}

bool LogThrottle::admit(std::string_view kind)
{
    const int64_t now = g_clock.millis();
    if (!m_started || now - m_windowStart >= kWindowMillis || now < m_windowStart)
        startWindow(now);

    auto entry = m_kinds.find(kind);
    if (entry == m_kinds.end()) {
        // A flood of distinct kinds is counted, not remembered: past kTrackedKinds only the total
        // bound applies to new ones.
        if (m_kinds.size() >= kTrackedKinds) {
            if (m_written < m_total) {
                ++m_written;
                return true;
            }
            ++m_untrackedLeftOut;
            ++m_leftOutTotal;
            return false;
        }
        entry = m_kinds.emplace(std::string(kind), std::pair{0, 0}).first;
    }
    auto& [written, leftOut] = entry->second;
    if (written >= m_perKind || m_written >= m_total) {
        ++leftOut;
        ++m_leftOutTotal;
        return false;
    }
    ++written;
    ++m_written;
    return true;
}
