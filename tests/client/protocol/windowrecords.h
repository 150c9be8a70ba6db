// The recorder's text of the keyed records that feature windows receive, written from the test's
// own key lists (sorted as the recorder sorts them), and the sentinel each table row ends with.
#pragma once

#include <fmt/format.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "messagefamilytest.h"

namespace windowrecords {

using Fields = std::vector<std::pair<std::string, std::string>>;

// {key=value,...} in the recorder's key order (plain byte order of the keys).
inline std::string rec(const Fields& fields)
{
    std::map<std::string, std::string> sorted(fields.begin(), fields.end());
    std::string text = "{";
    for (const auto& [key, value] : sorted)
        text += (text.size() > 1 ? "," : "") + key + "=" + value;
    return text + "}";
}

// {a,b,...}: an array in order.
inline std::string arr(const std::vector<std::string>& values)
{
    std::string text = "{";
    for (const std::string& value : values)
        text += (text.size() > 1 ? "," : "") + value;
    return text + "}";
}

template<class T>
std::string num(T value)
{
    return fmt::format("{}", value);
}

// A session end that must be read where the message before it stopped.
inline constexpr uint8_t kSentinel = 0x18;
inline constexpr const char* kSentinelEvent = "onSessionEnd(4)";

// The cases with the sentinel after each message: a message that read too little or too much
// leaves the sentinel unread or misread.
inline std::vector<familytest::MessageCase> withSentinels(std::vector<familytest::MessageCase> cases)
{
    for (familytest::MessageCase& c : cases) {
        c.write = [write = c.write](WireWriter& w) {
            write(w);
            w.u8(kSentinel).u8(4);
        };
        c.events.push_back(kSentinelEvent);
    }
    return cases;
}

} // namespace windowrecords
