// Repeated search with Boost.Regex's ECMAScript grammar: its matcher gives up past a complexity
// bound, so a backtracking pattern from a script cannot hold the logic thread for seconds.
#include "core/regex.h"

#include <boost/regex.hpp>

#include "core/logger.h"

namespace {

// ECMAScript's defaults, which Boost's Perl-style syntax does not share: "^" and "$" match only at
// the ends of the text searched, and "." matches no line end.
constexpr auto kSyntax = boost::regex::ECMAScript | boost::regex::no_mod_m | boost::regex::no_mod_s;

// The matcher's own limits (its complexity bound, the memory it may use for backtracking); Boost
// reports them as regex errors of these kinds or as plain runtime errors.
bool isBoundError(const boost::regex_error& e)
{
    return e.code() == boost::regex_constants::error_complexity || e.code() == boost::regex_constants::error_stack;
}

void warnBoundHit(std::string_view pattern, const std::exception& e)
{
    g_logger.warning("regexMatch: the search for '{}' gave up: {}", pattern, e.what());
}

} // namespace

std::vector<std::vector<std::string>> regexMatch(std::string_view text, std::string_view pattern)
{
    std::vector<std::vector<std::string>> matches;
    if (text.empty() || pattern.empty())
        return matches;
    if (text.size() > stdext::kMaxRegexTextLength || pattern.size() > stdext::kMaxRegexPatternLength)
        return matches;
    try {
        const boost::regex expression(pattern.begin(), pattern.end(), kSyntax);
        auto begin = text.begin();
        boost::match_results<std::string_view::const_iterator> match;
        for (int i = 0; i < stdext::kMaxRegexMatches; ++i) {
            if (!boost::regex_search(begin, text.end(), match, expression))
                break;
            std::vector<std::string>& groups = matches.emplace_back();
            groups.reserve(match.size());
            for (const auto& group : match)
                groups.emplace_back(group.matched ? group.str() : std::string());
            begin = match[0].second;
        }
    } catch (const boost::regex_error& e) {
        // A malformed pattern keeps what was gathered (nothing) quietly; a search the matcher gave
        // up on is worth a line, as the script sees a shorter result than the text holds.
        if (isBoundError(e))
            warnBoundHit(pattern, e);
    } catch (const std::runtime_error& e) {
        warnBoundHit(pattern, e);
    }
    return matches;
}
