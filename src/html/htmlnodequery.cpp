// The two selector queries of HtmlNode.
#include <unordered_set>

#include "html/cssselector.h"
#include "html/htmlnode.h"

std::vector<HtmlNodePtr> HtmlNode::querySelectorAll(const std::string& selectors)
{
    const HtmlNodePtr self = shared_from_this();
    const std::vector<std::string> pieces = css::detail::splitQueryList(selectors);
    std::vector<HtmlNodePtr> result;
    if (pieces.empty())
        return result;
    const css::detail::QueryScope scope(this);
    std::unordered_set<const HtmlNode*> taken;
    std::vector<HtmlNodePtr> candidates;
    for (const std::string& piece : pieces) {
        const css::ParsedSelector& steps = css::detail::getParsedSelector(piece);
        if (steps.empty())
            continue;
        candidates.clear();
        css::detail::collectCandidates(self, steps, candidates);
        css::detail::takeMatches(self, steps, candidates, taken, result);
    }
    return result;
}

HtmlNodePtr HtmlNode::querySelector(const std::string& selectors)
{
    const HtmlNodePtr self = shared_from_this();
    const std::vector<std::string> pieces = css::detail::splitQueryList(selectors);
    if (pieces.empty())
        return nullptr;
    const css::detail::QueryScope scope(this);
    std::vector<HtmlNodePtr> candidates;
    for (const std::string& piece : pieces) {
        const css::ParsedSelector& steps = css::detail::getParsedSelector(piece);
        if (steps.empty())
            continue;
        candidates.clear();
        css::detail::collectCandidates(self, steps, candidates);
        css::detail::SelectorMatcher matcher(steps);
        for (const HtmlNodePtr& candidate : candidates) {
            if (candidate != self && matcher.matches(candidate, 0))
                return candidate;
        }
    }
    return nullptr;
}
