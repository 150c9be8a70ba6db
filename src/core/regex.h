// Repeated regular-expression search, also the script global regexMatch.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stdext {

// Longest text searched: the matcher's complexity bound grows with the text's length, so a longer
// text from a script could still keep it busy for long; a longer text gives an empty result.
inline constexpr size_t kMaxRegexTextLength = 2048;
// Longest pattern compiled; the pattern compiler recurses on nesting.
inline constexpr size_t kMaxRegexPatternLength = 512;
// Searches per call; ends patterns that match the empty text.
inline constexpr int kMaxRegexMatches = 10000;

} // namespace stdext

// ECMAScript grammar. Each search starts on the text that follows the previous match and yields the
// whole match followed by every capture group (an empty text for a group that did not take part). A
// malformed pattern, a library error or an over-long text or pattern ends the search with the lists
// gathered so far; a search that passes the matcher's complexity bound does too, and logs a warning.
// Script thread.
std::vector<std::vector<std::string>> regexMatch(std::string_view text, std::string_view pattern);
