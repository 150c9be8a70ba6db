// The two selector queries of HtmlNode.

#include "html/cssselector.h"
#include "html/htmlnode.h"

// Both queries look below the node they are called on. The one for all matches leaves the work to
// the shared selectAll, while the single one walks the selector list itself so that it can stop at
// its first match.
std::vector<HtmlNodePtr> HtmlNode::querySelectorAll(const std::string& selectors)
{
    const HtmlNodePtr self = shared_from_this();
    return css::detail::selectAll(self, selectors,
                                  [&self](const css::ParsedSelector& steps, std::vector<HtmlNodePtr>& out) {
                                      css::detail::collectCandidates(self, steps, out);
                                  });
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
            // Pieces are tried in the order written: for "b, a" a matching b is returned even when
            // an a stands earlier in the document. The node itself is never returned.
            if (candidate != self && matcher.matches(candidate, 0))
                return candidate;
        }
    }
    return nullptr;
}
