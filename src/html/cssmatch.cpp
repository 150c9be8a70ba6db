// Right-to-left matching of parsed selectors and the tests of one compound.
#include <functional>

#include "html/cssselector.h"

namespace css::detail {
namespace {

// Text and other non-element siblings are stepped over: with the children a, text, b, the answer
// for b is a. Null means that no element stands before the node, and both push and matchCompound
// accept that.
HtmlNodePtr previousElement(const HtmlNode& node)
{
    HtmlNodePtr sibling = node.prevSibling.lock();
    while (sibling && !sibling->isElement())
        sibling = sibling->prevSibling.lock();
    return sibling;
}

// Words are compared whole, so "btn" is not found in "btn-large red". An empty word matches
// nothing, because the run left after trailing blanks has no length and is passed over.
bool hasWord(std::string_view text, std::string_view word)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !isSpace(text[i]))
            ++i;
        if (i > start && text.substr(start, i - start) == word)
            return true;
    }
    return false;
}

bool matchAttribute(const HtmlNode& node, const AttributeSelector& test)
{
    // Presence is settled before the value is read, so an attribute with an empty value still
    // counts.
    if (test.op == AttributeOp::Exists)
        return node.hasAttr(test.name);
    const std::string value = node.getAttr(test.name);
    const std::string_view v = value;
    const std::string_view s = test.value;
    switch (test.op) {
    case AttributeOp::Equals:
        return v == s;
    case AttributeOp::Includes:
        return hasWord(v, s);
    case AttributeOp::Prefix:
        return v.starts_with(s);
    case AttributeOp::Suffix:
        return v.ends_with(s);
    case AttributeOp::Substring:
        return v.find(s) != std::string_view::npos;
    case AttributeOp::DashMatch:
        // The size test has to come before the index, since it keeps v[s.size()] inside v. With s
        // = "en", both "en" and "en-GB" match, while "eng" has a g at index 2 and fails.
        return v == s || (s.size() < v.size() && v.starts_with(s) && v[s.size()] == '-');
    default:
        return false;
    }
}

} // namespace

size_t SelectorMatcher::KeyHash::operator()(const Key& key) const
{
    size_t h = std::hash<const void*>()(key.node);
    // Index and search go in as one number, distinct as long as search stays below 4: index 2 with
    // search 1 gives 9.
    h ^= std::hash<size_t>()(key.index * 4 + static_cast<size_t>(key.search)) + 0x9e3779b97f4a7c15ull + (h << 6) +
         (h >> 2);
    return h;
}

SelectorMatcher::SelectorMatcher(const ParsedSelector& steps) : m_steps(steps)
{
    // The combinator of step i leads to step i + 1, so that of the last step is not looked at.
    // Writing the bound as i + 1 < size also keeps an empty selector from wrapping below zero.
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        if (steps[i].combinator == Combinator::Descendant || steps[i].combinator == Combinator::Sibling)
            m_branches = true;
    }
}

