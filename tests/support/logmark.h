// What the logger reported since a point of a test, for tests that check their log lines.
#pragma once

#include <string_view>
#include <vector>

#include "core/logger.h"

// The messages the logger handled since the mark was made, oldest first. The history is bounded: once
// the marked message has been dropped from it, every message it still holds counts. Logic thread only,
// as the history is.
class LogMark
{
public:
    LogMark()
    {
        const auto& history = g_logger.getHistory();
        if (!history.empty()) {
            m_last = &history.back();
            m_lastCopy = history.back();
        }
    }

    std::vector<LogMessage> entries() const
    {
        const auto& history = g_logger.getHistory();
        auto from = history.begin();
        if (m_last) {
            // The address alone could be a newer message stored where the marked one was.
            for (auto it = history.end(); it != history.begin();) {
                --it;
                if (&*it == m_last && it->level == m_lastCopy.level && it->when == m_lastCopy.when &&
                    it->message == m_lastCopy.message) {
                    from = it + 1;
                    break;
                }
            }
        }
        return {from, history.end()};
    }

    // How many messages of that level hold the text.
    int count(Fw::LogLevel level, std::string_view text) const
    {
        int n = 0;
        for (const LogMessage& entry : entries())
            if (entry.level == level && entry.message.find(text) != std::string::npos)
                ++n;
        return n;
    }
    bool has(Fw::LogLevel level, std::string_view text) const { return count(level, text) > 0; }
    // Whether a message of any level holds the text.
    bool has(std::string_view text) const
    {
        for (const LogMessage& entry : entries())
            if (entry.message.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    const LogMessage* m_last = nullptr;
    LogMessage m_lastCopy{};
};
