// The two inline markups of widget texts, matched by linear scanners: colour segments
// "{text, colour}" and clickable spans "[text-event]...[/text-event]". They find what the patterns
// \{([^\}]+),[ ]*([^\}]+)\} and \[text-event\](.*?)\[/text-event\] find (leftmost, the first group
// greedy, the span lazy and never across a line break), without the recursion per character of a
// backtracking engine, so a chat line of any length from a server costs linear time and no stack.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace uitextmarkup {

// One match: [begin, end) is the whole markup; the groups are views into the searched text.
struct ColorSegment
{
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view text;
    std::string_view color;
};

struct TextEventSpan
{
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view text;
};

inline constexpr std::string_view kTextEventOpen = "[text-event]";
inline constexpr std::string_view kTextEventClose = "[/text-event]";

// The leftmost colour segment starting at or after `from`.
std::optional<ColorSegment> findColorSegment(std::string_view text, std::size_t from = 0);
// The leftmost span starting at or after `from`.
std::optional<TextEventSpan> findTextEvent(std::string_view text, std::size_t from = 0);

} // namespace uitextmarkup