// The node start must meet step startIndex; higher indexes lie further left in the selector.
// Entries in m_failed outlive a failed call, so testing many nodes with one matcher does not
// search their shared ancestors again. The tree must therefore stay unchanged between such calls,
// as the keys hold bare node pointers.
bool SelectorMatcher::matches(const HtmlNodePtr& start, size_t startIndex)
{
    if (!start || startIndex >= m_steps.size())
        return false;
    if (startIndex + 1 == m_steps.size())
        return matchCompound(start, m_steps[startIndex].compound);
    if (!m_branches) {
        // Only child and adjacent combinators: one path, nothing to remember.
        HtmlNodePtr node = start;
        for (size_t i = startIndex;; ++i) {
            if (!matchCompound(node, m_steps[i].compound))
                return false;
            if (i + 1 == m_steps.size())
                return true;
            // A missing parent ends the path for the adjacent combinator too; the branching search
            // below makes the same test before it looks at siblings.
            HtmlNodePtr parent = node->parent.lock();
            if (!parent)
                return false;
            // previousElement may give null here, which matchCompound turns into a failure in the
            // next round.
            node = m_steps[i].combinator == Combinator::Child ? std::move(parent) : previousElement(*node);
        }
    }
    // The answer is whether some chain of choices reaches the last step, so the searches can run in
    // any order from an explicit stack; each (node, step, search) is tried once.
    struct Pending
    {
        HtmlNodePtr node;
        size_t index;
        Search search;
    };
    // Most candidates fail their own compound: they cost no memory.
    if (!matchCompound(start, m_steps[startIndex].compound))
        return false;
    std::vector<Pending> pending{{start, startIndex, Search::Node}};
    const auto push = [&](HtmlNodePtr node, size_t index, Search search) {
        if (!node)
            return;
        // The entry is made when a search is queued, not when it has failed, so two chains that
        // meet at one ancestor queue it once. The key must take the raw pointer before the node is
        // moved away.
        if (m_failed.insert({node.get(), index, search}).second)
            pending.push_back({std::move(node), index, search});
    };
    // Recorded without asking whether it was there: if an earlier call failed from this same node
    // and index, its follow-up searches are already in the set and the loop runs dry.
    m_failed.insert({start.get(), startIndex, Search::Node});

    while (!pending.empty()) {
        Pending item = std::move(pending.back());
        pending.pop_back();
        const HtmlNode& node = *item.node;
        if (item.search == Search::Ancestors) {
            // The parent is pushed first so that the node itself comes off the stack first and
            // nearer ancestors are tried before farther ones. For "ul a" with a inside li inside
            // ul, li is tested and fails, then ul matches.
            push(node.parent.lock(), item.index, Search::Ancestors);
            push(item.node, item.index, Search::Node);
            continue;
        }
        if (item.search == Search::Preceding) {
            push(previousElement(node), item.index, Search::Preceding);
            push(item.node, item.index, Search::Node);
            continue;
        }
        const SelectorStep& step = m_steps[item.index];
        if (!matchCompound(item.node, step.compound))
            continue;
        if (item.index + 1 == m_steps.size()) {
            // The searches still open are unfinished, not failed. A fresh set costs its entries,
            // where clearing would also wipe every bucket it ever grew.
            std::unordered_set<Key, KeyHash>().swap(m_failed);
            return true;
        }
        const size_t next = item.index + 1;
        switch (step.combinator) {
        case Combinator::Descendant:
            push(node.parent.lock(), next, Search::Ancestors);
            break;
        case Combinator::Child:
            push(node.parent.lock(), next, Search::Node);
            break;
        case Combinator::Adjacent:
            // Nodes without a parent are not treated as siblings, even if a previous sibling is
            // linked.
            if (node.parent.lock())
                push(previousElement(node), next, Search::Node);
            break;
        case Combinator::Sibling:
            if (node.parent.lock())
                push(previousElement(node), next, Search::Preceding);
            break;
        }
    }
    return false;
}

bool matchSelector(const HtmlNodePtr& node, const ParsedSelector& steps, size_t index)
{
    SelectorMatcher matcher(steps);
    return matcher.matches(node, index);
}

bool hasNodeTypePseudoClass(const CompoundSelector& compound)
{
    for (const std::string& text : compound.pseudoClasses) {
        if (text == "node-all" || text == "all-node" || text == "nodes")
            return true;
    }
    return false;
}

bool matchCompound(const HtmlNodePtr& node, const CompoundSelector& compound)
{
    if (!node)
        return false;
    // Text stays hidden from ordinary selectors: it must be asked for by one of the node-type
    // names, and a tag other than "*", an id, a class or an attribute test rules it out.
    if (node->type == HtmlNodeType::Text) {
        return hasNodeTypePseudoClass(compound) && (compound.tag.empty() || compound.tag == "*") &&
               compound.id.empty() && compound.classes.empty() && compound.attributes.empty();
    }
    if (!node->isElement())
        return false;
    if (!compound.tag.empty() && compound.tag != "*" && compound.tag != node->tag)
        return false;
    if (!compound.id.empty() && compound.id != node->getAttr("id"))
        return false;
    for (const std::string& name : compound.classes) {
        if (std::find(node->classes.begin(), node->classes.end(), name) == node->classes.end())
            return false;
    }
    for (const AttributeSelector& test : compound.attributes) {
        if (!matchAttribute(*node, test))
            return false;
    }
    // These come last because some of them, such as "has(", walk a whole subtree; the cheaper
    // tests above have by then turned most mismatches away.
    for (const std::string& text : compound.pseudoClasses) {
        if (!matchPseudoClass(node, text))
            return false;
    }
    return true;
}

} // namespace css::detail
