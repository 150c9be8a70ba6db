// A nesting bound for JSON from outside: nlohmann parses iteratively, but dumping and visiting recurse
// once per level, so a deep "[[[...]]]" answer would overflow a thread's stack.
#pragma once

#include <string_view>

namespace jsondepth {

constexpr int kMaxDepth = 512;

// Whether no array or object of the text nests deeper than limit (strings and escapes skipped).
inline bool within(std::string_view text, int limit = kMaxDepth)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace jsondepth
