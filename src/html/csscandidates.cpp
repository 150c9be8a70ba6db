// The nodes a query matches in full: from the root's id, class or tag index when the subject names
// one, else from a walk of the queried subtree.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "html/cssselector.h"

namespace css::detail {
namespace {

// Children pushed in order and the last pushed taken first: later siblings come out before earlier.
template<typename Take>
void walkSubtree(const HtmlNodePtr& top, Take&& take)
{
    std::vector<HtmlNodePtr> pending{top};
    while (!pending.empty()) {
        HtmlNodePtr node = std::move(pending.back());
        pending.pop_back();
        for (const HtmlNodePtr& child : node->children)
            pending.push_back(child);
        take(std::move(node));
    }
}

// The live elements of an index list inside the running query's scope, each once, in list order.
void takeIndexed(const HtmlIndexList& list, std::vector<HtmlNodePtr>& out)
{
    ScopeTest scope(queryScope);
    takeIndexed(list, scope, out);
}

bool equalsLowered(std::string_view text, std::string_view lowered)
{
    if (text.size() != lowered.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lowered[i])
            return false;
    }
    return true;
}

// What takeIndexed(list, out) gives for a query on node, found in node's subtree when that holds no
// more nodes than the list has entries: a row of a long list holds a handful, where reading the list
// costs every row's entry. False, with nothing taken, when the subtree is the larger or node is not
// the query's scope, or when root's lists may hold elements that left its tree. An element stands in
// the list when it is listed on root and listed(element) says the list is one of its own; the stamps
// order them as their entries stand.
template<typename Listed>
bool takeListedBelow(const HtmlNodePtr& node, const HtmlNode& root, const HtmlIndexList& list, Listed&& listed,
                     std::vector<HtmlNodePtr>& out)
{
    if (queryScope != node.get() || !root.listsHoldOnlyTheirTree())
        return false;
    std::vector<std::pair<uint64_t, HtmlNode*>> found;
    std::vector<HtmlNode*> pending{node.get()};
    size_t walked = 0;
    while (!pending.empty()) {
        if (++walked > list.size())
            return false;
        HtmlNode* at = pending.back();
        pending.pop_back();
        if (at->isElement() && listed(*at)) {
            if (const uint64_t stamp = at->listedStamp(root))
                found.emplace_back(stamp, at);
        }
        for (const HtmlNodePtr& child : at->children)
            pending.push_back(child.get());
    }
    std::sort(found.begin(), found.end());
    for (const auto& [stamp, at] : found)
        out.push_back(at->shared_from_this());
    return true;
}

} // namespace

bool ScopeTest::inside(const HtmlNode* node)
{
    if (!m_scope)
        return true;
    std::vector<const HtmlNode*> path;
    bool result = false;
    HtmlNodePtr keep;
    while (node) {
        if (node == m_scope) {
            result = true;
            break;
        }
        if (const auto known = m_known.find(node); known != m_known.end()) {
            result = known->second;
            break;
        }
        path.push_back(node);
        keep = node->parent.lock();
        node = keep.get();
    }
    for (const HtmlNode* seen : path)
        m_known.emplace(seen, result);
    return result;
}

void takeIndexed(const HtmlIndexList& list, ScopeTest& scope, std::vector<HtmlNodePtr>& out)
{
    std::unordered_set<const HtmlNode*> seen;
    for (const HtmlNodeWeakPtr& ref : list) {
        HtmlNodePtr node = ref.lock();
        if (node && node->isElement() && seen.insert(node.get()).second && scope.inside(node.get()))
            out.push_back(std::move(node));
    }
}

bool isInsideScope(const HtmlNode* node, const HtmlNode* scope)
{
    if (!scope)
        return true;
    HtmlNodePtr keep;
    while (node) {
        if (node == scope)
            return true;
        keep = node->parent.lock();
        node = keep.get();
    }
    return false;
}

void collectCandidates(const HtmlNodePtr& node, const ParsedSelector& steps, std::vector<HtmlNodePtr>& out)
{
    if (!node || steps.empty())
        return;
    const CompoundSelector& subject = steps.front().compound;
    if (hasNodeTypePseudoClass(subject)) {
        walkSubtree(node, [&out](HtmlNodePtr found) {
            if ((found->isElement() || found->type == HtmlNodeType::Text) && isInsideScope(found.get(), queryScope))
                out.push_back(std::move(found));
        });
        return;
    }
    if (!subject.id.empty()) {
        HtmlNodePtr found = node->getElementById(subject.id);
        if (found && isInsideScope(found.get(), queryScope))
            out.push_back(std::move(found));
        return;
    }
    const bool typed = !subject.tag.empty() && subject.tag != "*";
    const HtmlNodePtr root = node->getRoot();
    if (!subject.classes.empty()) {
        if (const auto it = root->classIndex.find(subject.classes.front()); it != root->classIndex.end()) {
            const size_t first = out.size();
            const std::string& name = it->first;
            const auto hasClass = [&name](const HtmlNode& element) {
                return std::find(element.classes.begin(), element.classes.end(), name) != element.classes.end();
            };
            if (!takeListedBelow(node, *root, it->second, hasClass, out))
                takeIndexed(it->second, out);
            if (out.size() > first) {
                if (typed) {
                    const auto kept = std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                                                     [&subject](const HtmlNodePtr& found) { return found->tag != subject.tag; });
                    out.erase(kept, out.end());
                }
                return;
            }
        }
    }
    if (typed) {
        if (const auto it = root->tagIndex.find(htmlLowered(subject.tag)); it != root->tagIndex.end()) {
            const size_t first = out.size();
            const std::string& tag = it->first;
            const auto hasTag = [&tag](const HtmlNode& element) { return equalsLowered(element.tag, tag); };
            if (!takeListedBelow(node, *root, it->second, hasTag, out))
                takeIndexed(it->second, out);
            if (out.size() > first)
                return;
        }
    }
    walkSubtree(node, [&out](HtmlNodePtr found) {
        if (found->isElement())
            out.push_back(std::move(found));
    });
}

std::vector<HtmlNodePtr> selectAll(const HtmlNodePtr& scope, const std::string& selectors,
                                   const CandidateCollector& collect)
{
    std::vector<HtmlNodePtr> result;
    const std::vector<std::string> pieces = splitQueryList(selectors);
    if (pieces.empty())
        return result;
    const QueryScope hold(scope.get());
    std::unordered_set<const HtmlNode*> taken;
    std::vector<HtmlNodePtr> candidates;
    for (const std::string& piece : pieces) {
        const ParsedSelector& steps = getParsedSelector(piece);
        if (steps.empty())
            continue;
        candidates.clear();
        collect(steps, candidates);
        SelectorMatcher matcher(steps);
        for (HtmlNodePtr& candidate : candidates) {
            if (candidate == scope || taken.count(candidate.get()) || !matcher.matches(candidate, 0))
                continue;
            taken.insert(candidate.get());
            result.push_back(std::move(candidate));
        }
    }
    return result;
}

} // namespace css::detail
