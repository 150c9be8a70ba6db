// Repeated search with the standard library's ECMAScript matcher, bounded so that script input
// cannot exhaust the stack inside it.
#include "core/regex.h"

#include <regex>

std::vector<std::vector<std::string>> regexMatch(std::string_view text, std::string_view pattern)
{
    std::vector<std::vector<std::string>> matches;
    if (text.empty() || pattern.empty())
        return matches;
    if (text.size() > stdext::kMaxRegexTextLength || pattern.size() > stdext::kMaxRegexPatternLength)
        return matches;
    try {
        const std::regex expression(pattern.begin(), pattern.end(), std::regex::ECMAScript);
        auto begin = text.begin();
        std::match_results<std::string_view::const_iterator> match;
        for (int i = 0; i < stdext::kMaxRegexMatches; ++i) {
            if (!std::regex_search(begin, text.end(), match, expression))
                break;
            std::vector<std::string>& groups = matches.emplace_back();
            groups.reserve(match.size());
            for (const auto& group : match)
                groups.emplace_back(group.matched ? group.str() : std::string());
            begin = match[0].second;
        }
    } catch (const std::regex_error&) {
        // A malformed pattern or a search past the library's limits keeps what was gathered.
    }
    return matches;
}
