// Linear scanners for the colour and text-event markups of widget texts.
#include "ui/uitextmarkup.h"

namespace uitextmarkup {

std::optional<ColorSegment> findColorSegment(std::string_view text, std::size_t from)
{
    // Every "{" between two "}" shares the first "}" after it and the last comma before that: the
    // first group cannot hold "}", so it ends at that "}" at the latest, and being greedy it takes
    // the last comma that leaves the colour at least one character.
    std::size_t close = std::string_view::npos;
    std::size_t lastComma = std::string_view::npos;
    for (std::size_t open = text.find('{', from); open != std::string_view::npos; open = text.find('{', open + 1)) {
        if (close == std::string_view::npos || close <= open) {
            close = text.find('}', open + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            // Searched back only to this "{": the ranges between a "{" and its "}" do not overlap, so
            // each byte is looked at once.
            lastComma = std::string_view::npos;
            for (std::size_t at = close - 1; at > open + 1; --at)
                if (text[at - 1] == ',') {
                    lastComma = at - 1;
                    break;
                }
        }
        if (lastComma == std::string_view::npos || lastComma < open + 2)
            continue;
        std::size_t colorBegin = lastComma + 1;
        // The blanks after the comma are skipped, but the colour keeps one character.
        while (colorBegin + 1 < close && text[colorBegin] == ' ')
            ++colorBegin;
        ColorSegment segment;
        segment.begin = open;
        segment.end = close + 1;
        segment.text = text.substr(open + 1, lastComma - open - 1);
        segment.color = text.substr(colorBegin, close - colorBegin);
        return segment;
    }
    return std::nullopt;
}

std::optional<TextEventSpan> findTextEvent(std::string_view text, std::size_t from)
{
    // The closing tag found for one opening serves the following ones until it lies behind. Only a
    // line break before it matters, so each search for one stops there: searching on to the end of the
    // text cost a walk of the rest of it at every call.
    std::size_t close = 0;
    bool searched = false;
    std::size_t open = text.find(kTextEventOpen, from);
    while (open != std::string_view::npos) {
        const std::size_t inner = open + kTextEventOpen.size();
        if (!searched || close < inner) {
            close = text.find(kTextEventClose, inner);
            if (close == std::string_view::npos)
                return std::nullopt;
            searched = true;
        }
        const std::string_view body = text.substr(inner, close - inner);
        const std::size_t lineBreak = body.find_first_of("\n\r");
        if (lineBreak == std::string_view::npos) {
            TextEventSpan span;
            span.begin = open;
            span.end = close + kTextEventClose.size();
            span.text = body;
            return span;
        }
        // Every opening before the line break meets it before any closing tag.
        open = text.find(kTextEventOpen, inner + lineBreak + 1);
    }
    return std::nullopt;
}

} // namespace uitextmarkup
